// Applying a skin to the running player.
#include "engine/engine.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "skin/controls.h"
#include "skin/internal.h"
#include "skin/skin.h"
#include "skin/text.h"

namespace skin {

namespace {
bool seekTickRunning = false;
}

void ApplySkin(char16_t* path, plat::HWND window) {
  LoadSkin(path);
  // The new skin's buttons start popped up; a playing item keeps the Play
  // button's playing look, which the next paint draws.
  if (engine::playing() && !detail::paused()) theSkin.PlayButton.Pushed = 1;
  plat::wcopy(settings().skinPath, plat::wview(path, kSkinPathChars));
  if (seekTickRunning) plat::KillTimer(window, kTimerSeekTick);
  seekTickRunning = false;
  if (theSkin.SeekButton.Width != 0) seekTickRunning = plat::SetTimer(window, kTimerSeekTick, 1000, nullptr) != 0;
  if (theSkin.VolumeButton.Width != 0) PlaceVolumeButton();
  CreateLists(window);
  plat::PostMessage(window, kMsgRefreshPlaylist, 0, 0);
  if (path[0] != 0) UpdateTitle();
}

}  // namespace skin
