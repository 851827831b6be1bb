// The folder scan of Play ALL.
#include "playlist/scan.h"

#include <set>

#include "platform/files.h"
#include "playlist/playlist.h"
#include "shell/settings.h"

namespace playlist {

namespace {

bool contains(plat::WView name, plat::WView part) { return name.find(part) != plat::WView::npos; }

// Case-sensitive, anywhere in the name, as the device's scan compared them.
bool isAudioName(plat::WView name) {
  bool audio = contains(name, u".mp3") || contains(name, u".MP3") || contains(name, u".ogg") ||
               contains(name, u".OGG");
  // "song.mp3.lnk" passes the test above and is dropped here; "song.Mp3" does not pass it at all.
  return audio && !contains(name, u"lnk") && !contains(name, u"LNK");
}

// Runs under the lock ScanFolder takes. state.last is the count of entries here, not the last
// index, so nested folders and successive scans continue one numbering.
int32_t scan(const plat::WString& folder, std::set<plat::FolderIdentity>& visited) {
  // A folder met again through a link is not walked twice (a loop would
  // never end).
  std::optional<plat::FolderIdentity> id = plat::folderIdentity(folder.empty() ? plat::WView(u"\\") : folder);
  if (id && !visited.insert(*id).second) return 0;
  std::optional<std::vector<plat::FolderEntry>> entries =
      plat::listFolder(folder.empty() ? plat::WView(u"\\") : plat::WView(folder));
  if (!entries) return 0;
  int32_t added = 0;
  for (const plat::FolderEntry& entry : *entries) {
    if (entry.name == u"." || entry.name == u"..") continue;
    // An empty folder gives "\name" here, which is why the root stays "" and becomes "\" only for
    // the two calls above.
    plat::WString path = folder + u"\\" + entry.name;
    if (entry.isFolder) {
      added += scan(path, visited);
    } else if (isAudioName(entry.name)) {
      int32_t count = state.last.load(std::memory_order_acquire);
      StoreEntry(count, path, true);
      // Raised only after the entry is stored, so a thread that loads the new count with acquire
      // also sees the filled slot.
      state.last.store(count + 1, std::memory_order_release);
      ++added;
    }
  }
  return added;
}

}  // namespace

int32_t ScanFolder(const char16_t* folder) {
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  std::set<plat::FolderIdentity> visited;
  return scan(folder ? plat::WString(folder) : plat::WString(), visited);
}

int32_t PlayAllScan() {
  // Held over both scans; ScanFolder locks it again on this thread, which needs the mutex to be
  // recursive.
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  ReleaseEntries();
  StoreEntry(0, u"", false);  // fresh storage of 100 slots
  const PlaylistLink& link = playlistLink();
  if (link.settings && link.settings->showPlaylist && link.ui.ClearPlaylistList) link.ui.ClearPlaylistList();
  state.last.store(0);
  state.index.store(0);
  int32_t found = ScanFolder(u"\\Storage Card");
  found += ScanFolder(u"\\SDMMC Disk");
  // Turns the count into the last index: 3 files leave 2, none leaves -1.
  state.last.store(state.last.load() - 1);
  state.index.store(state.last.load());
  return found;
}

}  // namespace playlist
