#pragma once
// The AVI reader for a medium that can only be read in order: it walks the
// movie data as it arrives instead of reading the index at the end.
#include <cstdint>

#include "plugins/avistream/source.h"

namespace avistream::progressive {

enum class OpenResult { Opened, NotAvi, Unreadable, Failed };

// Reads the headers up to the movie data into the reader's record.
OpenResult open(Source& source, const char16_t* path);
int32_t readVideoFrame(uint8_t* buffer, int32_t mayDrop);
int32_t readAudio(uint8_t* buffer, int32_t count);
// Audio bytes not yet delivered (a stream does not seek: this is what Seek
// and SyncAudioToVideo answer).
int32_t audioLeft();
double positionPercent();
void close();

}  // namespace avistream::progressive
