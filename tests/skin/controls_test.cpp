// The skin's controls on a test window: the two looks, hit testing, the
// stylus on buttons and on both bars, the volume button and the step that
// follows playback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/reader_api.h"
#include "tests/skin/skin_fixture.h"

namespace skin_test {
namespace {

using skin::theSkin;

class ControlsTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    usePictures();
    // The seek bar of the examples: a 100-pixel area at x 20, a 10-pixel button at 65.
    theSkin.SeekArea = element(20, 150, 100, 8);
    theSkin.SeekButton = element(65, 150, 10, 8);
    theSkin.StopButton = element(10, 10, 20, 20);
    theSkin.NextButton = element(40, 10, 20, 20);
    clearScreen(kCleared);
  }
  static bool shows(const skin::SkinElement& e, plat::COLORREF c) {
    return same(screenPixel(e.Left + e.Width / 2, e.Top + e.Height / 2), c);
  }
  static void tap(uint32_t x, uint32_t y) {
    skin::StylusDown(x, y);
    skin::StylusUp(x, y);
  }
};

TEST_F(ControlsTest, HitTestLeavesOutTheLeftColumnAndTopRow) {
  const skin::SkinElement e = element(10, 20, 5, 4);
  const struct { int32_t x, y; bool hit; } cases[] = {
      {10, 21, false}, {11, 21, true}, {11, 20, false}, {14, 23, true}, {15, 21, false}, {11, 24, false}};
  for (const auto& c : cases) EXPECT_EQ(skin::HitTest(e, c.x, c.y), c.hit) << c.x << "," << c.y;
  EXPECT_FALSE(skin::HitTest(skin::SkinElement{}, 0, 0));
}

TEST_F(ControlsTest, TheTwoLooksComeFromTheirPicturesAndSetPushed) {
  skin::SkinElement& stop = theSkin.StopButton;
  skin::DrawPushed(stop);
  EXPECT_TRUE(shows(stop, kButtons));
  EXPECT_EQ(stop.Pushed, 1);
  EXPECT_TRUE(same(screenPixel(stop.Left + stop.Width, stop.Top), kCleared));  // only its rectangle
  skin::DrawNormal(stop);
  EXPECT_TRUE(shows(stop, kBackground));
  EXPECT_EQ(stop.Pushed, 0);
}

TEST_F(ControlsTest, FullScreenPlaybackSuppressesDrawingButNotThePushedFlag) {
  skin::layout.fullScreenVideo = 1;
  skin::DrawPushed(theSkin.StopButton);
  EXPECT_EQ(theSkin.StopButton.Pushed, 1);
  EXPECT_TRUE(shows(theSkin.StopButton, kCleared));
  engine::playback.paused = 1;  // paused: the skin shows again
  skin::DrawPushed(theSkin.StopButton);
  EXPECT_TRUE(shows(theSkin.StopButton, kButtons));
}

TEST_F(ControlsTest, ACommandButtonFiresWhereTheStylusLifts) {
  // Pressed, slid off (the button pops up) and lifted outside: nothing.
  skin::StylusDown(20, 20);
  EXPECT_TRUE(shows(theSkin.StopButton, kButtons));
  skin::StylusMove(100, 100);
  EXPECT_TRUE(shows(theSkin.StopButton, kBackground));
  EXPECT_EQ(theSkin.StopButton.Pushed, 0);
  skin::StylusUp(100, 100);
  EXPECT_TRUE(commands().empty());
  // Pressed elsewhere and lifted inside the StopButton: stop.
  skin::StylusDown(100, 100);
  skin::StylusUp(20, 20);
  EXPECT_EQ(commands(), std::vector<uint32_t>{skin::kCommandStop});
  // A move inside the pushed button leaves it pushed.
  skin::StylusDown(50, 20);
  skin::StylusMove(52, 22);
  EXPECT_EQ(theSkin.NextButton.Pushed, 1);
  skin::StylusUp(52, 22);
  EXPECT_EQ(commands(), std::vector<uint32_t>{skin::kCommandNext});
}

