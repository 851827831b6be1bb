// The shipped skins drawn on the headless host, compared pixel for pixel
// with committed pictures: with no item, with a paused video frame in the
// ViewPort, and with both lists over an audio item. The window's painting is
// done here the way the main window paints (background, paused picture,
// title, every control in its state), so what is compared is the skin's own
// drawing. tests/skin/regen_goldens.sh rewrites the pictures on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/reader_api.h"
#include "platform/controls.h"
#include "platform/host.h"
#include "platform/text.h"
#include "tests/skin/skin_fixture.h"
#include "tests/support/host_session.h"

namespace skin_test {
namespace {

using skin::theSkin;

// A paused video frame: colour bars over a grey ramp, 160 x 120.
plat::HBITMAP videoFrame() {
  constexpr int32_t w = 160, h = 120;
  // Eight bars over 160 pixels make each 20 wide: x 0 to 19 gives index 0, x 140 to 159 gives
  // index 7.
  static const plat::COLORREF bars[] = {plat::RGB(235, 235, 235), plat::RGB(235, 235, 16), plat::RGB(16, 235, 235),
                                        plat::RGB(16, 235, 16),   plat::RGB(235, 16, 235), plat::RGB(235, 16, 16),
                                        plat::RGB(16, 16, 235),   plat::RGB(16, 16, 16)};
  std::vector<uint16_t> bits(w * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Dividing by w - 1 lets the ramp reach both ends: 0 at x 0 and 255 at x 159.
      uint32_t grey = static_cast<uint32_t>(x * 255 / (w - 1));
      bits[y * w + x] = plat::toPixel(y < 80 ? bars[x * 8 / w] : plat::RGB(grey, grey, grey));
    }
  // CreateBitmap copies the pixels, so the vector may go. The caller owns the bitmap; the fixture
  // keeps it in still_ and deletes it in TearDown.
  return plat::CreateBitmap(w, h, 1, 16, bits.data());
}

// The parameter is the name of a skin. A scene sets the engine's state, calls apply(), arranges
// lists, picture and seek position, then calls paint() and compare(). The order counts, because
// ApplySkin makes the lists anew and paint() covers what was drawn before it.
class GoldenTest : public SkinTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    // Gives pixels that nothing draws on a known colour, so they compare equal from run to run.
    clearScreen(kCleared);
    plat::wcopy(path_, plat::fromUtf8(std::string(LVX_PROGRAM_FOLDER) + "/Skins/" + GetParam() + ".vxs"));
    // Index 1 with last index 2 means the second of three entries, which matches the playlist and
    // the current path of the audio scene.
    skin::windowLink().playlistIndex = [] { return 1; };
    skin::windowLink().playlistLast = [] { return 2; };
  }
  // mediaInfo may point at info_, a member of this fixture, so the engine must let go of it before
  // the object is destroyed.
  void TearDown() override {
    engine::playback.mediaInfo = nullptr;
    if (still_) plat::DeleteObject(still_);
    SkinTest::TearDown();
  }

  void apply() {
    skin::ApplySkin(path_, window_);
    // paint() selects this picture without checking it, so a skin whose background did not load is
    // reported here.
    ASSERT_NE(theSkin.BackgroundImage, nullptr);
    pump();
  }

