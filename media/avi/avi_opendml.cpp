// OpenDML indexes, written by ffmpeg, mencoder and others into AVI files over
// 1 GiB: each stream list holds a super index ("indx") that lists standard
// index chunks ("ix##"), one for each RIFF list of the file ("AVI " and the
// "AVIX" lists after it); each standard index lists that list's chunks of
// the stream by a 64-bit base and 32-bit offsets. The legacy "idx1" of such
// a file covers only the first RIFF list.
#include <algorithm>
#include <cstdlib>

#include "media/avi/avi_reader.h"

namespace media::avi {

namespace {

// AVISUPERINDEX and AVISTDINDEX: longs per entry (16 bits), sub-type (8),
// type (8: 0 index of indexes, 1 index of chunks), entries in use (32),
// chunk id (32), then 12 bytes (reserved, or the 64-bit base and 4
// reserved), then the entries.
constexpr int64_t kIndexHeaderBytes = 24;
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr int32_t kSuperEntryBytes = 16;  // offset (64), size (32), duration (32)
// Standard index entries are read this many at a time.
constexpr int32_t kBlockEntries = 1000;
// Bit 31 of a standard index entry's size marks a frame that is not a key frame.
constexpr uint32_t kDeltaFrame = 0x80000000u;

int64_t le64(const uint8_t* p) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(le32(p))) |
                              static_cast<uint64_t>(static_cast<uint32_t>(le32(p + 4))) << 32);
}

}  // namespace

void freeSuperIndexes() {
  std::free(reader.videoSuper);
  std::free(reader.audioSuper);
  reader.videoSuper = reader.audioSuper = nullptr;
  reader.videoSuperCount = reader.audioSuperCount = 0;
}

void takeSuperIndex(const uint8_t* data, int64_t bytes, int32_t stream) {
  const MediaInfo& info = reader.info;
  SuperIndexEntry** target = nullptr;
  int32_t* count = nullptr;
  if (reader.videoFound && stream == info.videoStream) {
    target = &reader.videoSuper;
    count = &reader.videoSuperCount;
  } else if (reader.audioFound && stream == info.audioStream) {
    target = &reader.audioSuper;
    count = &reader.audioSuperCount;
  }
  // Guard: only an index of indexes of 16-byte entries is read, and only as
  // many entries as the chunk holds.
  if (target == nullptr || *target != nullptr || bytes < kIndexHeaderBytes) return;
  if (le16(data) != kSuperEntryBytes / 4 || data[3] != kIndexOfIndexes) return;
  const int64_t held = (bytes - kIndexHeaderBytes) / kSuperEntryBytes;
  const int64_t used = std::clamp<int64_t>(static_cast<uint32_t>(le32(data + 4)), 0, held);
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(used, kMaxSuperIndexEntries));
  if (n == 0) return;
  auto* entries = static_cast<SuperIndexEntry*>(std::malloc(n * sizeof(SuperIndexEntry)));
  if (entries == nullptr) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* e = data + kIndexHeaderBytes + static_cast<int64_t>(i) * kSuperEntryBytes;
    const int64_t position = le64(e);
    const int32_t size = le32(e + 8);
    if (position > 0 && size > kIndexHeaderBytes) entries[kept++] = {position, size};
  }
  if (kept == 0) {
    std::free(entries);
    return;
  }
  *target = entries;
  *count = kept;
}

bool readStandardIndexes(const SuperIndexEntry* entries, int32_t count, const IndexSink& add, bool& failed) {
  bool found = false;
  // Guard: every real entry stands for a chunk of at least its 8-byte
  // header, so a file cannot list more than that; a forged super index that
  // names one standard index again and again stops there.
  int64_t budget = reader.mediaSize / 8 + 1;
  uint8_t block[kBlockEntries * 12];
  for (int32_t s = 0; s < count; ++s) {
    uint8_t header[8 + kIndexHeaderBytes];
    if (!seekTo(entries[s].position) || !readExact(header, sizeof header)) continue;
    const uint8_t* h = header + 8;
    const int32_t longs = le16(h);
    // Guard: two longs (offset, size), or three for field indexes; the
    // entries must lie inside the chunk.
    if (header[0] != 'i' || header[1] != 'x' || h[3] != kIndexOfChunks || longs < 2 || longs > 3) continue;
    const int64_t chunkBytes = static_cast<uint32_t>(le32(header + 4));
    const int32_t entryBytes = longs * 4;
    const int64_t held = std::max<int64_t>(chunkBytes - kIndexHeaderBytes, 0) / entryBytes;
    const int64_t used = std::min<int64_t>(static_cast<uint32_t>(le32(h + 4)), held);
    const uint8_t* id = h + 8;
    const int64_t base = le64(h + 12);
    for (int64_t done = 0; done < used && budget > 0;) {
      const int32_t want = static_cast<int32_t>(std::min<int64_t>({kBlockEntries, used - done, budget}));
      if (!readExact(block, want * entryBytes)) break;
      for (int32_t i = 0; i < want; ++i) {
        const uint8_t* e = block + i * entryBytes;
        const uint32_t raw = static_cast<uint32_t>(le32(e + 4));
        const int64_t position = base + static_cast<uint32_t>(le32(e));
        if (!add(id, position, raw & ~kDeltaFrame, (raw & kDeltaFrame) == 0)) {
          failed = true;
          return false;
        }
        found = true;
      }
      done += want;
      budget -= want;
    }
  }
  return found;
}

}  // namespace media::avi