// The title is also drawn from a worker thread: two drawings at once each
// copy from their own picture, because the shared surface is taken in turn.
TEST_F(ControlsTest, TwoThreadsDrawingAtOnceNeverMixTheirPictures) {
  std::atomic<int> wrong{0};
  auto drawPushedStop = [&] {
    for (int i = 0; i < 300; ++i) {
      skin::DrawPushed(theSkin.StopButton);
      if (!shows(theSkin.StopButton, kButtons)) ++wrong;
    }
  };
  std::thread other(drawPushedStop);
  for (int i = 0; i < 300; ++i) {
    skin::DrawNormal(theSkin.NextButton);
    if (!shows(theSkin.NextButton, kBackground)) ++wrong;
  }
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ControlsTest, ToggleButtonsSendTheirCommandAtThePress) {
  const struct { skin::SkinElement skin::Skin::*button; uint32_t command; } cases[] = {
      {&skin::Skin::FFWDButton, 40016}, {&skin::Skin::RotateButton, 40005},
      {&skin::Skin::MuteButton, 40038}, {&skin::Skin::FullScreenButton, 40011},
      {&skin::Skin::EQButton, 40033},   {&skin::Skin::RepeatButton, 40054}};
  for (const auto& c : cases) {
    theSkin.*c.button = element(100, 60, 20, 20);
    skin::StylusDown(110, 70);
    EXPECT_EQ(commands(), std::vector<uint32_t>{c.command});
    skin::StylusUp(110, 70);
    EXPECT_TRUE(commands().empty());
    theSkin.*c.button = skin::SkinElement{};
  }
}

TEST_F(ControlsTest, ThePlayButtonAndTheViewPortTogglePlay) {
  theSkin.PlayButton = element(70, 10, 20, 20);
  theSkin.ViewPort = element(0, 40, 176, 100);
  skin::StylusDown(80, 20);
  skin::StylusDown(80, 90);
  EXPECT_EQ(calls().playPause, 2);
  EXPECT_TRUE(commands().empty());
}

TEST_F(ControlsTest, DuringFullScreenPlaybackATapTogglesPlayAndNothingElseActs) {
  skin::layout.fullScreenVideo = 1;
  skin::StylusDown(20, 20);  // on the StopButton
  EXPECT_EQ(calls().playPause, 1);
  EXPECT_EQ(theSkin.StopButton.Pushed, 0);
  theSkin.StopButton.Pushed = 1;
  skin::StylusMove(100, 100);
  skin::StylusUp(20, 20);
  EXPECT_EQ(theSkin.StopButton.Pushed, 1);
  EXPECT_TRUE(commands().empty());
}

TEST_F(ControlsTest, ADragCommitsByTheFreeTravelATapByTheWholeLength) {
  skin::StylusDown(70, 154);  // on the button
  EXPECT_EQ(theSkin.SeekButton.Pushed, 1);
  skin::StylusUp(70, 154);
  EXPECT_EQ(calls().seeks, std::vector<int32_t>{0});  // no BigStep: sign -1 commits 0 %
  theSkin.SeekButton.StepSign = 1;
  skin::StylusDown(70, 154);
  skin::StylusUp(70, 154);
  EXPECT_EQ(calls().seeks.back(), 50);  // 45 x 100 / 90
  tap(65, 154);                         // the button's edge: outside it, no step
  EXPECT_EQ(theSkin.SeekButton.Left, 65);
  EXPECT_EQ(calls().seeks.back(), 45);  // 45 x 100 / 100
  EXPECT_EQ(theSkin.SeekButton.Pushed, 0);
  EXPECT_TRUE(shows(theSkin.SeekButton, kButtons));
}

TEST_F(ControlsTest, TapsStepTheButtonByBigStepAndClampItToTheArea) {
  theSkin.SeekButton.BigStep = 30;
  theSkin.SeekButton.StepSign = 1;
  tap(100, 154);
  EXPECT_EQ(theSkin.SeekButton.Left, 95);
  tap(118, 154);
  EXPECT_EQ(theSkin.SeekButton.Left, 110);
  EXPECT_EQ(calls().seeks, (std::vector<int32_t>{75, 90}));
  tap(30, 154);  // left of it: back by one step
  EXPECT_EQ(theSkin.SeekButton.Left, 80);
  tap(21, 154);
  tap(21, 154);
  EXPECT_EQ(theSkin.SeekButton.Left, 20);
  EXPECT_EQ(calls().seeks.back(), 0);
}

