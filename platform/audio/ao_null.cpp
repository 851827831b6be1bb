// The null back end: an ideal device that plays nothing but consumes blocks
// at the real-time pace of their sample rate (or, untimed, at once).
#include <new>

#include "platform/audio/driver.h"
#include "platform/audio/pace.h"

namespace plat::audio {

namespace {

struct NullSink : Sink {
  explicit NullSink(Pace p) : pace(p) {}
  Pace pace;
};

NullSink* self(Sink* sink) { return static_cast<NullSink*>(sink); }

MMRESULT open(Sink** sink, const SinkFormat& format, const AudioOutputOptions& options) {
  *sink = new (std::nothrow) NullSink(Pace(format.rate, format.blockAlign, options.untimed));
  return *sink ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
}

void write(Sink* sink, const uint8_t*, size_t bytes) { self(sink)->pace.write(bytes); }
uint64_t played(Sink* sink) { return self(sink)->pace.played(); }
void setPaused(Sink* sink, bool paused) { self(sink)->pace.setPaused(paused); }
void flush(Sink* sink) { self(sink)->pace.flush(); }
void close(Sink* sink) { delete self(sink); }

}  // namespace

const Driver nullDriver = {"null", true, {open, write, played, setPaused, flush, close}};

}  // namespace plat::audio
