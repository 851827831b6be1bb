// The playlist's storage, the loading of playlist text and the step with
// wrap-around.
#include "playlist/playlist.h"

#include <cstring>

#include "engine/state.h"
#include "engine/ui_ops.h"
#include "platform/msgbox.h"
#include "shell/settings.h"

namespace playlist {

Playlist state;

namespace {

PlaylistLink current;
Settings fallbackSettings{};

const Settings& settings() { return current.settings ? *current.settings : fallbackSettings; }

using Hold = std::lock_guard<std::recursive_mutex>;

// Makes room so that slot `index` exists and a free slot follows it.
bool reserveFor(int32_t index) {
  if (index < 0) return false;
  if (state.entries && index + 1 < state.capacity) return true;
  int32_t capacity = index + 1 + kGrowStep;
  if (!state.entries) capacity = kGrowStep > index + 1 ? kGrowStep : capacity;
  auto* grown = new (std::nothrow) PlaylistEntry[static_cast<size_t>(capacity)];
  if (!grown) return false;
  std::memset(grown, 0, sizeof(PlaylistEntry) * static_cast<size_t>(capacity));
  if (state.entries) {
    std::memcpy(grown, state.entries, sizeof(PlaylistEntry) * static_cast<size_t>(state.capacity));
    delete[] state.entries;
  }
  state.entries = grown;
  state.capacity = capacity;
  return true;
}

// Makes `path` current the way every step does: currentPath, isStream and
// startPlaying 1. An over-long entry stays empty; the text telling the user
// which it was is returned, to be shown once the lock is released (a box
// waits for the user, and the playback thread must not wait behind it).
plat::WString makeCurrent(const PlaylistEntry* entry) {
  plat::WView path = entry ? plat::wview(entry->path) : plat::WView();
  plat::wcopy(engine::session.currentPath, path);
  engine::session.isStream.store(IsStreamAddress(path) ? 1 : 0, std::memory_order_release);
  engine::session.startPlaying.store(1, std::memory_order_release);
  if (entry && entry->path[0] == 0 && entry->overlongStart[0] != 0)
    return plat::wformatString(u"Path too long: %s...", entry->overlongStart);
  return {};
}

void tellLoadError(const plat::WString& text) {
  if (!text.empty()) plat::MessageBox(current.mainWindow, text.c_str(), u"Load Error", plat::MB_OK);
}

// Advance under the lock; returns what tellLoadError is to show.
plat::WString step(int32_t by) {
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  int32_t last = state.last.load(std::memory_order_acquire);
  if (last < 0) {
    // An empty playlist: nothing to make current.
    state.reshufflePending.store(0, std::memory_order_release);
    return {};
  }
  int32_t index = state.index.load(std::memory_order_acquire) + by;
  if (index > last || state.reshufflePending.load(std::memory_order_acquire)) {
    index = 0;
    state.index.store(0, std::memory_order_release);
    if (settings().shuffle && state.entries) {
      ShuffleEntries();
      index = state.index.load(std::memory_order_acquire);
    }
  } else if (index < 0) {
    index = last;
  }
  state.index.store(index, std::memory_order_release);
  state.reshufflePending.store(0, std::memory_order_release);
  if (!state.entries) {
    // A single file: it stays current and plays again.
    engine::session.isStream.store(IsStreamAddress(plat::wview(engine::session.currentPath)) ? 1 : 0,
                                   std::memory_order_release);
    engine::session.startPlaying.store(1, std::memory_order_release);
    return {};
  }
  return makeCurrent(index < state.capacity ? &state.entries[index] : nullptr);
}

}  // namespace

void setPlaylistLink(const PlaylistLink& link) { current = link; }
const PlaylistLink& playlistLink() { return current; }

// https is a stream as http is: the http AVI reader reads both.
bool IsStreamAddress(plat::WView path) { return path.substr(0, 7) == u"http://" || path.substr(0, 8) == u"https://"; }

void ReleaseEntries() {
  Hold hold(state.lock);
  delete[] state.entries;
  state.entries = nullptr;
  state.capacity = 0;
  state.last.store(0, std::memory_order_release);
  state.index.store(0, std::memory_order_release);
}

void StoreEntry(int32_t index, plat::WView path, bool list) {
  Hold hold(state.lock);
  if (!reserveFor(index)) return;
  PlaylistEntry& entry = state.entries[index];
  std::memset(&entry, 0, sizeof entry);
  if (path.size() < static_cast<size_t>(kPathChars)) {
    plat::wcopy(entry.path, path);
  } else {
    // Never a truncated path: it could name another file.
    plat::wcopy(entry.overlongStart, path.substr(0, kShownStartChars - 1));
  }
  if (list && current.ui.AddPlaylistItem) {
    // The line shows a byte of a name that is not UTF-8 as its Latin-1
    // character; the entry keeps the name that opens the file.
    plat::WString shown = entry.path[0] || !entry.overlongStart[0]
                              ? plat::displayName(plat::wview(entry.path))
                              : plat::displayName(plat::wview(entry.overlongStart)) + u"...";
    current.ui.AddPlaylistItem(shown.c_str(), -1);
  }
}

void LoadPlaylistText(const char16_t* text, int32_t length, bool list) {
  Hold hold(state.lock);
  int32_t end = 0;
  while (text && end < length && text[end] != 0) ++end;
  if (!reserveFor(0)) return;
  if (settings().showPlaylist && current.ui.ClearPlaylistList) current.ui.ClearPlaylistList();
  int32_t count = 0;
  int32_t position = 0;
  while (position < end) {
    int32_t cr = position;
    while (cr < end && text[cr] != u'\r') ++cr;
    if (cr >= end) break;
    StoreEntry(count, plat::WView(text + position, static_cast<size_t>(cr - position)), list);
    ++count;
    position = cr + 2;  // the character after the CR is skipped whatever it is
  }
  state.last.store(count - 1, std::memory_order_release);
}

void Advance(int32_t by) { tellLoadError(step(by)); }

void ChooseStartEntry() {
  plat::WString message;
  {
    Hold hold(state.lock);
    int32_t last = state.last.load(std::memory_order_acquire);
    int32_t start = state.startIndex.load(std::memory_order_acquire);
    if (start != 0) {
      if (start - 1 > last || start < 0) start = 1;  // beyond the last entry: entry 0
      state.startIndex.store(start, std::memory_order_release);
      if (settings().shuffle && state.entries) ShuffleEntries();
      else state.index.store(start - 1, std::memory_order_release);
      int32_t index = state.index.load(std::memory_order_acquire);
      if (state.entries && index >= 0 && index <= last) message = makeCurrent(&state.entries[index]);
      state.startIndex.store(0, std::memory_order_release);
      engine::session.isStream.store(IsStreamAddress(plat::wview(engine::session.currentPath)) ? 1 : 0,
                                     std::memory_order_release);
    } else if (last != 0) {
      state.index.store(last, std::memory_order_release);
      message = step(1);
    }
  }
  tellLoadError(message);
}

plat::WString EntryPath(int32_t index) {
  Hold hold(state.lock);
  if (!state.entries || index < 0 || index > state.last.load() || index >= state.capacity) return {};
  return plat::WString(plat::wview(state.entries[index].path));
}

int32_t EntryCount() {
  Hold hold(state.lock);
  return state.entries ? state.last.load() + 1 : 0;
}

void FillEngineOps(engine::UiOps& ops) {
  ops.Advance = Advance;
  ops.playlistIndex = [] { return state.index.load(std::memory_order_acquire); };
  ops.playlistLast = [] { return state.last.load(std::memory_order_acquire); };
  ops.stepOnEnd = [] { return state.stepOnEnd.load(std::memory_order_acquire); };
  ops.setStepOnEnd = [](int32_t by) { state.stepOnEnd.store(by, std::memory_order_release); };
}

void resetPlaylist() {
  ReleaseEntries();
  state.startIndex.store(0);
  state.reshufflePending.store(0);
  state.stepOnEnd.store(1);
  setRandomSourceForTests(nullptr);
}

}  // namespace playlist
