#pragma once
// The two operations that touch device-wide state: the backlight hold in the
// registry and the wave-out volume from the volume bar or the mute flag.
// Both run on the window thread.
#include <cstdint>

#include "skin/skin.h"

namespace app {

// Takes the hold (on) or releases it: ControlPanel\Backlight
// "BatteryTimeout" = 7199999 / 10000 and ControlPanel\ScreenSaver "Mode" =
// 1 / 2 under HKEY_CURRENT_USER. While the values say "hold", the platform
// keeps the desktop from idling. Returns the registry result of the last
// step (the screen-saver key's error when it cannot be opened).
long SetBacklightHold(bool on);

// Sets the device volume from `muted` and the volume bar's button: 0 while
// muted, otherwise the level the button shows, in both channels. With a bar
// no longer than its button (a skin without a volume bar) there is no level
// to read: unmuting then gives back the device volume mute found.
void ApplyVolume();

// The level in percent (0..100) that the button's place along the area
// shows; false when the area is no longer than the button along the bar.
bool volumeLevelFromBar(const skin::SkinElement& area, const skin::SkinElement& button, int32_t* level);
// A level in percent as the wave-out word: the same value in both channels.
uint32_t volumeWordForLevel(int32_t level);

// Forgets the volume remembered at muting (tests, and each new run).
void resetDeviceSettingsForTest();

}  // namespace app
