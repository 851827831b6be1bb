// The built-in PCM path: passes the reader's PCM bytes through unchanged.
// DecompressAudio with input only remembers it; the following drain call
// copies it out and counts it, so the position is the PCM bytes played.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "codecs/builtin_pcm.h"

namespace codecs {
namespace {

// Init may come from the window thread (an equaliser change) while the audio
// thread decodes, so the state is guarded.
struct PcmState {
  std::mutex lock;
  const MediaInfo* source = nullptr;
  int32_t total = 0;
  const uint8_t* input = nullptr;
  int32_t inputLength = 0;
};
PcmState pcm;

int32_t pcmInit(int32_t, const uint8_t*) {
  std::lock_guard guard(pcm.lock);
  pcm.total = 0;
  pcm.input = nullptr;
  pcm.inputLength = 0;
  return 0;
}

int32_t pcmExit() { return 0; }

int32_t pcmSeek() {
  std::lock_guard guard(pcm.lock);
  pcm.total = 0;
  return 0;
}

int32_t pcmGetHeaderInfo(const uint8_t*, int32_t, int32_t* sampleRate, int32_t* channels,
                         int32_t* bitrate, char16_t*, char16_t*, char16_t*) {
  std::lock_guard guard(pcm.lock);
  const MediaInfo* info = pcm.source;
  if (sampleRate) *sampleRate = info ? info->audioSampleRate : 0;
  if (channels) *channels = info ? info->audioChannels : 0;
  if (bitrate) *bitrate = info ? info->audioBitrate : 0;
  return 0;
}

int32_t pcmDecompressAudio(const uint8_t* input, int32_t length, uint8_t* output,
                           int32_t capacity, int32_t* produced, int32_t* position) {
  std::lock_guard guard(pcm.lock);
  if (input != nullptr) {
    pcm.input = input;
    pcm.inputLength = std::max(length, 0);
    if (produced) *produced = 0;
    return 0;
  }
  // Never more than the output holds.
  int32_t count = std::min(pcm.inputLength, std::max(capacity, 0));
  if (output == nullptr || pcm.input == nullptr) count = 0;
  if (count > 0) std::memcpy(output, pcm.input, static_cast<size_t>(count));
  pcm.total += count;
  if (position) *position = pcm.total;
  if (produced) *produced = count;
  return kAudioAllInputUsed;
}

}  // namespace

void setBuiltInPcmSource(const MediaInfo* info) {
  std::lock_guard guard(pcm.lock);
  pcm.source = info;
}

AudioEntries builtInPcmEntries() {
  AudioEntries e;
  e.Init = pcmInit;
  e.Exit = pcmExit;
  e.SeekStart = pcmSeek;
  e.SeekEnd = pcmSeek;
  e.DecompressAudio = pcmDecompressAudio;
  e.GetHeaderInfo = pcmGetHeaderInfo;
  return e;
}

}  // namespace codecs
