// The two in-memory indexes: built from the "idx1" chunk, or, when a file has
// none, from the chunk headers of the "movi" list.
#include <algorithm>
#include <cstdlib>

#include "media/avi/avi_reader.h"

namespace media::avi {

namespace {

using Kind = ChunkKind;
Kind kindOf(const uint8_t* id) { return chunkKind(id); }
int32_t streamOf(const uint8_t* id) { return chunkStream(id); }

// Grows an index array by kIndexGrowth entries when its count is a multiple of it.
template <typename Entry>
bool makeRoom(Entry*& array, int32_t count) {
  if (count % kIndexGrowth != 0) return true;
  auto* grown = static_cast<Entry*>(std::realloc(array, (count + kIndexGrowth) * sizeof(Entry)));
  if (grown == nullptr) return false;
  array = grown;
  return true;
}

template <typename Entry>
void shrink(Entry*& array, int32_t count) {
  if (count == 0) {
    // An empty index is no index: the reads and the audio locate test for
    // null, so nothing ever indexes entry 0 of a zero-length array.
    std::free(array);
    array = nullptr;
    return;
  }
  if (auto* exact = static_cast<Entry*>(std::realloc(array, count * sizeof(Entry)))) array = exact;
}

// Collects entries into reader's arrays, keeping only the chosen streams.
struct Builder {
  int32_t videoStream = -1;  // -1: every stream of that kind
  int32_t audioStream = -1;
  int64_t lowest = 0;  // chunk data starts no earlier than this (past the headers)
  int32_t audioTotal = 0;
  int32_t audioCount = 0;
  bool skippedVideo = false;  // entries of another stream were left out
  bool skippedAudio = false;
  bool failed = false;

  bool start() {
    reader.videoIndex = static_cast<VideoIndexEntry*>(std::malloc(kIndexGrowth * sizeof(VideoIndexEntry)));
    if (reader.videoIndex == nullptr) return false;
    reader.audioIndex = static_cast<AudioIndexEntry*>(std::malloc(kIndexGrowth * sizeof(AudioIndexEntry)));
    if (reader.audioIndex == nullptr) {
      freeIndexes();
      return false;
    }
    return true;
  }

  // Guard: an entry pointing into the headers or past the end of the input
  // would deliver bytes that are not its chunk; it keeps its place (so frame
  // numbers stay right) with no data. One running off the end of a truncated
  // file keeps the part that is there.
  void sanitize(int64_t& position, int64_t& size) const {
    if (size < 0 || position < lowest || position > reader.mediaSize) {
      position = std::clamp<int64_t>(position, 0, reader.mediaSize);
      size = 0;
    } else if (position + size > reader.mediaSize) {
      size = reader.mediaSize - position;
    }
  }

  // Adds one chunk; false only when an array could not grow.
  bool add(const uint8_t* id, int64_t position, int64_t size, bool keyFrame) {
    const Kind kind = kindOf(id);
    if (kind == Kind::Other) return true;
    const int32_t stream = streamOf(id);
    sanitize(position, size);
    if (kind == Kind::Video) {
      if (videoStream >= 0 && stream != videoStream) {
        skippedVideo = true;
        return true;
      }
      if (!makeRoom(reader.videoIndex, reader.videoIndexCount)) return fail();
      reader.videoIndex[reader.videoIndexCount++] = {position, static_cast<int32_t>(size),
                                                     static_cast<uint8_t>(keyFrame ? 1 : 0)};
      return true;
    }
    if (audioStream >= 0 && stream != audioStream) {
      skippedAudio = true;
      return true;
    }
    // Guard: the running total is a signed 32-bit byte position; entries
    // that would carry it past that are dropped instead of wrapping it.
    if (size > INT32_MAX - audioTotal) return true;
    if (!makeRoom(reader.audioIndex, audioCount)) return fail();
    reader.audioIndex[audioCount++] = {position, static_cast<int32_t>(size), audioTotal};
    audioTotal += static_cast<int32_t>(size);
    return true;
  }

