// The reader for an AVI file that can only be read in order (a server that
// does not answer range requests): the index at the end of the file is not
// there yet, so frames and sound are found by walking the chunk headers of
// the movie data as they arrive. The video and the audio each walk with a
// position of their own, so the sound can read ahead of the picture.
//
// The stream headers, the audio prefixes and the record's fields come from
// the built-in reader's own code; what the index would have told is taken
// from the stream headers (the audio length) or left unknown (key frames).
#include "plugins/avistream/progressive.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "media/avi/avi_reader.h"

namespace avistream::progressive {

namespace {

using media::avi::reader;

// Guard: a header list is a few kilobytes; a forged size must not reserve more.
constexpr int64_t kMaxHeaderList = 16 << 20;
// How many audio chunks the open looks through for one that tells whether
// AAC chunks already carry ADTS headers.
constexpr int32_t kAdtsProbeChunks = 64;

Source* source = nullptr;

int64_t padded(uint32_t size) { return (static_cast<int64_t>(size) + 1) & ~int64_t{1}; }

bool readExactAt(int64_t position, void* buffer, int32_t count) {
  return source->readAt(position, buffer, count) == count;
}

struct Chunk {
  int64_t data = 0;  // position of its data
  int32_t size = 0;
  int64_t next = 0;  // position of the header after it
};

// Finds the next chunk of `kind` (and of `stream`) from the header at `at`,
// stepping into the lists and the extension RIFF lists that hold movie data
// and over everything else. False at the end of the medium.
bool nextChunk(int64_t at, media::avi::ChunkKind kind, int32_t stream, Chunk& out) {
  for (;;) {
    uint8_t header[12];
    if (!readExactAt(at, header, 8)) return false;
    const uint32_t size = static_cast<uint32_t>(media::avi::le32(header + 4));
    if (media::avi::isId(header, "LIST") || media::avi::isId(header, "RIFF")) {
      if (!readExactAt(at + 8, header + 8, 4)) return false;
      const uint8_t* type = header + 8;
      if (media::avi::isId(type, "movi") || media::avi::isId(type, "rec ") || media::avi::isId(type, "AVIX")) {
        at += 12;
      } else {
        at += 8 + padded(size);
      }
      continue;
    }
    const media::avi::ChunkKind found = media::avi::chunkKind(header);
    // Guard: a chunk beyond a signed 32-bit length is no frame or sound chunk.
    if (found == kind && media::avi::chunkStream(header) == stream && size <= INT32_MAX) {
      out = {at + 8, static_cast<int32_t>(size), at + 8 + padded(size)};
      return true;
    }
    at += 8 + padded(size);
  }
}

// The video walk: only the playback thread uses it.
int64_t videoAt = 0;
bool videoEnded = false;

// The audio walk: only the audio thread uses it.
struct AudioWalk {
  int64_t at = 0;         // the header after the current chunk
  media::avi::AudioIndexEntry chunk{};  // position, delivered size (prefix included), prefix
  int32_t number = -1;    // how many chunks before it
  int32_t offset = 0;     // bytes of it delivered
  bool ended = false;
};
AudioWalk audioWalk;
std::atomic<int64_t> audioDelivered{0};

int32_t load(int32_t& field) { return std::atomic_ref<int32_t>(field).load(std::memory_order_relaxed); }
void store(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}

bool nextAudioChunk() {
  Chunk c;
  if (!nextChunk(audioWalk.at, media::avi::ChunkKind::Audio, reader.info.audioStream, c)) return false;
  ++audioWalk.number;
  const int32_t prefix = media::avi::audioPrefixFor(audioWalk.number, c.size);
  // Guard: the delivered size stays a signed 32-bit count.
  const int32_t own = std::min(c.size, INT32_MAX - prefix);
  audioWalk.chunk = {c.data, own + prefix, 0, prefix};
  audioWalk.offset = 0;
  audioWalk.at = c.next;
  return true;
}

// The audio length a complete index would give, from the stream header:
// its length in its own time base at the stream's byte rate, or in whole
// samples when the samples have a fixed size.
int64_t estimatedAudioBytes(int32_t length) {
  if (length <= 0) return 0;
  if (reader.audioSampleSize > 0) return static_cast<int64_t>(length) * reader.audioSampleSize;
  const int64_t byteRate = reader.info.audioBitrate / 8;
  if (reader.audioScale <= 0 || reader.audioRate <= 0 || byteRate <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(length) * reader.audioScale / reader.audioRate * byteRate);
}

// Notes whether AAC chunks carry their own ADTS headers (then none is made).
void checkAdts() {
  if (reader.audioPrefix.kind != media::avi::AudioPrefixKind::Adts) return;
  int64_t at = reader.info.moviPosition;
  for (int32_t i = 0; i < kAdtsProbeChunks; ++i) {
    Chunk c;
    if (!nextChunk(at, media::avi::ChunkKind::Audio, reader.info.audioStream, c)) return;
    at = c.next;
    if (c.size < media::avi::kAdtsHeaderBytes) continue;
    uint8_t h[media::avi::kAdtsHeaderBytes];
    if (readExactAt(c.data, h, media::avi::kAdtsHeaderBytes) && media::avi::isAdtsFrame(h, c.size)) {
      reader.audioPrefix.kind = media::avi::AudioPrefixKind::None;
    }
    return;
  }
}

void putSize(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

OpenResult open(Source& from, const char16_t* path) {
  source = &from;
  if (!media::avi::startOpen(path, 1, 0)) return OpenResult::Failed;
  videoAt = 0;
  videoEnded = false;
  audioWalk = AudioWalk{};
  audioDelivered = 0;
  MediaInfo& info = reader.info;
  uint8_t header[12];
  if (!readExactAt(0, header, 12)) return OpenResult::Unreadable;
  if (!media::avi::isId(header, "RIFF") || !media::avi::isId(header + 8, "AVI ")) return OpenResult::NotAvi;
  // The headers up to the movie data; the index after it is not waited for.
  int64_t at = 12;
  uint8_t* list = nullptr;
  int32_t listSize = 0;
  for (;;) {
    uint8_t h[12];
    if (!readExactAt(at, h, 8)) break;
    const int64_t size = padded(static_cast<uint32_t>(media::avi::le32(h + 4)));
    if (media::avi::isId(h, "LIST")) {
      if (!readExactAt(at + 8, h + 8, 4)) break;
      const int64_t payload = size >= 4 ? size - 4 : 0;
      if (media::avi::isId(h + 8, "movi")) {
        info.moviPosition = static_cast<int32_t>(std::min<int64_t>(at + 12, INT32_MAX));
        videoAt = audioWalk.at = at + 12;
        break;
      }
      if (media::avi::isId(h + 8, "hdrl")) {
        std::free(list);
        list = nullptr;
        if (payload > kMaxHeaderList) break;
        list = static_cast<uint8_t*>(std::malloc(payload > 0 ? payload : 1));
        listSize = static_cast<int32_t>(payload);
        if (list == nullptr || !readExactAt(at + 12, list, listSize)) break;
      }
    }
    at += 8 + size;
  }
  if (list != nullptr && videoAt != 0) media::avi::readStreamHeaders(list, listSize);
  std::free(list);
  if (videoAt == 0 || (!reader.videoFound && !reader.audioFound)) {
    return source->failure().empty() ? OpenResult::NotAvi : OpenResult::Unreadable;
  }
  const int64_t audio = reader.audioFound ? estimatedAudioBytes(info.audioBytes) : 0;
  checkAdts();
  int64_t prefixes = 0;
  if (reader.audioPrefix.kind == media::avi::AudioPrefixKind::WaveFormat) {
    prefixes = reader.audioPrefix.preambleSize;
    putSize(reader.audioPrefix.preamble + reader.audioPrefix.preambleSize - 4, static_cast<uint32_t>(audio));
  }
  info.audioBytes = static_cast<int32_t>(std::min<int64_t>(audio + prefixes, INT32_MAX));
  media::avi::setChunkIds();
  const int64_t size = source->size();
  info.keyFrameSizeLimit = size > 0 ? media::avi::keyFrameSizeLimit(info.frameCount, info.framesPerSecond, size)
                                    : INT32_MAX;
  info.currentFrame = 0;
  return OpenResult::Opened;
}

int32_t readVideoFrame(uint8_t* buffer, int32_t) {
  MediaInfo& info = reader.info;
  if (source == nullptr || videoEnded || !reader.videoFound) return -1;
  Chunk c;
  if (!nextChunk(videoAt, media::avi::ChunkKind::Video, info.videoStream, c)) {
    videoEnded = true;
    return -1;
  }
  videoAt = c.next;
  store(info.currentFrame, load(info.currentFrame) + 1);
  // Guard: a chunk longer than the compressed-frame buffer is dropped, never
  // copied past its end.
  if (c.size > kCompressedFrameBufferSize) return 0;
  if (!readExactAt(c.data, buffer, c.size)) {
    // Cut off: the frame is not all there, and neither is what follows.
    videoEnded = true;
    return -1;
  }
  return c.size;
}

int32_t readAudio(uint8_t* buffer, int32_t count) {
  if (source == nullptr || count <= 0 || !reader.audioFound) return 0;
  int32_t delivered = 0;
  while (delivered < count && !audioWalk.ended) {
    media::avi::AudioIndexEntry& chunk = audioWalk.chunk;
    if (audioWalk.number < 0 || audioWalk.offset >= chunk.size) {
      if (!nextAudioChunk()) audioWalk.ended = true;
      continue;
    }
    const int32_t take = std::min(chunk.size - audioWalk.offset, count - delivered);
    if (audioWalk.offset < chunk.prefix) {
      uint8_t prefix[sizeof reader.audioPrefix.preamble];
      media::avi::audioPrefixBytes(chunk, prefix);
      const int32_t part = std::min(take, chunk.prefix - audioWalk.offset);
      std::memcpy(buffer + delivered, prefix + audioWalk.offset, static_cast<size_t>(part));
      audioWalk.offset += part;
      delivered += part;
      continue;
    }
    const int32_t got = source->readAt(chunk.position + audioWalk.offset - chunk.prefix, buffer + delivered, take);
    audioWalk.offset += std::max(got, 0);
    delivered += std::max(got, 0);
    if (got != take) audioWalk.ended = true;  // cut off: nothing after it either
  }
  audioDelivered.fetch_add(delivered, std::memory_order_relaxed);
  return delivered;
}

int32_t audioLeft() {
  const int64_t left = reader.info.audioBytes - audioDelivered.load(std::memory_order_relaxed);
  return static_cast<int32_t>(std::max<int64_t>(left, 0));
}

double positionPercent() {
  const MediaInfo& info = reader.info;
  if (info.frameCount > 0) return load(reader.info.currentFrame) * 100.0 / info.frameCount;
  if (info.audioBytes > 0) {
    return std::min(100.0, audioDelivered.load(std::memory_order_relaxed) * 100.0 / info.audioBytes);
  }
  return 0.0;
}

void close() { source = nullptr; }

}  // namespace avistream::progressive
