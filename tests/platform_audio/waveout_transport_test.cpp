// Pause holds blocks, restart releases them, reset returns every queued
// block at once (and leaves a paused device paused); concurrent writers and
// resets lose no block.
#include <atomic>

#include "tests/platform_audio/waveout_fixture.h"

namespace lvxtest {
namespace {

using namespace plat;

std::vector<uintptr_t> upTo(uintptr_t n) {
  std::vector<uintptr_t> v;
  for (uintptr_t i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

TEST_F(WaveOutTest, PauseHoldsBlocksAndRestartReleasesThem) {
  configureAudioOutput(nullOutput(true));  // untimed: only the pause can hold them
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= 10; ++i) {
    blocks.push_back(std::make_unique<Block>(160, i));
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  EXPECT_FALSE(recorder.waitFor(1, 200ms)) << "a block came back while paused";
  EXPECT_EQ(waveOutPause(device), MMSYSERR_NOERROR);  // pausing twice changes nothing
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(10));
  std::lock_guard guard(recorder.m);
  EXPECT_EQ(recorder.done, upTo(10));
}

TEST_F(WaveOutTest, ResetReturnsEveryQueuedBlockAtOnce) {
  configureAudioOutput(nullOutput(false));  // real time: 10 s of sound queued
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= 10; ++i) {
    blocks.push_back(std::make_unique<Block>(8000, i));
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  {
    std::lock_guard guard(recorder.m);
    EXPECT_EQ(recorder.done, upTo(10)) << "all back, in order, before the reset returns";
  }
  // The device plays on after a reset.
  Block after(80, 11);
  ASSERT_EQ(write(after), MMSYSERR_NOERROR);
  EXPECT_TRUE(recorder.waitFor(11));
}

TEST_F(WaveOutTest, ResetWhilePausedReturnsBlocksAndStaysPaused) {
  configureAudioOutput(nullOutput(true));
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  Block a(80, 1), b(80, 2), c(80, 3);
  ASSERT_EQ(write(a), MMSYSERR_NOERROR);
  ASSERT_EQ(write(b), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(recorder.count(), 2u);
  ASSERT_EQ(write(c), MMSYSERR_NOERROR);
  EXPECT_FALSE(recorder.waitFor(3, 200ms)) << "the reset ended the pause";
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(recorder.waitFor(3));
}

TEST_F(WaveOutTest, ResetOfAnEmptyDeviceReturnsAtOnce) {
  configureAudioOutput(nullOutput(false));
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(recorder.count(), 0u);
}

// A writer keeps the queue full while another thread pauses, restarts and
// resets: every block comes back exactly once, in the order written.
TEST_F(WaveOutTest, WritesAndResetsFromTwoThreadsLoseNothing) {
  configureAudioOutput(nullOutput(false));
  plat::clock::setScale(50);
  ASSERT_EQ(open(44100, 2), MMSYSERR_NOERROR);
  constexpr uintptr_t kBlocks = 400;
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= kBlocks; ++i) blocks.push_back(std::make_unique<Block>(2400, i));
  std::atomic<bool> writing{true};
  std::thread transport([&] {
    while (writing) {
      waveOutPause(device);
      waveOutRestart(device);
      waveOutReset(device);
      std::this_thread::sleep_for(1ms);
    }
  });
  for (auto& b : blocks) ASSERT_EQ(write(*b), MMSYSERR_NOERROR);
  writing = false;
  transport.join();
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  std::lock_guard guard(recorder.m);
  EXPECT_EQ(recorder.done, upTo(kBlocks));
}

}  // namespace
}  // namespace lvxtest
