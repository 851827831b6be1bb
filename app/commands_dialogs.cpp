// The command table's rows that open a dialog or a box: the two settings
// dialogs with the pause rule, Configure's keep-awake timer, Jump To with
// the input panel around it, Media Info, the key help, About and Reinit
// Registry.
#include <cstring>
#include <iterator>

#include "app/app_state.h"
#include "app/command_texts.h"
#include "app/commands.h"
#include "app/commands_internal.h"
#include "app/device_settings.h"
#include "app/resources.h"
#include "engine/engine.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "platform/msgbox.h"
#include "shell/shell.h"

namespace app {
namespace {

// Playing video is paused for a settings dialog, and stays paused after it.
void pauseForDialog() {
  if (!engine::playback.paused.load() && engine::playback.playbackThreadId.load() != 0 &&
      engine::playback.counters.clockFrames.load() != 0)
    engine::togglePause();
}

void configure(plat::HWND w) {
  pauseForDialog();
  configurationDialog(0, start.instance, w, &settings);
  if (settings.keepBacklight && !window.keepAwakeTimer) {
    window.keepAwakeTimer = plat::SetTimer(w, kTimerKeepAwake, kKeepAwakeMs, nullptr);
  } else if (!settings.keepBacklight && window.keepAwakeTimer) {
    plat::KillTimer(w, kTimerKeepAwake);
    window.keepAwakeTimer = 0;
  }
  SetBacklightHold(settings.keepBacklight != 0);
}

void equalizer(plat::HWND w) {
  pauseForDialog();
  equalizerDialog(0, start.instance, w, &settings);
  engine::handEqualizerToDecoder();
}

void about(plat::HWND w) {
  plat::MessageBox(w, aboutText(LVX_VERSION).c_str(), u"Lumivexor", plat::MB_OK);
}

void mediaInfo(plat::HWND w) {
  MediaInfoInput input{openMediaInfo(), plat::wview(engine::session.currentPath),
                       engine::audio.decoderBitrate.load(), plat::wview(engine::audio.tagTitle),
                       plat::wview(engine::audio.tagArtist), plat::wview(engine::audio.tagAlbum)};
  plat::MessageBox(w, mediaInfoText(input).c_str(), u"Media Info", plat::MB_OK);
}

void keyHelp(plat::HWND w) { plat::MessageBox(w, kKeyHelpText, u"HELP", plat::MB_OK); }

void fullScreen(plat::HWND w, plat::DWORD state) {
  if (start.fullScreen) start.fullScreen(w, state);
}

void jumpTo(plat::HWND w) {
  MediaInfo* info = openMediaInfo();
  if (!info) return;
  const int32_t bitrate = engine::audio.decoderBitrate.load();
  const int32_t now = jumpToNowSeconds(*info, bitrate, engine::positionPercent());
  fullScreen(w, plat::SHFS_SHOWSIPBUTTON);
  plat::SipShowIM(plat::SIPF_ON);
  const int32_t chosen = JumpTo(w, now);
  plat::SipShowIM(plat::SIPF_OFF);
  fullScreen(w, plat::SHFS_HIDESIPBUTTON);
  if (chosen < 0) return;
  // The dialog may have outlived the item (an end meanwhile): look again.
  info = openMediaInfo();
  if (!info) return;
  if (std::optional<JumpTarget> target = jumpToTarget(*info, engine::audio.decoderBitrate.load(), chosen))
    engine::seekTo(target->value, false, target->frameNumber);
}

void reinitRegistry(plat::HWND) {
  std::memset(&settings, 0, sizeof settings);
  loadSettings(&settings);
  saveSettings(&settings);
}

}  // namespace

const CommandRow kDialogRows[] = {
    {kCmdConfigure, configure}, {kCmdAbout, about},       {kCmdEqualizer, equalizer},
    {kCmdMediaInfo, mediaInfo}, {kCmdHelp, keyHelp},      {kCmdJumpTo, jumpTo},
    {kCmdReinitRegistry, reinitRegistry},
};
const size_t kDialogRowCount = std::size(kDialogRows);

}  // namespace app
