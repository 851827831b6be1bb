// Reading playlist files: ".vxl" as the device wrote them, ".m3u" / ".m3u8"
// as Linux players write them, both into the text LoadPlaylistText splits.
#include "playlist/playlist_file.h"

#include <vector>

#include "platform/files.h"
#include "platform/msgbox.h"
#include "playlist/playlist.h"

namespace playlist {

namespace {

constexpr int64_t kMaxPlaylistBytes = 16 << 20;

bool endsWithNoCase(plat::WView text, plat::WView suffix) {
  return text.size() >= suffix.size() &&
         plat::wequalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The folder part of a path, with its separator ("" when there is none).
plat::WView folderOf(plat::WView path) {
  size_t i = path.size();
  while (i > 0 && !isSeparator(path[i - 1])) --i;
  return path.substr(0, i);
}

bool isAbsolute(plat::WView entry) {
  return (!entry.empty() && isSeparator(entry[0])) || entry.find(u"://") != plat::WView::npos;
}

// One ".m3u" line: trailing white space (and the CR of CR LF) removed,
// comments and blank lines dropped, a relative path put under the folder.
void addM3uLine(plat::WView line, plat::WView folder, plat::WString& out) {
  while (!line.empty() && (line.back() == u'\r' || line.back() == u' ' || line.back() == u'\t'))
    line.remove_suffix(1);
  size_t lead = 0;
  while (lead < line.size() && (line[lead] == u' ' || line[lead] == u'\t')) ++lead;
  line.remove_prefix(lead);
  if (line.empty() || line[0] == u'#') return;
  if (!isAbsolute(line)) out.append(folder);
  out.append(line);
  out.append(u"\r\n");
}

}  // namespace

bool IsM3uName(plat::WView path) { return endsWithNoCase(path, u".m3u") || endsWithNoCase(path, u".m3u8"); }

plat::WString PlaylistTextOf(plat::WView path, std::string_view bytes) {
  if (!IsM3uName(path)) return plat::fromAnsi(bytes);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  plat::WString text = plat::fromAnsi(bytes);
  plat::WView folder = folderOf(path);
  plat::WString out;
  plat::WView rest(text);
  while (!rest.empty()) {
    size_t lf = rest.find(u'\n');
    addM3uLine(rest.substr(0, lf), folder, out);
    if (lf == plat::WView::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return out;
}

std::optional<plat::WString> ReadPlaylistFile(plat::WView path) {
  plat::File file;
  if (!file.open(path)) return std::nullopt;
  int64_t size = file.size();
  if (size < 0 || size > kMaxPlaylistBytes) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (file.read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  return PlaylistTextOf(path, bytes);
}

bool LoadPlaylistFile(plat::WView path, bool list, plat::HWND owner) {
  std::optional<plat::WString> text = ReadPlaylistFile(path);
  if (!text) {
    plat::WString message = plat::wformatString(u"Cannot read the playlist %s", plat::WString(path).c_str());
    plat::MessageBox(owner, message.c_str(), u"Load Error", plat::MB_OK);
    return false;
  }
  ReleaseEntries();
  LoadPlaylistText(text->c_str(), static_cast<int32_t>(text->size()), list);
  return true;
}

}  // namespace playlist
