// The audio thread: probes the stream header, opens the wave-out device, and
// decodes the track into blocks that it queues on the device. The device's
// completion routine turns each returned block's position into the due frame.
#include <cstring>

#include "codecs/binding.h"
#include "engine/clocks.h"
#include "engine/engine.h"
#include "engine/internal.h"
#include "platform/msgbox.h"

namespace engine {

namespace {

constexpr int32_t kInputBytes = kAudioInputBytes;  // 4096
constexpr int32_t kAllInputUsed = kAudioAllInputUsed;

// Decoder results that say what to keep of the input: 0x8000 (nothing) or
// 1..4096 bytes. Anything else ends the audio as an exhausted input does.
bool knownCarry(int32_t carry) {
  return carry == kAllInputUsed || (carry >= 1 && carry <= kInputBytes);
}

int32_t readAudio(uint8_t* buffer, int32_t count) {
  if (count <= 0 || !media::readerOps.ReadAudio) return 0;
  int32_t n = 0;
  {
    std::lock_guard<std::mutex> hold(audioReadLock());
    n = media::readerOps.ReadAudio(buffer, count);
  }
  if (n < 0) return 0;
  return n > count ? count : n;
}

// Moves the last `keep` bytes of the input (of `length` bytes) to its start.
int32_t keepTail(uint8_t* input, int32_t length, int32_t keep) {
  if (keep > length) keep = length;
  if (keep > 0 && keep < length) std::memmove(input, input + length - keep, keep);
  return keep;
}

// A decoder never fills more than it was offered; a claim beyond that (or
// below zero) is not believed.
int32_t checkedProduced(int32_t produced) {
  return produced >= 0 && produced <= kAudioOutputCapacity ? produced : 0;
}

void releaseBlock(AudioBlock* block) { delete block; }

struct AudioRun {
  plat::HANDLE nextFrame = nullptr;
  plat::HANDLE audioStopped = nullptr;
  plat::HANDLE queueEvent = nullptr;  // "eventAudio"
  codecs::AudioEntries entries;
  plat::HWAVEOUT device = nullptr;
  uint8_t input[kInputBytes] = {};
  int32_t inputLength = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bitrate = 0;
  plat::WAVEFORMATEX format{};
  bool hasVideo = false;
};

void openRunEvents(AudioRun& run) {
  run.nextFrame = plat::CreateEvent(nullptr, 1, 0, kEventNextFrame);
  run.audioStopped = plat::CreateEvent(nullptr, 1, 0, kEventAudioStopped);
  run.queueEvent = plat::CreateEvent(nullptr, 1, 1, kEventAudio);
}

void closeRunEvents(AudioRun& run) {
  for (plat::HANDLE* handle : {&run.nextFrame, &run.audioStopped, &run.queueEvent}) {
    if (*handle) plat::CloseHandle(*handle);
    *handle = nullptr;
  }
}

}  // namespace

void submitBlock(AudioBlock* block, int32_t length, int32_t position, plat::HANDLE queueEvent) {
  if (position == 0 || length == 0) return releaseBlock(block);
  if (audio.queuedBlocks.load(kAcquire) > kQueueLimit) {
    plat::WaitForSingleObject(queueEvent, plat::INFINITE);
    plat::ResetEvent(queueEvent);
    if (audio.seeking.exchange(0, kAcqRel)) return releaseBlock(block);
    if (flag(playback.stopRequested)) return releaseBlock(block);
  }
  plat::HWAVEOUT device = audio.device.load(kAcquire);
  plat::WAVEHDR& header = block->header;
  header = plat::WAVEHDR{};
  header.lpData = reinterpret_cast<char*>(block->data);
  header.dwBufferLength = header.dwBytesRecorded = static_cast<plat::DWORD>(length);
  header.dwUser = static_cast<uint32_t>(position);
  // Counted before the write: the block may come back before waveOutWrite
  // returns, and its completion must find it counted.
  int32_t previous = audio.lastQueuedPosition.exchange(position, kAcqRel);
  audio.queuedBlocks.fetch_add(1, kAcqRel);
  plat::waveOutPrepareHeader(device, &header, sizeof header);
  if (plat::waveOutWrite(device, &header, sizeof header) != plat::MMSYSERR_NOERROR) {
    plat::waveOutUnprepareHeader(device, &header, sizeof header);
    audio.queuedBlocks.fetch_sub(1, kAcqRel);
    audio.lastQueuedPosition.store(previous, kRelease);
    return releaseBlock(block);
  }
  audio.bytesWritten.fetch_add(length, kRelaxed);
}

void resetUnplayed(plat::HWAVEOUT device) {
  // The device hands every block back before the reset returns.
  setFlag(audio.resetting, true);
  plat::waveOutReset(device);
  setFlag(audio.resetting, false);
}

void waveOutCompletion(plat::HWAVEOUT device, uint32_t message, uintptr_t, uintptr_t param1,
                       uintptr_t) {
  if (message != plat::WOM_DONE) return;
  auto* header = reinterpret_cast<plat::WAVEHDR*>(param1);
  uint32_t position = static_cast<uint32_t>(header->dwUser);
  MediaInfo* info = openInfo();
  // A block that comes back while a seek runs was queued for the place the
  // seek leaves: its position says nothing about the new clock.
  if (info && info->selfPaced == 0 && !flag(audio.seekInProgress)) {
    int32_t due = 0;
    if (audioDueFrame(position, playback.counters.clockFrames.load(kAcquire),
                      audio.audioSpanBytes.load(kAcquire), &due)) {
      playback.counters.dueFrame.store(due, kRelease);
    }
  }
  if (plat::HANDLE event = audio.eventNextFrame.load(kAcquire)) plat::SetEvent(event);
  // Likewise the played position (the item's position, for audio only).
  if (!flag(audio.seekInProgress)) audio.lastPlayedPosition.store(static_cast<int32_t>(position), kRelease);
  if (!flag(audio.resetting)) audio.bytesPlayed.fetch_add(header->dwBufferLength, kRelaxed);
  plat::waveOutUnprepareHeader(device, header, sizeof *header);
  if (audio.queuedBlocks.fetch_sub(1, kAcqRel) - 1 == kQueueLimit) {
    if (plat::HANDLE event = audio.eventAudio.load(kAcquire)) plat::SetEvent(event);
  }
  // The header is the block's first member.
  releaseBlock(reinterpret_cast<AudioBlock*>(header));
}

namespace {

int32_t headerInfo(AudioRun& run, int32_t length) {
  int32_t result = run.entries.GetHeaderInfo(run.input, length, &run.sampleRate, &run.channels,
                                             &run.bitrate, audio.tagTitle, audio.tagArtist,
                                             audio.tagAlbum);
  audio.tagTitle[kTagChars - 1] = audio.tagArtist[kTagChars - 1] = audio.tagAlbum[kTagChars - 1] = 0;
  return result;
}

// Lets the decoder read the stream header. False when it never settles: the
// input ended first, a stop came, or it answered outside its contract.
bool probeHeader(AudioRun& run) {
  run.inputLength = readAudio(run.input, kInputBytes);
  int32_t result = headerInfo(run, kInputBytes);
  while (result != 0) {
    if (result != kAllInputUsed && !(result >= 1 && result < kInputBytes)) return false;
    if (flag(playback.stopRequested)) return false;
    int32_t keep = result == kAllInputUsed ? 0 : keepTail(run.input, kInputBytes, result);
    int32_t fresh = readAudio(run.input + keep, kInputBytes - keep);
    if (fresh == 0) return false;
    run.inputLength = keep + fresh;
    std::memset(run.input + run.inputLength, 0, kInputBytes - run.inputLength);
    result = headerInfo(run, kInputBytes);
  }
  return true;
}

// The device format for the probed rate and channels. Values that do not fit
// its fields become 0, which the device refuses like any format it cannot
// play (and the user hears of it).
void buildFormat(AudioRun& run) {
  bool fits = run.channels > 0 && run.channels <= 8 && run.sampleRate > 0;
  plat::WAVEFORMATEX& f = run.format;
  f.wFormatTag = plat::WAVE_FORMAT_PCM;
  f.nChannels = static_cast<uint16_t>(fits ? run.channels : 0);
  f.nSamplesPerSec = static_cast<uint32_t>(fits ? run.sampleRate : 0);
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<uint16_t>(f.nChannels * 2);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  f.cbSize = 0;
}

// Opens the device, with one retry at a lower rate through the wave mapper
// when the format is refused. False after telling the user.
bool openDevice(AudioRun& run) {
  const Settings& s = settings();
  plat::MMRESULT result = plat::waveOutOpen(&run.device, plat::WAVE_MAPPER, &run.format,
                                            waveOutCompletion, 0, plat::CALLBACK_FUNCTION);
  if (result == plat::WAVERR_BADFORMAT) {
    {
      std::lock_guard<std::mutex> hold(decoderLock());
      run.entries.Exit();
      run.entries.Init(s.equalizerOn, nullptr);
    }
    run.sampleRate = run.sampleRate == 48000 ? 44100 : 22050;
    headerInfo(run, kInputBytes - 1);
    buildFormat(run);
    result = plat::waveOutOpen(&run.device, plat::WAVE_MAPPER, &run.format, waveOutCompletion, 0,
                               plat::CALLBACK_FUNCTION | plat::WAVE_MAPPED);
  }
  if (result != plat::MMSYSERR_NOERROR) {
    run.device = nullptr;
    plat::MessageBox(nullptr, u"Error in Audio", u"Wave Open Error", plat::MB_OK);
    return false;
  }
  return true;
}

int32_t positionFor(const AudioRun& run, int32_t decoderPosition, int64_t running) {
  if (audio.decoderBitrate.load(kAcquire) > 0 || !run.hasVideo) return decoderPosition;
  return static_cast<int32_t>(static_cast<uint32_t>(running));
}

enum class Feed { kFed, kSeekCame, kInputEnded };

// Reads fresh input after what the decoder kept and hands it to the decoder,
// the one with the other: a seek waits for a feed in progress before it
// restarts the decoder and moves the reader, and what was kept from before a
// seek is not the stream after it, so it is dropped.
Feed feedDecoder(AudioRun& run, int32_t& carry, uint32_t& seeksSeen, AudioBlock* block, int32_t* produced,
                 int32_t* position) {
  std::lock_guard<std::mutex> feeding(audioFeedLock());
  if (flag(audio.seekInProgress)) return Feed::kSeekCame;
  const uint32_t seeks = audio.seeks.load(kAcquire);
  if (seeks != seeksSeen) {
    seeksSeen = seeks;
    carry = kAllInputUsed;
  }
  int32_t keep = carry == kAllInputUsed ? 0 : carry;
  if (keep < kInputBytes) keep = keepTail(run.input, run.inputLength, keep);
  int32_t fresh = 0;
  if (keep != kInputBytes) {
    fresh = readAudio(run.input + keep, kInputBytes - keep);
    if (fresh == 0) return Feed::kInputEnded;
  }
  run.inputLength = keep + fresh;
  carry = run.entries.DecompressAudio(run.input, run.inputLength, block->data, kAudioOutputCapacity, produced,
                                      position);
  return Feed::kFed;
}

// Decodes and queues until the input ends, the decoder stops consuming, or a
// stop is asked for.
void decodeLoop(AudioRun& run) {
  bool builtIn = codecs::decoders.builtInPcm;
  // The built-in path starts afresh (the probe's bytes are read over); a
  // plug-in decodes the probe's buffer first.
  int32_t carry = builtIn ? 0 : kInputBytes;
  if (builtIn) run.inputLength = 0;
  int64_t running = 0;
  uint32_t seeksSeen = audio.seeks.load(kAcquire);
  for (;;) {
    // Nothing is read or queued while a seek moves the reader.
    while (flag(audio.seekInProgress) && !flag(playback.stopRequested)) plat::Sleep(1);
    if (flag(playback.stopRequested)) break;
    plat::SetEvent(run.nextFrame);
    auto* block = new AudioBlock;
    int32_t produced = 0, position = 0;
    const Feed fed = feedDecoder(run, carry, seeksSeen, block, &produced, &position);
    if (fed != Feed::kFed) {
      releaseBlock(block);
      if (fed == Feed::kInputEnded) break;
      continue;
    }
    produced = checkedProduced(produced);
    running += produced;
    submitBlock(block, produced, positionFor(run, position, running), run.queueEvent);
    while (carry == 0 && !flag(playback.stopRequested)) {
      if (flag(playback.paused)) {
        plat::Sleep(1);
        continue;
      }
      block = new AudioBlock;
      produced = position = 0;
      carry = run.entries.DecompressAudio(nullptr, 0, block->data, kAudioOutputCapacity, &produced,
                                          &position);
      produced = checkedProduced(produced);
      if (produced != 0 && audio.dropFirstBlock.exchange(0, kAcqRel)) produced = 0;
      running += produced;
      submitBlock(block, produced, positionFor(run, position, running), run.queueEvent);
    }
    if (carry <= 0 || flag(playback.stopRequested) || carry == kInputBytes) break;
    if (!knownCarry(carry)) break;
  }
}

// Plays out (or, after a stop, drops) what is queued and closes the device.
void closeDevice(AudioRun& run) {
  plat::waveOutRestart(run.device);
  if (flag(playback.stopRequested)) {
    resetUnplayed(run.device);
  } else {
    // Every block of a drain carries the same position (the decoder's input
    // count does not move while it drains), so the last position coming
    // back does not mean the queue is played: the wait is for every block.
    while (audio.queuedBlocks.load(kAcquire) > 0) {
      // A stop during the play-out: what is left is dropped.
      if (flag(playback.stopRequested)) {
        resetUnplayed(run.device);
        break;
      }
      plat::Sleep(10);
    }
  }
  {
    std::lock_guard<std::mutex> hold(deviceLock());
    audio.device.store(nullptr, kRelease);
  }
  plat::waveOutClose(run.device);
  run.device = nullptr;
}

// The end of the thread. A natural end is one where the input (or the
// decoder) ran out without a stop; it ends the item.
void finish(AudioRun& run, bool naturalEnd) {
  {
    std::lock_guard<std::mutex> hold(decoderLock());
    if (flag(audio.decoderActive) && run.entries.Exit) run.entries.Exit();
    setFlag(audio.decoderActive, false);
  }
  if (naturalEnd && !flag(playback.stopRequested)) setFlag(playback.endReached, true);
  setFlag(playback.stopRequested, true);
  audio.eventNextFrame.store(nullptr, kRelease);
  audio.eventAudio.store(nullptr, kRelease);
  plat::SetEvent(run.nextFrame);
  plat::SetEvent(run.audioStopped);
  closeRunEvents(run);
}

}  // namespace

plat::DWORD audioThreadMain(void* parameter) {
  auto* run = new AudioRun;
  audio.queuedBlocks.store(0, kRelease);
  audio.lastQueuedPosition.store(0, kRelease);
  audio.lastPlayedPosition.store(0, kRelease);
  audio.bytesWritten.store(0, kRelease);
  audio.bytesPlayed.store(0, kRelease);
  audio.sampleRate.store(0, kRelease);
  audio.channels.store(0, kRelease);
  openRunEvents(*run);
  audio.eventNextFrame.store(run->nextFrame, kRelease);
  audio.eventAudio.store(run->queueEvent, kRelease);
  run->entries = audio.entries;
  MediaInfo* info = openInfo();
  run->hasVideo = info->frameCount != 0;
  const Settings& s = settings();
  const codecs::AudioEntries& e = run->entries;

  bool complete = e.Init && e.Exit && e.SeekStart && e.SeekEnd && e.DecompressAudio &&
                  e.GetHeaderInfo;
  if (!complete) {
    finish(*run, false);
  } else {
    {
      std::lock_guard<std::mutex> hold(decoderLock());
      e.Init(s.equalizerOn, s.equalizerBands);
      setFlag(audio.decoderActive, true);
    }
    run->sampleRate = 0;
    if (!probeHeader(*run)) {
      finish(*run, false);
    } else {
      buildFormat(*run);
      // A sound-only file's reader sees the whole file and states its real
      // average rate; the decoder sees only the stream's start and gives the
      // rate its header names, which for a variable rate can be far off. The
      // running time and the position are reckoned from the average.
      if (!run->hasVideo && run->bitrate > 0 && info->audioBitrate > 0) run->bitrate = info->audioBitrate;
      audio.decoderBitrate.store(run->bitrate, kRelease);
      int64_t span = info->audioBytes;
      if (run->bitrate == 0 && run->hasVideo) {
        span = static_cast<int64_t>(playback.clockSpanMs.load(kAcquire)) *
               run->format.nAvgBytesPerSec / 1000;
      }
      audio.audioSpanBytes.store(span, kRelease);
      setFlag(audio.dropFirstBlock, true);
      if (!openDevice(*run)) {
        finish(*run, false);
      } else {
        {
          std::lock_guard<std::mutex> hold(deviceLock());
          audio.device.store(run->device, kRelease);
        }
        info->audioChannels = run->channels;
        info->audioSampleRate = run->sampleRate;
        audio.sampleRate.store(run->sampleRate, kRelease);
        audio.channels.store(run->channels, kRelease);
        postUiCall(UiCall::UpdateTitle, 0);
        if (parameter == nullptr) plat::waveOutPause(run->device);
        decodeLoop(*run);
        closeDevice(*run);
        finish(*run, true);
      }
    }
  }
  delete run;
  threadEnded();
  return 0;
}

}  // namespace engine
