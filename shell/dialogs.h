#pragma once
// Inside the shell library's dialogs: the time entry of Jump To, the
// equaliser's bar control, and the look the dialogs share.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "shell/settings_store.h"

namespace shell {

// A time as the user types it: whole seconds ("75") or [h:]mm:ss ("1:15",
// "1:02:05"; the parts after the first below 60, one or two digits each),
// spaces around it allowed. nullopt for anything else or beyond 99:59:59.
LVX_SHELL_INTERNAL std::optional<int32_t> parseTimeEntry(std::u16string_view text);
// Seconds as [h:]mm:ss, the form the player's time display uses.
LVX_SHELL_INTERNAL std::u16string formatTimeEntry(int32_t seconds);

// The equaliser's bars: one column per band, a bar up or down from the
// flat line, the selected band highlighted. Left and Right choose the band
// (Left past the first band moves the dialog's focus back), Up and Down
// change its gain by 1 dB, 0 makes it flat; a tap or a drag sets the band
// under the stylus to the gain at that height. Every change is told to the
// parent as WM_COMMAND (id | EN_CHANGE << 16).
constexpr char16_t kEqualizerBarsClass[] = u"EqualizerBars";
constexpr int32_t kBandCount = 11;
constexpr int32_t kGainLimit = 12;  // dB either way, as the decoder plug-ins clamp
LVX_SHELL_INTERNAL void registerEqualizerBars();
// EQB_SETGAINS / EQB_GETGAINS: lParam points at kBandCount int8_t gains.
constexpr uint32_t EQB_SETGAINS = plat::WM_USER + 1;
constexpr uint32_t EQB_GETGAINS = plat::WM_USER + 2;
constexpr uint32_t EQB_GETSELECTED = plat::WM_USER + 3;  // -> band index
constexpr uint32_t EQB_SETENABLED = plat::WM_USER + 4;   // wParam: the equaliser is on (bars drawn dark)
// Pixel geometry of the bars, so taps can be aimed at them.
constexpr int32_t kBarsColumn = 15;  // width of one band's column
constexpr int32_t kBarsPixelsPerDb = 4;

// A band byte of the record as the plug-ins read it: signed, clamped.
inline int8_t gainOfBand(uint8_t byte) {
  int32_t v = static_cast<int8_t>(byte);
  return static_cast<int8_t>(v < -kGainLimit ? -kGainLimit : v > kGainLimit ? kGainLimit : v);
}

}  // namespace shell