TEST_F(ControlsTest, WithoutBigStepATapDoesNotMoveTheButtonAndSeeksToZero) {
  tap(100, 154);
  EXPECT_EQ(theSkin.SeekButton.Left, 65);
  EXPECT_EQ(calls().seeks, std::vector<int32_t>{0});
}

TEST_F(ControlsTest, AHorizontalDragIsClampedToTheArea) {
  theSkin.SeekButton.StepSign = 1;
  skin::StylusDown(70, 154);
  skin::StylusMove(500, 10);
  EXPECT_EQ(theSkin.SeekButton.Left, 110);
  EXPECT_TRUE(shows(theSkin.SeekButton, kButtons));
  EXPECT_TRUE(calls().seeks.empty());  // nothing seeks during the drag
  skin::StylusUp(500, 10);
  EXPECT_EQ(calls().seeks, std::vector<int32_t>{100});
  skin::StylusDown(115, 154);
  skin::StylusMove(0, 154);
  EXPECT_EQ(theSkin.SeekButton.Left, 20);
  skin::StylusMove(50, 154);  // the stylus sets the centre
  EXPECT_EQ(theSkin.SeekButton.Left, 45);
  skin::StylusUp(50, 154);
  EXPECT_EQ(calls().seeks.back(), 27);  // 25 x 100 / 90
}

TEST_F(ControlsTest, AVerticalDragOutsideTheAreaIsIgnored) {
  theSkin.SeekArea = element(150, 40, 10, 100);
  theSkin.SeekButton = element(150, 60, 10, 10);
  theSkin.SeekButton.StepSign = 1;
  skin::StylusDown(155, 65);
  clearScreen(kCleared);
  skin::StylusMove(155, 30);  // above the area
  EXPECT_EQ(theSkin.SeekButton.Top, 60);
  EXPECT_TRUE(same(screenPixel(155, 90), kCleared));  // nothing drawn
  skin::StylusMove(155, 100);  // the stylus sets the top edge
  EXPECT_EQ(theSkin.SeekButton.Top, 100);
  EXPECT_TRUE(same(screenPixel(155, 105), kButtons));
  skin::StylusMove(155, 139);
  EXPECT_EQ(theSkin.SeekButton.Top, 130);
  skin::StylusUp(155, 139);
  EXPECT_EQ(calls().seeks, std::vector<int32_t>{100});  // 90 x 100 / 90
}

TEST_F(ControlsTest, ABarWithoutFreeTravelCommitsZero) {
  theSkin.SeekButton = element(20, 150, 100, 8);  // as long as its area
  theSkin.SeekButton.StepSign = 1;
  skin::StylusDown(60, 154);
  skin::StylusUp(60, 154);
  EXPECT_EQ(calls().seeks, std::vector<int32_t>{0});
}

TEST_F(ControlsTest, TheVolumeBarSetsTheDeviceVolumeUnlessMuted) {
  theSkin.VolumeArea = element(20, 170, 100, 8);
  theSkin.VolumeButton = element(20, 170, 10, 8);
  theSkin.VolumeButton.StepSign = 1;
  theSkin.VolumeButton.BigStep = 45;
  auto volume = [] {
    plat::DWORD v = 0;
    plat::waveOutGetVolume(nullptr, &v);
    return v;
  };
  skin::StylusDown(25, 174);
  skin::StylusMove(70, 174);  // Left 65: 45 x 100 / 90 = 50 %
  EXPECT_EQ(volume(), 0xFFFFFFFFu);  // not during the drag
  skin::StylusUp(70, 174);
  EXPECT_EQ(volume(), 32767u * 65537u);
  tap(100, 174);  // one step right: Left 110, 90 % of the whole length
  EXPECT_EQ(theSkin.VolumeButton.Left, 110);
  EXPECT_EQ(volume(), 58981u * 65537u);
  settings_.muted = 1;
  tap(30, 174);
  EXPECT_EQ(theSkin.VolumeButton.Left, 65);
  skin::StylusDown(70, 174);
  skin::StylusMove(30, 174);
  skin::StylusUp(30, 174);
  EXPECT_EQ(theSkin.VolumeButton.Left, 25);
  EXPECT_EQ(volume(), 58981u * 65537u);
}

