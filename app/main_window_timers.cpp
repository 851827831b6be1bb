// The main window's timers, the automatic start, the end of an item (1135),
// the playlist click and refill, the busy cursor and the loss of focus.
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/device_settings.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "app/ui_link.h"
#include "engine/engine.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "playlist/playlist.h"

namespace app {

namespace {

void setCurrentPath(plat::WView path) {
  plat::wcopy(engine::session.currentPath, path);
  engine::session.isStream.store(isStreamPath(engine::session.currentPath) ? 1 : 0);
}

// An earlier stop or end no longer holds back the item made current now.
void clearStopWhenIdle() {
  if (!engine::playing()) engine::playback.stopRequested.store(0);
}

void keepAwake() {
  if (engine::playback.playbackThreadId.load() != 0 && !engine::playback.paused.load()) {
    plat::keybd_event(plat::VK_SHIFT, 1, 0, 0);
    plat::keybd_event(plat::VK_SHIFT, 1, plat::KEYEVENTF_KEYUP, 0);
  }
}

void automaticStart(plat::HWND w, uintptr_t id) {
  plat::KillTimer(w, id);
  plat::SendMessage(w, kMsgRefreshPlaylist, 0, 0);
  playlist::ChooseStartEntry();  // the command line's entry, or the first one
  clearStopWhenIdle();
  if (id == kTimerAutoStart) {
    engine::session.startPlaying.store(1);
    engine::openAndStart(w, 0);
  } else {
    engine::session.startPlaying.store(settings.autoPlay ? 1 : 0);
    engine::openAndStart(w, settings.lastPosition);
  }
}

void selectCurrentEntry(plat::HWND list) {
  int32_t index = playlistIndex();
  plat::ListView_SetItemState(list, index, 3, 0xFFFF);
  plat::ListView_EnsureVisible(list, index, false);
}

}  // namespace

void onTimer(plat::HWND w, uintptr_t id) {
  switch (id) {
    case kTimerKeepAwake:
      keepAwake();
      break;
    case kTimerAutoStart:
    case kTimerAutoResume:
      automaticStart(w, id);
      break;
    default:
      followPlayback();  // SeekTick, and every other id
      break;
  }
}

void onPlaybackEnded(plat::HWND w, plat::LPARAM) {
  // The end-of-item rule made the next entry current, or a single item
  // repeats: it starts now. Otherwise the PlayButton shows it stopped.
  if (!engine::session.windowClosing.load() && engine::session.startPlaying.load()) {
    engine::playback.stopRequested.store(0);
    engine::openAndStart(w, 0);
  } else {
    drawPlayButtonNormal();
  }
}

void onPlaylistClick(plat::HWND w, plat::LPARAM lParam) {
  const auto* header = reinterpret_cast<const plat::NMHDR*>(lParam);
  plat::HWND list = playlistList();
  if (!header || header->code != plat::NM_CLICK || !list || header->hwndFrom != list) return;
  int32_t index = reinterpret_cast<const plat::NMITEMACTIVATE*>(lParam)->iItem;
  if (index < 0) {
    // A tap beside the items: the current entry stays selected; play/pause.
    selectCurrentEntry(list);
    plat::SendMessage(w, plat::WM_COMMAND, 40004, 0);
    return;
  }
  // A single file is the list's only line and no entry: it stays current.
  if (hasPlaylistEntries() && index > playlistLast()) return;
  setPlaylistIndex(index);
  if (hasPlaylistEntries()) setCurrentPath(playlistEntry(index));
  engine::session.startPlaying.store(1);
  clearStopWhenIdle();
  engine::stopOrStart(w);
}

void refillPlaylist() {
  plat::HWND list = playlistList();
  if (!list) return;
  plat::ListView_DeleteAllItems(list);
  int32_t last = playlistLast();
  if (last == 0) {
    addPlaylistItem(plat::wview(engine::session.currentPath));
  } else {
    for (int32_t i = 0; i <= last; ++i) addPlaylistItem(playlistEntry(i));
  }
  selectCurrentEntry(list);
}

void onDroppedFile(plat::HWND w, plat::WPARAM wParam) {
  auto drop = reinterpret_cast<plat::HDROP>(wParam);
  char16_t path[engine::kPathChars] = {};
  uint32_t length = plat::DragQueryFile(drop, 0, path, engine::kPathChars);
  plat::DragFinish(drop);
  if (length == 0) return;
  // A relative name (a script's drop) is taken from the working folder, so
  // lastFile names the same file from anywhere.
  plat::WString absolute = plat::absoluteDevicePath(plat::wview(path));
  if (length >= static_cast<uint32_t>(engine::kPathChars) || absolute.size() >= engine::kPathChars) {
    // Never cut into another path.
    plat::MessageBox(w, u"The dropped file's name is too long to open.", u"Load Error", plat::MB_OK);
    return;
  }
  // As the open command's single file: a new one-entry playlist.
  setPlaylistIndex(0);
  engine::session.startPlaying.store(settings.autoPlay ? 1 : 0);
  freePlaylist();
  setCurrentPath(absolute);
  plat::SendMessage(w, kMsgRefreshPlaylist, 0, 0);
  clearStopWhenIdle();
  engine::stopOrStart(w);
}

void onBusyCursor(plat::LPARAM lParam) {
  if (lParam != 0) {
    window.savedCursor = plat::SetCursor(plat::LoadCursor(nullptr, plat::IDC_WAIT));
  } else {
    plat::SetCursor(window.savedCursor);
  }
}

void onFocusLost(plat::HWND w) {
  // Only losing the focus to another application pauses. The focus moving
  // to one of the player's own windows changes nothing for playback: to a
  // list (the main window stays active) nothing happens at all; to the
  // player's own dialog, message box or menu (Jump To, Media Info, the file
  // dialog ...) only the video stops being drawn over it until the focus
  // comes back (WM_SETFOCUS). The settings dialogs pause by their own rule.
  // The player stays the active application while one of its windows is
  // the active one; another application's window is none of them.
  plat::HWND active = plat::GetActiveWindow();
  if (active == w) return;
  if (active && plat::IsWindow(active)) {
    setPresentMode(0);
    return;
  }
  setPresentMode(0);
  if (!engine::playback.paused.load()) engine::togglePause();
  SetBacklightHold(false);
}

}  // namespace app
