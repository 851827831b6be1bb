// Playlist text in both file forms: the first byte picks ".vxl" or ".m3u",
// the rest is the file. Whatever the bytes, the playlist holds only
// terminated paths of at most 199 characters, stepping stays within it, and
// a shuffle keeps every entry exactly once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/state.h"
#include "platform/text.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"

namespace {

int32_t counter() {
  static uint32_t n = 0;
  n = n * 1103515245u + 12345u;
  return static_cast<int32_t>((n >> 16) & 0x7FFF);
}

std::vector<plat::WString> entries() {
  std::vector<plat::WString> out;
  for (int32_t i = 0; i < playlist::EntryCount(); ++i) out.push_back(playlist::EntryPath(i));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char16_t* name = data[0] & 1 ? u"/lists/fuzz.m3u" : u"/lists/fuzz.vxl";
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  playlist::resetPlaylist();
  playlist::setRandomSourceForTests(counter);
  plat::WString text = playlist::PlaylistTextOf(name, bytes);
  playlist::LoadPlaylistText(text.c_str(), static_cast<int32_t>(text.size()), false);
  int32_t last = playlist::state.last.load();
  if (last < -1 || last + 1 > static_cast<int32_t>(text.size())) std::abort();
  std::vector<plat::WString> before = entries();
  for (const plat::WString& p : before)
    if (p.size() >= playlist::kPathChars || p.find(u'\0') != plat::WString::npos) std::abort();
  for (int step : {1, 1, -1, -1, -1, 1}) {
    playlist::Advance(step);
    int32_t index = playlist::state.index.load();
    if (last >= 0 && (index < 0 || index > last)) std::abort();
    if (plat::wlen(engine::session.currentPath) >= playlist::kPathChars) std::abort();
  }
  playlist::ShuffleEntries();
  std::vector<plat::WString> after = entries();
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  if (before != after) std::abort();
  playlist::resetPlaylist();
  return 0;
}
