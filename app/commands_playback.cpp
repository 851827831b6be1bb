// The command table's rows that steer playback, the playlist, the options
// and the buttons.
#include <iterator>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/commands_internal.h"
#include "app/device_settings.h"
#include "app/resources.h"
#include "app/ui_link.h"
#include "engine/engine.h"
#include "platform/gx.h"
#include "platform/msgbox.h"
#include "playlist/open_command.h"
#include "playlist/playlist.h"
#include "playlist/scan.h"
#include "skin/controls.h"
#include "skin/layout.h"
#include "skin/skin.h"

namespace app {
namespace {

using playlist::OpenMode;
skin::Skin& theSkin() { return skin::theSkin; }

void exitCommand(plat::HWND w) { plat::DestroyWindow(w); }
void playPause(plat::HWND w) { playPauseOrStart(w); }

void rotate(plat::HWND w) {
  drawForToggle(theSkin().RotateButton, settings.rotate);
  engine::changeVideoOption(w, &settings.rotate);
}

void zoom(plat::HWND w) {
  drawForToggle(theSkin().FullScreenButton, settings.zoom);
  engine::changeVideoOption(w, &settings.zoom);
}

// Stop. A stop that finds nothing playing starts the item instead; its
// playback thread then clears transportBusy itself once it has started, so
// the flag is only set after a real stop (set after a start, it could land
// after the thread cleared it and lock the transport for the whole item).
void stop(plat::HWND w) {
  if (engine::playback.transportBusy.load()) return;
  bool wasRunning = engine::playback.playbackThreadId.load() != 0;
  engine::stopOrStart(w);
  if (wasRunning) engine::playback.transportBusy.store(1);
}

void step(plat::HWND w, int32_t direction) {
  if (engine::playback.endReached.load() || engine::playback.transportBusy.load()) return;
  playlist::state.stepOnEnd.store(direction);
  engine::playback.endReached.store(1);
  engine::stopOrStart(w);
}
void next(plat::HWND w) { step(w, +1); }
void previous(plat::HWND w) { step(w, -1); }

void filtering(plat::HWND w) {
  ToggleOption(kCmdFiltering, &settings.filtering);
  engine::changeVideoOption(w, nullptr);
}

void sizeToViewport(plat::HWND w) {
  ToggleOption(kCmdSizeToViewport, &settings.sizeToViewport);
  engine::changeVideoOption(w, nullptr);
}

void fastForward(plat::HWND) {
  MediaInfo* info = openMediaInfo();
  if (!info || info->frameCount <= 0) return;
  skin::SkinElement& button = theSkin().FFWDButton;
  if (engine::playing() && !engine::playback.fastForward.load() && button.Pushed == 0) skin::DrawPushed(button);
  engine::fastForwardCommand();
}

void shuffle(plat::HWND) {
  ToggleOption(kCmdShuffle, &settings.shuffle);
  setPlaylistIndex(playlistLast());
  playlist::state.reshufflePending.store(settings.shuffle);
  advancePlaylist(+1);
}

void equalizerButton(plat::HWND) {
  drawForToggle(theSkin().EQButton, settings.equalizerOn);
  settings.equalizerOn = settings.equalizerOn ? 0 : 1;
  engine::handEqualizerToDecoder();
}

void mute(plat::HWND) {
  drawForToggle(theSkin().MuteButton, settings.muted);
  settings.muted = settings.muted ? 0 : 1;
  ApplyVolume();
}

void repeat(plat::HWND) {
  drawForToggle(theSkin().RepeatButton, settings.repeat);
  ToggleOption(kCmdRepeat, &settings.repeat);
}

// Play ALL: every audio file of the storage cards becomes the playlist and
// the first one plays (or waits, without auto play).
void playAll(plat::HWND w) {
  if (playlist::PlayAllScan() == 0) {
    plat::MessageBox(w, u"No audio files were found on the storage cards.", u"Play ALL", plat::MB_OK);
    return;
  }
  advancePlaylist(+1);
  engine::session.startPlaying.store(settings.autoPlay ? 1 : 0);
  plat::WString path = playlistEntry(playlistIndex());
  plat::wcopy(engine::session.currentPath, path);
  engine::session.isStream.store(playlist::IsStreamAddress(path) ? 1 : 0);
  plat::SendMessage(w, plat::WM_COMMAND, kCmdStop, 0);
}

void openFile(plat::HWND w) { playlist::OpenCommand(w, OpenMode::MediaFile); }
void openUrl(plat::HWND w) { playlist::OpenCommand(w, OpenMode::StreamAddress); }
void receive(plat::HWND w) { playlist::OpenCommand(w, OpenMode::Receive); }
void openSkin(plat::HWND w) { playlist::OpenCommand(w, OpenMode::Skin); }
void openPlaylist(plat::HWND w) {
  playlist::OpenCommand(w, OpenMode::Playlist);
  dropBacklightOption();
}
void openAudioFile(plat::HWND w) {
  playlist::OpenCommand(w, OpenMode::AudioFile);
  dropBacklightOption();
}

void viewPlaylist(plat::HWND) {
  ToggleOption(kCmdViewPlaylist, &settings.showPlaylist);
  skin::LayOutLists();
}

void viewMediaInfo(plat::HWND) {
  ToggleOption(kCmdViewMediaInfo, &settings.showMediaInfo);
  skin::LayOutLists();
}

void resumeLast(plat::HWND w) {
  if (settings.lastFile[0] == 0) return;
  plat::wcopy(engine::session.currentPath, plat::wview(settings.lastFile));
  engine::session.isStream.store(playlist::IsStreamAddress(engine::session.currentPath) ? 1 : 0);
  plat::SetTimer(w, kTimerAutoResume, kAutoStartMs, nullptr);
}

void backlight(plat::HWND) {
  ToggleOption(kCmdBacklight, &settings.keepBacklight);
  SetBacklightHold(settings.keepBacklight != 0);
}

void keyLock(plat::HWND) {
  ToggleOption(kCmdKeyLock, &window.KeyLock);
  if (!window.KeyLock) return;
  plat::GXOpenInput();
  dropBacklightOption();
}

}  // namespace

// Play with nothing playing (after a Stop or the end of the item): a stop
// left stopRequested set, so the current item is started again from its
// start. transportBusy stays as the Stop left it until the new playback has
// started, so Next and Previous still wait for it.
void playPauseOrStart(plat::HWND w) {
  if (engine::playing() || engine::playback.openInProgress.load() || engine::session.currentPath[0] == 0) {
    engine::playPauseButton();
    return;
  }
  engine::playback.stopRequested.store(0);
  engine::session.startPlaying.store(1);
  engine::stopOrStart(w);
}

const CommandRow kPlaybackRows[] = {
    {kCmdExit, exitCommand},
    {kCmdPlayPause, playPause},
    {kCmdRotate, rotate},
    {kCmdStop, stop},
    {kCmdOpenFile, openFile},
    {kCmdZoom, zoom},
    {kCmdFiltering, filtering},
    {kCmdFastForward, fastForward},
    {kCmdNext, next},
    {kCmdUrl, openUrl},
    {kCmdShuffle, shuffle},
    {kCmdPrevious, previous},
    {kCmdEqualizerButton, equalizerButton},
    {kCmdPlayAll, playAll},
    {kCmdReceive, receive},
    {kCmdSkin, openSkin},
    {kCmdMute, mute},
    {kCmdOpenPlaylist, openPlaylist},
    {kCmdViewPlaylist, viewPlaylist},
    {kCmdViewMediaInfo, viewMediaInfo},
    {kCmdSizeToViewport, sizeToViewport},
    {kCmdRepeat, repeat},
    {kCmdAudioFile, openAudioFile},
    {kCmdResumeLast, resumeLast},
    {kCmdBacklight, backlight},
    {kCmdKeyLock, keyLock},
};
const size_t kPlaybackRowCount = std::size(kPlaybackRows);

}  // namespace app
