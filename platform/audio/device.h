#pragma once
// One open wave-out device: its queue of blocks and the thread that feeds
// them to the back end and returns them through the callback.
//
// Locking: `lock` guards the queue, the flags of queued headers and the
// state words. The callback always runs with `lock` released, so it may call
// back into the device. Back-end entries run only on the device thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/driver.h"
#include "platform/waveout.h"

namespace plat {

struct WaveOutDevice {
  const audio::Driver* driver = nullptr;
  audio::Sink* sink = nullptr;
  audio::SinkFormat format{};
  WaveOutCallback callback = nullptr;
  uintptr_t instance = 0;

  std::mutex lock;
  std::condition_variable wake;  // to the device thread: something changed
  std::condition_variable done;  // from it: a reset has been carried out
  struct Queued {
    WAVEHDR* header;
    uint64_t end;  // back-end byte offset at which it has been played (once submitted)
  };
  std::deque<Queued> queue;   // written and not yet returned, in order
  size_t submitted = 0;       // queue entries handed to the back end
  uint64_t sinkWritten = 0;   // bytes handed to the back end
  bool paused = false;
  bool sinkPaused = false;
  bool closing = false;
  uint64_t resetsRequested = 0;
  uint64_t resetsDone = 0;
  std::thread thread;
  std::thread::id threadId;
  std::vector<uint8_t> scratch;  // a block with the volume applied
};

namespace audio {

// Starts the device thread (which first sends WOM_OPEN).
void startDevice(const std::shared_ptr<WaveOutDevice>& device);
MMRESULT deviceWrite(WaveOutDevice& device, WAVEHDR* header);
void devicePause(WaveOutDevice& device, bool paused);
// Returns once every block queued at the call has come back.
void deviceReset(WaveOutDevice& device);
// Returns the queued blocks, sends WOM_CLOSE, ends the thread and closes the
// back end. MMSYSERR_ERROR when called on the device thread.
MMRESULT deviceClose(WaveOutDevice& device);
bool onDeviceThread(const WaveOutDevice& device);

// The volume word shared by every device (left channel low, right high).
uint32_t volume();
void setVolume(uint32_t volume);
// dst = src with the volume applied to each 16-bit sample.
void applyVolume(const uint8_t* src, uint8_t* dst, size_t bytes, uint16_t channels,
                 uint32_t volume);

}  // namespace audio
}  // namespace plat
