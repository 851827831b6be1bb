// The file-name dialog library's entries, its filters and its folders.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/filename_dialog.h"
#include "shell/filename_internal.h"

namespace filename {

namespace {

// Turns a filter text and a starting folder into the file names the user picks, and hands them
// back across a C interface. GetFileName parses the filter, settles the start folder, runs the
// modal browser with both and converts the resulting Choice into the caller's buffer or a list
// text. listRows builds the rows of one folder and uses admits, which relies on wildcardMatch, to
// drop files outside the filter. The last folder is shared through the registry under kStateKey:
// rememberFolder writes it and startFolder reads it. Lists are allocated here with new[], so they
// must go back through FreeFileNameList.
constexpr const char16_t* kStateKey = u"software\\Lumivexor\\filedialog";
constexpr const char16_t* kFormatKey = u"software\\Lumivexor\\plugins\\format";

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Only A to Z change, so accented letters in a pattern must match the name exactly.
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The extensions the format key registers (its value names other than
// "SupportedExtensions"), without the AVI ones the player reads itself.
std::vector<plat::WString> registeredAudioExtensions() {
  std::vector<plat::WString> out;
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kFormatKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
    return out;
  for (plat::DWORD i = 0;; ++i) {
    char16_t name[64];
    // Reset on every turn, because the call replaces the buffer size with the length of the name
    // it read.
    plat::DWORD chars = 64;
    long r = plat::RegEnumValue(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == plat::ERROR_NO_MORE_ITEMS) break;
    // A value that cannot be read, or one without a name, is passed over; the index still
    // advances, so later values are reached.
    if (r != plat::ERROR_SUCCESS || chars == 0) continue;
    // Lowered first, so that the exclusions below hold for any casing in the registry.
    plat::WString ext = plat::wlower(plat::WView(name, chars));
    if (ext == u"supportedextensions" || ext == u"avi" || ext == u"divx") continue;
    out.push_back(u"*." + ext);
  }
  plat::RegCloseKey(key);
  return out;
}

bool isRoot(plat::WView folder) { return folder.empty() || (folder.size() == 1 && isSeparator(folder[0])); }

// Orders without regard to case and falls back to the exact name on a tie, so "a.avi" and "A.avi"
// keep a fixed order.
bool lessByName(const Row& a, const Row& b) {
  plat::WString x = plat::wlower(a.name), y = plat::wlower(b.name);
  return x != y ? x < y : a.name < b.name;
}

}  // namespace

Filter parseFilter(const char16_t* text) {
  Filter filter;
  plat::WView view = text ? plat::WView(text) : plat::WView();
  // The keywords are compared exactly: "audio" in lower case would be taken as an ordinary
  // pattern.
  if (view == u"AUDIO") {
    filter.kind = Filter::Kind::Audio;
    // With no extension registered this stays empty, and admits then refuses every file instead of
    // letting all through.
    filter.patterns = registeredAudioExtensions();
    return filter;
  }
  if (view == u"VXL") {
    filter.kind = Filter::Kind::Playlists;
    filter.patterns = {u"*.vxl", u"*.m3u", u"*.m3u8"};
    return filter;
  }
  // Cuts at commas and trims each piece: "*.divx, *.avi" gives "*.divx" and "*.avi". Null, empty
  // or comma-only text leaves no patterns, which for this kind admits every file.
  while (!view.empty()) {
    size_t comma = view.find(u',');
    plat::WView part = view.substr(0, comma);
    while (!part.empty() && (part.front() == u' ' || part.front() == u';')) part.remove_prefix(1);
    while (!part.empty() && part.back() == u' ') part.remove_suffix(1);
    if (!part.empty()) filter.patterns.emplace_back(part);
    if (comma == plat::WView::npos) break;
    view.remove_prefix(comma + 1);
  }
  return filter;
}

bool wildcardMatch(plat::WView pattern, plat::WView name) {
  // Iterative match with one backtrack point for the last '*'.
  size_t p = 0, n = 0, star = plat::WView::npos, mark = 0;
  while (n < name.size()) {
    // A plain match moves both positions; no choice is recorded, so only a '*' can be retried.
    if (p < pattern.size() && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      // The star first stands for an empty run, and mark remembers where in the name that run
      // ends.
      star = p++;
      mark = n;
    } else if (star != plat::WView::npos) {
      // On a mismatch the last star takes one more unit and matching restarts behind it. For
      // "*.avi" against "a.b.avi", the first dot matches but 'b' does not match 'a', so mark moves
      // on from 1 until it reaches 3, where ".avi" fits.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up here, so a pattern with units left over fails: "*.avi" does not match
  // "a.av".
  return p == pattern.size();
}

bool admits(const Filter& filter, plat::WView name) {
  // An empty list means everything for a pattern filter but nothing for a keyword filter.
  if (filter.patterns.empty()) return filter.kind == Filter::Kind::Patterns;
  return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                     [&](const plat::WString& p) { return wildcardMatch(p, name); });
}

plat::WString withoutTrailingSeparator(plat::WView folder) {
  while (folder.size() > 1 && isSeparator(folder.back())) folder.remove_suffix(1);
  // The loop keeps at least one unit, so "/Music//" becomes "/Music" while "/" stays as it is.
  return plat::WString(folder);
}

plat::WString joinPath(plat::WView folder, plat::WView name) {
  plat::WString base = withoutTrailingSeparator(folder);
  // The root already ends in a separator and gets no second one; an empty folder is treated as the
  // root, so "" and "a" give "/a".
  if (base.empty() || !isSeparator(base.back())) base += u'/';
  return base + plat::WString(name);
}

plat::WString parentOf(plat::WView folder) {
  plat::WString base = withoutTrailingSeparator(folder);
  size_t i = base.size();
  while (i > 0 && !isSeparator(base[i - 1])) --i;
  // i is the position just after the last separator. For "/a" it is 1 and the root is returned;
  // for "a", which has no separator, it is 0 and the result is "/". For "/a/b" it is 3, and the
  // first two units, "/a", remain.
  if (i <= 1) return i == 1 ? base.substr(0, 1) : u"/";
  return withoutTrailingSeparator(plat::WView(base).substr(0, i - 1));
}

std::vector<Row> listRows(plat::WView folder, const Filter& filter) {
  std::vector<Row> folders, files;
  std::optional<std::vector<plat::FolderEntry>> entries = plat::listFolder(isRoot(folder) ? u"/" : folder);
  // An unlisted folder gives no rows at all, not even the ".." row.
  if (!entries) return {};
  for (const plat::FolderEntry& e : *entries) {
    // A name with a line break cannot travel in the CR LF list of a multiple
    // choice (it would split into names of other files): it is not offered.
    if (e.name.find_first_of(u"\r\n") != plat::WString::npos) continue;
    // Folders bypass the filter, since otherwise "*.avi" would hide the way to files further down.
    if (e.isFolder) folders.push_back(Row{e.name, true, false, false});
    else if (admits(filter, e.name)) files.push_back(Row{e.name, false, false, false});
  }
  std::sort(folders.begin(), folders.end(), lessByName);
  std::sort(files.begin(), files.end(), lessByName);
  std::vector<Row> rows;
  if (!isRoot(folder)) rows.push_back(Row{u"..", true, true, false});
  rows.insert(rows.end(), folders.begin(), folders.end());
  rows.insert(rows.end(), files.begin(), files.end());
  return rows;
}

plat::WString startFolder(const char16_t* initialFolder, const Filter& filter) {
  // Listing the folder serves as the test that it can be opened; when that fails, the remembered
  // folder is tried next.
  if (initialFolder && *initialFolder && plat::listFolder(initialFolder))
    return withoutTrailingSeparator(initialFolder);
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kStateKey, 0, plat::KEY_READ, &key) == plat::ERROR_SUCCESS) {
    char16_t value[1024] = {};
    // One unit is held back from the size offered, so the zeroed buffer stays terminated even if
    // the stored text has no terminator.
    plat::DWORD type = 0, size = sizeof value - sizeof(char16_t);
    long r = plat::RegQueryValueEx(key, u"LastFolder", nullptr, &type, value, &size);
    plat::RegCloseKey(key);
    // The remembered folder may have been removed since, so it is tested in the same way before
    // use.
    if (r == plat::ERROR_SUCCESS && type == plat::REG_SZ && value[0] && plat::listFolder(value))
      return withoutTrailingSeparator(value);
  }
  // Home remains for playlists and for patterns that admit neither of the two AVI names probed
  // below. A filter without patterns admits both and so starts in Videos.
  plat::UserFolder kind = plat::UserFolder::Home;
  if (filter.kind == Filter::Kind::Audio) {
    kind = plat::UserFolder::Music;
  } else if (filter.kind == Filter::Kind::Patterns &&
             (admits(filter, u"a.avi") || admits(filter, u"a.divx"))) {
    kind = plat::UserFolder::Videos;
  }
  return plat::fromHostName(plat::userFolder(kind));
}

void rememberFolder(plat::WView folder) {
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kStateKey, 0, nullptr, 0, plat::KEY_WRITE, nullptr, &key,
                           nullptr) != plat::ERROR_SUCCESS)
    return;
  plat::WString value(folder);
  // The size is in bytes and counts the terminator: a folder of 5 units is stored as 12 bytes.
  plat::RegSetValueEx(key, u"LastFolder", 0, plat::REG_SZ, value.c_str(),
                      static_cast<plat::DWORD>((value.size() + 1) * sizeof(char16_t)));
  plat::RegCloseKey(key);
}

}  // namespace filename