  bool fail() {
    freeIndexes();
    failed = true;
    return false;
  }

  void finish() {
    shrink(reader.videoIndex, reader.videoIndexCount);
    shrink(reader.audioIndex, audioCount);
    reader.info.audioChunkCount = audioCount;
    reader.info.audioBytes = audioTotal;
  }
};

bool idAt(int64_t position, const uint8_t* id) {
  uint8_t found[4];
  return seekTo(position) && readExact(found, 4) && isId(found, reinterpret_cast<const char*>(id));
}

// Some muxers write idx1 offsets from the start of the file instead of from
// the "movi" list. The first stream entries tell which: their chunk header
// (with the entry's own id) is found at one place or the other. Files whose
// headers sit at the relative place keep that base.
int64_t chunkHeaderBase(const uint8_t* entries, int32_t count, int64_t moviPosition, int64_t resume) {
  const int64_t relative = moviPosition - 4;
  int64_t base = relative;
  for (int32_t i = 0, checked = 0; i < count && checked < 8; ++i) {
    const uint8_t* entry = entries + i * 16;
    if (kindOf(entry) == Kind::Other) continue;
    ++checked;
    const int64_t offset = le32(entry + 8);
    if (idAt(relative + offset, entry)) break;
    if (idAt(offset, entry)) {
      base = 0;
      break;
    }
  }
  seekTo(resume);
  return base;
}

bool fromIdx1(const WalkResult& walk, Builder& b) {
  MediaInfo& info = reader.info;
  const int64_t n64 = walk.idx1Size / 16;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(n64, INT32_MAX));
  info.indexEntryCount[0] = info.indexEntryCount[1] = n;
  if (!b.start()) return false;
  if (!seekTo(walk.idx1Position)) return true;
  uint8_t block[kIndexBlockEntries * 16];
  int64_t base = 0;
  const int32_t blocks = n / kIndexBlockEntries + 1;
  for (int32_t number = 0; number < blocks; ++number) {
    const int32_t wanted = number == n / kIndexBlockEntries ? n % kIndexBlockEntries : kIndexBlockEntries;
    const int32_t got = reader.inputRead(block, wanted * 16);
    // A short read ends the index; the whole entries it did deliver still count.
    const int32_t entries = std::clamp(got, 0, wanted * 16) / 16;
    if (number == 0) base = chunkHeaderBase(block, entries, walk.idx1MoviPosition, tell());
    for (int32_t i = 0; i < entries; ++i) {
      const uint8_t* e = block + i * 16;
      const int64_t position = base + 8 + static_cast<int64_t>(le32(e + 8));
      if (!b.add(e, position, le32(e + 12), (le32(e + 4) & 0x10) != 0)) return false;
    }
    if (got != wanted * 16) break;
  }
  return true;
}

// The OpenDML indexes of the chosen streams, video first, then audio. The
// entry count is the number of entries they list.
bool fromOpenDml(Builder& b, bool& failed) {
  // Guard: standard indexes beyond 2 GiB on a layer that cannot reach them
  // would leave the index cut short, and the file would seem to end early.
  for (const auto& [entries, count] : {std::pair{reader.videoSuper, reader.videoSuperCount},
                                       std::pair{reader.audioSuper, reader.audioSuperCount}}) {
    for (int32_t i = 0; i < count; ++i) {
      if (!wideInput() && entries[i].position > INT32_MAX - entries[i].size) {
        reader.loadError = kTooLargeText;
        failed = true;
        return false;
      }
    }
  }
  if (!b.start()) {
    failed = true;
    return false;
  }
  int64_t entries = 0;
  const IndexSink add = [&](const uint8_t* id, int64_t position, int64_t size, bool key) {
    ++entries;
    return b.add(id, position, size, key);
  };
  bool found = readStandardIndexes(reader.videoSuper, reader.videoSuperCount, add, failed);
  if (!failed) found = readStandardIndexes(reader.audioSuper, reader.audioSuperCount, add, failed) || found;
  if (failed) return false;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(entries, INT32_MAX));
  reader.info.indexEntryCount[0] = reader.info.indexEntryCount[1] = n;
  return found && (reader.videoIndexCount > 0 || b.audioCount > 0);
}

