// The built-in AVI reader's entry points: Open and Close, frame and audio
// reads through the indexes, seeks and the position.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/library.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace media::avi {

Reader reader;

namespace {

// The position words are read by other threads without the lock (the
// playback loop, the seek bar), so they are accessed as atomics.
int32_t load(int32_t& field) { return std::atomic_ref<int32_t>(field).load(std::memory_order_relaxed); }
void store(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}

class LockGuard {
 public:
  LockGuard() { plat::WaitForSingleObject(reader.readerLock, plat::INFINITE); }
  ~LockGuard() { plat::ReleaseMutex(reader.readerLock); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
};

// Reads count bytes at position; false when a positional layer delivered
// fewer (the layers without one are not asked: their count is taken as read).
bool readAt(int64_t position, void* buffer, int32_t count) {
  // A layer with a positional read needs no lock: it has no shared position.
  // It is also the one that can run short (a download cut off), and what it
  // could not deliver ends the reading instead of passing stale bytes on.
  if (reader.inputReadAt != nullptr) return reader.inputReadAt(position, buffer, count) == count;
  LockGuard lock;
  if (wideInput()) {
    reader.inputSeek64(position, 0);
  } else {
    // The index holds no position a narrow layer cannot reach (the parse
    // refuses such files), so this never cuts a position short.
    reader.inputSeek(static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX)), 0);
  }
  reader.inputRead(buffer, count);
  return true;
}

void unbindInput() {
  if (reader.input != nullptr) plat::FreeLibrary(reader.input);
  reader.input = nullptr;
  reader.inputOpen = nullptr;
  reader.inputRead = nullptr;
  reader.inputSeek = nullptr;
  reader.inputClose = nullptr;
  reader.inputReadAt = nullptr;
  reader.inputSize64 = nullptr;
  reader.inputSeek64 = nullptr;
  reader.isOpen = false;
}

int32_t aviClose() {
  if (!reader.isOpen) return 1;
  reader.inputClose();
  freeIndexes();
  freeSuperIndexes();
  if (reader.readerLock != nullptr) plat::CloseHandle(reader.readerLock);
  reader.readerLock = nullptr;
  unbindInput();
  return 1;
}

template <typename Fn>
bool resolve(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(plat::GetProcAddress(reader.input, name));
  return fn != nullptr;
}

}  // namespace

bool startOpen(const char16_t* path, int32_t useCache, int32_t cacheSize) {
  // Guard: an Open without the Close before it would leak the input library
  // and both indexes.
  aviClose();
  std::memset(&reader.info, 0, sizeof reader.info);
  reader.videoFound = reader.audioFound = false;
  reader.audioScale = reader.audioRate = reader.audioSampleSize = 0;
  reader.audioPrefix = AudioPrefix{};
  reader.videoPrefix.size = 0;
  reader.videoIndexCount = 0;
  reader.droppedOversize = 0;
  reader.moviStart = 0;
  reader.loadError = nullptr;
  freeSuperIndexes();
  // Guard: a path cut to the 200-unit field would open a different file.
  if (path == nullptr || plat::wlen(path) >= std::size(reader.info.path)) return false;
  plat::wcopy(reader.info.path, plat::WView(path));
  reader.info.useCache = useCache;
  reader.cacheSize = cacheSize;
  return true;
}

