#include "platform/audio/device.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/threads.h"

namespace plat::audio {

namespace {

// How far the back end is fed ahead of what it has played: enough to keep a
// sound card from running dry, little enough that a volume change is heard
// soon.
constexpr uint32_t kLookaheadMs = 100;

using Lock = std::unique_lock<std::mutex>;

void notify(WaveOutDevice& d, uint32_t message, WAVEHDR* header) {
  if (d.callback)
    d.callback(&d, message, d.instance, reinterpret_cast<uintptr_t>(header), 0);
}

uint32_t bytesPerSecond(const WaveOutDevice& d) { return d.format.rate * d.format.blockAlign; }

uint64_t lookaheadBytes(const WaveOutDevice& d) {
  const uint64_t bytes = uint64_t{bytesPerSecond(d)} * kLookaheadMs / 1000;
  return std::max<uint64_t>(bytes - bytes % d.format.blockAlign, d.format.blockAlign);
}

// Hands the next queued block to the back end, with the volume applied.
void submitNext(WaveOutDevice& d) {
  WaveOutDevice::Queued& q = d.queue[d.submitted++];
  size_t bytes = q.header->dwBufferLength;
  bytes -= bytes % d.format.blockAlign;  // a trailing part of a frame is not played
  if (bytes > 0) {
    const auto* data = reinterpret_cast<const uint8_t*>(q.header->lpData);
    const uint32_t word = volume();
    if (word != 0xFFFFFFFFu) {
      d.scratch.resize(bytes);
      applyVolume(data, d.scratch.data(), bytes, d.format.channels, word);
      data = d.scratch.data();
    }
    d.driver->ops.write(d.sink, data, bytes);
  }
  d.sinkWritten += bytes;
  q.end = d.sinkWritten;
}

void markDone(WAVEHDR* header) {
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

// Drops what the back end has not played and returns every queued block.
// Called with the lock held; releases it around the callbacks.
void returnAll(WaveOutDevice& d, Lock& lk) {
  d.driver->ops.flush(d.sink);
  std::deque<WaveOutDevice::Queued> blocks;
  blocks.swap(d.queue);
  d.submitted = 0;
  for (auto& q : blocks) markDone(q.header);
  lk.unlock();
  for (auto& q : blocks) notify(d, WOM_DONE, q.header);
  lk.lock();
}

// How long to sleep, in real time, until the front block may have been
// played or the back end can take the next one.
std::chrono::microseconds untilProgress(const WaveOutDevice& d, uint64_t played) {
  uint64_t target = d.submitted > 0 ? d.queue.front().end : played + 1;
  const uint64_t ahead = lookaheadBytes(d);
  if (d.submitted < d.queue.size() && d.sinkWritten >= ahead)
    target = std::min(target, d.sinkWritten - ahead + 1);
  const uint64_t bytes = target > played ? target - played : 1;
  double ms = double(bytes) * 1000.0 / bytesPerSecond(d);
  // The platform clock advances in whole milliseconds: one more makes sure
  // it has moved when we look again.
  if (d.driver->followsPlatformClock) ms = clock::toRealMs(ms + 1.0);
  ms = std::clamp(ms, 0.05, 20.0);
  return std::chrono::microseconds(int64_t(ms * 1000.0));
}

void run(WaveOutDevice& d) {
  // startDevice holds the lock until it has recorded this thread's id: a
  // WOM_OPEN callback that closes or resets the device must be known to be
  // on the device thread (closing would otherwise join this very thread).
  { Lock started(d.lock); }
  notify(d, WOM_OPEN, nullptr);
  Lock lk(d.lock);
  for (;;) {
    if (d.closing || d.resetsDone != d.resetsRequested) {
      const uint64_t requested = d.resetsRequested;
      returnAll(d, lk);
      d.resetsDone = requested;
      d.done.notify_all();
      if (d.closing && d.queue.empty()) break;
      continue;
    }
    if (d.paused != d.sinkPaused) {
      d.driver->ops.setPaused(d.sink, d.paused);
      d.sinkPaused = d.paused;
    }
    if (d.paused || d.queue.empty()) {
      d.wake.wait(lk);
      continue;
    }
    uint64_t played = d.driver->ops.played(d.sink);
    while (d.submitted < d.queue.size() && d.sinkWritten - played < lookaheadBytes(d)) {
      submitNext(d);
      played = d.driver->ops.played(d.sink);
    }
    if (d.submitted > 0 && d.queue.front().end <= played) {
      WAVEHDR* header = d.queue.front().header;
      d.queue.pop_front();
      --d.submitted;
      markDone(header);
      lk.unlock();
      notify(d, WOM_DONE, header);
      lk.lock();
      continue;  // look at pause, reset and close again before the next one
    }
    d.wake.wait_for(lk, untilProgress(d, played));
  }
  lk.unlock();
  notify(d, WOM_CLOSE, nullptr);
}

}  // namespace

bool onDeviceThread(const WaveOutDevice& device) {
  return std::this_thread::get_id() == device.threadId;
}

void startDevice(const std::shared_ptr<WaveOutDevice>& device) {
  Lock lk(device->lock);
  device->thread = std::thread([d = device] { run(*d); });
  device->threadId = device->thread.get_id();
}

MMRESULT deviceWrite(WaveOutDevice& d, WAVEHDR* header) {
  Lock lk(d.lock);
  if (d.closing) return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  d.queue.push_back({header, 0});
  d.wake.notify_one();
  return MMSYSERR_NOERROR;
}

void devicePause(WaveOutDevice& d, bool paused) {
  Lock lk(d.lock);
  d.paused = paused;
  d.wake.notify_one();
}

void deviceReset(WaveOutDevice& d) {
  Lock lk(d.lock);
  if (onDeviceThread(d)) {  // from the callback: the device thread is us
    returnAll(d, lk);
    return;
  }
  if (d.closing) return;  // the close returns every block itself
  const uint64_t ticket = ++d.resetsRequested;
  d.wake.notify_one();
  d.done.wait(lk, [&] { return d.resetsDone >= ticket; });
}

MMRESULT deviceClose(WaveOutDevice& d) {
  if (onDeviceThread(d)) return MMSYSERR_ERROR;  // the thread cannot end itself
  {
    Lock lk(d.lock);
    if (d.closing) return MMSYSERR_INVALHANDLE;
    d.closing = true;
    d.wake.notify_one();
  }
  d.thread.join();
  d.driver->ops.close(d.sink);
  d.sink = nullptr;
  return MMSYSERR_NOERROR;
}

void applyVolume(const uint8_t* src, uint8_t* dst, size_t bytes, uint16_t channels,
                 uint32_t word) {
  const int64_t gain[2] = {word & 0xFFFF, word >> 16};
  const size_t samples = bytes / 2;
  for (size_t i = 0; i < samples; ++i) {
    int16_t s;
    std::memcpy(&s, src + 2 * i, 2);
    s = int16_t(s * gain[channels == 2 ? i % 2 : 0] / 65535);
    std::memcpy(dst + 2 * i, &s, 2);
  }
}

}  // namespace plat::audio
