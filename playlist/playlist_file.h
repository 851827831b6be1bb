#pragma once
// Playlist files: ".vxl" (8-bit text in the ANSI code page, one path a line,
// each line ended by CR LF, no comments) and a Linux user's ".m3u" / ".m3u8"
// (UTF-8, LF or CR LF, lines starting with "#" skipped, a relative path taken
// from the playlist's own folder). Both are read into the one text form that
// LoadPlaylistText splits.
#include <optional>
#include <string_view>

#include "platform/text.h"
#include "platform/types.h"

namespace playlist {

// True for a name ending in ".m3u" or ".m3u8" (any case).
bool IsM3uName(plat::WView path);

// The playlist text of a file's bytes: ".vxl" converted from the ANSI code
// page unchanged; ".m3u" turned into one CR LF line per entry with relative
// paths resolved against `path`'s folder.
plat::WString PlaylistTextOf(plat::WView path, std::string_view bytes);

// Reads a playlist file (a device path) into playlist text; nullopt when it
// cannot be opened or read.
std::optional<plat::WString> ReadPlaylistFile(plat::WView path);

// Replaces the playlist by the file's entries (LoadPlaylistText, listed when
// `list` is set). A file that cannot be read shows "Load Error" naming it and
// leaves the playlist as it was; returns false then.
bool LoadPlaylistFile(plat::WView path, bool list, plat::HWND owner);

}  // namespace playlist