namespace {

// A list text allocated here and released by FreeFileNameList.
char16_t* newListText(const std::vector<plat::WString>& names) {
  plat::WString text;
  for (const plat::WString& n : names) text += n + u"\r\n";
  // Allocation failure gives null here rather than an exception, which must not cross the C
  // interface; GetFileName turns it into result 0.
  auto* out = new (std::nothrow) char16_t[text.size() + 1];
  if (!out) return nullptr;
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  out[text.size()] = 0;
  return out;
}

}  // namespace

LVX_FILENAME_API int32_t GetFileName(plat::HWND owner, const char16_t* filter, const char16_t* initialFolder,
                                     char16_t* name, int32_t capacity, char16_t** list, int32_t option,
                                     int32_t urlFlag) {
  (void)option;  // kept for the caller's signature; the browser has one look
  // Cleared before any early return, so a caller can pass the list to FreeFileNameList whatever
  // the result.
  if (list) *list = nullptr;
  if (!name || capacity <= 0) return 0;
  name[0] = 0;
  filename::Filter parsed = filename::parseFilter(filter);
  plat::WString folder = filename::startFolder(initialFolder, parsed);
  filename::Choice choice = filename::runBrowser(owner, parsed, folder, urlFlag != 0);
  if (choice.result == 0) return 0;
  // Marked files travel as a list even when there is just one; name then stays empty and the
  // result is 1. Callers therefore have to look at the list as well as the result.
  if (choice.result > 1 || !choice.names.empty()) {
    // Without a list pointer a multiple choice cannot be returned and is reported like a cancel.
    if (!list) return 0;
    *list = newListText(choice.names);
    return *list ? static_cast<int32_t>(choice.names.size()) : 0;
  }
  // Strictly less, to leave room for the terminator: a capacity of 260 takes at most 259 units.
  if (choice.name.size() < static_cast<size_t>(capacity)) {
    plat::wcopy(name, static_cast<size_t>(capacity), choice.name);
    return 1;
  }
  // Too long for the caller's buffer: never a truncated name, which could
  // name another file; the whole name comes back as a one-line list.
  if (!list) return 0;
  *list = newListText({choice.name});
  return *list ? 1 : 0;
}

LVX_FILENAME_API void FreeFileNameList(char16_t* list) { delete[] list; }
