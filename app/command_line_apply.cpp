// Putting a parsed command line into the player's state.
#include "app/command_line.h"
#include "engine/state.h"
#include "platform/files.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"

namespace app {

std::vector<plat::WString> applyCommandLine(const ParsedCommandLine& parsed) {
  std::vector<plat::WString> errors;
  for (const plat::WString& start : parsed.tooLong)
    errors.push_back(u"The command line names a file too long to open: " + start);
  engine::Session& s = engine::session;
  playlist::state.index.store(0);
  playlist::state.last.store(0);
  playlist::state.startIndex.store(0);
  plat::wcopy(s.skinOverridePath, plat::WView(parsed.skinPath));
  // Made absolute here: the item becomes lastFile, which Resume Last opens
  // later from wherever the player then runs.
  plat::WString item = plat::absoluteDevicePath(parsed.item);
  plat::WString playlistFile = plat::absoluteDevicePath(parsed.playlistFile);
  if (item.size() >= kItemChars || playlistFile.size() >= kItemChars) {
    // Never cut into another path.
    errors.push_back(u"The command line names a file too long to open: " + item.substr(0, 40) + u"...");
    item.clear();
    playlistFile.clear();
  }
  plat::wcopy(s.currentPath, plat::WView(item));
  if (parsed.form == CommandLineForm::Playlist && !playlistFile.empty()) {
    std::optional<plat::WString> text = playlist::ReadPlaylistFile(playlistFile);
    if (!text) {
      // Nothing to play: the playlist stays empty.
      errors.push_back(u"The playlist " + playlistFile + u" cannot be read.");
      s.currentPath[0] = 0;
    } else {
      playlist::ReleaseEntries();
      playlist::LoadPlaylistText(text->c_str(), static_cast<int32_t>(text->size()), false);
      playlist::state.startIndex.store(parsed.startIndex);
      if (playlist::EntryCount() == 0) {
        errors.push_back(u"The playlist " + playlistFile + u" has no entries.");
        s.currentPath[0] = 0;
      }
    }
  }
  s.isStream.store(isStreamPath(plat::wview(s.currentPath)) ? 1 : 0);
  return errors;
}

}  // namespace app
