// The title, the time, the duration text and the two lists.
#include <gtest/gtest.h>

#include "media/reader_api.h"
#include "platform/controls.h"
#include "platform/text.h"
#include "tests/skin/skin_fixture.h"

namespace skin_test {
namespace {

using skin::theSkin;

// The fixture supplies a skin with both pictures, a ViewPort for the lists and a 16 pixel high
// InfoView with white text at the bottom of the screen, then creates the lists. The white text
// matters to inkOf, which recognises ink by its green part.
class TextTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    usePictures();
    theSkin.ViewPort = element(0, 20, 176, 150);
    theSkin.InfoView = element(0, 176, 176, 16);
    theSkin.InfoView.FontRed = 255;
    theSkin.InfoView.FontGreen = 255;
    theSkin.InfoView.FontBlue = 255;
    // The lists take position and colours from the skin when they are created, so this comes after
    // the elements are set. A test that changes them later has to call CreateLists again.
    skin::CreateLists(window_);
  }
  static std::u16string titleText() { return plat::WString(skin::title.titleText); }
  static std::vector<std::u16string> lines(plat::HWND list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < plat::ListView_GetItemCount(list); ++i) out.push_back(plat::ListView_GetItemText(list, i));
    return out;
  }
  // Tests put its address in engine::playback.mediaInfo. As a member it outlives TearDown, which
  // resets the engine state, so the pointer does not dangle in between.
  MediaInfo info_{};
};