TEST_F(ControlsTest, TheVolumeButtonIsPlacedByTheLeftChannel) {
  theSkin.VolumeArea = element(20, 170, 100, 8);
  theSkin.VolumeButton = element(0, 170, 10, 8);
  theSkin.VolumeButton.StepSign = 1;
  plat::waveOutSetVolume(nullptr, 0xFFFF0000u | 32767u);
  skin::PlaceVolumeButton();
  EXPECT_EQ(theSkin.VolumeButton.Left, 20 + 90 * 49 / 100);
  // A vertical area uses its whole height.
  theSkin.VolumeArea = element(160, 40, 10, 100);
  theSkin.VolumeButton = element(160, 0, 10, 10);
  theSkin.VolumeButton.StepSign = 1;
  plat::waveOutSetVolume(nullptr, 65535u);
  skin::PlaceVolumeButton();
  EXPECT_EQ(theSkin.VolumeButton.Top, 140);
}

TEST_F(ControlsTest, TheSeekButtonFollowsPlayback) {
  theSkin.SeekButton.StepSign = 1;
  calls().position = 100;
  skin::FollowPlayback();
  EXPECT_EQ(theSkin.SeekButton.Left, 110);
  EXPECT_EQ(theSkin.SeekButton.Pushed, 0);
  EXPECT_TRUE(shows(theSkin.SeekButton, kButtons));
  calls().position = 33.3;
  skin::FollowPlayback();
  EXPECT_EQ(theSkin.SeekButton.Left, 53);  // 100 x 0.333 + 20, truncated
  // Not while the video covers the screen and plays, nor during a drag.
  skin::layout.fullScreenVideo = 1;
  calls().position = 0;
  skin::FollowPlayback();
  EXPECT_EQ(theSkin.SeekButton.Left, 53);
  skin::layout.fullScreenVideo = 0;
  theSkin.SeekButton.Pushed = 1;
  skin::FollowPlayback();
  EXPECT_EQ(theSkin.SeekButton.Left, 53);
}

TEST_F(ControlsTest, FollowingPlaybackAdvancesAScrollingTitleOnly) {
  theSkin.InfoView = element(0, 120, 176, 16);
  skin::title.scrollPos = 0;
  skin::FollowPlayback();
  EXPECT_EQ(skin::title.scrollPos, 0);  // centred: not drawn by the tick
  theSkin.InfoView.ScrollText = 1;
  skin::FollowPlayback();
  EXPECT_EQ(skin::title.scrollPos, -16);
}

TEST_F(ControlsTest, FollowingPlaybackDrawsTheTimeWhenTheSkinHasOne) {
  MediaInfo info{};
  info.frameCount = 100;
  info.framesPerSecond = 1;
  engine::playback.mediaInfo = &info;
  theSkin.Time = element(100, 60, 60, 16);
  theSkin.Time.Width = 0;
  skin::FollowPlayback();
  EXPECT_TRUE(same(screenPixel(101, 61), kCleared));
  theSkin.Time.Width = 60;
  skin::FollowPlayback();
  EXPECT_TRUE(same(screenPixel(101, 61), kBackground));  // its normal look under the text
  engine::playback.mediaInfo = nullptr;
}

TEST_F(ControlsTest, ATapOnTheInfoViewFlipsScrolling) {
  theSkin.InfoView = element(0, 120, 176, 16);
  skin::StylusDown(50, 125);
  EXPECT_EQ(theSkin.InfoView.ScrollText, 1);
  skin::StylusDown(50, 125);
  EXPECT_EQ(theSkin.InfoView.ScrollText, 0);
}

}  // namespace
}  // namespace skin_test
