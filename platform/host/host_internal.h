#pragma once
// What the window manager tells the running host, and what the hosts share.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

namespace plat::host {

// Notifications from the window manager (no-ops without a host).
void windowCreated(HWND window);
void windowDestroyed(HWND window);
void raiseHostWindow();
void cursorChanged(bool wait);

// The program's main window: the first top-level window the program made,
// unless the program names one.
HWND mainWindow();
void setMainWindow(HWND window);

// Input as the keypad and the stylus deliver it: keys go to the soft-key
// handler (unless the key lock has the keyboard) or to the focus window;
// stylus messages go to the window under the point, and while pressed to the
// window that took the press.
void keyDown(uint32_t virtualKey, bool repeat);
void keyUp(uint32_t virtualKey);
void character(char16_t ch);
enum class Stylus { Down, Move, Up };
void stylus(Stylus kind, int32_t x, int32_t y);

// The soft-key bar takes the keys it handles (the soft keys) before the
// focus window sees them: it returns true for a key it took. Installed by
// the menu bar; null removes it.
using KeyHandler = std::function<bool(uint32_t virtualKey, bool down)>;
void setSoftKeyHandler(KeyHandler handler);

// What a running host plugs in. Every member may be empty.
struct Hooks {
  std::function<void()> raise;             // bring the desktop window forward
  std::function<void(bool wait)> cursor;   // show or hide the wait cursor
  std::function<void(HWND)> destroyed;     // a window went away
};
void setHooks(Hooks hooks);

// The answer a scripted host gives the next modal dialog or message box:
// 0 = none queued (show it and let input decide), else IDOK or IDCANCEL.
int takeScriptedAnswer();
void queueScriptedAnswer(int answer);
bool headless();
void setHeadless(bool on);
// Appends a line to the host's log (stderr, and the log file if any).
void log(const std::string& line);
void setLogFile(const std::string& path);
// How many log lines were written so far, and whether line `from` or a later
// one contains `text`; waitLogLine blocks (up to the real time `until`) until
// one does and returns the number of lines up to and including it, or 0.
size_t logLineCount();
size_t waitLogLine(const std::string& text, size_t from, std::chrono::steady_clock::time_point until);
// A file dropped on the desktop window, for the program's main window.
void dropFile(const std::string& path);

// The sdl host's keyboard: the keypad's virtual key for an SDL key code
// (digits and keypad digits 0x30-0x39, arrows, Enter, F1 / F2 soft keys, Space,
// Escape = back), or 0 for a key the keypad does not have.
uint32_t keypadKey(int32_t sdlKeyCode);

// Writes 8-bit RGB rows (3 bytes a pixel, no padding) as a PNG.
bool writeRgbPng(const std::string& path, const uint8_t* rgb, int width, int height);

// Test helper: forgets the main window, hooks, handlers and queued answers.
void resetForTest();

}  // namespace plat::host
