// A format reader for the program tests: a ".chap" file is 20 s of silent
// 16-bit PCM with three chapters ("Opening", "Middle", "Closing"). Each
// SeekChapter call is appended to the file that LVX_TEST_CHAPTER_LOG names,
// so a test can see which chapter a command chose.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "media/reader_api.h"
#include "plugins/plugin_export.h"

namespace {

// Serves a fixed silent track through the table that InitializeReader fills, without looking at
// the path it is given. Open resets the shared info and position; reads advance the position, a
// byte offset from 0 to kBytes (8000 * 2 * 20 = 320000), and the seeks move it, all under one
// lock.
constexpr int32_t kRate = 8000;
constexpr int32_t kBytes = kRate * 2 * 20;

std::mutex lock;
MediaInfo info;
int32_t position = 0;

// Writes no terminator: it relies on Open having zeroed info first, and on Open holding the lock.
void name(int chapter, const char* text) {
  for (int i = 0; text[i] && i < 49; ++i) info.chapterNames[chapter][i] = static_cast<char16_t>(text[i]);
}

int32_t Open(const char16_t*, int32_t, int32_t, MediaInfo** out) {
  std::lock_guard guard(lock);
  std::memset(&info, 0, sizeof info);
  info.audioFormatTag = 1;
  info.audioChannels = 1;
  info.audioSampleRate = kRate;
  info.audioBitrate = kRate * 16;
  info.audioBytes = kBytes;
  info.keyFrameSizeLimit = 1 << 30;
  info.chapterCount = 3;
  name(0, "Opening");
  name(1, "Middle");
  name(2, "Closing");
  position = 0;
  *out = &info;
  return 1;
}

int32_t ReadAudio(uint8_t* buffer, int32_t count) {
  std::lock_guard guard(lock);
  // Cut to what is left: at 319000 a request for 4096 gives 1000 bytes, and the next one gives 0.
  int32_t n = count < kBytes - position ? count : kBytes - position;
  if (n <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(n));
  position += n;
  return n;
}

int32_t ReadVideoFrame(uint8_t*, int32_t) { return -1; }

int32_t Seek(int32_t percent, int32_t isFrame) {
  std::lock_guard guard(lock);
  // One percent is 3200 bytes, so 50 gives 160000, on a sample boundary. A frame seek leaves the
  // position as it is.
  if (!isFrame) position = kBytes / 100 * (percent < 0 ? 0 : percent > 100 ? 100 : percent);
  return kBytes - position;
}

int32_t SeekChapter(int32_t chapter) {
  if (const char* path = std::getenv("LVX_TEST_CHAPTER_LOG")) {
    if (FILE* f = std::fopen(path, "a")) {
      // Opened for appending and closed on each call, so earlier lines stay and this one is
      // written out at once.
      std::fprintf(f, "SeekChapter %d\n", chapter);
      std::fclose(f);
    }
  }
  std::lock_guard guard(lock);
  // Dividing first gives steps of 106666 bytes, so chapter 2 starts at 213332; both are even and
  // keep 16-bit samples whole. A chapter out of range goes to the start.
  position = chapter >= 0 && chapter < 3 ? kBytes / 3 * chapter : 0;
  return kBytes - position;
}

int32_t SyncAudioToVideo() {
  std::lock_guard guard(lock);
  return kBytes - position;
}

double GetPositionPercent() {
  std::lock_guard guard(lock);
  return position * 100.0 / kBytes;
}

int32_t Close() { return 0; }
int32_t IsKeyFrame(int32_t) { return 1; }

}  // namespace

LVX_EXPORT int32_t InitializeReader(ReaderOps* ops) {
  ops->Open = Open;
  ops->ReadAudio = ReadAudio;
  ops->ReadVideoFrame = ReadVideoFrame;
  ops->Seek = Seek;
  ops->SyncAudioToVideo = SyncAudioToVideo;
  ops->GetPositionPercent = GetPositionPercent;
  ops->Close = Close;
  ops->IsKeyFrame = IsKeyFrame;
  ops->SeekChapter = SeekChapter;
  return 1;
}
