// How fast the null wave-out device returns blocks: "audio_per_real" is the
// seconds of sound played per real second, which should be the clock's scale
// (1 at real time) when timed, and is the device's throughput when untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/audio_devices.h"
#include "platform/threads.h"
#include "platform/waveout.h"

namespace {

using namespace plat;

struct Returned {
  std::mutex m;
  std::condition_variable cv;
  size_t count = 0;
  static void callback(HWAVEOUT, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t) {
    if (message != WOM_DONE) return;
    auto* self = reinterpret_cast<Returned*>(instance);
    std::lock_guard guard(self->m);
    ++self->count;
    self->cv.notify_all();
  }
};

// Plays `blocks` blocks of 20 ms of 44100 Hz stereo per iteration.
void playBlocks(benchmark::State& state, bool untimed, double scale, size_t blocks) {
  // The null driver, the timed or untimed choice and the clock scale are all set before the device
  // is opened.
  resetAudioOutputForTests();
  AudioOutputOptions options;
  options.driver = "null";
  options.untimed = untimed;
  configureAudioOutput(options);
  clock::setScale(scale);
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  // The device keeps this object's address as callback data, so it must live until waveOutClose
  // below.
  Returned returned;
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, Returned::callback,
                  reinterpret_cast<uintptr_t>(&returned), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    state.SkipWithError("the null device did not open");
    return;
  }
  // 44100 * 0.02 = 882 frames, and at 4 bytes a frame each header describes 3528 bytes.
  constexpr size_t kFrames = 882;  // 20 ms
  // Samples are zero-filled and allocated ahead of the loop, so allocation stays out of the
  // measured time. Neither vector may be resized while the device holds pointers into them.
  std::vector<std::vector<int16_t>> pcm(blocks, std::vector<int16_t>(kFrames * 2));
  std::vector<WAVEHDR> headers(blocks);
  double audioSeconds = 0, realSeconds = 0;
  for (auto _ : state) {
    // The count is never set back, so each iteration waits relative to its own start: with 10
    // blocks, the third starts at 20 and waits for 30.
    const size_t before = returned.count;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < blocks; ++i) {
      headers[i] = WAVEHDR{};
      headers[i].lpData = reinterpret_cast<char*>(pcm[i].data());
      headers[i].dwBufferLength = kFrames * 4;
      waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
      waveOutWrite(device, &headers[i], sizeof(WAVEHDR));
    }
    std::unique_lock lk(returned.m);
    // The predicate tests the count itself, so blocks returned before this wait starts are not
    // missed.
    returned.cv.wait(lk, [&] { return returned.count >= before + blocks; });
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    audioSeconds += blocks * 0.02;
  }
  waveOutClose(device);
  clock::setScale(1);
  resetAudioOutputForTests();
  // The ratio is taken over the sums of all iterations. At scale 8, 40 blocks are 0.8 s of sound
  // and should take about 0.1 s.
  state.counters["audio_per_real"] = realSeconds > 0 ? audioSeconds / realSeconds : 0;
}

void BM_NullDeviceRealTime(benchmark::State& state) { playBlocks(state, false, 1, 10); }
void BM_NullDeviceScaled8(benchmark::State& state) { playBlocks(state, false, 8, 40); }
void BM_NullDeviceUntimed(benchmark::State& state) { playBlocks(state, true, 1, 200); }

// The timed runs last as long as their sound, so three iterations bound them; the untimed one
// leaves the number to the library. Real time is measured because the thread mostly sleeps in the
// wait.
BENCHMARK(BM_NullDeviceRealTime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NullDeviceScaled8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_NullDeviceUntimed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
