// The six exports of an audio decoder plug-in and the result-code protocol
// around the plug-in's Decoder (audio_plugin.h gives the session rules).
#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>

#include "codecs/audio_plugin/audio_plugin.h"
#include "codecs/audio_plugin/pcm_equaliser.h"
#include "plugins/plugin_export.h"

namespace lvxaudio {

Equaliser equaliserFrom(bool on, const uint8_t* bands) {
  Equaliser eq;
  eq.on = on;
  for (int i = 0; bands != nullptr && i < kBands; ++i)
    eq.gainDb[i] = static_cast<int8_t>(std::clamp<int>(static_cast<int8_t>(bands[i]), -12, 12));
  return eq;
}

}  // namespace lvxaudio

namespace {

using lvxaudio::Decoder;

struct Plugin {
  std::mutex lock;  // "Init" also comes from the window thread mid-stream
  std::unique_ptr<Decoder> decoder = lvxaudio::makeDecoder();
  bool open = false;  // between "Init" and "Exit"
  // The thread that decodes this session: the last to query the header or
  // decode, else the one that called "Init". calledBack: set by a query or
  // a decode, not only by "Init".
  std::thread::id owner;
  bool calledBack = false;
  bool continuing = false;  // the session's "Init" had a null band address
  lvxaudio::Equaliser eq;
  lvxaudio::PcmQueue queue;
  bool ownEqualiser = false;  // the decoder's library equalises
  lvxaudio::PcmEqualiser equaliser;
  int64_t base = 0;          // input bytes the header query used up since "Init" / "SeekEnd"
  int64_t lastPosition = 0;  // position of the last bytes handed out

  void start(bool again) {
    decoder->open(again);
    ownEqualiser = decoder->setEqualiser(eq);
    equaliser.reset();
    queue.clear();
    base = lastPosition = 0;
    open = true;
    owner = std::this_thread::get_id();
    calledBack = false;
    continuing = again;
  }
  // The calling thread queries or decodes: it owns the session.
  void claim() {
    owner = std::this_thread::get_id();
    calledBack = true;
  }
};

Plugin& plugin() {
  static Plugin p;
  return p;
}

int32_t toPosition(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// A band address starts a new stream; null continues the current one. While
// a session is open, "Init" from its decoding thread starts it again, and
// from any other thread (the window thread mid-stream) only changes the
// equaliser.
LVX_EXPORT int32_t Init(int32_t equalizerOn, const uint8_t* bands) {
  Plugin& p = plugin();
  std::lock_guard guard(p.lock);
  if (bands != nullptr) p.eq = lvxaudio::equaliserFrom(equalizerOn != 0, bands);
  else p.eq.on = equalizerOn != 0;
  if (p.open && p.owner != std::this_thread::get_id()) {
    p.ownEqualiser = p.decoder->setEqualiser(p.eq);
    return 0;
  }
  if (p.open) p.decoder->close();
  p.start(bands == nullptr);
  return 0;
}

LVX_EXPORT int32_t Exit() {
  Plugin& p = plugin();
  std::lock_guard guard(p.lock);
  if (p.open) p.decoder->close();
  p.queue.clear();
  p.open = false;
  return 0;
}

LVX_EXPORT int32_t SeekStart() { return 0; }

LVX_EXPORT int32_t SeekEnd() {
  Plugin& p = plugin();
  std::lock_guard guard(p.lock);
  if (!p.open) return 0;
  p.decoder->restart();
  p.queue.clear();
  p.equaliser.reset();
  p.base = p.lastPosition = 0;
  return 0;
}

LVX_EXPORT int32_t GetHeaderInfo(const uint8_t* input, int32_t length, int32_t* sampleRate,
                                 int32_t* channels, int32_t* bitrate, char16_t* title,
                                 char16_t* artist, char16_t* album) {
  Plugin& p = plugin();
  std::lock_guard guard(p.lock);
  if (!p.open) {
    p.start(false);  // a caller that skipped "Init" gets a fresh session
  } else if (p.calledBack && p.owner != std::this_thread::get_id()) {
    // Another thread decoded this session and left without "Exit"; its
    // "Init" only reached the equaliser. A new stream starts here.
    p.decoder->close();
    p.start(p.continuing);
  }
  p.claim();
  if (input == nullptr || length <= 0) return kAudioAllInputUsed;
  length = std::min(length, kAudioInputBytes);
  int32_t requested = sampleRate != nullptr ? *sampleRate : 0;
  if (requested < 0 || requested > 384000) requested = 0;
  lvxaudio::Header header;
  int32_t skipped = 0;
  int32_t rc = p.decoder->probe(input, length, requested, &header, {title, artist, album}, &skipped);
  p.base += std::clamp(skipped, 0, length);
  if (rc == 0) {
    if (sampleRate) *sampleRate = header.sampleRate;
    if (channels) *channels = header.channels;
    if (bitrate) *bitrate = header.bitrate;
    return 0;
  }
  // Anything but a defined keep count means the input is used up.
  return rc >= 1 && rc < length ? rc : kAudioAllInputUsed;
}

LVX_EXPORT int32_t DecompressAudio(const uint8_t* input, int32_t length, uint8_t* output,
                                   int32_t capacity, int32_t* produced, int32_t* position) {
  Plugin& p = plugin();
  std::lock_guard guard(p.lock);
  if (produced) *produced = 0;
  if (!p.open || output == nullptr || produced == nullptr || position == nullptr)
    return kAudioNothingConsumed;
  p.claim();
  if (input != nullptr && length > 0) {
    if (!p.decoder->feed(input, length, p.queue)) return kAudioNothingConsumed;
    // Decoded samples go out only through the calls without input: the
    // player drops the first block of a drain at the start and after a
    // seek, and that block must be the first one, so that what is dropped
    // is the stream's head (or the decoder's resynchronisation), not a hole
    // after it.
    *position = toPosition(p.lastPosition);
    return p.queue.empty() ? kAudioAllInputUsed : 0;
  }
  int64_t at = 0;
  int32_t n = p.queue.take(output, capacity, p.decoder->frameBytes(), &at);
  if (n > 0) {
    p.lastPosition = std::max<int64_t>(p.base + at, 1);
    if (!p.ownEqualiser) {
      int channels = p.decoder->frameBytes() / 2;
      p.equaliser.configure(p.eq, p.decoder->outputRate(), channels);
      p.equaliser.apply(output, n / p.decoder->frameBytes());
    }
  } else {
    p.queue.clear();  // a remnant that can never be handed out must not stall the drain
  }
  *produced = n;
  *position = toPosition(p.lastPosition);
  return p.queue.empty() ? kAudioAllInputUsed : 0;
}
