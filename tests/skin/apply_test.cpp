// Applying a skin to a running window, and the skin's entries in the
// engine's table of UI calls.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "skin/ui_ops.h"
#include "tests/skin/skin_fixture.h"

namespace skin_test {
namespace {

using skin::theSkin;

// Skins here are written to a temporary home as real .vxs files, so ApplySkin reads them by path
// as it would read an installed skin.
class ApplyTest : public SkinTest {
 protected:
  std::u16string write(const std::string& name, const std::string& text) {
    return plat::fromUtf8(home_.write(name, text));
  }
  // Takes the window's waiting messages off the queue without dispatching them and reports whether
  // a playlist refresh was among them. It empties the queue, so a second call sees just what was
  // posted in between.
  static bool refreshPosted(plat::HWND window) {
    plat::MSG m;
    bool seen = false;
    while (plat::PeekMessage(&m, window, 0, 0, plat::PM_REMOVE)) seen |= m.message == skin::kMsgRefreshPlaylist;
    return seen;
  }
  lvx::test::TempHome home_;
};

// VolumeButton is written with Left=0 although its area starts at 130, so a button found inside
// the area was put there by ApplySkin and not by the file.
const char kFullSkin[] =
    "[PocketPC]\r\n[ViewPort]\r\nLeft=0\r\nTop=20\r\nWidth=176\r\nHeight=150\r\n\r\n"
    "[InfoView]\r\nLeft=0\r\nTop=2\r\nWidth=176\r\nHeight=16\r\n\r\n"
    "[SeekArea]\r\nLeft=20\r\nTop=180\r\nWidth=100\r\nHeight=8\r\n\r\n"
    "[SeekButton]\r\nLeft=20\r\nTop=180\r\nWidth=10\r\nHeight=8\r\nBigStep=10\r\n\r\n"
    "[VolumeArea]\r\nLeft=130\r\nTop=180\r\nWidth=40\r\nHeight=8\r\n\r\n"
    "[VolumeButton]\r\nLeft=0\r\nTop=180\r\nWidth=10\r\nHeight=8\r\nBigStep=5\r\n\r\n";

TEST_F(ApplyTest, ApplyingASkinSetsUpTheWindow) {
  char16_t path[skin::kSkinPathChars] = {};
  plat::wcopy(path, write("a.vxs", kFullSkin));
  theSkin.SeekButton.Pushed = 1;  // a drag of the old skin ends
  // 65535 fills the low word, the left channel, and leaves the right at zero. The left channel
  // places the button: 100 % of the free travel of 40 - 10 = 30 pixels.
  plat::waveOutSetVolume(nullptr, 65535u);
  skin::ApplySkin(path, window_);
  EXPECT_EQ(plat::WString(settings_.skinPath), plat::WString(path));
  EXPECT_EQ(theSkin.SeekButton.Pushed, 0);
  EXPECT_EQ(theSkin.VolumeButton.Left, 160);  // placed by the device volume: 130 + 30
  ASSERT_NE(skin::lists.PlaylistList, nullptr);
  ASSERT_NE(skin::lists.MediaInfoList, nullptr);
  EXPECT_EQ(plat::WString(skin::title.titleText), u" (No File) ");
  EXPECT_TRUE(refreshPosted(window_));
  // KillTimer succeeds only if the timer exists, so it serves as the probe for a running tick and
  // removes it as well.
  EXPECT_TRUE(plat::KillTimer(window_, skin::kTimerSeekTick));  // SeekTick ran
}

TEST_F(ApplyTest, ASkinWithoutSeekButtonStopsTheSeekTick) {
  char16_t path[skin::kSkinPathChars] = {};
  plat::wcopy(path, write("a.vxs", kFullSkin));
  skin::ApplySkin(path, window_);
  // Kept because ApplySkin puts new handles into skin::lists, and the old one is needed to see
  // that its window is gone.
  plat::HWND oldList = skin::lists.PlaylistList;
  plat::wcopy(path, write("b.vxs", "[PocketPC]\r\n[ViewPort]\r\nWidth=176\r\nHeight=100\r\n\r\n"));
  // A leftover position. The second skin has no VolumeButton section, so the value must fall back
  // to 0 and not survive from before.
  theSkin.VolumeButton.Left = 77;
  skin::ApplySkin(path, window_);
  EXPECT_FALSE(plat::KillTimer(window_, skin::kTimerSeekTick));
  EXPECT_FALSE(plat::IsWindow(oldList));  // the lists were made anew
  EXPECT_NE(skin::lists.PlaylistList, nullptr);
  EXPECT_EQ(theSkin.VolumeButton.Left, 0);
}

// A skin applied while an item plays shows the Play button's playing look
// (its buttons start popped up); paused or idle, the paused look.
TEST_F(ApplyTest, ASkinAppliedWhilePlayingKeepsThePlayingLook) {
  char16_t path[skin::kSkinPathChars] = {};
  plat::wcopy(path, write("a.vxs", kFullSkin));
  struct Case {
    plat::DWORD thread;
    uint8_t paused;
    int32_t pushed;
  };
  // The id 7 belongs to no real thread; being non-zero is enough to count as playing. The order
  // matters: the flag has to rise from 0 to 1 and then fall again, so a value carried over from
  // the skin before would fail.
  for (const Case& c : {Case{0, 0, 0}, Case{7, 0, 1}, Case{7, 1, 0}}) {
    engine::playback.playbackThreadId = c.thread;
    engine::playback.paused = c.paused;
    skin::ApplySkin(path, window_);
    EXPECT_EQ(theSkin.PlayButton.Pushed, c.pushed) << c.thread << " " << int(c.paused);
  }
  engine::playback.playbackThreadId = 0;
  engine::playback.paused = 0;
}

TEST_F(ApplyTest, TheEngineTableReachesTheSkin) {
  // The engine names buttons by its own enum and calls through this table, so the checks below
  // compare each call with its effect on theSkin, the screen and the layout.
  engine::UiOps ops;
  skin::fillUiOps(ops);
  usePictures();
  theSkin.PlayButton = element(10, 10, 20, 20);
  ops.DrawPushed(engine::SkinButton::PlayButton);
  EXPECT_TRUE(ops.IsPushed(engine::SkinButton::PlayButton));
  EXPECT_TRUE(same(screenPixel(20, 20), kButtons));
  ops.DrawNormal(engine::SkinButton::PlayButton);
  EXPECT_TRUE(same(screenPixel(20, 20), kBackground));
  theSkin.FFWDButton.Pushed = 1;
  ops.ClearPushed(engine::SkinButton::FFWDButton);
  EXPECT_EQ(theSkin.FFWDButton.Pushed, 0);
  theSkin.ViewPort = element(3, 21, 170, 150);
  // Centred in the ViewPort: left 3 + (170 - 160) / 2 = 8, top 21 + (150 - 120) / 2 = 36. The row
  // gap is what a 176-pixel screen row has left over, 176 - 160 = 16.
  skin::LayOutPicture(160, 120);
  EXPECT_EQ(ops.pictureTop(), 36);
  EXPECT_EQ(ops.pictureLeft(), 8);
  EXPECT_EQ(ops.rowGap(), 16);
  EXPECT_EQ(ops.originOffset(), 36 * 176 + 8);
  ops.setFullScreenVideo(true);
  EXPECT_TRUE(ops.fullScreenVideo());
  ASSERT_NE(ops.UpdateTitle, nullptr);
  ASSERT_NE(ops.DrawTitle, nullptr);
  skin::title.scrollPos = 0;
  // One drawing moves the title 16 pixels to the left, which shows that the entry reached the
  // skin's own title.
  ops.DrawTitle();
  EXPECT_EQ(skin::title.scrollPos, -16);
}

}  // namespace
}  // namespace skin_test
