#pragma once
// Helpers for the wave-out tests: blocks of 16-bit PCM with their headers, a
// callback that records what comes back, and a device opened on a chosen
// back end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_devices.h"
#include "platform/threads.h"
#include "platform/waveout.h"

namespace lvxtest {

using namespace std::chrono_literals;

// One block: its header points into its own samples; dwUser is its number.
struct Block {
  Block(size_t samples, uintptr_t user, int16_t first = 0) : pcm(samples) {
    for (size_t i = 0; i < samples; ++i) pcm[i] = int16_t(first + int16_t(i));
    header.lpData = reinterpret_cast<char*>(pcm.data());
    header.dwBufferLength = uint32_t(samples * 2);
    header.dwUser = user;
  }
  std::vector<int16_t> pcm;
  plat::WAVEHDR header{};
};

// Records every callback; unprepares each returned block from the callback,
// the way the player's completion routine does.
struct Recorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<uintptr_t> done;  // dwUser of each returned block, in order
  std::vector<std::thread::id> threads;
  std::vector<uint32_t> messages;
  std::vector<uint32_t> unprepareResults;

  static void callback(plat::HWAVEOUT device, uint32_t message, uintptr_t instance,
                       uintptr_t param1, uintptr_t) {
    auto* self = reinterpret_cast<Recorder*>(instance);
    uint32_t unprepared = 0;
    auto* header = reinterpret_cast<plat::WAVEHDR*>(param1);
    if (message == plat::WOM_DONE)
      unprepared = plat::waveOutUnprepareHeader(device, header, sizeof(plat::WAVEHDR));
    std::lock_guard guard(self->m);
    self->messages.push_back(message);
    self->threads.push_back(std::this_thread::get_id());
    if (message == plat::WOM_DONE) {
      self->done.push_back(header->dwUser);
      self->unprepareResults.push_back(unprepared);
    }
    self->cv.notify_all();
  }

  size_t count() {
    std::lock_guard guard(m);
    return done.size();
  }
  // Waits (generously) until n blocks have come back.
  bool waitFor(size_t n, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lk(m);
    return cv.wait_for(lk, limit, [&] { return done.size() >= n; });
  }
};

inline plat::WAVEFORMATEX pcmFormat(uint32_t rate, uint16_t channels) {
  const uint16_t align = uint16_t(channels * 2);
  return {plat::WAVE_FORMAT_PCM, channels, rate, rate * align, align, 16, 0};
}

inline plat::AudioOutputOptions nullOutput(bool untimed) {
  plat::AudioOutputOptions o;
  o.driver = "null";
  o.untimed = untimed;
  return o;
}

// A file name in the temp folder, unique to this test and run.
inline std::string tempFile(const std::string& stem) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() / "lvx-audio-tests";
  std::filesystem::create_directories(dir);
  return (dir / (stem + "-" + info->name() + "-" + std::to_string(std::random_device{}()) + ".wav")).string();
}

class WaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::resetAudioOutputForTests(); }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(plat::waveOutClose(device), plat::MMSYSERR_NOERROR);
    }
    plat::resetAudioOutputForTests();
    plat::clock::setScale(1);
  }
  plat::MMRESULT open(uint32_t rate = 8000, uint16_t channels = 1) {
    const plat::WAVEFORMATEX f = pcmFormat(rate, channels);
    return plat::waveOutOpen(&device, plat::WAVE_MAPPER, &f, Recorder::callback,
                             reinterpret_cast<uintptr_t>(&recorder), plat::CALLBACK_FUNCTION);
  }
  plat::MMRESULT write(Block& b) {
    const plat::MMRESULT prepared = plat::waveOutPrepareHeader(device, &b.header, sizeof b.header);
    if (prepared != plat::MMSYSERR_NOERROR) return prepared;
    return plat::waveOutWrite(device, &b.header, sizeof b.header);
  }
  void closeDevice() {
    ASSERT_EQ(plat::waveOutClose(device), plat::MMSYSERR_NOERROR);
    device = nullptr;
  }

  Recorder recorder;
  plat::HWAVEOUT device = nullptr;
};

}  // namespace lvxtest
