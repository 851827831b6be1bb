#pragma once
// What the engine needs from the user interface above it: the skin's buttons,
// the layout, the title, the playlist, the backlight hold and the menu bar.
// The application fills this table at start-up; the engine's tests fill it
// with a recording fake. A null entry is skipped (a getter then answers 0).
//
// Everything here runs on the window thread, except the playlist entries,
// which the playback thread also calls at the end of an item. Worker threads
// never call a window entry directly: they post the call (postUiCall), and
// the window procedure runs it when it sees kMsgEngineUiCall (runUiCall).
#include <cstdint>

#include "platform/threads.h"
#include "platform/types.h"

struct Settings;

namespace engine {

enum class SkinButton : int32_t { PlayButton, FFWDButton };

struct UiOps {
  // Skin buttons.
  void (*DrawPushed)(SkinButton button) = nullptr;
  void (*DrawNormal)(SkinButton button) = nullptr;
  bool (*IsPushed)(SkinButton button) = nullptr;               // the element's Pushed field
  void (*ClearPushed)(SkinButton button) = nullptr;            // clear Pushed without drawing
  // Layout.
  void (*LayOutPicture)() = nullptr;
  void (*LayOutLists)() = nullptr;
  void (*ShowBars)(bool shown) = nullptr;
  void (*Repaint)(bool whole) = nullptr;
  int32_t (*originOffset)() = nullptr;                         // pixels into the frame buffer
  int32_t (*rowGap)() = nullptr;
  int16_t (*pictureTop)() = nullptr;
  int16_t (*pictureLeft)() = nullptr;
  bool (*fullScreenVideo)() = nullptr;
  void (*setFullScreenVideo)(bool on) = nullptr;
  // Title and media information.
  void (*UpdateTitle)() = nullptr;
  void (*DrawTitle)() = nullptr;
  // Playlist.
  void (*Advance)(int32_t step) = nullptr;                     // makes the entry current
  int32_t (*playlistIndex)() = nullptr;
  int32_t (*playlistLast)() = nullptr;
  int32_t (*stepOnEnd)() = nullptr;                            // null answers 1
  void (*setStepOnEnd)(int32_t step) = nullptr;
  // Backlight hold while video plays.
  void (*SetBacklightHold)(bool on) = nullptr;
  // Menu bar: its menu (message 1426 to the menu bar), chapter items by
  // command number, redraw, enable.
  void* (*menuBarMenu)() = nullptr;
  // Chapter items live in the Chapters menu only: the application keeps them
  // apart from other items that share a command number ("KeyLock").
  bool (*InsertChapterItem)(void* menu, uint32_t beforeCommand, uint32_t command,
                            const char16_t* text) = nullptr;
  bool (*DeleteChapterItem)(void* menu, uint32_t command) = nullptr;
  void (*DrawMenuBar)() = nullptr;
  void (*EnableMenuBar)(bool enable) = nullptr;
};

// What the engine is given by the application: the table above, the settings
// record, the main window and the frame lock it created.
struct EngineLink {
  UiOps ui;
  Settings* settings = nullptr;
  plat::HWND mainWindow = nullptr;
  plat::CRITICAL_SECTION* frameLock = nullptr;
  bool oem740Or750 = false;
  // Optional observer, on the playback thread: a frame was put on the screen.
  void (*framePresented)(int32_t frame) = nullptr;
  // Optional observer, on the window thread: an open created its playback
  // thread and has not yet paused it or moved it to its start position.
  void (*playbackThreadCreated)() = nullptr;
};
void setEngineLink(const EngineLink& link);
const EngineLink& link();
Settings& settings();

// Private message that carries a posted UI call to the main window.
constexpr uint32_t kMsgEngineUiCall = 1137;
enum class UiCall : uintptr_t { UpdateTitle = 1, ShowBars = 2 };
// From a worker thread: posts the call to the main window, never waits.
void postUiCall(UiCall call, intptr_t argument);
// In the main window procedure, for kMsgEngineUiCall.
void runUiCall(plat::WPARAM wParam, plat::LPARAM lParam);

}  // namespace engine
