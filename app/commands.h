#pragma once
// The main window's commands (WM_COMMAND) and keys (WM_KEYDOWN / WM_KEYUP).
// The window procedure hands these messages over unchanged and returns what
// the handler returns.
#include <cstdint>

#include "platform/types.h"

namespace app {

plat::LRESULT onCommand(plat::HWND window, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT onKeyDown(plat::HWND window, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT onKeyUp(plat::HWND window, plat::WPARAM wParam, plat::LPARAM lParam);

// Flips an option byte (nonzero becomes 0, 0 becomes 1) and sets the check
// mark of `command` in the menu bar's menu to match. Returns what
// CheckMenuItem returns (the previous check state, or MF_ERROR without a menu).
uint32_t ToggleOption(uint32_t command, uint8_t* option);
// Sets the check mark of `command` to `value` without changing the option
// (the window's start shows the loaded backlight option this way). Returns
// what CheckMenuItem returns, or MF_ERROR without a menu.
uint32_t ShowOptionMark(uint32_t command, uint8_t value);

// As a menu opens: "Jump To" enabled while a file is open, grayed otherwise.
void updateMenuItems();

// Play / Pause (Action, key 2, the PlayButton, command 40004): pauses or
// resumes a playback; with none running (after a Stop or an end) it starts
// the current item again from its start.
void playPauseOrStart(plat::HWND window);

}  // namespace app
