#pragma once
// Device services: the task bar and the input-panel button (SHFullScreen),
// the OEM information text, simulated key presses and the idle hold.
//
// SHFullScreen and SipShowIM (the input panel, controls.h) are the exports
// of the in-process library "aygshell.dll", which the program loads by name
// at start-up.
#include <cstdint>

#include "platform/text.h"
#include "platform/types.h"

namespace plat {

constexpr DWORD SHFS_SHOWTASKBAR = 0x01, SHFS_HIDETASKBAR = 0x02, SHFS_SHOWSIPBUTTON = 0x04,
                SHFS_HIDESIPBUTTON = 0x08, SHFS_SHOWSTARTICON = 0x10, SHFS_HIDESTARTICON = 0x20;
// Shows or hides the task bar and the input-panel button. TRUE for a live
// window, FALSE (and nothing changes) otherwise.
BOOL SHFullScreen(HWND window, DWORD state);
bool taskBarVisible();
bool inputPanelButtonVisible();

// SystemParametersInfo(SPI_GETOEMINFO, size in bytes, buffer, 0) copies the
// OEM information text, terminated and truncated to the buffer.
constexpr uint32_t SPI_GETOEMINFO = 258;
BOOL SystemParametersInfo(uint32_t action, uint32_t param, void* data, uint32_t winIni);
// The OEM text is a setting: the host's --oem-info, or tests ("740", "750").
void setOemInfo(WView text);
WString oemInfo();

// A simulated key press or release: it reaches the program like a key of the
// keypad, and it resets the idle timer.
constexpr DWORD KEYEVENTF_KEYUP = 0x2;
void keybd_event(uint8_t virtualKey, uint8_t scanCode, DWORD flags, uintptr_t extraInfo);
// The tick count of the last key, stylus or simulated input.
DWORD lastInputTick();
void noteUserInput();

// The idle hold: held while the registry asks the device to stay awake
// (HKEY_CURRENT_USER ControlPanel\ScreenSaver "Mode" = 1, or
// ControlPanel\Backlight "BatteryTimeout" of an hour or more). The desktop
// host inhibits the screen saver while it is held.
bool idleHoldWanted();

// Test helper: task bar and button shown, OEM text back to its default.
void resetDeviceForTest();

}  // namespace plat
