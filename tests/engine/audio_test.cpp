// The audio thread: the device format and its fallback rates, a device that
// cannot be opened, audio that ends before the video, the queue limit while
// paused, a stop while paused, a decoder without its exports, seeks and the
// end of fast forward with sound.
#include "tests/engine/harness.h"

#include "codecs/binding.h"
#include "media/reader.h"
#include "platform/host/host_internal.h"

#include <fstream>
#include <iterator>
#include "tests/engine/fake_decoder.h"

namespace enginetest {
namespace {

using engine::audio;
using engine::playback;

constexpr int32_t kSecondOfPcm = 44100 * 4;

class Audio : public EngineTest {
 protected:
  testreader::Config withSound(int32_t tag = 1, int32_t seconds = 10) {
    testreader::Config c;
    c.audioFormatTag = tag;
    c.audioBytes = seconds * kSecondOfPcm;
    c.frameCount = seconds * 25;
    return c;
  }
  bool boxShown(const char* text, const char* caption) {
    for (const plat::MessageBoxCall& b : boxes.calls()) {
      if (plat::toUtf8(b.text) == text && plat::toUtf8(b.caption) == caption) return true;
    }
    return false;
  }
};

struct RateCase {
  int32_t streamRate;
  std::vector<uint32_t> refused;
  int32_t playedRate;
};

TEST_F(Audio, RefusedRateIsPlayedAtTheFallbackRate) {
  const RateCase cases[] = {
      {48000, {48000}, 44100},
      {32000, {32000}, 22050},
      {48000, {}, 48000},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.streamRate);
    fakedecoder::install();
    fakedecoder::counters().streamRate = c.streamRate;
    useNullAudio(true, c.refused);
    audio.sampleRate = 0;
    openItem(withSound(fakedecoder::kTag));
    ASSERT_TRUE(pumpUntil([] { return audio.sampleRate.load() != 0; }));
    EXPECT_EQ(audio.sampleRate.load(), c.playedRate);
    EXPECT_EQ(testreader::info().audioSampleRate, c.playedRate);
    EXPECT_EQ(testreader::info().audioChannels, 2);
    if (!c.refused.empty()) {
      // The retry started the decoder again and probed 4095 bytes.
      EXPECT_EQ(fakedecoder::counters().inits.load(), 2);
      EXPECT_EQ(fakedecoder::counters().lastHeaderLength.load(), 4095);
    }
    EXPECT_TRUE(boxes.calls().empty());
    // Once by the open, once by the audio thread when the device is open:
    // both on the window thread, the second posted to it.
    ASSERT_TRUE(pumpUntil([] { return ui().updateTitleCalls.load() >= 2; }));
    EXPECT_EQ(ui().callsOffWindowThread.load(), 0);
    stopAndSettle();
    boxes.clear();
    ui().take();
    ui().updateTitleCalls = 0;
  }
}

TEST_F(Audio, BuiltInPathRefusedTwiceTellsTheUserAndEndsBothThreads) {
  useNullAudio(true, {48000, 22050});
  testreader::Config c = withSound();
  c.audioSampleRate = 48000;
  openItem(c);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(boxShown("Error in Audio", "Wave Open Error"));
  EXPECT_EQ(playback.endReached.load(), 0);
  EXPECT_FALSE(engine::playing());
}

TEST_F(Audio, FormatNoDeviceCanPlayIsReportedLikeARefusedOne) {
  const int32_t channels[] = {0, 6, -1};
  for (int32_t n : channels) {
    SCOPED_TRACE(n);
    testreader::Config c = withSound();
    c.audioChannels = n;
    openItem(c);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(boxShown("Error in Audio", "Wave Open Error"));
    EXPECT_EQ(playback.endReached.load(), 0);
    stopAndSettle();
    clearMessages();
    boxes.clear();
  }
}

TEST_F(Audio, DeviceThatCannotOpenEndsBothThreadsCleanly) {
  plat::AudioOutputOptions options;
  options.driver = "no-such-device";
  plat::configureAudioOutput(options);
  openItem(withSound());
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(boxShown("Error in Audio", "Wave Open Error"));
  EXPECT_EQ(playback.endReached.load(), 0);
}

TEST_F(Audio, AudioThatEndsBeforeTheVideoEndsBoth) {
  testreader::Config c = withSound();
  c.audioBytes = kSecondOfPcm;  // one second of sound under ten of video
  useNullAudio(false);
  plat::clock::setScale(10);
  openItem(c);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_LT(testreader::currentFrame(), 250);
  // Every byte after the first 8192 reached the device.
  EXPECT_EQ(audio.bytesWritten.load(), kSecondOfPcm - 8192);
}

TEST_F(Audio, SoundLongerThanThePicturePlaysOutAndCanBePausedMeanwhile) {
  // A decoder without a bit rate: the clock spreads the 50 frames over two
  // seconds of its output, and its output goes on for about five more.
  fakedecoder::counters().bitrate = 0;
  testreader::Config c = withSound(fakedecoder::kTag, 6);
  c.frameCount = 50;
  useNullAudio(false);
  plat::clock::setScale(4);
  openItem(c);
  ASSERT_TRUE(pumpUntil([] { return testreader::currentFrame() == 50 && playback.loopRunning.load() == 0; }));
  // The sound's clock runs on past the last frame.
  ASSERT_TRUE(pumpUntil([] { return playback.counters.dueFrame.load() > 60; }));
  ASSERT_TRUE(engine::playing());
  int64_t written = audio.bytesWritten.load();
  // Pausing while only the sound plays returns: there is no loop left to
  // catch up with the clock.
  engine::togglePause();
  EXPECT_EQ(playback.paused.load(), 1);
  engine::togglePause();
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_GT(audio.bytesWritten.load(), written);
  EXPECT_EQ(testreader::calls().audioDelivered, 6 * kSecondOfPcm);
}

TEST_F(Audio, AudioOnlyItemPlaysToItsEnd) {
  testreader::Config c = withSound();
  c.frameCount = 0;
  c.width = c.height = 0;
  useNullAudio(false);
  plat::clock::setScale(20);
  openItem(c);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_EQ(audio.bytesWritten.load(), 10 * kSecondOfPcm - 8192);
  EXPECT_EQ(fakevideo::presentedCount(), 0);
}

// The position of an audio-only item (time display, seek bar, seek keys) is
// the sound the device has played, not the input the decoder has read: that
// runs ahead by the whole queue.
TEST_F(Audio, AudioOnlyPositionIsWhatTheDevicePlayed) {
  testreader::Config c = withSound(fakedecoder::kTag, 60);
  c.frameCount = 0;
  c.width = c.height = 0;
  useNullAudio(false);
  openItem(c, /*startPaused=*/true);
  ASSERT_TRUE(pumpUntil([] { return audio.queuedBlocks.load() > 50; }));
  // A paused device has played nothing, though the queue is full.
  EXPECT_GT(media::readerOps.GetPositionPercent(), 1.0);
  EXPECT_EQ(engine::positionPercent(), 0.0);
  // A seek lands at its target, whatever the old queue held.
  engine::seekTo(50, false, false);
  EXPECT_DOUBLE_EQ(engine::positionPercent(), 50.0);
  engine::togglePause();
  ASSERT_TRUE(pumpUntil([] { return audio.lastPlayedPosition.load() > 0; }));
  double played = engine::positionPercent();
  EXPECT_GT(played, 50.0);
  EXPECT_LT(played, media::readerOps.GetPositionPercent());
  stopAndSettle();
}

// Sound only, the rate the running time is reckoned from is the reader's
// average over the whole file; with a picture it stays the decoder's.
TEST_F(Audio, SoundOnlyItemTakesTheReadersAverageRate) {
  for (bool withVideo : {false, true}) {
    SCOPED_TRACE(withVideo ? "with video" : "sound only");
    testreader::Config c = withSound(fakedecoder::kTag);
    c.audioBitrate = 96000;
    if (!withVideo) {
      c.frameCount = 0;
      c.width = c.height = 0;
    }
    useNullAudio(false);
    openItem(c);
    ASSERT_TRUE(pumpUntil([] { return audio.device.load() != nullptr; }));
    EXPECT_EQ(audio.decoderBitrate.load(), withVideo ? 128000 : 96000);
    stopAndSettle();
  }
}

// Next stops the item with endReached set (so the playlist steps): the host
// log says so rather than calling it an end, and counts the sound the device
// played, not the queue the stop dropped.
TEST_F(Audio, HostLogTellsANextFromAnEndAndCountsThePlayedSound) {
  const std::string logPath = (tempDir / "host.log").string();
  plat::host::setLogFile(logPath);
  useNullAudio(false);
  openItem(withSound(fakedecoder::kTag));
  ASSERT_TRUE(pumpUntil([] { return audio.bytesPlayed.load() > 0 && audio.queuedBlocks.load() > 10; }));
  ui().stepOnEnd = 1;
  playback.endReached = 1;
  engine::stopOrStart(window);
  ASSERT_TRUE(waitForEnd());
  plat::host::setLogFile("");
  EXPECT_GT(audio.bytesWritten.load(), audio.bytesPlayed.load());
  std::ifstream in(logPath);
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(": stopped for the next item;"), std::string::npos) << log;
  EXPECT_NE(log.find("audio bytes played " + std::to_string(audio.bytesPlayed.load()) + "\n"),
            std::string::npos)
      << log;
}

