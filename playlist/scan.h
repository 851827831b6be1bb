#pragma once
// The folder scan of Play ALL: every audio file under the storage cards.
#include <cstdint>

namespace playlist {

// Collects the audio files below `folder` (a device path; null or "" for the
// root) depth-first in the order the file system reports them: a name that
// contains ".mp3", ".MP3", ".ogg" or ".OGG" and neither "lnk" nor "LNK".
// Each becomes the entry at the running count (playlistLast, which counts the
// entries during a scan) and a PlaylistList line. "." and ".." are never
// entered and a folder reached again through a symbolic link is not entered
// twice. Returns the number of files this call added; a folder that cannot
// be enumerated adds nothing.
int32_t ScanFolder(const char16_t* folder);

// Play ALL's collection: empties the playlist into fresh storage of 100
// slots, clears the PlaylistList when it is shown, scans "\Storage Card" then
// "\SDMMC Disk", and leaves playlistLast the last index (-1 when nothing was
// found) and playlistIndex equal to it, ready for Advance(+1). Returns the
// number of files found.
int32_t PlayAllScan();

}  // namespace playlist