// Without an index every chunk header of the movi list is visited. Chunk
// headers carry no key-frame flag, so every frame is a possible seek point.
bool fromMovi(const WalkResult& walk, Builder& b) {
  if (!b.start()) return false;
  int64_t at = reader.moviStart;
  while (at + 8 <= walk.moviEnd) {
    uint8_t header[8];
    if (!seekTo(at) || !readExact(header, 8)) break;
    if (isId(header, "LIST")) {  // "rec " groups: their chunks are read in place
      at += 12;
      continue;
    }
    const int64_t size = static_cast<uint32_t>(le32(header + 4));
    if (!b.add(header, at + 8, size, true)) return false;
    at += 8 + ((size + 1) & ~int64_t{1});
  }
  return true;
}

}  // namespace

void freeIndexes() {
  std::free(reader.videoIndex);
  std::free(reader.audioIndex);
  reader.videoIndex = nullptr;
  reader.audioIndex = nullptr;
  reader.videoIndexCount = 0;
}

bool buildIndexes(const WalkResult& walk) {
  MediaInfo& info = reader.info;
  // The audio length is what the index holds, not what the stream header claims.
  info.audioBytes = 0;
  info.audioChunkCount = 0;
  Builder chosen;
  chosen.videoStream = reader.videoFound ? info.videoStream : -1;
  chosen.audioStream = reader.audioFound ? info.audioStream : -1;
  chosen.lowest = walk.haveMovi ? reader.moviStart : 12;
  // The OpenDML indexes cover the whole of a file over 1 GiB, where "idx1"
  // covers its first part only; a file whose streams have them is read by
  // them alone.
  const bool videoIndexed = !reader.videoFound || reader.videoSuperCount > 0;
  const bool audioIndexed = !reader.audioFound || reader.audioSuperCount > 0;
  if (videoIndexed && audioIndexed && (reader.videoSuperCount > 0 || reader.audioSuperCount > 0)) {
    Builder b = chosen;
    bool failed = false;
    if (fromOpenDml(b, failed)) {
      b.finish();
      return true;
    }
    if (failed) return false;
    freeIndexes();  // they held nothing: the legacy index, as for any file
  }
  bool useMovi = !walk.haveIdx1;
  if (useMovi && !walk.haveMovi) return true;  // nothing to index: both stay empty
  // At most three passes: the idx1 pass, a movi pass when idx1 held no
  // stream entries at all, and one without the stream choice for a kind whose
  // chosen stream had no chunks.
  for (int pass = 0;; ++pass) {
    Builder b = chosen;
    if (!(useMovi ? fromMovi(walk, b) : fromIdx1(walk, b))) return false;
    const bool empty = reader.videoIndexCount == 0 && b.audioCount == 0;
    if (pass < 2 && !useMovi && empty && !b.skippedVideo && !b.skippedAudio && walk.haveMovi) {
      freeIndexes();
      useMovi = true;
      continue;
    }
    // Only the chosen streams are indexed, so a second language is not mixed
    // into the audio; a kind whose chosen stream has no chunks takes them all.
    const bool relaxVideo = reader.videoIndexCount == 0 && b.skippedVideo;
    const bool relaxAudio = b.audioCount == 0 && b.skippedAudio;
    if (pass < 2 && (relaxVideo || relaxAudio)) {
      freeIndexes();
      if (relaxVideo) chosen.videoStream = -1;
      if (relaxAudio) chosen.audioStream = -1;
      continue;
    }
    b.finish();
    if (useMovi) limitFrameCountToIndex();
    return true;
  }
}

}  // namespace media::avi