TEST_F(Audio, DecoderWithoutItsExportsPlaysTheItemSilently) {
  settings.audioOn = 1;
  plat::clock::setScale(20);
  openItem(withSound(fakedecoder::kHalfTag));
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(playback.clock.load(), engine::Clock::Tick);
  EXPECT_EQ(testreader::currentFrame(), 250);
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_EQ(audio.bytesWritten.load(), 0);
}

TEST_F(Audio, PausedDeviceStopsTheQueueAfterFiftyBlocksThenGoesOn) {
  useNullAudio(false);
  openItem(withSound(fakedecoder::kTag, 60), /*startPaused=*/true);
  ASSERT_TRUE(pumpUntil([] { return audio.queuedBlocks.load() > 50; }));
  pumpFor(300);
  // 50 pass freely, the 51st waits on "eventAudio", which starts set and so
  // lets it through; the 52nd waits.
  EXPECT_EQ(audio.queuedBlocks.load(), 52);
  int64_t written = audio.bytesWritten.load();
  engine::togglePause();
  ASSERT_TRUE(pumpUntil([written] { return audio.bytesWritten.load() > written; }));
  EXPECT_LE(audio.queuedBlocks.load(), 52);
}

TEST_F(Audio, StopWhilePausedWithAFullQueueReturns) {
  useNullAudio(false);
  openItem(withSound(fakedecoder::kTag, 60));
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 0; }));
  engine::togglePause();
  ASSERT_TRUE(pumpUntil([] { return audio.queuedBlocks.load() > 50; }));
  engine::stopOrStart(window);
  EXPECT_FALSE(engine::playing());
  ASSERT_TRUE(pumpUntil([] { return engine::activeThreads() == 0; }));
  EXPECT_EQ(audio.queuedBlocks.load(), 0);
  EXPECT_EQ(playback.endReached.load(), 0);
}

