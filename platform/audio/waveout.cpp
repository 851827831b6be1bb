// The wave-out calls: handle checks, format checks, the choice of back end
// and the shared volume word. The device itself is device.cpp.
#include "platform/waveout.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/audio/config.h"
#include "platform/audio/device.h"
#include "platform/audio/driver.h"

namespace plat {

namespace {

// Open devices by handle. A call holds its device alive while it runs, so a
// handle closed by another thread, or never opened, is refused, not used.
struct Handles {
  std::mutex lock;
  std::unordered_map<WaveOutDevice*, std::shared_ptr<WaveOutDevice>> open;
};
// Never destroyed: a program may end with a device still open, and its
// thread must not meet a destroyed table.
Handles& handles() {
  static Handles* h = new Handles;
  return *h;
}

// Uses the handle only as a key and never dereferences it, so a stale pointer just misses. The
// returned shared_ptr is copied under the table lock and keeps the device alive after another
// thread's close has erased the entry.
std::shared_ptr<WaveOutDevice> find(HWAVEOUT device) {
  if (!device) return nullptr;
  Handles& h = handles();
  std::lock_guard guard(h.lock);
  const auto it = h.open.find(device);
  return it == h.open.end() ? nullptr : it->second;
}

std::atomic<uint32_t> volumeWord{0xFFFFFFFFu};

constexpr uint32_t kMinRate = 1000, kMaxRate = 384000;

// The derived fields must agree with the basic ones: stereo at 44100 Hz needs nBlockAlign 4 and
// nAvgBytesPerSec 176400.
bool validFormat(const WAVEFORMATEX& f) {
  const uint32_t align = f.nChannels * 2u;
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         f.wBitsPerSample == 16 && f.nBlockAlign == align && f.nSamplesPerSec >= kMinRate &&
         f.nSamplesPerSec <= kMaxRate && f.nAvgBytesPerSec == f.nSamplesPerSec * align;
}

// A larger headerSize is accepted, and a null lpData only with a zero length.
bool validHeader(const WAVEHDR* header, uint32_t headerSize) {
  return header && headerSize >= sizeof(WAVEHDR) &&
         (header->lpData || header->dwBufferLength == 0);
}

}  // namespace

namespace audio {
// Relaxed order is enough because the word stands alone: no other data is published through it.
uint32_t volume() { return volumeWord.load(std::memory_order_relaxed); }
void setVolume(uint32_t word) { volumeWord.store(word, std::memory_order_relaxed); }
void resetVolume() { setVolume(0xFFFFFFFFu); }
}  // namespace audio

// Checks the arguments, then the rate, then opens a back end and builds the device around its
// sink. A query stops before the back end is touched, so it may pass a null device pointer and has
// nothing to release.
MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutCallback callback, uintptr_t instance, DWORD flags) {
  const bool query = flags & WAVE_FORMAT_QUERY;
  if ((!device && !query) || !format) return MMSYSERR_INVALPARAM;
  // From here on every failure leaves the caller with a null handle.
  if (device) *device = nullptr;
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  const DWORD callbackType = flags & CALLBACK_TYPEMASK;
  if (callbackType != CALLBACK_FUNCTION && callbackType != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
  if (callbackType == CALLBACK_FUNCTION && !callback) return MMSYSERR_INVALPARAM;
  if (!validFormat(*format)) return WAVERR_BADFORMAT;

  // Rates are refused whatever the flags: a retry through the mapper asks
  // for another rate, and that one is accepted.
  const AudioOutputOptions options = audio::currentAudioOutput();
  // Comes before the query returns, so a query reports a refused rate just as a real open does.
  const auto& refused = options.refusedRates;
  if (std::find(refused.begin(), refused.end(), format->nSamplesPerSec) != refused.end())
    return WAVERR_BADFORMAT;
  if (query) return MMSYSERR_NOERROR;

  const audio::Driver* driver = audio::findDriver(options.driver);
  if (!driver) return MMSYSERR_NODRIVER;
  const audio::SinkFormat sinkFormat{format->nSamplesPerSec, format->nChannels,
                                     format->nBlockAlign};
  audio::Sink* sink = nullptr;
  MMRESULT result = driver->ops.open(&sink, sinkFormat, options);
  // Only a missing device leads to the fallback; any other error goes back to the caller. The
  // driver pointer changes along with the sink, because a sink may only be passed to the entry
  // points that opened it.
  if (result == MMSYSERR_NODRIVER && audio::fallbackFor(driver)) {
    driver = audio::fallbackFor(driver);
    result = driver->ops.open(&sink, sinkFormat, options);
  }
  if (result != MMSYSERR_NOERROR) return result;

  auto d = std::make_shared<WaveOutDevice>();
  d->driver = driver;
  d->sink = sink;
  d->format = sinkFormat;
  // Under CALLBACK_NULL a callback passed by the caller is dropped.
  d->callback = callbackType == CALLBACK_FUNCTION ? callback : nullptr;
  d->instance = instance;
  {
    Handles& h = handles();
    std::lock_guard guard(h.lock);
    h.open.emplace(d.get(), d);
  }
  *device = d.get();
  // Comes last: the new thread begins by sending WOM_OPEN, and a callback may use the handle at
  // once, so both the table entry and *device have to be in place.
  audio::startDevice(d);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!validHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(d->lock);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!validHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  std::lock_guard guard(d->lock);
  // A block still in the queue belongs to the device; the caller has to wait until it comes back,
  // or reset, before unpreparing it. The flag is read under the device lock, which guards it while
  // the block is queued.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!validHeader(header, headerSize)) return MMSYSERR_INVALPARAM;
  return audio::deviceWrite(*d, header);
}

MMRESULT waveOutPause(HWAVEOUT device) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  audio::devicePause(*d, true);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  audio::devicePause(*d, false);
  return MMSYSERR_NOERROR;
}

namespace {
std::atomic<uint32_t> resetsMade{0};
}  // namespace

uint32_t waveOutResetsForTests() { return resetsMade.load(); }

MMRESULT waveOutReset(HWAVEOUT device) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Counted once the handle has been accepted and before the wait in deviceReset(), so calls on
  // unknown handles don't count.
  resetsMade.fetch_add(1);
  audio::deviceReset(*d);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  const auto d = find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  // Runs without the table lock, since it waits for the device thread, whose callbacks may call
  // back in here and need that lock in find(). The handle stays valid meanwhile.
  const MMRESULT result = audio::deviceClose(*d);
  // A close from within a callback fails here and leaves the entry in the table, so the handle can
  // still be closed from another thread.
  if (result != MMSYSERR_NOERROR) return result;
  Handles& h = handles();
  std::lock_guard guard(h.lock);
  // Drops the table's reference; the device itself goes when the last call still holding it
  // returns, at the earliest this one.
  h.open.erase(d.get());
  return MMSYSERR_NOERROR;
}

// A null device (device 0) or any open handle names the one output device.
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume) {
  // The handle is only checked, not used further: the volume word is shared, so each handle reads
  // the same value.
  if (device && !find(device)) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  *volume = audio::volume();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  if (device && !find(device)) return MMSYSERR_INVALHANDLE;
  audio::setVolume(volume);
  return MMSYSERR_NOERROR;
}

// Names the back end that really opened, so a device that fell back from sdl reports the null one.
std::string audioOutputDriverName(HWAVEOUT device) {
  const auto d = find(device);
  return d ? d->driver->name : "";
}

}  // namespace plat
