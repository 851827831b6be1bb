// The AVI file header check, the top-level chunk walk and the parse that ties
// the steps together.
#include <algorithm>
#include <cstdlib>

#include "media/avi/avi_reader.h"

namespace media::avi {

namespace {

// Guard against absurd header lists: real ones are a few kilobytes, and the
// copy is allocated before it is read, so a forged size must not reserve
// gigabytes.
constexpr int64_t kMaxHeaderList = 16 << 20;

int64_t padded(uint32_t size) { return (static_cast<int64_t>(size) + 1) & ~int64_t{1}; }

// A walk that cannot seek on ends there, normally at the end of the input.
// Past 2 GiB on a layer without the 64-bit exports, a medium the layer
// reports as the largest size it can (its real size cut to that) goes on
// beyond: such a file is refused rather than played in part.
bool reachable(int64_t position) {
  if (wideInput() || position <= INT32_MAX || reader.mediaSize < INT32_MAX) return true;
  reader.loadError = kTooLargeText;
  return false;
}

}  // namespace

bool readExact(void* buffer, int32_t count) { return reader.inputRead(buffer, count) == count; }

const char16_t* const kTooLargeText =
    u"This file is larger than 2 GB, and the installed input layer cannot read beyond that.";

bool seekTo(int64_t position) {
  if (position < 0) return false;
  if (wideInput()) return position <= reader.mediaSize && reader.inputSeek64(position, 0) == position;
  // The plain exports take 32-bit offsets; a chunk that would end past that
  // cannot be reached, and seeking there would wrap around.
  if (position > INT32_MAX) return false;
  return reader.inputSeek(static_cast<int32_t>(position), 0) == position;
}

int64_t tell() { return wideInput() ? reader.inputSeek64(0, 1) : reader.inputSeek(0, 1); }

int32_t headerCheck() {
  uint8_t header[12];
  if (!readExact(header, 12)) return 0;
  return isId(header, "RIFF") && isId(header + 8, "AVI ") ? 1 : 0;
}

bool walkTopLevel(WalkResult& walk) {
  MediaInfo& info = reader.info;
  for (;;) {
    const int64_t at = tell();
    uint8_t header[8];
    if (at < 0 || !readExact(header, 8)) return true;  // the normal end of the input
    // Sizes are unsigned here: a "negative" size lies past any 32-bit input
    // instead of seeking backwards into chunks already walked.
    const int64_t size = padded(static_cast<uint32_t>(le32(header + 4)));
    const int64_t data = at + 8;
    if (isId(header, "LIST")) {
      uint8_t type[4];
      if (!readExact(type, 4)) return false;
      // A list too short for its own type holds nothing; without this a size
      // below 4 would seek back and re-read the type as a chunk header.
      const bool sized = size >= 4;
      const int64_t payload = sized ? size - 4 : 0;
      const int64_t end = data + 4 + payload;
      if (isId(type, "hdrl")) {
        std::free(walk.headerList);
        walk.headerList = nullptr;
        walk.headerListSize = 0;
        // Guard: a header list longer than the input would be read short
        // anyway; refusing first keeps a forged size from allocating.
        if (payload > kMaxHeaderList || end > reader.mediaSize) return false;
        walk.headerList = static_cast<uint8_t*>(std::malloc(payload > 0 ? payload : 1));
        if (walk.headerList == nullptr) return false;
        walk.headerListSize = static_cast<int32_t>(payload);
        if (!readExact(walk.headerList, walk.headerListSize)) return false;
      } else if (isId(type, "movi")) {
        reader.moviStart = data + 4;
        info.moviPosition = static_cast<int32_t>(std::min<int64_t>(reader.moviStart, INT32_MAX));
        walk.haveMovi = true;
        if (!sized) {
          // An unfinished recording leaves the movi size at 0: its data runs to
          // the end of the file, and its chunks are walked one by one so that
          // an index after them is still found.
          walk.moviEnd = reader.mediaSize;
          continue;
        }
        walk.moviEnd = end < reader.mediaSize ? end : reader.mediaSize;
        if (!seekTo(end)) return true;
      } else if (!seekTo(end)) {
        return reachable(end);
      }
    } else {
      if (isId(header, "idx1")) {
        walk.haveIdx1 = true;
        walk.idx1Position = data;
        walk.idx1Size = size;
        walk.idx1MoviPosition = reader.moviStart;
      }
      if (!seekTo(data + size)) return reachable(data + size);
    }
  }
}

int32_t parse() {
  WalkResult walk;
  const bool walked = walkTopLevel(walk);
  if (walked && walk.headerList != nullptr) readStreamHeaders(walk.headerList, walk.headerListSize);
  std::free(walk.headerList);
  if (!walked) return 0;
  if (!buildIndexes(walk)) return 0;
  applyAudioPrefix();
  return finishParse() ? 1 : 0;
}

}  // namespace media::avi
