#pragma once
// The http AVI reader's entry points, over whichever source the open is given.
#include <cstdint>

#include "media/reader_api.h"
#include "plugins/avistream/source.h"

namespace avistream {

// Open over `source` (owned from here on, null when it could not be made):
// the built-in reader's parse where the whole medium can be reached, the
// progressive reader otherwise. 1 on success; 0 with loadErrorText() saying why.
int32_t openFrom(Source* source, const char16_t* path, int32_t useCache, int32_t cacheSize, MediaInfo** info);
// Fills every slot but Open.
void fillReaderOps(ReaderOps* ops);
// Why the last open failed; empty after a successful one.
const char16_t* loadErrorText();

}  // namespace avistream
