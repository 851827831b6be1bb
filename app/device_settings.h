#pragma once
// The two operations that touch device-wide state: the backlight hold in the
// registry and the wave-out volume from the volume bar or the mute flag.
#include <cstdint>

namespace app {

// Takes the hold (on) or releases it; returns the registry result of the
// last step.
long SetBacklightHold(bool on);
// Sets the device volume from `muted` and the volume bar's button.
void ApplyVolume();

}  // namespace app
