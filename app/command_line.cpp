// Parsing the player's command line into its three forms.
#include "app/command_line.h"

#include <limits>

namespace app {

namespace {

constexpr size_t kShownStart = 40;  // how much of a refused text its box shows

plat::WString startOf(plat::WView text) {
  if (text.size() <= kShownStart) return plat::WString(text);
  return plat::WString(text.substr(0, kShownStart)) + u"...";
}

// Keeps `text` in `out` when it fits a buffer of `capacity` units; otherwise
// records its start as refused and leaves `out` empty.
void keepIfFits(plat::WView text, size_t capacity, plat::WString& out, ParsedCommandLine& parsed) {
  if (text.size() < capacity) {
    out = plat::WString(text);
  } else {
    out.clear();
    parsed.tooLong.push_back(startOf(text));
  }
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

plat::WView skipBlanks(plat::WView text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

void parseSkinOverride(plat::WView text, size_t ts, ParsedCommandLine& parsed) {
  // A space between the option and its file is the natural way to type it;
  // a leading blank can never be part of the skin's file name.
  plat::WView afterOption = text.substr(ts + 3);
  size_t vxs = afterOption.find(u".vxs");
  if (vxs == plat::WView::npos) {
    // No skin file after the option: the option is ignored and what follows
    // it is the item; the program stays open after playback.
    parsed.form = CommandLineForm::Item;
    keepIfFits(skipBlanks(afterOption), kItemChars, parsed.item, parsed);
    return;
  }
  parsed.form = CommandLineForm::SkinOverride;
  keepIfFits(skipBlanks(afterOption.substr(0, vxs + 4)), kSkinChars, parsed.skinPath, parsed);
  plat::WView rest = afterOption.substr(vxs + 4);
  if (rest.size() >= 2) keepIfFits(rest.substr(1), kItemChars, parsed.item, parsed);
}

// Where an ".m3u" or ".m3u8" playlist name ends (any case): at the end of
// the text or before the space of a start entry; npos when there is none.
size_t m3uNameEnd(plat::WView text) {
  for (size_t at = 0; at + 4 <= text.size(); ++at) {
    if (!plat::wequalsNoCase(text.substr(at, 4), u".m3u")) continue;
    for (size_t end : {at + 5, at + 4}) {
      if (end > text.size()) continue;
      if (end == at + 5 && text[at + 4] != u'8') continue;
      if (end == text.size() || text[end] == u' ') return end;
    }
  }
  return plat::WView::npos;
}

void parsePlaylist(plat::WView text, size_t nameEnd, ParsedCommandLine& parsed) {
  parsed.form = CommandLineForm::Playlist;
  plat::WView name = text.substr(0, nameEnd);
  plat::WView rest = text.substr(nameEnd);
  if (!rest.empty() && rest.front() == u' ') {
    // wtoi saturates; one more than the largest index still has to fit.
    int64_t entry = plat::wtoi(rest.substr(1));
    int64_t start = entry + 1;
    if (start > std::numeric_limits<int32_t>::max()) start = std::numeric_limits<int32_t>::max();
    parsed.startIndex = static_cast<int32_t>(start);
  }
  keepIfFits(name, kItemChars, parsed.playlistFile, parsed);
  parsed.item = parsed.playlistFile;
  if (parsed.playlistFile.empty()) parsed.startIndex = 0;
}

}  // namespace

bool isStreamPath(plat::WView path) { return path.substr(0, 7) == u"http://" || path.substr(0, 8) == u"https://"; }

ParsedCommandLine parseCommandLine(plat::WView text) {
  ParsedCommandLine parsed;
  if (text.empty()) return parsed;
  if (size_t ts = text.find(u"-ts"); ts != plat::WView::npos) {
    parseSkinOverride(text, ts, parsed);
  } else if (size_t vxl = text.find(u".vxl"); vxl != plat::WView::npos) {
    parsePlaylist(text, vxl + 4, parsed);
  } else if (size_t m3u = m3uNameEnd(text); m3u != plat::WView::npos) {
    // A Linux user's playlist reads as a ".vxl" one, start entry included.
    parsePlaylist(text, m3u, parsed);
  } else {
    parsed.form = CommandLineForm::Item;
    keepIfFits(text, kItemChars, parsed.item, parsed);
  }
  return parsed;
}

}  // namespace app
