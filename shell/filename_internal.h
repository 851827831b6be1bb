#pragma once
// Inside the file-name dialog library: what a filter admits, where the
// browser starts, what a folder shows, and the browser itself.
#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "platform/types.h"

// Visible outside the library for its tests only; the program calls the two
// entries of filename_dialog.h.
#define LVX_FILENAME_INTERNAL __attribute__((visibility("default")))

namespace filename {

// A filter made ready for matching: wildcard patterns compared without
// regard to ASCII case ("*.avi" admits "Movie.AVI").
struct Filter {
  std::vector<plat::WString> patterns;  // empty: every file
  enum class Kind { Patterns, Audio, Playlists } kind = Kind::Patterns;
};
LVX_FILENAME_INTERNAL Filter parseFilter(const char16_t* filter);
LVX_FILENAME_INTERNAL bool admits(const Filter& filter, plat::WView name);
// '*' any run, '?' one unit, ASCII case folded.
LVX_FILENAME_INTERNAL bool wildcardMatch(plat::WView pattern, plat::WView name);

// One row of the browser.
struct Row {
  plat::WString name;  // as the folder lists it (host bytes kept, see fromHostName)
  bool isFolder = false;
  bool isParent = false;  // the ".." row
  bool marked = false;
};
// Folders first (".." leading unless `folder` is the root), then admitted
// files, each group sorted by name. Empty when the folder cannot be listed.
LVX_FILENAME_INTERNAL std::vector<Row> listRows(plat::WView folder, const Filter& filter);

// Path helpers on device paths; '/' and '\' both separate.
LVX_FILENAME_INTERNAL plat::WString joinPath(plat::WView folder, plat::WView name);
LVX_FILENAME_INTERNAL plat::WString parentOf(plat::WView folder);
LVX_FILENAME_INTERNAL plat::WString withoutTrailingSeparator(plat::WView folder);

// The folder to start in (see GetFileName).
LVX_FILENAME_INTERNAL plat::WString startFolder(const char16_t* initialFolder, const Filter& filter);
LVX_FILENAME_INTERNAL void rememberFolder(plat::WView folder);

// What the user chose.
struct Choice {
  int32_t result = 0;                 // 0 cancelled, 1 one name, n for n marked files
  plat::WString name;                 // the one name or typed address
  std::vector<plat::WString> names;   // the marked files
};
LVX_FILENAME_INTERNAL Choice runBrowser(plat::HWND owner, const Filter& filter, plat::WView folder, bool urlFlag);

}  // namespace filename
