#pragma once
// The player's command line, examined for three forms in this order:
//   1. "-ts" anywhere: a skin override, the text after the first "-ts" up to
//      and including the first ".vxs" after it; one character after ".vxs"
//      is skipped and the rest is the item to play. The program then ends
//      when the item's playback ends.
//   2. ".vxl" anywhere: a playlist file, whose name ends right after the
//      first ".vxl"; a space right after it introduces the start entry,
//      counted from 0.
//      A name ending in ".m3u" or ".m3u8" (any case, at the end of the text
//      or before such a space) is a playlist file the same way.
//   3. Anything else: the whole text is the item (a path or a stream).
// A local path (the item, the playlist file) relative to the working folder
// is made absolute as it is applied, so the saved lastFile opens from
// anywhere; stream addresses and "Broadcast" stay as given.
// Parsing only looks at the text; applyCommandLine puts the result into the
// player's state and reads the playlist file.
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace app {

// Buffers the texts go into (terminator included).
constexpr size_t kItemChars = 200;  // currentPath and the playlist file name
constexpr size_t kSkinChars = 255;  // skinOverridePath

enum class CommandLineForm { None, SkinOverride, Playlist, Item };

struct ParsedCommandLine {
  CommandLineForm form = CommandLineForm::None;
  plat::WString skinPath;      // SkinOverride
  plat::WString item;          // the item to open next: currentPath
  plat::WString playlistFile;  // Playlist (also the item, until the start timer picks an entry)
  int32_t startIndex = 0;      // Playlist: 1 + the start entry; 0 = none
  // Texts refused because they do not fit their buffer (never cut into
  // another path): the start of each, for the "Load Error" box.
  std::vector<plat::WString> tooLong;
};

ParsedCommandLine parseCommandLine(plat::WView text);

// A stream address: begins with "http://" or "https://", exactly, case-sensitive.
bool isStreamPath(plat::WView path);

// Puts a parsed command line into the player's state: currentPath, isStream,
// skinOverridePath, the playlist (read from its file without listing it) and
// startIndex. Returns the texts of the "Load Error" boxes to show once the
// main window exists (a playlist that cannot be read, a text too long).
std::vector<plat::WString> applyCommandLine(const ParsedCommandLine& parsed);

}  // namespace app
