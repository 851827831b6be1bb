/*
 * Turns two player settings into device state: the backlight choice becomes values under two
 * registry keys, and the mute flag and volume bar become a wave-out volume. ApplyVolume drives the
 * volume half: volumeLevelFromBar reads a percentage from the button's place and
 * volumeWordForLevel packs it for the device. Between calls, muteMemory carries the level found at
 * muting until the next unmuted call empties it. Nothing guards it, so all callers have to share
 * one thread.
 */
#include "app/device_settings.h"

#include <algorithm>

#include "app/app_state.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/waveout.h"

namespace app {
namespace {

constexpr plat::DWORD kTimeoutHeld = 7199999;  // just under two hours
constexpr plat::DWORD kTimeoutReleased = 10000;
constexpr plat::DWORD kScreenSaverHeld = 1;
constexpr plat::DWORD kScreenSaverReleased = 2;

// The device volume found when mute was switched on, for a skin whose bar
// cannot tell the level back.
struct MuteMemory {
  bool kept = false;
  plat::DWORD volume = 0;
};
MuteMemory muteMemory;

plat::HKEY openForWriting(const char16_t* path, long* result) {
  plat::HKEY key = nullptr;
  *result = plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, path, 0, nullptr, 0, plat::KEY_READ | plat::KEY_WRITE,
                                 nullptr, &key, nullptr);
  return *result == plat::ERROR_SUCCESS ? key : nullptr;
}

long writeDword(plat::HKEY key, const char16_t* name, plat::DWORD value) {
  return plat::RegSetValueEx(key, name, 0, plat::REG_DWORD, &value, sizeof value);
}

}  // namespace

long SetBacklightHold(bool on) {
  plat::hostLog(on ? "[Backlight] hold taken" : "[Backlight] hold released");
  long result = plat::ERROR_SUCCESS;
  // The two keys are handled independently: when this one cannot be opened, the screen saver is
  // still switched, and the second open replaces result.
  if (plat::HKEY backlight = openForWriting(u"ControlPanel\\Backlight", &result)) {
    writeDword(backlight, u"BatteryTimeout", on ? kTimeoutHeld : kTimeoutReleased);
    plat::RegCloseKey(backlight);
  }
  plat::HKEY screenSaver = openForWriting(u"ControlPanel\\ScreenSaver", &result);
  if (!screenSaver) return result;
  result = writeDword(screenSaver, u"Mode", on ? kScreenSaverHeld : kScreenSaverReleased);
  plat::RegCloseKey(screenSaver);
  return result;
}

bool volumeLevelFromBar(const skin::SkinElement& area, const skin::SkinElement& button, int32_t* level) {
  int64_t offset, span;
  if (area.Vertical) {
    offset = int64_t{button.Top} - area.Top;
    span = int64_t{area.Height} - button.Height;
  } else {
    offset = int64_t{button.Left} - area.Left;
    span = int64_t{area.Width} - button.Width;
  }
  // Keeps the division below away from zero. Example: area Left 10 and Width 120, button Left 60
  // and Width 20, StepSign 1 give offset 50 and span 100, so level 50. A StepSign of -1 turns
  // negative offsets into positive levels.
  if (span <= 0) return false;
  // Integer division truncates toward zero, then the level is kept to 0..100.
  int64_t value = offset * button.StepSign * 100 / span;
  *level = static_cast<int32_t>(std::clamp<int64_t>(value, 0, 100));
  return true;
}

uint32_t volumeWordForLevel(int32_t level) {
  // Level 50 gives 3276750 / 100 = 32767, and the multiplication by 65537 repeats it in both
  // halves: 0x7FFF7FFF. Level 100 gives 0xFFFFFFFF, so neither product overflows 32 bits.
  uint32_t channel = static_cast<uint32_t>(std::clamp(level, 0, 100)) * 65535u / 100u;
  return channel * 65537u;
}

void ApplyVolume() {
  if (settings.muted) {
    // Only the first muted call reads the device. A repeated one would read back the 0 set below
    // and lose the level to restore.
    if (!muteMemory.kept) {
      plat::DWORD volume = 0;
      if (plat::waveOutGetVolume(nullptr, &volume) == plat::MMSYSERR_NOERROR) muteMemory = {true, volume};
    }
    plat::waveOutSetVolume(nullptr, 0);
    return;
  }
  // Copied and cleared before use, so a remembered volume serves one unmute at most and the next
  // mute reads the device afresh.
  MuteMemory remembered = muteMemory;
  muteMemory = {};
  int32_t level = 0;
  if (volumeLevelFromBar(skin::theSkin.VolumeArea, skin::theSkin.VolumeButton, &level))
    plat::waveOutSetVolume(nullptr, volumeWordForLevel(level));
  else if (remembered.kept)
    plat::waveOutSetVolume(nullptr, remembered.volume);
}

void resetDeviceSettingsForTest() { muteMemory = {}; }

}  // namespace app
