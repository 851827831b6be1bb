// Transport on a playing and on a paused item: pause and resume with the
// tick clock restarting over the frames left, seeks by percent, frame and
// chapter, a reader that seeks while playing, fast forward and its end,
// Play/Pause in fast forward, the busy guard and picture options.
#include "tests/engine/harness.h"

#include <algorithm>

#include "platform/gx.h"

#include "codecs/binding.h"
#include "tests/engine/fake_decoder.h"

namespace enginetest {
namespace {

using engine::playback;

class Transport : public EngineTest {
 protected:
  void startVideo(testreader::Config c = {}) {
    settings.audioOn = 0;
    openItem(c);
    ASSERT_TRUE(engine::playing());
    ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() >= 3; }));
  }
  static int32_t stillCount() { return static_cast<int32_t>(fakevideo::snapshot().stills.size()); }
};

TEST_F(Transport, PauseLetsTheLoopCatchUpThenResumeRestartsTheTickClock) {
  startVideo();
  engine::togglePause();
  EXPECT_EQ(playback.paused.load(), 1);
  fakevideo::Record r = fakevideo::snapshot();
  ASSERT_EQ(r.stills.size(), 1u);
  // The still picture was taken once the loop had passed the stopped clock.
  EXPECT_GT(r.stills[0].nextFrame, r.stills[0].dueFrame);
  EXPECT_TRUE(r.stills[0].paused);
  int32_t shown = fakevideo::presentedCount();
  pumpFor(300);
  EXPECT_EQ(fakevideo::presentedCount(), shown);

  int32_t next = playback.counters.nextFrame.load();
  int32_t frames = playback.counters.clockFrames.load();
  uint32_t before = plat::GetTickCount();
  engine::togglePause();
  EXPECT_EQ(playback.paused.load(), 0);
  // The frames left are spread over the time left, counted from now.
  EXPECT_EQ(playback.counters.clockFrames.load(), frames - next);
  EXPECT_EQ(playback.clockSpanMs.load(), (frames - next) * 40);
  EXPECT_GE(playback.counters.clockStartTick.load(), before);
  EXPECT_EQ(fakevideo::snapshot().stills.size(), 1u);

  plat::clock::setScale(20);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(testreader::currentFrame(), 250);
  EXPECT_GT(fakevideo::presentedCount(), shown);
}

TEST_F(Transport, PausedResumeWithBacklightAndFullScreen) {
  settings.keepBacklight = 1;
  startVideo();
  ui().fullScreen = true;  // opening an item leaves full screen; the user asks again
  ui().take();
  engine::togglePause();
  EXPECT_EQ(ui().take(), (std::vector<std::string>{"ShowBars 1", "Backlight 0"}));
  engine::togglePause();
  EXPECT_EQ(ui().take(), (std::vector<std::string>{"Backlight 1", "ShowBars 0"}));
}

struct SeekCase {
  const char* name;
  int32_t position;
  bool byChapter;
  bool byFrame;
  testreader::SeekCall expected;
  int32_t frameAfter;
};

TEST_F(Transport, SeekWhilePlayingByPercentFrameAndChapter) {
  const SeekCase cases[] = {
      {"percent", 40, false, false, {"seek", 40, 0, true}, 100},
      {"percent capped at 99", 100, false, false, {"seek", 99, 0, true}, 247},
      {"frame, not capped", 150, false, true, {"seek", 150, 1, true}, 150},
      {"chapter", 2, true, false, {"chapter", 2, 0, true}, 200},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    testreader::Config config;
    config.chapters = {u"One", u"Two", u"Three"};
    config.chapterFrames = {0, 100, 200};
    startVideo(config);
    size_t from = fakevideo::shownFrames().size();
    engine::seekTo(c.position, c.byChapter, c.byFrame);
    std::vector<testreader::SeekCall> seeks = testreader::calls().seeks;
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].kind, c.expected.kind);
    EXPECT_EQ(seeks[0].position, c.expected.position);
    EXPECT_EQ(seeks[0].isFrame, c.expected.isFrame);
    EXPECT_TRUE(seeks[0].pausedAtCall);  // the reader has no SeekWhilePlaying
    EXPECT_EQ(playback.paused.load(), 0);
    EXPECT_EQ(engine::audio.seeking.load(), 0);
    // The clock starts again at the new position over the frames left.
    EXPECT_EQ(playback.counters.clockFrames.load(), 250 - c.frameAfter);
    // Playback goes on from the new position.
    int32_t target = c.frameAfter;
    ASSERT_TRUE(pumpUntil([target] {
      std::vector<int32_t> shown = fakevideo::shownFrames();
      return !shown.empty() && shown.back() >= target;
    }));
    std::vector<int32_t> shown = fakevideo::shownFrames();
    for (size_t i = from; i < shown.size(); ++i) {
      EXPECT_TRUE(shown[i] < 10 || shown[i] >= target) << shown[i];
    }
    stopAndSettle();
    fakevideo::reset();
  }
}

