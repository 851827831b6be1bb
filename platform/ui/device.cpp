// Device services: task bar and input-panel button, OEM text,
// simulated keys, the idle timer and the idle hold; and the in-process
// "aygshell.dll" that hands SHFullScreen and SipShowIM to the program.
#include "platform/device.h"

#include "platform/controls.h"

#include <mutex>

#include "platform/host/host_internal.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace plat {
namespace {

// Keeps a small record of device state (task bar and input-panel button flags, OEM text, tick of
// the last input) behind one mutex, and answers the platform calls that read or change it.
// Simulated keys stamp the input tick and then go on to the host. The idle hold is worked out from
// the registry on each call and touches none of that record. A static initialiser also registers
// two of the calls as an in-process library.
constexpr char16_t kDefaultOemInfo[] = u"Lumivexor Desktop";

struct DeviceState {
  std::mutex lock;
  bool taskBar = true;
  bool sipButton = true;
  WString oem = kDefaultOemInfo;
  DWORD lastInput = 0;
};
// Built on first use, so static initialisers may call it, and never deleted, so threads still
// running at exit can use it.
DeviceState& device() {
  static DeviceState* d = new DeviceState;
  return *d;
}

// `found` is true only for a REG_DWORD of exactly four bytes; a missing key or value leaves it
// false.
DWORD readDword(const char16_t* key, const char16_t* value, bool* found) {
  *found = false;
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD type = 0, data = 0, size = sizeof data;
  long r = RegQueryValueEx(k, value, nullptr, &type, &data, &size);
  RegCloseKey(k);
  *found = r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data;
  return data;
}

// The export keeps the library's own form, BOOL (DWORD), whatever the
// controls' C++ declaration returns.
BOOL exportedSipShowIM(DWORD flags) { return SipShowIM(flags) ? 1 : 0; }

const bool aygshellRegistered = [] {
  registerInProcessLibrary(u"aygshell.dll", {{"SHFullScreen", reinterpret_cast<void*>(&SHFullScreen)},
                                             {"SipShowIM", reinterpret_cast<void*>(&exportedSipShowIM)}});
  return true;
}();

}  // namespace

BOOL SHFullScreen(HWND window, DWORD state) {
  if (!IsWindow(window)) return 0;
  DeviceState& d = device();
  std::lock_guard<std::mutex> hold(d.lock);
  // Show bits are tested before hide bits, so hide wins when both are set; with neither, the flag
  // keeps its value.
  if (state & SHFS_SHOWTASKBAR) d.taskBar = true;
  if (state & SHFS_HIDETASKBAR) d.taskBar = false;
  if (state & SHFS_SHOWSIPBUTTON) d.sipButton = true;
  if (state & SHFS_HIDESIPBUTTON) d.sipButton = false;
  return 1;
}

bool taskBarVisible() {
  std::lock_guard<std::mutex> hold(device().lock);
  return device().taskBar;
}

bool inputPanelButtonVisible() {
  std::lock_guard<std::mutex> hold(device().lock);
  return device().sipButton;
}

BOOL SystemParametersInfo(uint32_t action, uint32_t param, void* data, uint32_t winIni) {
  (void)winIni;
  if (action != SPI_GETOEMINFO || !data) return 0;
  // `param` counts bytes: 20 gives 10 units, room for "Lumivexor" and its terminator. A single
  // byte gives 0 units and fails.
  size_t units = param / sizeof(char16_t);
  if (units == 0) return 0;
  WString text = oemInfo();
  wcopy(static_cast<char16_t*>(data), units, text);
  return 1;
}

void setOemInfo(WView text) {
  std::lock_guard<std::mutex> hold(device().lock);
  device().oem = WString(text);
}

WString oemInfo() {
  std::lock_guard<std::mutex> hold(device().lock);
  return device().oem;
}

void keybd_event(uint8_t virtualKey, uint8_t scanCode, DWORD flags, uintptr_t extraInfo) {
  (void)scanCode;
  (void)extraInfo;
  noteUserInput();
  if (flags & KEYEVENTF_KEYUP) host::keyUp(virtualKey);
  else host::keyDown(virtualKey, false);
}

DWORD lastInputTick() {
  std::lock_guard<std::mutex> hold(device().lock);
  return device().lastInput;
}

void noteUserInput() {
  // The tick wraps at 2^32, so measure elapsed time by unsigned subtraction.
  DWORD now = GetTickCount();
  std::lock_guard<std::mutex> hold(device().lock);
  device().lastInput = now;
}

bool idleHoldWanted() {
  bool found = false;
  DWORD mode = readDword(u"ControlPanel\\ScreenSaver", u"Mode", &found);
  // Mode 1 decides alone; otherwise the timeout must exist and reach the limit, so 3599999 gives
  // false.
  if (found && mode == 1) return true;
  DWORD timeout = readDword(u"ControlPanel\\Backlight", u"BatteryTimeout", &found);
  return found && timeout >= 3600000;
}

void resetDeviceForTest() {
  (void)aygshellRegistered;
  std::lock_guard<std::mutex> hold(device().lock);
  DeviceState& d = device();
  d.taskBar = true;
  d.sipButton = true;
  d.oem = kDefaultOemInfo;
}

}  // namespace plat
