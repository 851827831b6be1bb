// Blocks come back in order, on the device's own thread, with their flags,
// and the header rules (prepare before write, no unprepare while queued).
#include <set>

#include "tests/platform_audio/waveout_fixture.h"

namespace lvxtest {
namespace {

using namespace plat;

// Exercises the life of a block on the null back end: prepared, written, queued, and handed back
// through the callback on the device's thread. The back end is configured before each open, and
// the fixture closes a device that is still open at the end. Tests that use Recorder have their
// blocks unprepared inside the callback, and its lists are shared with the device thread, so they
// are read under its mutex. An untimed device is used where only the results matter, and a paused
// or timed one where blocks should still be queued.
TEST_F(WaveOutTest, BlocksComeBackInOrderOnTheDeviceThread) {
  configureAudioOutput(nullOutput(true));
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  EXPECT_EQ(audioOutputDriverName(device), "null");
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= 40; ++i) {
    blocks.push_back(std::make_unique<Block>(100 + i, i));  // uneven sizes
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(recorder.waitFor(40));
  std::vector<uintptr_t> expected;
  for (uintptr_t i = 1; i <= 40; ++i) expected.push_back(i);
  // Taken after waitFor, which locks the same mutex itself and would deadlock if it were already
  // held here.
  std::lock_guard guard(recorder.m);
  EXPECT_EQ(recorder.done, expected);
  ASSERT_FALSE(recorder.threads.empty());
  EXPECT_EQ(recorder.messages.front(), WOM_OPEN);
  const std::set<std::thread::id> threads(recorder.threads.begin(), recorder.threads.end());
  EXPECT_EQ(threads.size(), 1u) << "every callback on one device thread";
  EXPECT_NE(*threads.begin(), std::this_thread::get_id()) << "not on the writer's thread";
  for (uint32_t r : recorder.unprepareResults) EXPECT_EQ(r, MMSYSERR_NOERROR);
  // The callback unprepares a block before it records it under the mutex, so once 40 are counted
  // the prepared flag has been cleared on all of them.
  for (auto& b : blocks) EXPECT_EQ(b->header.dwFlags, WHDR_DONE) << "done, unprepared, not queued";
}

TEST_F(WaveOutTest, HeaderRules) {
  configureAudioOutput(nullOutput(false));
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  waveOutPause(device);  // keeps written blocks queued
  Block b(800, 1);
  // A new header has no flags set, and a write must not prepare it implicitly.
  EXPECT_EQ(waveOutWrite(device, &b.header, sizeof b.header), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(device, &b.header, sizeof b.header), MMSYSERR_NOERROR);
  EXPECT_EQ(b.header.dwFlags, WHDR_PREPARED);
  // A size one byte short of the structure is refused even though the header itself is already
  // prepared.
  EXPECT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutWrite(device, &b.header, sizeof b.header), MMSYSERR_NOERROR);
  EXPECT_EQ(b.header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  EXPECT_EQ(waveOutWrite(device, &b.header, sizeof b.header), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof b.header), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // No wait is needed: reset must deliver the callback for each queued block before it returns.
  // That callback also unprepares the block, which is why WHDR_DONE alone is left below.
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_EQ(b.header.dwFlags, WHDR_DONE);

  Block noData(0, 2);
  noData.header.lpData = nullptr;
  // A length without data is what makes this header invalid; a block of length 0 is accepted, as
  // the next test shows.
  noData.header.dwBufferLength = 16;
  EXPECT_EQ(waveOutPrepareHeader(device, &noData.header, sizeof noData.header),
            MMSYSERR_INVALPARAM);
}

TEST_F(WaveOutTest, EmptyAndOddBlocksKeepTheirPlace) {
  configureAudioOutput(nullOutput(true));
  ASSERT_EQ(open(8000, 2), MMSYSERR_NOERROR);
  Block a(10, 1), empty(0, 2), c(10, 3);
  // A stereo frame of 16-bit samples is 4 bytes, so 13 bytes hold 3 whole frames and 1 byte over.
  a.header.dwBufferLength = 13;  // a partial frame at the end is not played
  for (Block* b : {&a, &empty, &c}) ASSERT_EQ(write(*b), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(3));
  std::lock_guard guard(recorder.m);
  // The empty block has nothing to play but must still come back, and between its neighbours, not
  // ahead of them.
  EXPECT_EQ(recorder.done, (std::vector<uintptr_t>{1, 2, 3}));
}

// The callback may queue the next block itself (unprepare, refill, write).
TEST_F(WaveOutTest, CallbackMayWriteAgain) {
  configureAudioOutput(nullOutput(true));
  // Holds the one block that is reused and the count of its returns; m guards rounds, which the
  // device thread changes and the test thread reads.
  struct Refill {
    Block block{64, 0};
    std::mutex m;
    std::condition_variable cv;
    int rounds = 0;
    static void callback(HWAVEOUT d, uint32_t message, uintptr_t instance, uintptr_t, uintptr_t) {
      // Must come before instance is used. The fixture closes the device after refill has gone out
      // of scope, and the message for that close still arrives here.
      if (message != WOM_DONE) return;
      auto* self = reinterpret_cast<Refill*>(instance);
      std::lock_guard guard(self->m);
      // The test writes the block once and the callback writes it 24 more times, so it comes back
      // 25 times and is then left alone.
      if (++self->rounds < 25) {
        EXPECT_EQ(waveOutUnprepareHeader(d, &self->block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutPrepareHeader(d, &self->block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(d, &self->block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      }
      self->cv.notify_all();
    }
  } refill;
  const WAVEFORMATEX f = pcmFormat(8000, 1);
  // Opened directly because the fixture's open() would install Recorder. The handle still goes
  // into device, so TearDown closes it.
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, Refill::callback,
                        reinterpret_cast<uintptr_t>(&refill), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(device, &refill.block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, &refill.block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  std::unique_lock lk(refill.m);
  EXPECT_TRUE(refill.cv.wait_for(lk, 20s, [&] { return refill.rounds >= 25; }));
}

TEST_F(WaveOutTest, CloseReturnsQueuedBlocksThenCloses) {
  configureAudioOutput(nullOutput(false));
  ASSERT_EQ(open(), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= 5; ++i) {
    blocks.push_back(std::make_unique<Block>(8000, i));  // a second each
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  // closeDevice() clears device, so the old handle is kept to try it again below.
  HWAVEOUT closed = device;
  closeDevice();
  {
    std::lock_guard guard(recorder.m);
    // Five seconds of sound were queued and nothing waits for them here: by the time close
    // returns, each block must have come back, with WOM_CLOSE after the last.
    EXPECT_EQ(recorder.done, (std::vector<uintptr_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(recorder.messages.back(), WOM_CLOSE);
  }
  Block late(10, 9);
  // The block was never prepared, so this result also shows that the handle is checked before the
  // header.
  EXPECT_EQ(waveOutWrite(closed, &late.header, sizeof late.header), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(closed), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, OpenArgumentsAreChecked) {
  configureAudioOutput(nullOutput(true));
  const WAVEFORMATEX f = pcmFormat(8000, 1);
  HWAVEOUT d = nullptr;
  // The instance is 0, which Recorder::callback would dereference, so this open has to fail before
  // any message is sent.
  EXPECT_EQ(waveOutOpen(&d, 3, &f, Recorder::callback, 0, CALLBACK_FUNCTION), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(&d, WAVE_MAPPER, &f, nullptr, 0, CALLBACK_FUNCTION), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(&d, WAVE_MAPPER, &f, nullptr, 0, 0x00050000), MMSYSERR_INVALFLAG);
  EXPECT_EQ(waveOutOpen(&d, WAVE_MAPPER, nullptr, nullptr, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
  // A query checks the format without opening anything, so it needs no place to store a handle.
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, nullptr, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(d, nullptr);
  // Without a callback the device still plays.
  ASSERT_EQ(waveOutOpen(&d, 0, &f, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // d is local and unknown to the fixture, so it has to be closed here.
  EXPECT_EQ(waveOutClose(d), MMSYSERR_NOERROR);
  int notADevice = 0;
  EXPECT_EQ(waveOutPause(reinterpret_cast<HWAVEOUT>(&notADevice)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutReset(nullptr), MMSYSERR_INVALHANDLE);
}

// A close from the callback is refused, never a thread joining itself:
// with WOM_DONE once a block has played, and with WOM_OPEN, which comes as
// soon as the device thread starts (while the opening thread may still be
// setting the device up, hence many rounds).
TEST_F(WaveOutTest, CloseFromTheCallbackIsRefused) {
  configureAudioOutput(nullOutput(true));
  constexpr MMRESULT kNotYet = 12345;
  // Static so that the lambda can use them without a capture; a lambda that captures does not
  // convert to the plain function pointer waveOutOpen takes. Atomic because the device thread and
  // the test thread both use them.
  static std::atomic<MMRESULT> result{kNotYet};
  static std::atomic<uint32_t> closeOn{0};
  auto cb = [](HWAVEOUT d, uint32_t message, uintptr_t, uintptr_t, uintptr_t) {
    if (message == closeOn) result = waveOutClose(d);
  };
  const WAVEFORMATEX f = pcmFormat(8000, 1);
  for (const uint32_t message : {WOM_DONE, WOM_OPEN}) {
    for (int round = 0; round < (message == WOM_OPEN ? 200 : 1); ++round) {
      // Both are set before the open, since WOM_OPEN may arrive before waveOutOpen returns.
      result = kNotYet;
      closeOn = message;
      ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, cb, 0, CALLBACK_FUNCTION), MMSYSERR_NOERROR);
      Block b(16, 1);
      ASSERT_EQ(write(b), MMSYSERR_NOERROR);
      // Waits at least 20 seconds (200000 times 100 microseconds) before giving up, and stops as
      // soon as the callback has stored a result.
      for (int i = 0; i < 200000 && result == kNotYet; ++i) std::this_thread::sleep_for(100us);
      ASSERT_EQ(result.load(), MMSYSERR_ERROR) << "message " << message << ", round " << round;
      // The refused close must leave the device open, so that this one, from the test thread,
      // succeeds. It also ends the device's use of b before b goes out of scope.
      closeDevice();
    }
  }
}

}  // namespace
}  // namespace lvxtest
