// Temporary device settings until the device-settings code joins: the
// backlight hold's two registry values and the mute-only volume.
#include "app/device_settings.h"

#include "app/app_state.h"
#include "platform/registry.h"
#include "platform/waveout.h"

namespace app {

namespace {
long writeValue(const char16_t* keyPath, const char16_t* name, plat::DWORD value) {
  plat::HKEY key = nullptr;
  long result = plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, keyPath, 0, nullptr, 0,
                                     plat::KEY_READ | plat::KEY_WRITE, nullptr, &key, nullptr);
  if (result != plat::ERROR_SUCCESS) return result;
  result = plat::RegSetValueEx(key, name, 0, plat::REG_DWORD, &value, sizeof value);
  plat::RegCloseKey(key);
  return result;
}
}  // namespace

long SetBacklightHold(bool on) {
  writeValue(u"ControlPanel\\Backlight", u"BatteryTimeout", on ? 7199999 : 10000);
  return writeValue(u"ControlPanel\\ScreenSaver", u"Mode", on ? 1 : 2);
}

void ApplyVolume() {
  if (settings.muted) plat::waveOutSetVolume(nullptr, 0);
}

}  // namespace app
