#pragma once
// What the bundled audio decoder plug-ins share: the six exports and the
// result-code protocol live in audio_exports.cpp, compiled into every
// plug-in; each plug-in supplies one Decoder (makeDecoder) that knows its
// stream format.
//
// The session rules the exports implement:
// - "Init" with a band address starts a new stream: everything learnt from
//   an earlier stream's header is forgotten. "Init" with a null band
//   address (the refused-format retry, the end of fast forward) continues
//   the same stream: the header facts (format, Vorbis headers, the output
//   rate the device accepted) are kept, the decoding state starts clean.
// - "Init" while a session is open (no "Exit" since the last "Init") from
//   any thread but the one decoding it only changes the equaliser: the
//   window thread calls it that way mid-stream. From the decoding thread
//   it starts the session again. A header query from a new thread on a
//   session another thread had been decoding (it ended without "Exit")
//   starts a new session.
// - Every export takes one lock, since that call comes from another thread.
// - "DecompressAudio" always consumes its whole input and decodes it into
//   the PCM queue; the calls without input that follow hand it out, at most
//   the capacity each (result 0 while more is waiting, 0x8000 once the
//   queue is empty). A call with input hands out nothing, so the block the
//   player drops at the start and after a seek is the first decoded one.
#include <cstdint>
#include <memory>

#include "codecs/audio_plugin/pcm_queue.h"
#include "codecs/decoder_api.h"

namespace lvxaudio {

constexpr int kBands = 11;

struct Equaliser {
  bool on = false;
  int8_t gainDb[kBands] = {};  // each -12..+12
};
// A band byte is a signed gain in dB (two's complement), clamped to -12..+12;
// 0 is flat. Band 0 is the lowest.
Equaliser equaliserFrom(bool on, const uint8_t* bands);

// What a successful header query reports.
struct Header {
  int32_t sampleRate = 0;  // the output rate
  int32_t channels = 0;    // the output channels (1 or 2)
  int32_t bitrate = 0;     // bits per second, 0 = unknown
};

// Text outputs of the header query: 200 UTF-16 units each, may be null.
struct TagOut {
  char16_t* title;
  char16_t* artist;
  char16_t* album;
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  // A clean session; continuing: the same stream goes on (see above).
  virtual void open(bool continuing) = 0;
  virtual void close() = 0;
  // After the reader sought: input continues at an unknown place in the
  // same stream; positions count from 0 again.
  virtual void restart() = 0;
  // A decoder whose library equalises takes the settings and returns true;
  // otherwise the output is equalised after decoding.
  virtual bool setEqualiser(const Equaliser&) { return false; }
  // One header query: 0 = known (*header filled, tags written if found);
  // 0x8000 = all input used; 1..4095 = keep that many bytes from the end.
  // requestedRate 0 = the stream's own. *skipped = input bytes this call
  // used up (they count towards the position).
  virtual int32_t probe(const uint8_t* input, int32_t length, int32_t requestedRate,
                        Header* header, const TagOut& tags, int32_t* skipped) = 0;
  // Takes the whole input and decodes what it can into queue, each piece
  // with its position relative to base (the bytes used before this session's
  // first decoded input). False = the decoder cannot take input at all.
  virtual bool feed(const uint8_t* input, int32_t length, PcmQueue& queue) = 0;
  // Bytes per output sample frame (2 x channels), 0 before the format is known.
  virtual int32_t frameBytes() const = 0;
  // The output rate, 0 before it is known.
  virtual int32_t outputRate() const = 0;
};

// Supplied by each plug-in.
std::unique_ptr<Decoder> makeDecoder();

}  // namespace lvxaudio