  // The main window's painting of the whole skin.
  void paint() {
    plat::HDC dc = plat::GetDC(window_);
    {
      // memory_ is the surface the skin's drawing also uses. Selecting, copying and putting the
      // old bitmap back must happen under one hold of the lock, or another drawing could swap the
      // picture in between.
      std::lock_guard<std::recursive_mutex> hold(skin::surfaceLock());
      plat::HGDIOBJ old = plat::SelectObject(memory_, theSkin.BackgroundImage);
      plat::BitBlt(dc, 0, 0, 176, 200, memory_, 0, 0, plat::SRCCOPY);
      plat::SelectObject(memory_, old);
    }
    const skin::SkinElement& v = theSkin.ViewPort;
    // Sampled just inside the ViewPort while the screen shows the bare background; after the title
    // and the controls are drawn the pixel could be something else.
    plat::COLORREF viewPortColour = plat::GetPixel(dc, v.Left + 1, v.Top + 1);
    if (still_ && paused()) {
      plat::RECT r{v.Left, v.Top, v.Left + v.Width, v.Top + v.Height};
      plat::HBRUSH brush = plat::CreateSolidBrush(viewPortColour);
      plat::FillRect(dc, &r, brush);
      plat::DeleteObject(brush);
      int32_t x = v.Left + (v.Width - 160) / 2, y = v.Top + (v.Height - 120) / 2;
      // An odd top row moves down by one: a ViewPort at 20 with height 150 gives 20 + 15 = 35,
      // which becomes 36.
      if (y % 2 != 0) ++y;
      std::lock_guard<std::recursive_mutex> hold(skin::surfaceLock());
      plat::HGDIOBJ old = plat::SelectObject(memory_, still_);
      plat::BitBlt(dc, x, y, 160, 120, memory_, 0, 0, plat::SRCCOPY);
      plat::SelectObject(memory_, old);
    }
    if (theSkin.InfoView.Height > 0) skin::DrawTitle(dc);
    plat::ReleaseDC(window_, dc);
    skin::Skin& s = theSkin;
    const bool isPaused = paused();
    // The wanted look is worked out for the whole table before anything is drawn, because
    // DrawPushed and DrawNormal overwrite Pushed. Command buttons follow their own flag, toggles
    // follow their setting, and Play counts as pushed only while not paused.
    struct Look {
      skin::SkinElement* element;
      bool pushed;
    } looks[] = {
        {&s.PlayButton, s.PlayButton.Pushed == 1 && !isPaused},
        {&s.StopButton, s.StopButton.Pushed == 1},
        {&s.OpenButton, s.OpenButton.Pushed == 1},
        {&s.PlaylistButton, s.PlaylistButton.Pushed == 1},
        {&s.NextButton, s.NextButton.Pushed == 1},
        {&s.PrevButton, s.PrevButton.Pushed == 1},
        {&s.FFWDButton, false},
        {&s.MuteButton, settings_.muted != 0},
        {&s.RotateButton, settings_.rotate != 0},
        {&s.FullScreenButton, settings_.zoom != 0},
        {&s.EQButton, settings_.equalizerOn != 0},
        {&s.RepeatButton, settings_.repeat != 0},
    };
    for (const Look& l : looks) l.pushed ? skin::DrawPushed(*l.element) : skin::DrawNormal(*l.element);
    // The area goes first, since the button lies on top of it and would be painted over.
    skin::DrawNormal(s.SeekArea);
    skin::DrawPushed(s.SeekButton);
    // DrawPushed has set the flag, which on a bar button means a drag is going on. Left at 1 it
    // would keep FollowPlayback from moving the button.
    s.SeekButton.Pushed = 0;
    skin::DrawNormal(s.VolumeArea);
    skin::DrawPushed(s.VolumeButton);
    s.VolumeButton.Pushed = 0;
    // The lists are windows of their own lying over the ViewPort, so they are painted after the
    // skin. UpdateWindow paints at once and does not wait for the queue.
    for (plat::HWND list : {skin::lists.PlaylistList, skin::lists.MediaInfoList})
      if (plat::IsWindowVisible(list)) {
        plat::InvalidateRect(list, nullptr, true);
        plat::UpdateWindow(list);
      }
    pump();
  }

