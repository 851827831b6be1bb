// Locked access to the reader and to the wave-out device, and the frame read
// of the playback loop.
#include "engine/engine.h"
#include "engine/internal.h"

namespace engine {

std::mutex& readerLock() {
  static std::mutex lock;
  return lock;
}

std::mutex& passLock() {
  static std::mutex lock;
  return lock;
}

std::mutex& audioReadLock() {
  static std::mutex lock;
  return lock;
}

std::mutex& audioFeedLock() {
  static std::mutex lock;
  return lock;
}

std::mutex& deviceLock() {
  static std::mutex lock;
  return lock;
}

int32_t lockedReadVideoFrame(int32_t mayDrop) {
  if (!media::readerOps.ReadVideoFrame) return -1;
  std::lock_guard<std::mutex> hold(readerLock());
  return media::readerOps.ReadVideoFrame(media::compressedFrameBuffer, mayDrop);
}

int32_t currentFrameOf(const MediaInfo* info) {
  // Readers write the position whole; a read waiting for the network must
  // not keep the window thread from looking at it.
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(info->currentFrame)).load(std::memory_order_acquire);
}

const uint8_t* readNextFrame(int32_t mode, int32_t* size, int32_t* keyFrame) {
  MediaInfo* info = openInfo();
  *size = 0;
  *keyFrame = 0;
  if (!info || !media::readerOps.ReadVideoFrame) return nullptr;
  std::lock_guard<std::mutex> hold(readerLock());
  int32_t n = media::readerOps.ReadVideoFrame(media::compressedFrameBuffer, mode);
  // A failed read stops the playback; its end code tells a stream's window
  // so. Only the read of a file's last frame is different: a file cut short
  // inside its last frame has no more pictures to give, and the item ends as
  // at its end (a playlist goes on).
  if (n < 0) {
    bool lastFrame = !flag(session.isStream) && currentFrameOf(info) >= info->frameCount - 1;
    setFlag(lastFrame ? playback.videoEnded : playback.stopRequested, true);
  }
  if (n <= 0) return nullptr;
  // A reader that claims more than the buffer holds is not believed past it.
  if (n > kCompressedFrameBufferSize) n = kCompressedFrameBufferSize;
  *size = n;
  playback.lastReadFrame.store(info->currentFrame - 1, kRelease);
  if (n > info->keyFrameSizeLimit) {
    *keyFrame = 1;
  } else if (media::readerOps.IsKeyFrame) {
    *keyFrame = media::readerOps.IsKeyFrame(info->currentFrame - 1) != 0 ? 1 : 0;
  }
  return media::compressedFrameBuffer;
}

void withDevice(void (*operation)(plat::HWAVEOUT device)) {
  std::lock_guard<std::mutex> hold(deviceLock());
  plat::HWAVEOUT device = audio.device.load(kAcquire);
  if (device) operation(device);
}

void resetDevice() { withDevice(resetUnplayed); }
void pauseDevice() { withDevice([](plat::HWAVEOUT d) { plat::waveOutPause(d); }); }
void restartDevice() { withDevice([](plat::HWAVEOUT d) { plat::waveOutRestart(d); }); }

namespace {

// An audio-only item whose sound plays: the position is what the device has
// played, not what the decoder has read (that runs ahead by the whole
// queue). The last block the device handed back carries the stream bytes
// decoded up to it since the last seek (or the start), which began
// audioSpanBytes before the end.
bool playedPercent(const MediaInfo* info, double* percent) {
  if (info->frameCount != 0 || info->audioBytes <= 0) return false;
  if (audio.device.load(kAcquire) == nullptr || audio.decoderBitrate.load(kAcquire) <= 0) return false;
  int64_t span = audio.audioSpanBytes.load(kAcquire);
  if (span <= 0 || span > info->audioBytes) return false;
  int64_t played = info->audioBytes - span + audio.lastPlayedPosition.load(kAcquire);
  if (played > info->audioBytes) played = info->audioBytes;
  *percent = static_cast<double>(played) * 100.0 / static_cast<double>(info->audioBytes);
  return true;
}

}  // namespace

double positionPercent() {
  // Unlocked, as the reader contract allows: readers keep their position
  // whole, and Open and Close run on the window thread like every caller.
  MediaInfo* info = openInfo();
  if (!info || !media::readerOps.GetPositionPercent) return 0.0;
  double percent = 0.0;
  if (playedPercent(info, &percent)) return percent;
  return media::readerOps.GetPositionPercent();
}

bool playing() { return playback.playbackThreadId.load(kAcquire) != 0; }

}  // namespace engine