// A stop resets the device only when it was paused, whose blocks would
// never come back otherwise; a playing device is left to the audio thread,
// whose end resets it once after any stop.
TEST_F(Audio, AStopResetsAPausedDeviceButNeverAPlayingOne) {
  for (bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    useNullAudio(false);
    openItem(withSound(fakedecoder::kTag, 60));
    // The device is open and playing blocks.
    ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 0 && audio.bytesWritten.load() > 0; }));
    if (paused) {
      engine::togglePause();
      ASSERT_TRUE(pumpUntil([] { return audio.queuedBlocks.load() > 50; }));
    }
    uint32_t before = plat::waveOutResetsForTests();
    engine::stopOrStart(window);
    ASSERT_TRUE(pumpUntil([] { return engine::activeThreads() == 0; }));
    EXPECT_EQ(plat::waveOutResetsForTests() - before, paused ? 2u : 1u);
    stopAndSettle();
    clearMessages();
    fakevideo::reset();
  }
}

// The sound setting can change while an item plays; the device the item
// opened is still paused and restarted with it.
TEST_F(Audio, SoundSwitchedOffWhilePausedGoesOnAtTheResume) {
  useNullAudio(false);
  openItem(withSound(fakedecoder::kTag, 60));
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 0; }));
  engine::togglePause();
  ASSERT_TRUE(pumpUntil([] { return audio.queuedBlocks.load() > 50; }));
  settings.audioOn = 0;
  int64_t written = audio.bytesWritten.load();
  engine::togglePause();
  EXPECT_TRUE(pumpUntil([written] { return audio.bytesWritten.load() > written; }, 5000));
  settings.audioOn = 1;
}

// An item started without its sound keeps the tick clock when the sound is
// switched on meanwhile: a seek restarts that clock from now.
TEST_F(Audio, SoundSwitchedOnWhilePlayingSilentlyLeavesTheSeekOnTheTickClock) {
  plat::clock::setStartTick(1000000);  // a player that has run for a while
  settings.audioOn = 0;
  openItem(withSound(fakedecoder::kTag));
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 2; }));
  settings.audioOn = 1;
  uint32_t before = plat::GetTickCount();
  engine::seekTo(50, false, false);
  EXPECT_EQ(playback.clock.load(), engine::Clock::Tick);
  EXPECT_GE(playback.counters.clockStartTick.load(), before);
  EXPECT_EQ(fakedecoder::counters().seekStarts.load(), 0);
  // The picture goes on from frame 125 at its pace: nothing is skipped.
  ASSERT_TRUE(pumpUntil([] {
    std::vector<int32_t> shown = fakevideo::shownFrames();
    return !shown.empty() && shown.back() > 130;
  }));
  EXPECT_EQ(playback.counters.droppedFrames.load(), 0);
  EXPECT_EQ(audio.bytesWritten.load(), 0);
}

