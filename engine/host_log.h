#pragma once
// The host log's lines about items: what was opened with which reader and
// decoders, and how each item ended. For a user debugging a file.
#include <cstdint>

struct MediaInfo;

namespace engine {

// On the window thread, once the item is bound and about to start.
void logItemOpened(const MediaInfo& info);
// On the window thread: currentPath found no reader (null) or the reader
// named could not open it.
void logItemNotOpened(const char16_t* reader);
// On the playback thread as the item ends: how it ended ("played to its
// end", "stopped", ...) and the sound the device played.
void logItemEnded(const char* how, int32_t framesShown, int32_t dropped, int32_t frameCount,
                  int64_t audioBytesPlayed);

// "[Playback] started" as the playback thread lets the transport act (its
// clock runs), "[Playback] paused" and "[Playback] resumed" for the user's
// pause and resume (and those a seek makes around itself while playing);
// scripts wait for them before keys that need a running or paused item.
void logPlayback(const char* what);

}  // namespace engine
