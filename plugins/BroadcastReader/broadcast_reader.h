#pragma once
// The broadcast receiver's entry points, and an open over a caller's input
// for tests and fuzzers.
#include <cstdint>

#include "media/reader_api.h"

struct AVIOContext;

namespace broadcast {

// Fills every slot the receiver implements (Open receives the configured address).
void fillReaderOps(ReaderOps* ops);
// Open on a transport stream read from `io` (owned by the caller, who frees
// it after Close); 1 on success, 0 with loadErrorText() saying why.
int32_t openFromIo(AVIOContext* io, MediaInfo** info);
// Why the last Open failed; empty after a successful one.
const char16_t* loadErrorText();

}  // namespace broadcast