TEST_F(Transport, SeekWhilePausedShowsTheNewPictureAndStaysPaused) {
  startVideo();
  engine::togglePause();
  int32_t stills = stillCount();
  int32_t shown = fakevideo::presentedCount();
  engine::seekTo(50, false, false);
  EXPECT_EQ(playback.paused.load(), 1);
  EXPECT_EQ(stillCount(), stills + 1);
  EXPECT_EQ(testreader::currentFrame(), 125);
  EXPECT_EQ(playback.counters.clockFrames.load(), 125);
  pumpFor(200);
  EXPECT_EQ(fakevideo::presentedCount(), shown);
}

TEST_F(Transport, ReaderThatSeeksWhilePlayingIsNeitherPausedNorResumed) {
  testreader::Config c;
  c.seekWhilePlaying = true;
  startVideo(c);
  int32_t stills = stillCount();
  engine::seekTo(60, false, false);
  std::vector<testreader::SeekCall> seeks = testreader::calls().seeks;
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_FALSE(seeks[0].pausedAtCall);
  EXPECT_EQ(stillCount(), stills);
  EXPECT_EQ(playback.paused.load(), 0);
  // The tick clock starts again over the frames left (100 of 250 at 25 fps),
  // as a resume would have set it.
  EXPECT_EQ(playback.counters.clockFrames.load(), 100);
  EXPECT_EQ(playback.clockSpanMs.load(), 100 * 40);
}

TEST_F(Transport, SeekOnAStreamDoesNothing) {
  startVideo();
  engine::session.isStream = 1;
  engine::seekTo(50, false, false);
  EXPECT_TRUE(testreader::calls().seeks.empty());
  engine::session.isStream = 0;
}

TEST_F(Transport, FastForwardAndTheCommandAgainResumes) {
  startVideo();
  engine::fastForwardCommand();
  EXPECT_EQ(playback.paused.load(), 1);
  EXPECT_EQ(playback.fastForward.load(), 1);
  ASSERT_TRUE(pumpUntil([] { return fakevideo::snapshot().fastForwardSteps > 5; }));
  ui().take();
  engine::fastForwardCommand();
  EXPECT_EQ(playback.fastForward.load(), 0);
  EXPECT_EQ(playback.paused.load(), 0);
  std::vector<std::string> calls = ui().take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawNormal FFWDButton"), calls.end());
  plat::clock::setScale(20);
  ASSERT_TRUE(waitForEnd());
}

TEST_F(Transport, PlayPauseDuringFastForwardLeavesItAndStaysPaused) {
  startVideo();
  engine::fastForwardCommand();
  ASSERT_EQ(playback.fastForward.load(), 1);
  int32_t stills = stillCount();
  ui().take();
  engine::playPauseButton();
  EXPECT_EQ(playback.fastForward.load(), 0);
  EXPECT_EQ(playback.paused.load(), 1);
  EXPECT_EQ(stillCount(), stills + 1);
  std::vector<std::string> calls = ui().take();
  EXPECT_EQ(calls, (std::vector<std::string>{"DrawPushed PlayButton", "DrawNormal FFWDButton",
                                             "ShowBars 1"}));
}

TEST_F(Transport, FastForwardEndInFullScreenClearsTheButtonWithoutDrawing) {
  startVideo();
  ui().fullScreen = true;
  ui().ffwdPushed = true;
  engine::fastForwardCommand();
  ui().take();
  engine::endFastForward();
  std::vector<std::string> calls = ui().take();
  EXPECT_EQ(calls, (std::vector<std::string>{"ClearPushed FFWDButton"}));
}

TEST_F(Transport, StopDuringFastForwardShowsTheBarsThroughTheWindowThread) {
  startVideo();
  engine::fastForwardCommand();
  ASSERT_EQ(playback.fastForward.load(), 1);
  ui().take();
  ui().showBarsThread = 0;
  // The playback thread's end shows the bars while this thread waits in
  // the stop: the call is posted, so the stop returns.
  engine::stopOrStart(window);
  EXPECT_FALSE(engine::playing());
  EXPECT_FALSE(ui().has("ShowBars 1"));
  ASSERT_TRUE(pumpUntil([] { return ui().has("ShowBars 1"); }));
  EXPECT_EQ(ui().showBarsThread.load(), plat::GetCurrentThreadId());
  EXPECT_EQ(playback.fastForward.load(), 0);
}

