// Placing the picture, the bars and the two lists.
#include <gtest/gtest.h>

#include "media/reader_api.h"
#include "platform/controls.h"
#include "tests/skin/skin_fixture.h"

namespace skin_test {
namespace {

using skin::layout;
using skin::theSkin;

// The menu bar fills rows 200 to 219, right below the 200-row window. Together they make the 176 x
// 220 screen that a full screen picture is centred on.
class LayoutTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    menuBar_ = make(0, 200, 176, 20);
    skin::windowLink().menuBar = menuBar_;
  }
  plat::HWND menuBar_ = nullptr;
};

// The ViewPort, the picture's size and the two settings go in; the fields from top onwards are the
// expected layout.
struct PictureCase {
  const char* what;
  skin::SkinElement viewPort;
  int16_t width, height;
  bool rotate, zoom;
  int16_t top, left;
  int32_t rowGap;
  bool full;
};

TEST_F(LayoutTest, ThePictureIsCentredInTheViewPortOrGoesFullScreen) {
  // A picture that fits is centred in the ViewPort, an odd left edge moving up to even: (176 -
  // 170) / 2 = 3 becomes 4. One that does not fit is centred on the whole screen: 120 x 90 gives
  // top (220 - 90) / 2 = 65 and left (176 - 120) / 2 = 28. Zoomed, 100 x 80 becomes 200 x 160 and
  // is cut to 176; that shows 88 source pixels, so the row gap is 176 - 88 = 88.
  const PictureCase cases[] = {
      {"176 x 144 fits", element(0, 20, 176, 160), 176, 144, false, false, 28, 0, 0, false},
      {"160 x 120 fits with even offsets", element(3, 21, 170, 150), 160, 120, false, false, 36, 8, 16, false},
      {"320 x 240 goes full screen", element(3, 21, 170, 150), 320, 240, false, false, 0, 0, 0, true},
      {"zoom doubles 100 x 80 to 176 x 160", element(0, 20, 176, 160), 100, 80, false, true, 20, 0, 88, false},
      {"rotate lays 100 x 200 out as 200 x 100", element(0, 20, 176, 160), 100, 200, true, false, 50, 0, 0, false},
      {"a ViewPort of 176 takes any width", element(0, 20, 176, 160), 170, 100, false, false, 50, 4, 6, false},
      {"a narrower ViewPort does not", element(4, 20, 170, 160), 172, 100, false, false, 60, 2, 4, true},
      {"full screen centres a small picture", element(0, 20, 100, 100), 120, 90, false, false, 65, 28, 56, true},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts every row from a fresh layout, so a full screen result cannot carry over into the
    // next case.
    skin::resetLayoutForTest();
    theSkin.ViewPort = c.viewPort;
    settings_.rotate = c.rotate;
    settings_.zoom = c.zoom;
    skin::LayOutPicture(c.width, c.height);
    EXPECT_EQ(layout.pictureTop.load(), c.top);
    EXPECT_EQ(layout.pictureLeft.load(), c.left);
    EXPECT_EQ(layout.rowGap.load(), c.rowGap);
    // The offset counts pixels from the screen's top left corner in rows of 176: top 65 and left
    // 28 give 11468.
    EXPECT_EQ(layout.originOffset.load(), c.top * 176 + c.left);
    EXPECT_EQ(layout.fullScreenVideo.load() != 0, c.full);
  }
}

TEST_F(LayoutTest, FullScreenHidesTheBarsUnlessPaused) {
  theSkin.ViewPort = element(3, 21, 170, 150);
  // Laying out a picture also withdraws a pending stop request, which the check after the call
  // relies on.
  engine::playback.stopRequested = 1;
  skin::LayOutPicture(320, 240);
  EXPECT_EQ(engine::playback.stopRequested.load(), 0);
  EXPECT_FALSE(plat::IsWindowVisible(menuBar_));
  plat::RECT r{};
  plat::GetWindowRect(window_, &r);
  // With the bar hidden the window takes over its 20 rows, 200 + 20 = 220; showing the bars gives
  // them back.
  EXPECT_EQ(r.bottom - r.top, 220);
  skin::ShowBars(true);
  EXPECT_TRUE(plat::IsWindowVisible(menuBar_));
  plat::GetWindowRect(window_, &r);
  EXPECT_EQ(r.bottom - r.top, 200);
  // While paused the picture still counts as full screen, but the bar stays on the screen.
  engine::playback.paused = 1;
  skin::LayOutPicture(320, 240);
  EXPECT_TRUE(plat::IsWindowVisible(menuBar_));
  EXPECT_EQ(layout.fullScreenVideo.load(), 1);
}