TEST(DurationText, MinutesHaveTwoDigitsAndHoursAppearOnlyWhenNotZero) {
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence 1:02:05; the hours have no leading
  // zero. A negative time is shown as zero.
  const std::pair<int64_t, const char16_t*> cases[] = {
      {0, u"00:00"}, {65, u"01:05"}, {3599, u"59:59"}, {3600, u"1:00:00"}, {3725, u"1:02:05"},
      {36000 + 61, u"10:01:01"}, {-5, u"00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(skin::durationText(seconds), text) << seconds;
}

TEST(DurationText, RunningTimeAndPositionComeFromFramesOrAudioBytes) {
  MediaInfo video{};
  video.frameCount = 1500;
  video.framesPerSecond = 25;
  video.currentFrame = 251;
  // 1500 frames at 25 a second make 60 seconds.
  EXPECT_EQ(skin::durationText(skin::runningTime(&video, 0)), u"01:00");
  // The 50 percent passed in has no effect for video: half of the 60 seconds would be 30, but the
  // frame counter gives 10.
  EXPECT_EQ(skin::playingPosition(&video, 0, 50), 10);  // 251 / 25, truncated
  video.frameCount = 3600;
  video.framesPerSecond = 1;
  EXPECT_EQ(skin::durationText(skin::runningTime(&video, 0)), u"1:00:00");
  video.framesPerSecond = 0;  // a broken rate gives no time rather than a wild one
  EXPECT_EQ(skin::runningTime(&video, 0), 0);
  MediaInfo sound{};
  sound.audioBytes = 1600000;
  // The bitrate is in bits: 128000 / 8 = 16000 bytes a second, and 1600000 / 16000 = 100 seconds.
  EXPECT_EQ(skin::runningTime(&sound, 128000), 100);
  // 25.5 percent of 1600000 bytes is 408000, which makes 25.5 seconds, truncated to 25. The
  // negative bitrate is used by its size, without its sign.
  EXPECT_EQ(skin::playingPosition(&sound, -128000, 25.5), 25);  // 408000 / 16000
  EXPECT_EQ(skin::runningTime(&sound, 0), 0);
  // The division by 8 truncates to 0, so a bitrate that is not zero can still give a rate of zero;
  // it must be caught after this division, not only before it.
  EXPECT_EQ(skin::runningTime(&sound, 7), 0);  // 7 / 8 bytes a second: 0
  sound.audioBytes = 0;
  EXPECT_EQ(skin::durationText(skin::runningTime(&sound, 128000)), u"00:00");
  EXPECT_EQ(skin::durationText(skin::playingPosition(&sound, 128000, 50)), u"00:00");
  EXPECT_EQ(skin::runningTime(nullptr, 128000), 0);
}

TEST(ScrollingTitle, AWideTitleIsFollowedByItsCopyANarrowOneWraps) {
  // In the first row the title ends at -210 + 300 = 90, inside the area of 100, so its copy starts
  // there. At -150 it ends at 150 and no copy is needed. For the narrow title the copy is one area
  // width away: -16 + 100 = 84 is visible, 10 + 100 = 110 is not. Once it has left, -61 + 100 = 39
  // is its new position.
  const struct { int32_t pos; int64_t cx; int32_t after; bool second; int32_t secondX; } cases[] = {
      {-210, 300, -210, true, 90},  // 300 wide in 100: the copy follows at 90
      {-150, 300, -150, false, 0},  // the title still fills the area
      {-301, 300, -1, false, 0},    // left the area: moves on by its width
      {-16, 60, -16, true, 84},     // 60 wide: the copy at pos + Left + W
      {10, 60, 10, false, 0},
      {-61, 60, 39, false, 0},      // wraps with a period of Left + W
  };
  for (const auto& c : cases) {
    skin::ScrollPlacement p = skin::placeScrollingTitle(c.pos, c.cx, 0, 100);
    EXPECT_EQ(p.scrollPos, c.after) << c.pos << " " << c.cx;
    EXPECT_EQ(p.second, c.second) << c.pos << " " << c.cx;
    // secondX is compared only when a second copy is to be drawn; otherwise its value is left
    // open.
    if (c.second) {
      EXPECT_EQ(p.secondX, c.secondX) << c.pos << " " << c.cx;
    }
  }
}

TEST_F(TextTest, TheTitleComesFromThePathOrTheTags) {
  plat::wcopy(engine::session.currentPath, u"\\Storage Card\\Music\\song.mp3");
  info_.frameCount = 3725;
  info_.framesPerSecond = 1;
  engine::playback.mediaInfo = &info_;
  skin::UpdateTitle();
  // 3725 frames at one frame a second give the 1:02:05 after the name.
  EXPECT_EQ(titleText(), u" song.mp3 (1:02:05) ");
  engine::playback.mediaInfo = nullptr;
  plat::wcopy(engine::audio.tagTitle, u"Song");
  plat::wcopy(engine::audio.tagArtist, u"Band");
  skin::UpdateTitle();
  // The path is still set, so this shows that the tags win over it. Without media information
  // there is no duration either.
  EXPECT_EQ(titleText(), u" Band - Song ");
  engine::audio.tagArtist[0] = 0;
  skin::UpdateTitle();
  EXPECT_EQ(titleText(), u" Song ");
  engine::audio.tagTitle[0] = 0;
  engine::session.currentPath[0] = 0;
  skin::UpdateTitle();
  EXPECT_EQ(titleText(), u" (No File) ");
  // A path that ends in a separator shows its last folder, and a web address is kept whole.
  // Playlist lines treat the same kind of address differently and show only its last part.
  const std::pair<const char16_t*, const char16_t*> paths[] = {
      {u"/home/me/Music/", u" Music "},
      {u"http://radio.example/live/stream", u" http://radio.example/live/stream "},
      {u"plain.ogg", u" plain.ogg "}};
  for (const auto& [path, expected] : paths) {
    plat::wcopy(engine::session.currentPath, path);
    skin::UpdateTitle();
    EXPECT_EQ(titleText(), expected);
  }
}

TEST_F(TextTest, ALongTitleIsCutWithoutSplittingAPair) {
  // The leading space and 197 letters take 198 units. Only one more fits, so the pair is dropped
  // whole, and the closing space that a short title has is missing as well.
  std::u16string tag(197, u'x');
  tag += u"\U0001F3B5";  // units 199 and 200 of the line (after its leading space)
  plat::wcopy(engine::audio.tagTitle, tag);
  skin::UpdateTitle();
  EXPECT_EQ(titleText(), u" " + std::u16string(197, u'x'));
}

TEST_F(TextTest, TheMediaInformationListIsRefilledOnceTheBitrateIsKnown) {
  info_.audioBytes = 1600000;
  info_.audioSampleRate = 44100;
  info_.audioChannels = 2;
  engine::playback.mediaInfo = &info_;
  plat::wcopy(engine::audio.tagTitle, u"Song");
  plat::wcopy(engine::audio.tagArtist, u"Band");
  // This line is a marker: if it is still there the list was not refilled. An index of -1 adds at
  // the end.
  skin::AddMediaInfoItem(u"before", -1);
  skin::UpdateTitle();  // bitrate 0: the list keeps what it showed
  EXPECT_EQ(lines(skin::lists.MediaInfoList), std::vector<std::u16string>{u"before"});
  engine::audio.decoderBitrate = 128000;
  skin::UpdateTitle();
  EXPECT_EQ(titleText(), u" Band - Song (01:40) ");
  // The marker is gone, so the list was emptied first and not just extended. The time is 1600000 /
  // 16000 = 100 seconds, and both rates are shown in whole thousands, so 44100 becomes 44.
  EXPECT_EQ(lines(skin::lists.MediaInfoList),
            (std::vector<std::u16string>{u"TITLE=Song", u"ARTIST=Band", u"ALBUM=", u"RUNNING TIME=01:40",
                                         u"BITRATE=128Kbps", u"SAMPLE RATE=44khz", u"STEREO"}));
  info_.audioChannels = 1;
  skin::UpdateTitle();
  EXPECT_EQ(lines(skin::lists.MediaInfoList).back(), u"MONO");
}

TEST_F(TextTest, PlaylistLinesShowThePartAfterTheLastSeparator) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"\\Storage Card\\a.mp3", u"a.mp3"}, {u"/music/b.ogg", u"b.ogg"}, {u"nofolder.avi", u"nofolder.avi"},
      {u"http://host/radio/live", u"live"}, {u"http://host/", u""}};
  for (const auto& [path, line] : cases) skin::AddPlaylistItem(path, -1);
  // Index 0 inserts at the front and moves the five earlier lines down by one, which is why they
  // are compared at i + 1 below.
  skin::AddPlaylistItem(u"/first.mp3", 0);
  std::vector<std::u16string> got = lines(skin::lists.PlaylistList);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], u"first.mp3");
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(got[i + 1], cases[i].second);
  // A line of 250 units is cut to 199.
  skin::AddMediaInfoItem(std::u16string(250, u'm').c_str(), -1);
  EXPECT_EQ(lines(skin::lists.MediaInfoList).back(), std::u16string(199, u'm'));
}