TEST_F(Transport, PlayPauseDoesNothingWhileTransportIsBusy) {
  startVideo();
  playback.transportBusy = 1;
  engine::playPauseButton();
  EXPECT_EQ(playback.paused.load(), 0);
  playback.transportBusy = 0;
  engine::playPauseButton();
  EXPECT_EQ(playback.paused.load(), 1);
}

TEST_F(Transport, PlayPauseDoesNothingWithoutPlayback) {
  engine::playPauseButton();
  EXPECT_EQ(playback.paused.load(), 0);
  EXPECT_TRUE(ui().all().empty());
}

TEST_F(Transport, VideoOptionWhilePlayingRechoosesTheConverter) {
  startVideo();
  uint8_t option = 0;
  int32_t stills = stillCount();
  ui().take();
  engine::changeVideoOption(window, &option);
  EXPECT_EQ(option, 1);
  EXPECT_EQ(playback.paused.load(), 0);
  std::vector<int32_t> forms = fakevideo::snapshot().converterForms;
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(forms.back(), -1);
  EXPECT_TRUE(ui().has("LayOutPicture"));
  EXPECT_EQ(stillCount(), stills + 1);  // the pause around the change
  // Once it plays again with the option flipped, the Play button takes the
  // playing look back and the skin's controls are drawn in their new state.
  std::vector<std::string> calls = ui().all();
  auto played = std::find(calls.begin(), calls.end(), "DrawPushed PlayButton");
  ASSERT_NE(played, calls.end());
  EXPECT_NE(std::find(played, calls.end(), "Repaint 1"), calls.end());
}

// Full screen, the skin is out of sight: nothing of it is drawn, and what the
// screen held around the new picture (the old picture, the skin) is cleared.
TEST_F(Transport, VideoOptionWhilePlayingFullScreenClearsAroundThePicture) {
  startVideo();
  auto* screen = static_cast<uint16_t*>(plat::GXBeginDraw());
  ASSERT_NE(screen, nullptr);
  std::fill(screen, screen + plat::kScreenWidth * plat::kScreenHeight, uint16_t{0x07E0});
  plat::GXEndDraw();
  ui().fullScreen = true;
  uint8_t option = 0;
  ui().take();
  engine::changeVideoOption(window, &option);
  EXPECT_FALSE(ui().has("DrawPushed PlayButton"));
  EXPECT_FALSE(ui().has("Repaint 1"));
  screen = static_cast<uint16_t*>(plat::GXBeginDraw());
  EXPECT_EQ(screen[0], 0);
  EXPECT_EQ(screen[plat::kScreenWidth * plat::kScreenHeight - 1], 0);
  plat::GXEndDraw();
}

TEST_F(Transport, VideoOptionWhilePausedShowsTheStillPicture) {
  startVideo();
  engine::togglePause();
  uint8_t option = 1;
  int32_t stills = stillCount();
  size_t forms = fakevideo::snapshot().converterForms.size();
  engine::changeVideoOption(window, &option);
  EXPECT_EQ(option, 0);
  EXPECT_EQ(playback.paused.load(), 1);
  EXPECT_EQ(stillCount(), stills + 1);
  EXPECT_EQ(fakevideo::snapshot().converterForms.size(), forms);
}

TEST_F(Transport, VideoOptionWithoutPlaybackOnlyToggles) {
  uint8_t option = 0;
  engine::changeVideoOption(window, &option);
  EXPECT_EQ(option, 1);
  engine::changeVideoOption(window, nullptr);
  EXPECT_TRUE(ui().all().empty());
}

TEST_F(Transport, StopEndsThePlaybackAndTheNextCallStartsTheItemAgain) {
  testreader::Config c;
  c.stopEntry = true;
  startVideo(c);
  engine::stopOrStart(window);
  EXPECT_FALSE(engine::playing());
  EXPECT_EQ(testreader::calls().stops, 1);
  EXPECT_EQ(playback.endReached.load(), 0);
  ASSERT_TRUE(waitForEnd());
  // Nothing plays now: Play starts the current item from its beginning.
  engine::session.startPlaying = 1;
  engine::stopOrStart(window);
  EXPECT_TRUE(engine::playing());
  EXPECT_EQ(testreader::calls().opens, 2);
}

}  // namespace
}  // namespace enginetest
