// The playback loop's pacing on the tick clock, with the host's clock held
// still so that the test alone moves time: which frames are shown, which
// are waited for, which are skipped and counted as dropped.
#include <set>

#include "codecs/binding.h"
#include "platform/window.h"
#include "tests/engine/harness.h"

namespace enginetest {
namespace {

using engine::playback;

class Pacing : public EngineTest {
 protected:
  // Time stands (nearly) still from here on.
  void holdClock() { plat::clock::setScale(1e-7); }
  // Puts the tick clock `ms` after the playback's clock start.
  void clockAt(uint32_t ms) {
    plat::clock::setStartTick(playback.counters.clockStartTick.load() + ms);
  }
  void startVideoOnly(int32_t frames = 250) {
    settings.audioOn = 0;
    testreader::Config c;
    c.frameCount = frames;
    c.bigFrames = {1};
    openItem(c);
    ASSERT_TRUE(engine::playing());
  }
  bool shownCountIs(int32_t n) {
    return pumpUntil([n] { return fakevideo::presentedCount() >= n; }, 10000) &&
           fakevideo::presentedCount() == n;
  }
  // The loop waits once it is two frames ahead: nothing more comes.
  void expectWaitingWith(int32_t n) {
    pumpFor(150);
    EXPECT_EQ(fakevideo::presentedCount(), n);
  }
};

TEST_F(Pacing, LagMinusOneShowsAtOnceMinusTwoWaits) {
  holdClock();
  startVideoOnly();
  // Due frame 1: frame 1 (lag 0) and frame 2 (lag -1) are shown, frame 3
  // (lag -2) waits for the clock.
  ASSERT_TRUE(shownCountIs(2));
  expectWaitingWith(2);
  EXPECT_EQ(fakevideo::shownFrames(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(playback.counters.nextFrame.load(), 3);
  clockAt(40);  // frame 2 due: lag -1 again
  ASSERT_TRUE(shownCountIs(3));
  expectWaitingWith(3);
  EXPECT_EQ(playback.counters.droppedFrames.load(), 0);

  // On time, each frame went to the screen at the picture's origin, shown
  // (mode 2), with the reader's key-frame answer or the size rule.
  fakevideo::Record r = fakevideo::snapshot();
  ASSERT_EQ(r.presented.size(), 3u);
  for (const fakevideo::Presented& p : r.presented) {
    EXPECT_EQ(p.mode, 2);
    EXPECT_TRUE(p.toScreen);
  }
  EXPECT_EQ(r.presented[0].keyFrame, 1);  // the reader's key frame 0
  EXPECT_EQ(r.presented[1].keyFrame, 1);  // longer than keyFrameSizeLimit
  EXPECT_EQ(r.presented[2].keyFrame, 0);
  EXPECT_EQ(testreader::calls().readModes, (std::vector<int32_t>{0, 0, 0}));
}

struct SkipCase {
  bool skipTwo;
  int32_t dropped;
  std::vector<int32_t> decodedOnly;  // frames consumed without being shown
  int32_t firstShown;                // the first frame shown after the skips
};

TEST_F(Pacing, TwelveFramesBehindWithMaxLagTenSkipsUntilBelowTen) {
  const SkipCase cases[] = {
      {false, 3, {2, 3, 4}, 5},
      {true, 4, {2, 3, 4, 5}, 6},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.skipTwo ? "skipTwo" : "one frame per pass");
    holdClock();
    startVideoOnly();
    // The decoder binding chose skipTwo for the item; the test picks it.
    codecs::decoders.skipTwo = c.skipTwo ? 1 : 0;
    ASSERT_TRUE(shownCountIs(2));
    // The clock jumps to frame 15 while the loop is at frame 3: lag 12.
    clockAt(14 * 40);
    // Shown again: every frame up to the one after the due frame (lag -1).
    ASSERT_TRUE(shownCountIs(2 + 16 - c.firstShown));
    expectWaitingWith(2 + 16 - c.firstShown);
    EXPECT_EQ(playback.counters.droppedFrames.load(), c.dropped);

    fakevideo::Record r = fakevideo::snapshot();
    std::vector<int32_t> decodedOnly;
    for (const fakevideo::Presented& p : r.presented) {
      if (p.mode == 0) {
        decodedOnly.push_back(p.frame);
        EXPECT_FALSE(p.toScreen);
      }
    }
    EXPECT_EQ(decodedOnly, c.decodedOnly);
    std::vector<int32_t> shown = fakevideo::shownFrames();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], c.firstShown);
    EXPECT_EQ(shown.back(), 15);
    // Still behind (lag 1 to 9) a frame is read with may-drop 2 and shown
    // late (mode 1); at lag 0 and -1 it is shown normally.
    for (const fakevideo::Presented& p : r.presented) {
      if (p.frame >= c.firstShown) {
        EXPECT_EQ(p.mode, p.frame >= 14 ? 2 : 1) << p.frame;
      }
    }
    std::vector<int32_t> modes = testreader::calls().readModes;
    ASSERT_EQ(modes.size(), 16u);
    for (size_t i = 2; i < modes.size(); ++i) {
      int32_t frame = static_cast<int32_t>(i);
      int32_t expected = frame < c.firstShown ? 1 : (frame >= 14 ? 0 : 2);
      EXPECT_EQ(modes[i], expected) << "frame " << frame;
    }

    stopAndSettle();
    fakevideo::reset();
  }
}

TEST_F(Pacing, LagThatWrapsSixteenBitsCountsAsOnTime) {
  holdClock();
  startVideoOnly(100000);
  ASSERT_TRUE(shownCountIs(2));
  // Due frame 65539 while the loop is at 3: a lag of 65536, 0 in 16 bits.
  clockAt(65538u * 40);
  ASSERT_TRUE(shownCountIs(4));
  expectWaitingWith(4);
  EXPECT_EQ(fakevideo::shownFrames(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(playback.counters.droppedFrames.load(), 0);
}

TEST_F(Pacing, PicturesAreOnlyDecodedWhileTheWindowHasNoFocus) {
  holdClock();
  startVideoOnly();
  ASSERT_TRUE(shownCountIs(2));
  playback.counters.presentMode = 0;
  clockAt(3 * 40);
  // Frames 2 to 4 (lag 1, 0 and -1) are read and handed over decode-only.
  ASSERT_TRUE(pumpUntil([] { return testreader::calls().readModes.size() == 5; }));
  pumpFor(100);
  fakevideo::Record r = fakevideo::snapshot();
  ASSERT_EQ(r.presented.size(), 5u);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(r.presented[i].mode, 0);
    EXPECT_EQ(r.presented[i].rowGap, 0);
  }
}

TEST_F(Pacing, SelfPacedItemStatisticsAtItsEnd) {
  settings.audioOn = 0;
  settings.showStatistics = 1;
  testreader::Config c;
  c.frameCount = 100;
  c.selfPaced = 1;
  for (int32_t f = 5; f < 100; f += 10) c.undeliverable.insert(f);
  openItem(c);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(playback.clock.load(), engine::Clock::SelfPaced);
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_EQ(playback.droppedAtEnd.load(), 10);
  EXPECT_EQ(fakevideo::presentedCount(), 90);
  std::vector<plat::MessageBoxCall> shown = boxes.calls();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(plat::toUtf8(shown[0].text),
            "Dropped: 10\r\nPlayed: 100\r\nTotal: 100\r\nAvg FPS: 22.52");
  EXPECT_EQ(plat::toUtf8(shown[0].caption), "Playback Statistics");
  EXPECT_EQ(shown[0].owner, window);
  std::vector<WindowMessage> m = messages();
  int ends = 0;
  for (const WindowMessage& w : m) {
    if (w.message == engine::kMsgPlaybackEnded) {
      ++ends;
      EXPECT_EQ(w.lParam, 0);
    }
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(fakevideo::snapshot().decoderEnds, 1);
  // The thread's handle was released once it had ended.
  EXPECT_EQ(playback.playbackThread.load(), nullptr);
  EXPECT_EQ(playback.playbackThreadId.load(), 0u);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

struct EndCase {
  const char* name;
  int32_t playlistLast, playlistIndex, stepOnEnd;
  uint8_t repeat;
  const char* advance;  // the step the end applies, or "" for none
  uint8_t startPlaying;
};

class EndOfItem : public EngineTest {};

TEST_F(EndOfItem, PlaylistRuleAtTheNaturalEnd) {
  const EndCase cases[] = {
      {"first of two", 1, 0, 1, 0, "Advance 1", 1},
      {"last of two", 1, 1, 1, 0, "", 0},
      {"last of two with repeat", 1, 1, 1, 1, "Advance 1", 1},
      {"after Previous", 2, 1, -1, 0, "Advance -1", 1},
      {"single item with repeat", 0, 0, 1, 1, "", 1},
      {"single item", 0, 0, 1, 0, "", 0},
  };
  settings.audioOn = 0;
  for (const EndCase& e : cases) {
    SCOPED_TRACE(e.name);
    ui().playlistLast = e.playlistLast;
    ui().playlistIndex = e.playlistIndex;
    ui().stepOnEnd = e.stepOnEnd;
    settings.repeat = e.repeat;
    testreader::Config c;
    c.frameCount = 20;
    c.selfPaced = 1;
    ui().take();
    openItem(c);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(engine::playback.endReached.load(), 1);
    std::vector<std::string> calls = ui().take();
    std::vector<std::string> steps;
    for (const std::string& call : calls) {
      if (call.rfind("Advance", 0) == 0) steps.push_back(call);
    }
    EXPECT_EQ(steps, e.advance[0] ? std::vector<std::string>{e.advance} : std::vector<std::string>{});
    EXPECT_EQ(engine::session.startPlaying.load(), e.startPlaying);
    if (e.playlistLast != 0) {
      EXPECT_EQ(ui().stepOnEnd.load(), 1);
    }
    stopAndSettle();
    clearMessages();
  }
}

// A file cut short inside its last frame: that read fails, the frames that
// exist were shown, and the item ends as at its end, so the playlist goes on
// (with sound, once the sound played out). A read that fails before the last
// frame (a receiver whose sender went away) stops the item as before.
TEST_F(EndOfItem, AFailedReadOfTheLastFrameEndsTheItemAndThePlaylistGoesOn) {
  struct Case {
    bool withSound;
    int32_t frameCount;
    bool ends;
  };
  for (const Case& e : {Case{false, 13, true}, Case{true, 13, true}, Case{false, 60, false}}) {
    SCOPED_TRACE(std::string(e.withSound ? "with sound, " : "silent, ") + std::to_string(e.frameCount));
    settings.audioOn = e.withSound ? 1 : 0;
    if (e.withSound) useNullAudio(true);
    ui().playlistLast = 1;
    ui().playlistIndex = 0;
    ui().stepOnEnd = 1;
    testreader::Config c;
    c.frameCount = e.frameCount;
    c.framesInData = 12;
    c.audioBytes = e.withSound ? 44100 * 4 / 2 : 0;
    c.soundEndsAtFrame = 12;  // the sound, which plays at once, ends after the picture's last read
    c.selfPaced = e.withSound ? 0 : 1;  // silent: every frame is shown, none late
    ui().take();
    fakevideo::reset();
    openItem(c);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(engine::playback.endReached.load(), e.ends ? 1 : 0);
    EXPECT_EQ(testreader::currentFrame(), 12);
    if (!e.withSound) {
      EXPECT_EQ(fakevideo::shownFrames().size(), 12u);
    }
    EXPECT_EQ(ui().has("Advance 1"), e.ends);
    for (const WindowMessage& m : messages()) {
      if (m.message == engine::kMsgPlaybackEnded) {
        EXPECT_EQ(m.lParam, 0);
      }
    }
    stopAndSettle();
    clearMessages();
  }
}

TEST_F(EndOfItem, StartedWithASkinToTryTheProgramEndsAfterTheItem) {
  settings.audioOn = 0;
  plat::wcopy(engine::session.skinOverridePath, plat::WView(u"/skins/test.vxs"));
  testreader::Config c;
  c.frameCount = 10;
  c.selfPaced = 1;
  openItem(c);
  ASSERT_TRUE(waitForEnd());
  ASSERT_TRUE(pumpUntil([this] {
    for (const WindowMessage& m : messages()) {
      if (m.message == plat::WM_COMMAND && m.wParam == engine::kCommandExit) return true;
    }
    return false;
  }));
}

}  // namespace
}  // namespace enginetest
