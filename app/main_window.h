#pragma once
// The main window procedure and the handlers it hands each message to.
#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"

namespace app {

plat::LRESULT mainWindowProc(plat::HWND window, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam);
// The procedure both list views get: focus changes go to the main window as
// 1325 / 1326, every key goes to the main window, key releases end here.
plat::LRESULT listWindowProc(plat::HWND list, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam);

// Handlers (main_window_*.cpp).
void onCreate(plat::HWND window);
void onDestroy(plat::HWND window);
void onPaint(plat::HWND window, plat::WPARAM wParam, plat::LPARAM lParam);
void onTimer(plat::HWND window, uintptr_t id);
void onPlaylistClick(plat::HWND window, plat::LPARAM lParam);
void onPlaybackEnded(plat::HWND window, plat::LPARAM lParam);
void onBusyCursor(plat::LPARAM lParam);
// The main window or a list lost the focus: pauses only when another
// application took it (no window of the player is active any more).
void onFocusLost(plat::HWND window);
// After the menu bar exists: the check marks of the options as loaded.
void showStartOptions();
void refillPlaylist();
void onDroppedFile(plat::HWND window, plat::WPARAM drop);

// Start-up's part of the state: nothing to play, an empty playlist, the title.
void startUpState();
// Repaints the whole client area (the skin, the picture, the controls).
void repaintWhole();

}  // namespace app
