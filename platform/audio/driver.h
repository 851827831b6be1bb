#pragma once
// The contract between the wave-out device (waveout.cpp, device.cpp) and its
// back ends. A back end is a name and a const table of entry points; the one
// list of them is in drivers.cpp. Every entry runs on one thread at a time:
// open on the opener's thread, the others on the device's thread, close after
// that thread has ended.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/audio_devices.h"
#include "platform/waveout.h"

namespace plat::audio {

// One open output of a back end; each back end derives its own.
struct Sink {};

struct SinkFormat {
  uint32_t rate;
  uint16_t channels;
  uint16_t blockAlign;  // channels x 2: 16-bit samples, native byte order
};

struct DriverOps {
  // Required. Opens an output: MMSYSERR_NOERROR with *sink set, or an error
  // (MMSYSERR_NODRIVER when the host has no such device).
  MMRESULT (*open)(Sink** sink, const SinkFormat& format, const AudioOutputOptions& options);
  // Required. Appends whole frames (the volume already applied) to what is
  // to be played. Never blocks for long.
  void (*write)(Sink* sink, const uint8_t* data, size_t bytes);
  // Required. Bytes of all those written that have been played or dropped;
  // never decreases and never passes the bytes written.
  uint64_t (*played)(Sink* sink);
  // Required. Holds (true) or resumes (false) the play position.
  void (*setPaused)(Sink* sink, bool paused);
  // Required. Drops what is written and not yet played: afterwards played()
  // equals the bytes written.
  void (*flush)(Sink* sink);
  // Required. Ends the output (the pcm back end finishes its file) and frees
  // the sink.
  void (*close)(Sink* sink);
};

struct Driver {
  const char* name;
  // True when the output plays at the pace of plat::clock (scaled by the
  // headless host), false when at the pace of a real sound card.
  bool followsPlatformClock;
  DriverOps ops;
};

extern const Driver nullDriver;
extern const Driver pcmDriver;
extern const Driver sdlDriver;

// The back end of that name, or null.
const Driver* findDriver(std::string_view name);
// The back end that takes over when `driver` cannot open (null for none).
const Driver* fallbackFor(const Driver* driver);

}  // namespace plat::audio
