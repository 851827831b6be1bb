/*
 * Plays a synthetic media item from settings held in memory, so that tests can predict each frame
 * and sound byte. InitializeReader fills the function table the engine calls through; Open then
 * copies the settings into the shared media description, and reads and seeks move a frame number
 * and an audio offset from there. One mutex guards the settings, the call record and the audio
 * offset, while the frame number is also read without it. A test calls install, then configure,
 * then opens an item, and afterwards inspects the result through calls.
 */
#include "tests/engine/test_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/state.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/threads.h"

namespace testreader {
namespace {

std::mutex lock;
Config config;
Calls record;
MediaInfo media;
int64_t audioPosition = 0;

int32_t& frameField() { return media.currentFrame; }
// The frame number is a plain field of the struct handed out by Open, so atomic_ref is what lets
// the ReadAudio wait and GetPositionPercent read it without the mutex.
int32_t loadFrame() { return std::atomic_ref<int32_t>(frameField()).load(); }
void storeFrame(int32_t v) { std::atomic_ref<int32_t>(frameField()).store(v); }

bool pausedNow() { return engine::playback.paused.load() != 0; }

// Callers hold the mutex. The fraction counts only when the item has no frames; otherwise the
// frame sets the offset. With 1500 audio bytes and 250 frames, frame 33 gives 198, rounded down to
// 196, and 1304 bytes are left.
int32_t audioLeftAtFrame(int32_t frame, double fraction) {
  int64_t at = static_cast<int64_t>(fraction * media.audioBytes);
  if (media.frameCount > 0) at = static_cast<int64_t>(media.audioBytes) * frame / media.frameCount;
  at -= at % 4;
  audioPosition = std::clamp<int64_t>(at, 0, media.audioBytes);
  return static_cast<int32_t>(media.audioBytes - audioPosition);
}

int32_t Open(const char16_t*, int32_t, int32_t, MediaInfo** info) {
  std::lock_guard<std::mutex> hold(lock);
  ++record.opens;
  // A refused open is still counted, but leaves the previous media description and position as
  // they were.
  if (config.failOpen) return 0;
  // Zeroing also rewinds the frame number and supplies the terminators for the chapter names
  // copied below without one.
  std::memset(&media, 0, sizeof media);
  media.width = config.width;
  media.height = config.height;
  media.framesPerSecond = config.framesPerSecond;
  media.frameCount = config.frameCount;
  media.audioFormatTag = config.audioFormatTag;
  media.audioChannels = config.audioChannels;
  media.audioSampleRate = config.audioSampleRate;
  media.audioBitrate = config.audioBitrate;
  media.audioBytes = config.audioBytes;
  media.selfPaced = config.selfPaced;
  media.keyFrameSizeLimit = config.keyFrameSizeLimit;
  std::memcpy(media.videoFourCC, config.videoFourCC.data(), std::min<size_t>(config.videoFourCC.size(), 4));
  media.chapterCount = static_cast<int32_t>(config.chapters.size());
  for (size_t k = 0; k < config.chapters.size() && k < 100; ++k) {
    std::u16string name = config.chapters[k].substr(0, 49);
    std::memcpy(media.chapterNames[k], name.data(), name.size() * 2);
  }
  audioPosition = 0;
  *info = &media;
  return 1;
}

int32_t ReadAudio(uint8_t* buffer, int32_t count) {
  int32_t n = 0, soundEndsAtFrame = -1;
  {
    // The mutex is held for the copy only. ReadVideoFrame needs it to advance the frame number, so
    // the wait further down would never see progress if it were still held.
    std::lock_guard<std::mutex> hold(lock);
    int64_t left = media.audioBytes - audioPosition;
    n = static_cast<int32_t>(std::clamp<int64_t>(left, 0, count));
    for (int32_t i = 0; i < n; ++i) buffer[i] = audioByte(audioPosition + i);
    audioPosition += n;
    record.audioDelivered += n;
    soundEndsAtFrame = config.soundEndsAtFrame;
  }
  // The end of the sound ends the item: held back, it comes after the
  // picture, however slow the picture is.
  if (n == 0 && soundEndsAtFrame >= 0)
    while (loadFrame() < soundEndsAtFrame && !engine::playback.stopRequested.load()) plat::Sleep(1);
  return n;
}

int32_t ReadVideoFrame(uint8_t* buffer, int32_t mayDrop) {
  std::lock_guard<std::mutex> hold(lock);
  record.readModes.push_back(mayDrop);
  if (!pausedNow()) ++record.readsWhilePlaying;
  int32_t frame = loadFrame();
  if (frame >= media.frameCount) return -1;
  if (config.framesInData >= 0 && frame >= config.framesInData) return -1;
  // The position advances before the undeliverable check, so a frame answered with 0 is used up
  // and the next call moves on to the following one.
  storeFrame(frame + 1);
  if (config.undeliverable.count(frame)) return 0;
  // A big frame is one byte over the limit, 1001 bytes by default. The buffer must hold that, and
  // frameBytes must be at least 8 for the tag and number.
  int32_t size = config.bigFrames.count(frame) ? config.keyFrameSizeLimit + 1 : config.frameBytes;
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::memcpy(buffer, "TFRM", 4);
  std::memcpy(buffer + 4, &frame, 4);
  return size;
}

int32_t Seek(int32_t position, int32_t isFrameNumber) {
  std::lock_guard<std::mutex> hold(lock);
  record.seeks.push_back({"seek", position, isFrameNumber, pausedNow(), plat::GetTickCount()});
  // Widened to 64 bits so the product cannot overflow. With 250 frames, 99 percent gives 247, and
  // 100 percent gives 250, which the clamp lowers to 249.
  int64_t frame = isFrameNumber ? position : static_cast<int64_t>(media.frameCount) * position / 100;
  // The inner max keeps the upper bound at 0 for an item without frames, since std::clamp needs
  // ordered bounds.
  frame = std::clamp<int64_t>(frame, 0, std::max(media.frameCount - 1, 0));
  storeFrame(static_cast<int32_t>(frame));
  return audioLeftAtFrame(static_cast<int32_t>(frame), position / 100.0);
}

int32_t SeekChapter(int32_t chapter) {
  std::lock_guard<std::mutex> hold(lock);
  record.seeks.push_back({"chapter", chapter, 0, pausedNow(), plat::GetTickCount()});
  // A chapter without a start frame goes to frame 0.
  int32_t frame = chapter >= 0 && chapter < static_cast<int32_t>(config.chapterFrames.size())
                      ? config.chapterFrames[chapter]
                      : 0;
  storeFrame(frame);
  return audioLeftAtFrame(frame, 0.0);
}

int32_t SyncAudioToVideo() {
  std::lock_guard<std::mutex> hold(lock);
  record.seeks.push_back({"sync", loadFrame(), 0, pausedNow(), plat::GetTickCount()});
  return audioLeftAtFrame(loadFrame(), 0.0);
}

// Audio only: the share of the audio read so far, as a file reader counts it.
double GetPositionPercent() {
  if (media.frameCount > 0) return loadFrame() * 100.0 / media.frameCount;
  std::lock_guard<std::mutex> hold(lock);
  return media.audioBytes > 0 ? audioPosition * 100.0 / media.audioBytes : 0.0;
}

int32_t Close() {
  std::lock_guard<std::mutex> hold(lock);
  ++record.closes;
  if (engine::playback.playbackThreadId.load() != 0) ++record.closesWhilePlaying;
  return 1;
}

int32_t IsKeyFrame(int32_t frame) { return frame % 10 == 0 ? 1 : 0; }
int32_t SeekWhilePlaying() { return 0; }
int32_t Stop() {
  std::lock_guard<std::mutex> hold(lock);
  ++record.stops;
  return 0;
}

int32_t InitializeReader(ReaderOps* ops) {
  std::lock_guard<std::mutex> hold(lock);
  ops->Open = Open;
  ops->ReadAudio = ReadAudio;
  ops->ReadVideoFrame = ReadVideoFrame;
  ops->Seek = Seek;
  ops->SyncAudioToVideo = SyncAudioToVideo;
  ops->GetPositionPercent = GetPositionPercent;
  ops->Close = Close;
  ops->IsKeyFrame = IsKeyFrame;
  // Optional entries are chosen here, so they must be configured before this call; one not asked
  // for leaves the table's slot untouched.
  if (!config.chapters.empty()) ops->SeekChapter = SeekChapter;
  if (config.seekWhilePlaying) ops->SeekWhilePlaying = SeekWhilePlaying;
  if (config.stopEntry) ops->Stop = Stop;
  return 1;
}

}  // namespace

void install() {
  plat::registerInProcessLibrary(u"TestReader.dll",
                                 {{"InitializeReader", reinterpret_cast<void*>(InitializeReader)}});
  plat::HKEY key = nullptr;
  plat::DWORD disposition = 0;
  plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0,
                       nullptr, 0, plat::KEY_WRITE, nullptr, &key, &disposition);
  const char16_t value[] = u"TestReader.dll";
  // The size is in bytes and includes the terminator: 15 characters of two bytes, 30 in all.
  plat::RegSetValueEx(key, u"tst", 0, plat::REG_SZ, value, sizeof value);
  plat::RegCloseKey(key);
  std::lock_guard<std::mutex> hold(lock);
  config = Config{};
  record = Calls{};
}

void uninstall() { plat::unregisterInProcessLibrary(u"TestReader.dll"); }

void configure(const Config& c) {
  std::lock_guard<std::mutex> hold(lock);
  // Reads consult these settings directly, so changes to bigFrames, undeliverable or framesInData
  // act at once, while sizes and counts wait for Open.
  config = c;
  record = Calls{};
}

Calls calls() {
  std::lock_guard<std::mutex> hold(lock);
  return record;
}

const MediaInfo& info() { return media; }
int32_t currentFrame() { return loadFrame(); }

}  // namespace testreader