  // Compares the screen with the committed picture, or rewrites it when the
  // regeneration script asks.
  void compare(const std::string& scene) {
    std::string name = std::string(GetParam()) + "-" + scene + ".png";
    std::string golden = std::string(LVX_GOLDEN_DIR) + "/" + name;
    // With the variable set, the screen becomes the new committed picture and nothing is compared,
    // so the test passes whenever the file can be written.
    if (std::getenv("LVX_REGENERATE_GOLDENS")) {
      ASSERT_TRUE(plat::writeScreenshot(golden));
      return;
    }
    std::string shot = lvx::test::scratchPath("skin-golden", name);
    ASSERT_TRUE(plat::writeScreenshot(shot));
    // Both pictures are read back from files, so they have gone through the same writing and
    // loading before the comparison.
    lvx::test::Screenshot want(golden), got(shot);
    ASSERT_NE(want.dc(), nullptr) << golden << " is missing: run tests/skin/regen_goldens.sh";
    ASSERT_NE(got.dc(), nullptr);
    int differing = 0, firstX = -1, firstY = -1;
    // 220 rows take in the 20 below the 200 that paint() fills with the background. The first
    // difference is the topmost one, and the leftmost within its row.
    for (int32_t y = 0; y < 220; ++y)
      for (int32_t x = 0; x < 176; ++x)
        if (plat::GetPixel(want.dc(), x, y) != plat::GetPixel(got.dc(), x, y)) {
          if (differing++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(differing, 0) << name << ": " << differing << " pixels differ, the first at (" << firstX << ", "
                            << firstY << "); the screen is in " << shot;
    // The screenshot stays on disk after a mismatch, where the message above points to it.
    if (differing == 0) std::remove(shot.c_str());
  }

  static bool paused() { return engine::playback.paused.load() != 0; }

  char16_t path_[skin::kSkinPathChars] = {};
  plat::HBITMAP still_ = nullptr;
  MediaInfo info_{};
};

// mediaInfo and still_ stay null here, so the picture shows the bare skin with its controls in
// their starting state.
TEST_P(GoldenTest, NoItem) {
  apply();
  paint();
  compare("empty");
}

TEST_P(GoldenTest, PausedVideoFrame) {
  plat::wcopy(engine::session.currentPath, u"/home/user/Videos/holiday.avi");
  info_.width = 160;
  info_.height = 120;
  info_.frameCount = 1500;
  info_.framesPerSecond = 25;
  // Frame 500 of 1500 is a third of the way: 20 of 60 seconds at 25 frames per second, and the
  // seek position below is 33.3 %.
  info_.currentFrame = 500;
  engine::playback.mediaInfo = &info_;
  // Set before apply(), because ApplySkin picks the Play button's look from the paused flag, and
  // paint() shows the still frame only while paused.
  engine::playback.paused = 1;
  still_ = videoFrame();
  apply();
  skin::LayOutLists();
  skin::LayOutPicture();
  calls().position = 100.0 * 500 / 1500;
  skin::FollowPlayback();
  paint();
  plat::HDC dc = plat::GetDC(window_);
  // paint() does not draw the time, and its background covers any drawn earlier, so the time has
  // to come last.
  skin::DrawTime(dc);
  plat::ReleaseDC(window_, dc);
  compare("paused");
}

TEST_P(GoldenTest, BothListsOverAnAudioItem) {
  plat::wcopy(engine::session.currentPath, u"/home/user/Music/Evening Radio.mp3");
  // Audio bytes with a frame count of zero make this an audio item; with frames, LayOutLists would
  // hide both lists.
  info_.audioBytes = 4800000;
  info_.audioSampleRate = 44100;
  info_.audioChannels = 2;
  engine::playback.mediaInfo = &info_;
  settings_.showPlaylist = settings_.showMediaInfo = 1;
  settings_.repeat = 1;
  apply();
  // Added after apply(), because ApplySkin replaces the list windows and entries added earlier
  // would go with the old ones.
  for (const char16_t* p : {u"/home/user/Music/Morning Drive.mp3", u"/home/user/Music/Evening Radio.mp3",
                            u"/home/user/Music/Night Train.ogg"})
    skin::AddPlaylistItem(p, -1);
  plat::wcopy(engine::audio.tagTitle, u"Evening Radio");
  plat::wcopy(engine::audio.tagArtist, u"The Lumens");
  plat::wcopy(engine::audio.tagAlbum, u"Phone Songs");
  engine::audio.decoderBitrate = 128000;
  skin::LayOutLists();
  // ApplySkin made its title before the tags were filled in, so the title is made again here.
  skin::UpdateTitle();
  // No playback thread is set, so ApplySkin left the button in its paused look; the playing look
  // is set by hand.
  theSkin.PlayButton.Pushed = 1;
  calls().position = 40;
  skin::FollowPlayback();
  paint();
  plat::HDC dc = plat::GetDC(window_);
  skin::DrawTime(dc);
  plat::ReleaseDC(window_, dc);
  compare("lists");
}

// The skin's name becomes the last part of the test's name and the first part of the picture's, as
// in Daylight-empty.png. A skin added here needs three pictures: empty, paused and lists.
INSTANTIATE_TEST_SUITE_P(ShippedSkins, GoldenTest, ::testing::Values("Lumivexor", "Daylight"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace skin_test
