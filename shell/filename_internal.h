#pragma once
// Inside the file-name dialog library: what a filter admits, where the
// browser starts, what a folder shows, and the browser itself.
#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "platform/types.h"

namespace filename {

// A filter made ready for matching: wildcard patterns compared without
// regard to ASCII case ("*.avi" admits "Movie.AVI").
struct Filter {
  std::vector<plat::WString> patterns;  // empty: every file
  enum class Kind { Patterns, Audio, Playlists } kind = Kind::Patterns;
};
Filter parseFilter(const char16_t* filter);
bool admits(const Filter& filter, plat::WView name);
// '*' any run, '?' one unit, ASCII case folded.
bool wildcardMatch(plat::WView pattern, plat::WView name);

// One row of the browser.
struct Row {
  plat::WString name;  // as the folder lists it (host bytes kept, see fromHostName)
  bool isFolder = false;
  bool isParent = false;  // the ".." row
  bool marked = false;
};
// Folders first (".." leading unless `folder` is the root), then admitted
// files, each group sorted by name. Empty when the folder cannot be listed.
std::vector<Row> listRows(plat::WView folder, const Filter& filter);

// Path helpers on device paths; '/' and '\' both separate.
plat::WString joinPath(plat::WView folder, plat::WView name);
plat::WString parentOf(plat::WView folder);
plat::WString withoutTrailingSeparator(plat::WView folder);

// The folder to start in (see GetFileName).
plat::WString startFolder(const char16_t* initialFolder, const Filter& filter);
void rememberFolder(plat::WView folder);

// What the user chose.
struct Choice {
  int32_t result = 0;                 // 0 cancelled, 1 one name, n for n marked files
  plat::WString name;                 // the one name or typed address
  std::vector<plat::WString> names;   // the marked files
};
Choice runBrowser(plat::HWND owner, const Filter& filter, plat::WView folder, bool urlFlag);

}  // namespace filename
