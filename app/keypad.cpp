// The keypad: the key lock, then the key map. Auto-repeated key-downs act
// as first presses. The desktop host's Space is a second Action key.
#include <algorithm>
#include <iterator>

#include "app/app_state.h"
#include "app/command_texts.h"
#include "app/commands.h"
#include "app/commands_internal.h"
#include "app/device_settings.h"
#include "app/resources.h"
#include "engine/engine.h"
#include "platform/gx.h"
#include "platform/waveout.h"
#include "skin/controls.h"
#include "skin/layout.h"
#include "video/presentation.h"

namespace app {
namespace {

void send(plat::HWND w, uint32_t command) { plat::SendMessage(w, plat::WM_COMMAND, command, 0); }

void seekBack(plat::HWND) { engine::seekTo(seekKeyTarget(false, engine::positionPercent()), false, false); }
void seekForward(plat::HWND) { engine::seekTo(seekKeyTarget(true, engine::positionPercent()), false, false); }

void brightnessOrStep(plat::HWND w, int32_t change, uint32_t stepCommand) {
  if (!fileWithVideo()) {
    send(w, stepCommand);
    return;
  }
  settings.brightness += change;
  video::presentation.previousFrameValid.store(0);  // the next frame is drawn in full
}

// The volume keys: the device level moves by 5 (unless muted), the
// VolumeButton moves to the new level either way.
void volume(int32_t change) {
  plat::DWORD word = 0;
  plat::waveOutGetVolume(nullptr, &word);
  int32_t level = static_cast<int32_t>((word & 0xFFFF) * 100 / 65535);
  level = std::clamp(level + change, 0, 100);
  if (!settings.muted) plat::waveOutSetVolume(nullptr, volumeWordForLevel(level));
  skin::Skin& s = skin::theSkin;
  if (s.VolumeButton.Width == 0) return;
  if (s.VolumeArea.Vertical) {
    s.VolumeButton.Top = s.VolumeArea.Top + (s.VolumeButton.StepSign * s.VolumeArea.Height * level) / 100;
  } else {
    s.VolumeButton.Left =
        s.VolumeArea.Left + ((s.VolumeArea.Width - s.VolumeButton.Width) * s.VolumeButton.StepSign * level) / 100;
  }
  if (!skin::layout.fullScreenVideo.load() || engine::playback.paused.load()) {
    skin::DrawNormal(s.VolumeArea);
    skin::DrawPushed(s.VolumeButton);
    s.VolumeButton.Pushed = 0;
  }
}

using KeyAction = void (*)(plat::HWND window);
struct KeyRow {
  uint32_t key;
  KeyAction action;
};

const KeyRow kKeyMap[] = {
    {plat::VK_RETURN, playPauseOrStart},
    {plat::VK_SPACE, playPauseOrStart},  // desktop alias of Action
    {0x32, playPauseOrStart},
    {0x35, [](plat::HWND w) { send(w, kCmdStop); }},
    {0x36, [](plat::HWND w) { send(w, kCmdFastForward); }},
    {0x31, seekBack},
    {0x33, seekForward},
    {0x38, [](plat::HWND w) { send(w, kCmdZoom); }},
    {0x39, [](plat::HWND w) { send(w, kCmdRotate); }},
    {0x37,
     [](plat::HWND) {
       ToggleOption(kCmdBacklight, &settings.keepBacklight);
       SetBacklightHold(settings.keepBacklight != 0);
     }},
    {plat::VK_RIGHT, [](plat::HWND w) { brightnessOrStep(w, +10, kCmdNext); }},
    {plat::VK_LEFT, [](plat::HWND w) { brightnessOrStep(w, -10, kCmdPrevious); }},
    {plat::VK_UP, [](plat::HWND) { volume(+5); }},
    {plat::VK_DOWN, [](plat::HWND) { volume(-5); }},
};

}  // namespace

plat::LRESULT onKeyDown(plat::HWND w, plat::WPARAM wParam, plat::LPARAM) {
  const auto key = static_cast<uint32_t>(wParam);
  if (window.KeyLock) {
    // Only key 2 is heard: it releases the lock (and does not pause).
    if (key == 0x32) {
      ToggleOption(kCmdKeyLock, &window.KeyLock);
      plat::GXCloseInput();
    }
    return 0;
  }
  for (const KeyRow& row : kKeyMap)
    if (row.key == key) {
      row.action(w);
      break;
    }
  return 0;
}

plat::LRESULT onKeyUp(plat::HWND w, plat::WPARAM wParam, plat::LPARAM lParam) {
  return plat::DefWindowProc(w, plat::WM_KEYUP, wParam, lParam);
}

}  // namespace app