// A large picture laid out while paused leaves the bar shown, and the full
// screen picture is drawn over it; showing the bars draws it again even so.
TEST_F(LayoutTest, ShowingTheBarsRedrawsABarThatWasNeverHidden) {
  theSkin.ViewPort = element(3, 21, 170, 150);
  engine::playback.paused = 1;
  skin::LayOutPicture(320, 240);
  ASSERT_TRUE(plat::IsWindowVisible(menuBar_));
  // Any paint still due is done now and then dropped from the journal, so a paint found later can
  // come only from ShowBars.
  plat::UpdateWindow(menuBar_);
  lvx_test_ui::journal().take();
  skin::ShowBars(true);
  bool barPainted = false;
  for (const lvx_test_ui::Seen& s : lvx_test_ui::journal().take())
    barPainted |= s.window == menuBar_ && s.message == plat::WM_PAINT;
  EXPECT_TRUE(barPainted);
}

TEST_F(LayoutTest, TheFullScreenSettingIsKeptWhenThePictureFits) {
  theSkin.ViewPort = element(0, 20, 176, 160);
  // The setting turns the full screen flag on without changing the placement: the top is 20 + (160
  // - 144) / 2 = 28 as in the ViewPort, where centring on the screen would give (220 - 144) / 2 =
  // 38.
  settings_.fullScreen = 1;
  skin::LayOutPicture(176, 144);
  EXPECT_EQ(layout.fullScreenVideo.load(), 1);
  EXPECT_EQ(layout.pictureTop.load(), 28);
  EXPECT_TRUE(plat::IsWindowVisible(menuBar_));  // only a picture that does not fit hides the bars
}

// Starts with an audio item, a three-entry playlist and entry 1 as the current one. The lists are
// created before the entries are added, as the entries need a list to go into.
class ListLayoutTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    theSkin.ViewPort = element(0, 20, 176, 150);
    skin::CreateLists(window_);
    info_ = MediaInfo{};
    info_.audioBytes = 1000;
    engine::playback.mediaInfo = &info_;
    // Reads the static at the time of the call, so a test can change the playlist's length after
    // SetUp.
    skin::windowLink().playlistLast = [] { return last; };
    skin::windowLink().playlistIndex = [] { return 1; };
    for (const char16_t* p : {u"/music/a.mp3", u"/music/b.mp3", u"/music/c.mp3"}) skin::AddPlaylistItem(p, -1);
  }
  static plat::RECT placeOf(plat::HWND w) {
    plat::RECT r{};
    plat::GetWindowRect(w, &r);
    return r;
  }
  // Shared by the tests of this class and not reset by SetUp, so a test that changes it must put 2
  // back.
  static inline int32_t last = 2;
  MediaInfo info_{};
};

TEST_F(ListLayoutTest, BothListsShareTheViewPort) {
  settings_.showPlaylist = settings_.showMediaInfo = 1;
  skin::LayOutLists();
  plat::HWND playlist = skin::lists.PlaylistList, media = skin::lists.MediaInfoList;
  EXPECT_TRUE(plat::IsWindowVisible(playlist));
  EXPECT_TRUE(plat::IsWindowVisible(media));
  plat::RECT p = placeOf(playlist), m = placeOf(media);
  EXPECT_EQ(p.top, 20);
  EXPECT_EQ(p.bottom - p.top, 50);
  plat::RECT client{};
  plat::GetClientRect(playlist, &client);
  // The lower list starts 5 pixels below the height of the playlist's client area and runs to the
  // ViewPort's end, 20 + 150 = 170.
  EXPECT_EQ(m.top, 20 + client.bottom + 5);
  EXPECT_EQ(m.bottom, 170);
  // Row 1 is the entry playlistIndex names; laying out the lists marks it by setting both low
  // state bits.
  EXPECT_EQ(plat::ListView_GetItemState(playlist, 1, 3u), 3u);
}