TEST_F(Audio, SeekWithSoundRestartsTheDecoderAndWastesNoSound) {
  useNullAudio(false);
  openItem(withSound(fakedecoder::kTag));
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 2; }));
  engine::seekTo(50, false, false);
  EXPECT_EQ(fakedecoder::counters().seekStarts.load(), 1);
  EXPECT_EQ(fakedecoder::counters().seekEnds.load(), 1);
  EXPECT_EQ(audio.audioSpanBytes.load(), 5 * kSecondOfPcm);
  EXPECT_EQ(playback.paused.load(), 0);
  // The audio clock moves on from the new position, and the sound with it:
  // nothing was decoded and thrown away while the seek ran.
  ASSERT_TRUE(pumpUntil([] {
    std::vector<int32_t> shown = fakevideo::shownFrames();
    return !shown.empty() && shown.back() > 130;
  }));
  EXPECT_EQ(playback.stopRequested.load(), 0);
  EXPECT_LT(testreader::calls().audioDelivered, 6 * kSecondOfPcm);
}

// Input the decoder left unused before a seek is of the old position: after
// the seek the decoder is handed the new position's bytes, not that input
// with the new bytes behind it.
TEST_F(Audio, InputLeftBeforeASeekIsNotHandedToTheDecoderAfterIt) {
  useNullAudio(false);
  const testreader::Config c = withSound(fakedecoder::kTag);
  openItem(c);
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 2; }));
  // The next input call waits for the seek to begin, and then keeps input.
  fakedecoder::keepInputAtTheNextSeek();
  ASSERT_TRUE(pumpUntil([] { return fakedecoder::counters().keepWaiting.load(); }));
  engine::seekTo(50, false, false);
  const int64_t at = c.audioBytes - audio.audioSpanBytes.load();
  ASSERT_TRUE(pumpUntil([] { return fakedecoder::counters().firstByteAfterSeek.load() >= 0; }));
  EXPECT_EQ(fakedecoder::counters().firstByteAfterSeek.load(), testreader::audioByte(at));
  EXPECT_EQ(playback.stopRequested.load(), 0);
}

// While paused the queue fills with blocks of the old position; the seek
// hands them back from the device, and their positions must not move the
// clock of the new position: the paused loop stays on the target frame.
TEST_F(Audio, SeekWhilePausedLandsOnTheTargetFrameWithNothingDropped) {
  useNullAudio(false);
  plat::clock::setScale(4);
  openItem(withSound());
  ASSERT_TRUE(pumpUntil([] { return testreader::currentFrame() >= 75; }));
  engine::togglePause();
  ASSERT_TRUE(pumpUntil([] { return audio.queuedBlocks.load() > 50; }));
  int32_t dropped = playback.counters.droppedFrames.load();
  engine::seekTo(50, false, false);
  EXPECT_EQ(playback.paused.load(), 1);
  EXPECT_EQ(testreader::currentFrame(), 125);
  EXPECT_EQ(playback.counters.droppedFrames.load(), dropped);
  EXPECT_EQ(playback.counters.dueFrame.load(), -99);
  // Resumed, the picture goes on from the target with the sound: the clock
  // of the new position starts at its first frame, so nothing is skipped.
  engine::togglePause();
  ASSERT_TRUE(pumpUntil([] { return testreader::currentFrame() >= 175; }));
  EXPECT_EQ(playback.counters.droppedFrames.load(), dropped);
  EXPECT_EQ(playback.stopRequested.load(), 0);
}

TEST_F(Audio, EndOfFastForwardAlignsTheSoundToThePicture) {
  useNullAudio(false);
  openItem(withSound(fakedecoder::kTag));
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 2; }));
  engine::fastForwardCommand();
  int32_t inits = fakedecoder::counters().inits.load();
  engine::fastForwardCommand();
  std::vector<testreader::SeekCall> seeks = testreader::calls().seeks;
  ASSERT_FALSE(seeks.empty());
  EXPECT_EQ(seeks.back().kind, "sync");
  EXPECT_EQ(fakedecoder::counters().inits.load(), inits + 1);
  EXPECT_EQ(playback.paused.load(), 0);
  EXPECT_EQ(playback.fastForward.load(), 0);
}

}  // namespace
}  // namespace enginetest
