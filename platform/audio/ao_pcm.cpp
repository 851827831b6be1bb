// The pcm back end: writes what would have been played to a WAV file, paced
// like the null device so playback timing is the same as on a device. Bytes
// go to the file as they are played, so a reset drops from the file what it
// drops from the device.
#include <atomic>
#include <new>
#include <vector>

#include "platform/audio/driver.h"
#include "platform/audio/pace.h"
#include "platform/audio/wav_file.h"

namespace plat::audio {

namespace {

// One file, one writer: a second device open at the same time is refused.
std::atomic<bool> sinkOpen{false};

struct PcmSink : Sink {
  explicit PcmSink(Pace p) : pace(p) {}
  Pace pace;
  WavFile file;
  std::vector<uint8_t> pending;  // written, not yet played, from pendingStart
  size_t pendingStart = 0;
  uint64_t filed = 0;  // bytes written to the file or dropped
};

PcmSink* self(Sink* sink) { return static_cast<PcmSink*>(sink); }

MMRESULT open(Sink** sink, const SinkFormat& format, const AudioOutputOptions& options) {
  if (options.pcmFile.empty()) return MMSYSERR_ERROR;
  if (sinkOpen.exchange(true)) return MMSYSERR_ALLOCATED;
  auto* s = new (std::nothrow) PcmSink(Pace(format.rate, format.blockAlign, options.untimed));
  if (!s) {
    sinkOpen = false;
    return MMSYSERR_NOMEM;
  }
  if (!s->file.open(options.pcmFile, format)) {
    delete s;
    sinkOpen = false;
    return MMSYSERR_ERROR;
  }
  *sink = s;
  return MMSYSERR_NOERROR;
}

// Moves what has been played since the last call into the file.
void fileUpTo(PcmSink* s, uint64_t played) {
  const size_t bytes = size_t(played - s->filed);
  if (bytes == 0) return;
  s->file.append(s->pending.data() + s->pendingStart, bytes);
  s->pendingStart += bytes;
  s->filed = played;
  if (s->pendingStart == s->pending.size()) {
    s->pending.clear();
    s->pendingStart = 0;
  }
}

void write(Sink* sink, const uint8_t* data, size_t bytes) {
  PcmSink* s = self(sink);
  if (s->pendingStart > 0 && s->pendingStart * 2 >= s->pending.size()) {
    s->pending.erase(s->pending.begin(), s->pending.begin() + long(s->pendingStart));
    s->pendingStart = 0;
  }
  s->pending.insert(s->pending.end(), data, data + bytes);
  s->pace.write(bytes);
  fileUpTo(s, s->pace.played());
}

uint64_t played(Sink* sink) {
  PcmSink* s = self(sink);
  const uint64_t p = s->pace.played();
  fileUpTo(s, p);
  return p;
}

void setPaused(Sink* sink, bool paused) {
  PcmSink* s = self(sink);
  fileUpTo(s, s->pace.played());
  s->pace.setPaused(paused);
}

void flush(Sink* sink) {
  PcmSink* s = self(sink);
  fileUpTo(s, s->pace.played());
  s->pace.flush();
  s->pending.clear();
  s->pendingStart = 0;
  s->filed = s->pace.written();
}

void close(Sink* sink) {
  PcmSink* s = self(sink);
  fileUpTo(s, s->pace.played());
  s->file.close();
  delete s;
  sinkOpen = false;
}

}  // namespace

const Driver pcmDriver = {"pcm", true, {open, write, played, setPaused, flush, close}};

}  // namespace plat::audio