TEST_F(ListLayoutTest, ThePlaylistAloneTakesTheWholeViewPort) {
  settings_.showPlaylist = 1;
  skin::LayOutLists();
  EXPECT_TRUE(plat::IsWindowVisible(skin::lists.PlaylistList));
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.MediaInfoList));
  plat::RECT p = placeOf(skin::lists.PlaylistList);
  EXPECT_EQ(p.top, 20);
  EXPECT_EQ(p.bottom, 170);
  EXPECT_EQ(plat::ListView_GetItemState(skin::lists.PlaylistList, 1, 3u), 3u);
}

TEST_F(ListLayoutTest, ASingleEntryPlaylistShowsOnlyTheMediaInformation) {
  // The list window still holds three rows, so the playlist is hidden because of playlistLast and
  // not because of the number of rows.
  last = 0;
  settings_.showPlaylist = settings_.showMediaInfo = 1;
  skin::LayOutLists();
  last = 2;
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.PlaylistList));
  EXPECT_TRUE(plat::IsWindowVisible(skin::lists.MediaInfoList));
  plat::RECT m = placeOf(skin::lists.MediaInfoList);
  EXPECT_EQ(m.top, 20);
  EXPECT_EQ(m.bottom, 170);
}

TEST_F(ListLayoutTest, WithNeitherViewTheLastVideoPictureIsWiped) {
  usePictures();
  clearScreen(kCleared);
  // The clock count left by the item before decides about the wipe: zero means that it showed no
  // video, so the ViewPort is left alone.
  engine::playback.counters.clockFrames = 0;
  skin::LayOutLists();
  EXPECT_TRUE(same(screenPixel(80, 90), kCleared));  // the item before had no video
  engine::playback.counters.clockFrames = 25;
  skin::LayOutLists();
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.PlaylistList));
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.MediaInfoList));
  EXPECT_TRUE(same(screenPixel(80, 90), kBackground));
  // Row 10 lies above the ViewPort, which begins at row 20, and keeps the cleared colour.
  EXPECT_TRUE(same(screenPixel(80, 10), kCleared));  // only the ViewPort
}

TEST_F(ListLayoutTest, VideoOrNoFileHidesBoth) {
  settings_.showPlaylist = settings_.showMediaInfo = 1;
  skin::LayOutLists();
  info_.frameCount = 10;
  skin::LayOutLists();
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.PlaylistList));
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.MediaInfoList));
  // Back to audio, which shows the lists again, so that the step without a file has something to
  // hide.
  info_.frameCount = 0;
  skin::LayOutLists();
  engine::playback.mediaInfo = nullptr;
  skin::LayOutLists();
  EXPECT_FALSE(plat::IsWindowVisible(skin::lists.MediaInfoList));
}

TEST_F(LayoutTest, RepaintSendsAWholeOrPictureOnlyPaint) {
  lvx_test_ui::journal().take();
  // The journal is read right after the call with no message loop in between, so the paint must be
  // delivered before Repaint returns. An lParam of 1 marks a paint of the picture alone, 0 one of
  // the whole window.
  skin::Repaint(false);
  bool pictureOnly = false;
  for (const lvx_test_ui::Seen& s : lvx_test_ui::journal().take())
    if (s.window == window_ && s.message == plat::WM_PAINT && s.lParam == 1) pictureOnly = true;
  EXPECT_TRUE(pictureOnly);
  skin::Repaint(true);
  bool erased = false, painted = false;
  for (const lvx_test_ui::Seen& s : lvx_test_ui::journal().take()) {
    if (s.window != window_) continue;
    erased |= s.message == plat::WM_ERASEBKGND;
    painted |= s.message == plat::WM_PAINT && s.lParam == 0;
  }
  EXPECT_TRUE(painted);
  EXPECT_TRUE(erased);
}

}  // namespace
}  // namespace skin_test