// Stands in for the window's list procedure: hands everything on.
plat::LRESULT listProcedure(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  // The previous procedure must be called for messages that are not handled here; without it the
  // control would not answer the colour and column queries in the next test.
  return plat::CallWindowProc(skin::previousListProcedure(w), w, msg, wp, lp);
}

TEST_F(TextTest, ListsTakeTheirElementsColoursAndReleaseTheirFontsWhenRecreated) {
  theSkin.PlaylistView.BackRed = 10;
  theSkin.PlaylistView.FontGreen = 200;
  skin::windowLink().listProcedure = listProcedure;
  // SetUp has already created the lists, but before these colours and the procedure were set, so
  // they are created again.
  skin::CreateLists(window_);
  plat::HWND list = skin::lists.PlaylistList;
  EXPECT_EQ(plat::SendMessage(list, plat::LVM_GETBKCOLOR, 0, 0), plat::RGB(10, 0, 0));
  EXPECT_EQ(plat::SendMessage(list, plat::LVM_GETTEXTCOLOR, 0, 0), plat::RGB(0, 200, 0));
  // The column is 19 pixels narrower than the ViewPort, 157 in all.
  EXPECT_EQ(plat::SendMessage(list, plat::LVM_GETCOLUMNWIDTH, 0, 0), 176 - 19);
  EXPECT_FALSE(plat::IsWindowVisible(list));
  EXPECT_EQ(plat::GetWindowLong(list, plat::GWL_WNDPROC), reinterpret_cast<intptr_t>(listProcedure));
  EXPECT_NE(skin::previousListProcedure(list), nullptr);
  // A window that is not one of the lists has no saved procedure and gives null.
  EXPECT_EQ(skin::previousListProcedure(window_), nullptr);
  // The font handles are copied now because the next CreateLists replaces them in skin::lists.
  plat::HFONT oldFonts[2] = {skin::lists.playlistFont, skin::lists.mediaInfoFont};
  ASSERT_NE(oldFonts[0], nullptr);
  skin::CreateLists(window_);
  EXPECT_FALSE(plat::IsWindow(list));
  for (plat::HFONT f : oldFonts) {
    // A new font may receive the number of a released one. Such a handle is live again, so the
    // check below would fail without any font having leaked.
    if (f == skin::lists.playlistFont || f == skin::lists.mediaInfoFont) continue;  // handle reused
    plat::HDC dc = plat::CreateCompatibleDC(nullptr);
    // SelectObject returns null for a handle that is not a live object, which makes it a test for
    // whether the font was released.
    EXPECT_EQ(plat::SelectObject(dc, f), nullptr) << "a released font is no longer live";
    plat::DeleteDC(dc);
  }
}

plat::COLORREF pixelAt(int32_t x, int32_t y) {
  // A null window gives the context of the whole screen. The test window stands at (0, 0), so
  // screen and window coordinates agree.
  plat::HDC dc = plat::GetDC(nullptr);
  plat::COLORREF c = plat::GetPixel(dc, x, y);
  plat::ReleaseDC(nullptr, dc);
  return c;
}

