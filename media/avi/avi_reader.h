#pragma once
// The built-in AVI reader's private state and the steps of its Open. The
// player sees the reader only through ReaderOps (see media/reader.h); this
// header is shared by the reader's own files and its tests.
#include <atomic>
#include <cstdint>

#include "media/reader_api.h"
#include "platform/types.h"

namespace media::avi {

struct VideoIndexEntry {
  int32_t position;  // absolute input position of the chunk's data
  int32_t size;      // chunk length
  uint8_t keyFrame;  // 1 when the index flags it as a key frame
};

struct AudioIndexEntry {
  int32_t position;
  int32_t size;
  int32_t startByte;  // first byte of this chunk within the concatenated audio
};

// Index arrays start with room for this many entries and grow by as many.
constexpr int32_t kIndexGrowth = 15000;
// Index entries are read from the file this many at a time.
constexpr int32_t kIndexBlockEntries = 1000;

// Where the walk found the pieces the later steps need.
struct WalkResult {
  uint8_t* headerList = nullptr;  // copy of the last "hdrl" payload (malloc)
  int32_t headerListSize = 0;
  bool haveMovi = false;
  int64_t moviEnd = 0;           // end of the "movi" list's payload (clamped to the input)
  bool haveIdx1 = false;
  int64_t idx1Position = 0;      // first entry of the last "idx1" chunk
  int64_t idx1Size = 0;          // its padded size, as the header claims
  int32_t idx1MoviPosition = 0;  // moviPosition when that "idx1" was met
};

// The reader's one state: the record the player reads and its own fields.
struct Reader {
  MediaInfo info;
  VideoIndexEntry* videoIndex = nullptr;
  AudioIndexEntry* audioIndex = nullptr;
  int32_t videoIndexCount = 0;
  plat::HANDLE readerLock = nullptr;
  plat::HMODULE input = nullptr;
  InputMediaOpenFn inputOpen = nullptr;
  InputMediaReadFn inputRead = nullptr;
  InputMediaSeekFn inputSeek = nullptr;
  InputMediaCloseFn inputClose = nullptr;
  int32_t cacheSize = 0;
  int32_t mediaSize = 0;    // size reported by the first InputMediaOpen
  bool videoFound = false;  // a "vids" stream header was taken
  bool audioFound = false;  // an "auds" stream header was taken
  // Frames longer than the compressed-frame buffer, skipped instead of copied.
  std::atomic<int32_t> droppedOversize{0};
};

extern Reader reader;

// Open's steps, each working on `reader` and its bound input layer.
int32_t headerCheck();
// Walks the top-level chunks; false when the parse must fail.
bool walkTopLevel(WalkResult& walk);
// Reads the stream headers from the header-list copy into reader.info.
void readStreamHeaders(const uint8_t* list, int32_t size);
// Builds both indexes from "idx1" or, lacking one, from the "movi" chunks.
bool buildIndexes(const WalkResult& walk);
// Releases both index arrays and clears their pointers.
void freeIndexes();
// Fills the derived fields, reopens the input and positions it at the movie data.
bool finishParse();
// The whole parse after the header check.
int32_t parse();
// Frames skipped since the last Open because they exceed the compressed-frame buffer.
int32_t droppedOversizeFrames();

// Little-endian field readers over bytes known to be in range.
inline int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
inline bool isId(const uint8_t* p, const char* id) {
  return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

// Input helpers: a checked read of exactly `count` bytes and an absolute seek
// that refuses positions outside 0..INT32_MAX.
bool readExact(void* buffer, int32_t count);
bool seekTo(int64_t position);
int64_t tell();

}  // namespace media::avi