namespace {

// Opens the medium through the bound layer and parses it.
int32_t openBound(MediaInfo** info) {
  reader.isOpen = true;
  reader.mediaSize = reader.inputOpen(reader.info.path, 0, 0, -1, 1000000);
  if (reader.mediaSize > 0 && wideInput()) reader.mediaSize = reader.inputSize64();
  // Guard: a negative size from the layer would turn every range check around.
  if (reader.mediaSize <= 0) {
    unbindInput();
    return 0;
  }
  reader.readerLock = plat::CreateMutex(nullptr, 0, nullptr);
  const int32_t result = headerCheck() != 0 ? parse() : 0;
  if (info != nullptr) *info = &reader.info;
  return result;
}

int32_t aviOpen(const char16_t* path, int32_t useCache, int32_t cacheSize, MediaInfo** info) {
  if (!startOpen(path, useCache, cacheSize)) return 0;
  reader.input = plat::LoadLibrary(useCache != 0 ? u"InputMediaCache.dll" : u"InputMedia.dll");
  if (reader.input == nullptr) return 0;
  // All four entries or none: a library missing one is not an input layer.
  if (!resolve(reader.inputRead, "InputMediaRead") || !resolve(reader.inputSeek, "InputMediaSeek") ||
      !resolve(reader.inputOpen, "InputMediaOpen") || !resolve(reader.inputClose, "InputMediaClose")) {
    unbindInput();
    return 0;
  }
  resolve(reader.inputReadAt, "InputMediaReadAt");
  // The 64-bit exports count only as a pair.
  if (!resolve(reader.inputSize64, "InputMediaSize64") || !resolve(reader.inputSeek64, "InputMediaSeek64")) {
    reader.inputSize64 = nullptr;
    reader.inputSeek64 = nullptr;
  }
  return openBound(info);
}

int32_t aviReadVideoFrame(uint8_t* buffer, int32_t mayDrop) {
  const int32_t frame = load(reader.info.currentFrame);
  // Past the index (a truncated file, or the look-ahead at the last frame)
  // there is nothing to read: the video has ended.
  if (!reader.isOpen || frame < 0 || frame >= reader.videoIndexCount) return -1;
  if (mayDrop != 0 && frame + 1 < reader.videoIndexCount && reader.videoIndex[frame + 1].keyFrame) {
    store(reader.info.currentFrame, frame + 1);
    return 0;
  }
  const VideoIndexEntry entry = reader.videoIndex[frame];
  store(reader.info.currentFrame, frame + 1);
  // The stream format goes in front of the frames a decoder can start from.
  const VideoFormatPrefix& format = reader.videoPrefix;
  const int32_t prefix = entry.size > 0 && (entry.keyFrame != 0 || frame == 0) ? format.size : 0;
  // Guard: a chunk longer than the compressed-frame buffer is dropped, never
  // copied past its end.
  if (entry.size > kCompressedFrameBufferSize - prefix) {
    reader.droppedOversize.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  std::memcpy(buffer, format.chunk, static_cast<size_t>(prefix));
  if (!readAt(entry.position, buffer + prefix, entry.size)) return -1;
  return entry.size + prefix;
}

int32_t aviReadAudio(uint8_t* buffer, int32_t count) {
  MediaInfo& info = reader.info;
  if (count <= 0 || !reader.isOpen || reader.audioIndex == nullptr) return 0;
  int32_t chunk = load(info.audioChunk);
  int32_t offset = load(info.audioChunkOffset);
  int32_t delivered = 0;
  while (delivered < count && chunk >= 0 && chunk < info.audioChunkCount) {
    const AudioIndexEntry& entry = reader.audioIndex[chunk];
    const int32_t remaining = entry.size - offset;
    if (remaining <= 0) {
      if (chunk >= info.audioChunkCount - 1) break;
      ++chunk;
      offset = 0;
      continue;
    }
    const int32_t take = std::min(remaining, count - delivered);
    if (offset < entry.prefix) {
      // The reader's own bytes in front of the chunk data: no input read.
      uint8_t prefix[sizeof reader.audioPrefix.preamble];
      audioPrefixBytes(entry, prefix);
      const int32_t part = std::min(take, entry.prefix - offset);
      std::memcpy(buffer + delivered, prefix + offset, static_cast<size_t>(part));
      offset += part;
      delivered += part;
      continue;
    }
    if (!readAt(entry.position + offset - entry.prefix, buffer + delivered, take)) {
      chunk = info.audioChunkCount;  // nothing after a read that ran short
      break;
    }
    offset += take;
    delivered += take;
  }
  store(info.audioChunk, chunk);
  store(info.audioChunkOffset, offset);
  return delivered;
}

// Moves the audio read position to a byte of the concatenated audio.
int32_t audioLocate(int64_t position) {
  MediaInfo& info = reader.info;
  if (reader.audioIndex == nullptr || info.audioChunkCount <= 0) return -1;
  if (position < 0) position = 0;
  int32_t low = 0;
  int32_t high = info.audioChunkCount;
  while (low < high - 1) {
    const int32_t middle = low + (high - low) / 2;
    if (reader.audioIndex[middle].startByte > position) {
      high = middle;
    } else {
      low = middle;
    }
  }
  const AudioIndexEntry& entry = reader.audioIndex[low];
  // Small chunks always restart at their first byte.
  const int64_t offset = entry.size > 1000 ? position - entry.startByte : 0;
  store(info.audioChunk, low);
  store(info.audioChunkOffset,
        static_cast<int32_t>(audioLandingOffset(low, std::clamp<int64_t>(offset, 0, entry.size))));
  return 0;
}

// The audio byte for a fraction of the item, pushed off a 4-byte boundary
// the way the player has always done it (4k+1 -> 4k+2, 4k+3 -> 4k+6).
int64_t audioByteAt(double fraction) {
  const double exact = fraction * reader.info.audioBytes;
  int64_t byte = exact > 0 ? static_cast<int64_t>(std::min(exact, static_cast<double>(INT32_MAX))) : 0;
  return byte + byte % 4;
}

int32_t bytesLeft(int64_t audioByte) {
  return static_cast<int32_t>(std::max<int64_t>(reader.info.audioBytes - audioByte, 0));
}

int32_t aviSeek(int32_t position, int32_t isFrameNumber) {
  MediaInfo& info = reader.info;
  if (!reader.isOpen) return 1;
  LockGuard lock;
  // 64-bit: frameCount * position overflows 32 bits for long files.
  int64_t target = isFrameNumber != 0 ? position : static_cast<int64_t>(info.frameCount) * position / 100;
  // Guard: the key-frame search reads the index, so it starts inside it.
  target = std::clamp<int64_t>(target, 0, std::max(reader.videoIndexCount - 1, 0));
  if (reader.videoIndexCount > 0) {
    while (target > 0 && reader.videoIndex[target].keyFrame == 0) --target;
  }
  store(info.currentFrame, static_cast<int32_t>(target));
  // Any audio stream counts, stream 0 included; one without chunks has no
  // sound to seek in and answers as a file without audio.
  if (!reader.audioFound || reader.audioIndex == nullptr) return 1;
  // An audio-only file seeks through its sound by the same percentage.
  const double fraction = info.frameCount > 0 ? static_cast<double>(target) / info.frameCount
                          : isFrameNumber != 0 ? 0.0
                                               : position / 100.0;
  const int64_t audioByte = audioByteAt(fraction);
  if (audioLocate(audioByte) == 0) {
    const AudioIndexEntry& audio = reader.audioIndex[load(info.audioChunk)];
    int64_t at = static_cast<int64_t>(audio.position) + std::max(load(info.audioChunkOffset) - audio.prefix, 0);
    if (reader.videoIndexCount > 0) at = std::min<int64_t>(at, reader.videoIndex[target].position);
    seekTo(at);
  } else if (reader.videoIndexCount > 0) {
    seekTo(reader.videoIndex[target].position);
  }
  return bytesLeft(audioByte);
}

int32_t aviSyncAudioToVideo() {
  MediaInfo& info = reader.info;
  if (!reader.audioFound || !reader.isOpen) return info.audioBytes;
  LockGuard lock;
  if (info.frameCount <= 0) {
    // Without video the audio position is its own; nothing to re-align.
    const int32_t chunk = load(info.audioChunk);
    if (reader.audioIndex == nullptr || chunk >= info.audioChunkCount) return 0;
    return bytesLeft(static_cast<int64_t>(reader.audioIndex[chunk].startByte) + load(info.audioChunkOffset));
  }
  const int64_t audioByte = audioByteAt(static_cast<double>(load(info.currentFrame)) / info.frameCount);
  audioLocate(audioByte);
  return bytesLeft(audioByte);
}

double aviGetPositionPercent() {
  const MediaInfo& info = reader.info;
  if (info.frameCount > 0) return load(reader.info.currentFrame) * 100.0 / info.frameCount;
  // Audio only: the seek bar follows the sound.
  const int32_t chunk = load(reader.info.audioChunk);
  if (info.audioBytes <= 0 || reader.audioIndex == nullptr || chunk < 0 || chunk >= info.audioChunkCount) {
    return 0.0;
  }
  const int64_t at = static_cast<int64_t>(reader.audioIndex[chunk].startByte) + load(reader.info.audioChunkOffset);
  return at * 100.0 / info.audioBytes;
}

int32_t aviIsKeyFrame(int32_t frame) {
  // Guard: a frame number outside the index is no key frame.
  if (frame < 0 || frame >= reader.videoIndexCount) return 0;
  return reader.videoIndex[frame].keyFrame;
}

}  // namespace

int32_t openWithInput(const InputBinding& input, const char16_t* path, int32_t useCache, int32_t cacheSize,
                      MediaInfo** info) {
  if (!startOpen(path, useCache, cacheSize)) return 0;
  if (input.open == nullptr || input.read == nullptr || input.seek == nullptr || input.close == nullptr) return 0;
  reader.inputOpen = input.open;
  reader.inputRead = input.read;
  reader.inputSeek = input.seek;
  reader.inputClose = input.close;
  reader.inputReadAt = input.readAt;
  if (input.size64 != nullptr && input.seek64 != nullptr) {
    reader.inputSize64 = input.size64;
    reader.inputSeek64 = input.seek64;
  }
  return openBound(info);
}

const char16_t* loadErrorText() { return reader.loadError; }

int32_t droppedOversizeFrames() { return reader.droppedOversize.load(std::memory_order_relaxed); }

}  // namespace media::avi

namespace media {

void initializeAviReader(ReaderOps* ops) {
  ops->Open = avi::aviOpen;
  ops->ReadAudio = avi::aviReadAudio;
  ops->ReadVideoFrame = avi::aviReadVideoFrame;
  ops->Seek = avi::aviSeek;
  ops->SyncAudioToVideo = avi::aviSyncAudioToVideo;
  ops->GetPositionPercent = avi::aviGetPositionPercent;
  ops->Close = avi::aviClose;
  ops->IsKeyFrame = avi::aviIsKeyFrame;
}

}  // namespace media