// The bounding box of the text's ink within a rectangle of the screen: pixels
// whose green (the text colours here have it, the backgrounds do not) is at
// least half on, so anti-aliased edges count.
struct Box {
  // The box starts inside out, so the first ink pixel sets all four sides. If there is none, right
  // stays -1, and tests check that before they rely on the other sides.
  int32_t left = 1000, right = -1, top = 1000, bottom = -1;
};
// x1 and y1 are exclusive: inkOf(0, 176, 176, 192) covers exactly the 16 rows of the InfoView.
Box inkOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Box b;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x)
      if (plat::GetGValue(pixelAt(x, y)) >= 0x80) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST_F(TextTest, ACentredTitleIsDrawnInsideTheInfoViewAndScrollPosMovesAnyway) {
  plat::wcopy(skin::title.titleText, u" Song ");
  clearScreen(kCleared);
  skin::title.scrollPos = 0;
  {
    plat::HDC dc = plat::GetDC(window_);
    skin::DrawTitle(dc);
    plat::ReleaseDC(window_, dc);
  }
  // Each draw moves the position by -16 even when the title is centred and the position is not
  // used for drawing.
  EXPECT_EQ(skin::title.scrollPos, -16);
  Box ink = inkOf(0, 150, 176, 200);
  ASSERT_GE(ink.right, 0) << "no title drawn";
  EXPECT_GE(ink.top, 176);
  EXPECT_LT(ink.bottom, 192);
  // 88 is the middle of the 176 pixel InfoView. The few pixels of tolerance allow for ink that
  // does not fill the measured width of the text evenly.
  EXPECT_NEAR((ink.left + ink.right) / 2, 88, 3);
  EXPECT_TRUE(same(screenPixel(2, 190), kBackground));  // the InfoView's normal look underneath
}

// A skin without its Background picture: the title's old text is cleared
// with a fill before the new one is drawn, never printed over.
TEST_F(TextTest, WithoutABackgroundTheTitleIsClearedBeforeItIsDrawn) {
  // The handle is set aside and put back after the drawing, so the skin holds its picture again
  // when TearDown resets it.
  plat::HBITMAP background = theSkin.BackgroundImage;
  theSkin.BackgroundImage = nullptr;
  theSkin.InfoView.ScrollText = 1;
  plat::wcopy(skin::title.titleText, u"");
  // Pure green counts as ink for inkOf, so the whole screen starts as old text. The title itself
  // is empty, which means that any green left in the InfoView can only be what was not cleared.
  clearScreen(plat::RGB(0, 255, 0));  // what an earlier title left
  {
    plat::HDC dc = plat::GetDC(window_);
    skin::DrawTitle(dc);
    plat::ReleaseDC(window_, dc);
  }
  theSkin.BackgroundImage = background;
  Box ink = inkOf(0, 176, 176, 192);
  EXPECT_LT(ink.right, 0) << "the old text is still there";
  EXPECT_TRUE(same(screenPixel(2, 170), plat::RGB(0, 255, 0)));  // outside the InfoView: untouched
}

TEST_F(TextTest, AScrollingTitleStartsAtScrollPos) {
  theSkin.InfoView.ScrollText = 1;
  plat::wcopy(skin::title.titleText, u" Song ");
  clearScreen(kCleared);
  skin::title.scrollPos = 40;
  {
    plat::HDC dc = plat::GetDC(window_);
    skin::DrawTitle(dc);
    plat::ReleaseDC(window_, dc);
  }
  // Drawing uses the position first and moves it afterwards: the text appears at 40, and 24 is
  // stored for the next draw.
  EXPECT_EQ(skin::title.scrollPos, 24);
  Box ink = inkOf(0, 150, 176, 200);
  ASSERT_GE(ink.right, 0);
  EXPECT_GE(ink.left, 40);
  // The title begins with a space, so its first ink lies a little to the right of 40 but not far
  // from it.
  EXPECT_LT(ink.left, 40 + 12);
}

TEST_F(TextTest, TheTimeIsRightAlignedAndOnlyDrawnWhileAFileIsOpen) {
  // The element covers x from 100 to 169 and y from 2 to 17. Right alignment therefore puts the
  // last ink just below 170 and leaves the left part free.
  theSkin.Time = element(100, 2, 70, 16);
  theSkin.Time.FontGreen = 255;
  clearScreen(kCleared);
  {
    plat::HDC dc = plat::GetDC(window_);
    // Without media information the call must leave the screen alone, background included, so the
    // pixel inside the element keeps the cleared colour.
    skin::DrawTime(dc);  // nothing open
    EXPECT_TRUE(same(screenPixel(110, 10), kCleared));
    info_.frameCount = 100;
    info_.framesPerSecond = 1;
    info_.currentFrame = 65;
    engine::playback.mediaInfo = &info_;
    skin::DrawTime(dc);
    plat::ReleaseDC(window_, dc);
  }
  Box ink = inkOf(90, 0, 176, 30);
  ASSERT_GE(ink.right, 0);
  EXPECT_GE(ink.right, 160);
  EXPECT_LT(ink.right, 170);
  EXPECT_GT(ink.left, 110);
  // Near the top left corner there is no text, so the colour there shows that the element's
  // background was drawn under the time.
  EXPECT_TRUE(same(screenPixel(101, 3), kBackground));
}

}  // namespace
}  // namespace skin_test
