// "audio-file-reader.dll": the format reader for audio-only files, MP3 (and
// MPEG layer 1 and 2) and Ogg Vorbis. The audio stream is the file itself:
// ReadAudio hands out the file's bytes in order, tags included, so the
// decoder sees exactly what an MP3 or Ogg decoder expects and can read the
// tags for the title. One exception: an MPEG file without an ID3v2 tag that
// ends with an ID3v1 tag has that tag handed out first, ahead of the file's
// first byte and in place of its last 128, since the decoder reads tags only
// while it looks for the stream's header. The stream keeps the file's
// length, so positions and percentages stay the file's. Positions are byte offsets in the file, and a seek by
// percent moves to that fraction of the file; the decoders find the next
// frame or page from wherever they are put.
//
// The player has one item open at a time and calls in from the window
// thread (seek, position) and the audio thread (reads): one lock guards the
// state.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "media/reader_api.h"
#include "platform/files.h"
#include "platform/text.h"
#include "plugins/audio-file-reader/stream_probe.h"
#include "plugins/plugin_export.h"

namespace {

constexpr int64_t kId3v1Bytes = 128;

struct OpenFile {
  plat::File file;
  MediaInfo info{};
  int64_t size = 0;
  int64_t end = 0;       // where the file's audio ends (before a moved ID3v1 tag)
  int64_t position = 0;  // of the next file byte ReadAudio delivers
  uint8_t frontTag[kId3v1Bytes] = {};
  int32_t shift = 0;      // kId3v1Bytes when the tag was moved to the front, else 0
  int32_t frontLeft = 0;  // bytes of frontTag still to deliver first
};

// The offset in the stream of the next byte ReadAudio delivers.
int64_t streamPosition(const OpenFile& f) { return f.shift - f.frontLeft + f.position; }

std::mutex lock;
std::unique_ptr<OpenFile> current;  // null while nothing is open

void closeCurrent() { current.reset(); }

// Bytes from the position to the end of the audio.
int32_t bytesLeft(const OpenFile& f) { return int32_t(f.frontLeft + f.end - f.position); }

// An MPEG file with no ID3v2 tag that ends with an ID3v1 tag: the tag goes
// in front of the stream.
void moveId3v1Tag(OpenFile& f, const audioreader::ReadAt& readAt) {
  if (f.info.audioFormatTag != audioreader::kTagMpegLayer3 && f.info.audioFormatTag != audioreader::kTagMpeg)
    return;
  uint8_t head[3] = {};
  if (f.size < 2 * kId3v1Bytes || readAt(0, head, 3) != 3 || std::memcmp(head, "ID3", 3) == 0) return;
  if (readAt(f.size - kId3v1Bytes, f.frontTag, kId3v1Bytes) != kId3v1Bytes) return;
  if (std::memcmp(f.frontTag, "TAG", 3) != 0) return;
  f.shift = f.frontLeft = int32_t(kId3v1Bytes);
  f.end = f.size - kId3v1Bytes;
}

int32_t Open(const char16_t* path, int32_t, int32_t, MediaInfo** info) {
  std::lock_guard guard(lock);
  closeCurrent();
  if (info) *info = nullptr;
  if (!path || !info) return 0;
  auto f = std::make_unique<OpenFile>();
  // Audio lengths are 32-bit: a larger file cannot be described.
  if (!f->file.open(plat::WView(path)) || (f->size = f->file.size()) <= 0 || f->size > INT32_MAX)
    return 0;
  // File::read reads on until it has the count, the end or an error.
  const audioreader::ReadAt readAt = [file = &f->file](int64_t offset, uint8_t* buffer, size_t count) {
    if (file->seek(offset, 0) != offset) return size_t{0};
    return file->read(buffer, count);
  };
  const std::optional<audioreader::StreamFacts> facts = audioreader::probeAudioFile(readAt, f->size);
  if (!facts || f->file.seek(0, 0) != 0) return 0;
  MediaInfo& m = f->info;
  m.audioFormatTag = facts->formatTag;
  m.audioChannels = facts->channels;
  m.audioSampleRate = facts->sampleRate;
  m.audioBitrate = facts->bitrate;
  m.audioBytes = int32_t(f->size);
  f->end = f->size;
  moveId3v1Tag(*f, readAt);
  if (f->file.seek(0, 0) != 0) return 0;
  m.keyFrameSizeLimit = INT32_MAX;
  plat::wcopy(m.path, plat::WView(path));
  *info = &f->info;
  current = std::move(f);
  return 1;
}

int32_t ReadAudio(uint8_t* buffer, int32_t count) {
  std::lock_guard guard(lock);
  if (!current || !buffer || count <= 0) return 0;
  OpenFile& f = *current;
  int32_t delivered = 0;
  if (f.frontLeft > 0) {
    delivered = std::min(count, f.frontLeft);
    std::memcpy(buffer, f.frontTag + (kId3v1Bytes - f.frontLeft), size_t(delivered));
    f.frontLeft -= delivered;
    if (delivered == count) return delivered;
  }
  const size_t want = size_t(std::min<int64_t>(count - delivered, f.end - f.position));
  const size_t got = f.file.read(buffer + delivered, want);
  f.position += int64_t(got);
  return delivered + int32_t(got);
}

// There is no video: the video has always ended.
int32_t ReadVideoFrame(uint8_t*, int32_t) { return -1; }
int32_t IsKeyFrame(int32_t) { return 0; }

// A percentage moves to that fraction of the file (clamped to 0..100). A
// frame number means nothing without video and leaves the position alone.
int32_t Seek(int32_t position, int32_t isFrameNumber) {
  std::lock_guard guard(lock);
  if (!current) return 0;
  OpenFile& f = *current;
  if (!isFrameNumber) {
    const int64_t percent = std::clamp<int64_t>(position, 0, 100);
    // The stream's offset: inside the moved tag, or the file's byte behind it.
    const int64_t target = f.size * percent / 100;
    const int64_t filePosition = std::clamp<int64_t>(target - f.shift, 0, f.end);
    if (f.file.seek(filePosition, 0) == filePosition) {
      f.position = filePosition;
      f.frontLeft = int32_t(std::clamp<int64_t>(f.shift - target, 0, f.shift));
    }
  }
  return bytesLeft(f);
}

// Audio is the only stream, so it is always in step.
int32_t SyncAudioToVideo() {
  std::lock_guard guard(lock);
  return current ? bytesLeft(*current) : 0;
}

double GetPositionPercent() {
  std::lock_guard guard(lock);
  if (!current) return 0;
  return double(streamPosition(*current)) * 100.0 / double(current->size);
}

int32_t Close() {
  std::lock_guard guard(lock);
  closeCurrent();
  return 0;
}

}  // namespace

LVX_EXPORT int32_t InitializeReader(ReaderOps* ops) {
  if (!ops) return 0;
  ops->Open = Open;
  ops->ReadAudio = ReadAudio;
  ops->ReadVideoFrame = ReadVideoFrame;
  ops->Seek = Seek;
  ops->SyncAudioToVideo = SyncAudioToVideo;
  ops->GetPositionPercent = GetPositionPercent;
  ops->Close = Close;
  ops->IsKeyFrame = IsKeyFrame;
  return 1;
}
