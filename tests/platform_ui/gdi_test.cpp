// Drawing: clipping between windows and repainting what a closed pop-up
// uncovers; 16-bit pixels through bitmaps, block copies, stretching and pixel
// reads; fonts, text extents, alignment and clipping.
#include <algorithm>
#include <cstring>

#include "tests/platform_ui/ui_fixture.h"

namespace lvx_test_ui {
namespace {

using namespace plat;

// Windows of this class fill themselves with the colour in their user data.
LRESULT fillProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  // The colour is read at each paint rather than at creation, so setting GWL_USERDATA before
  // messages are pumped is enough for the first paint to use it.
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLong(w, GWL_USERDATA)));
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, b);
    // The brush lives for one paint only. It is deleted after FillRect has used it, so repeated
    // repaints don't pile up handles.
    DeleteObject(b);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProc(w, msg, wp, lp);
}

class GdiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // SetUp runs before each test, but a window class name can be registered only once, so the
    // static initialiser registers on the first call and keeps the result. The assertion outside
    // it then makes each test fail if that one registration failed.
    static bool registered = [] {
      WNDCLASS c{0, fillProc, u"Filler"};
      return RegisterClass(&c);
    }();
    ASSERT_TRUE(registered);
  }
  // Makes a window, stores its colour and shows it, in that order, so the colour is in place
  // before the window paints in a later pump(). Without a parent the position is on the screen;
  // with one the window is a WS_CHILD and the position is relative to the parent's client area.
  static HWND filler(COLORREF color, int x, int y, int w, int h, HWND parent = nullptr) {
    HWND win = CreateWindowEx(0, u"Filler", u"", parent ? WS_CHILD : 0, x, y, w, h, parent, 0, nullptr);
    SetWindowLong(win, GWL_USERDATA, static_cast<intptr_t>(color));
    ShowWindow(win, SW_SHOW);
    return win;
  }
};

// Each channel is either 0 or 255, so these colours survive the trip through a 16-bit pixel
// unchanged and can be compared directly with what the screen gives back.
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

TEST_F(GdiTest, ClosedPopupIsRepaintedFromBelowAndNeverOverdrawnWhileUp) {
  HWND main = filler(kRed, 0, 0, 176, 200);
  pump();
  // Covers columns and rows 20 to 99, so (50, 50) lies inside it and (5, 5) shows the main window.
  HWND popup = filler(kBlue, 20, 20, 80, 80);
  pump();
  EXPECT_EQ(screenPixel(50, 50), kBlue);
  EXPECT_EQ(screenPixel(5, 5), kRed);
  // The main window repainting itself stays under the pop-up.
  InvalidateRect(main, nullptr, true);
  pump();
  EXPECT_EQ(screenPixel(50, 50), kBlue);
  // Column 19 is the last one left of the pop-up, so a clip region one pixel too wide would show
  // here.
  EXPECT_EQ(screenPixel(19, 50), kRed);
  DestroyWindow(popup);
  pump();
  EXPECT_EQ(screenPixel(50, 50), kRed);
  // The pop-up's last covered pixel, 20 + 80 - 1 = 99 both ways, must be uncovered too.
  EXPECT_EQ(screenPixel(99, 99), kRed);
}

TEST_F(GdiTest, BroughtForwardWindowKeepsItsPopupsAbove) {
  HWND first = filler(kRed, 0, 0, 176, 200);
  // With WS_POPUP instead of WS_CHILD, the window passed as parent becomes the owner: the box has
  // screen coordinates, covers 40 to 79 and is not clipped to its owner.
  HWND box = CreateWindowEx(0, u"Filler", u"", WS_POPUP, 40, 40, 40, 40, first, 0, nullptr);
  SetWindowLong(box, GWL_USERDATA, static_cast<intptr_t>(kGreen));
  ShowWindow(box, SW_SHOW);
  filler(kBlue, 0, 0, 176, 200);  // another window over both
  pump();
  EXPECT_EQ(screenPixel(50, 50), kBlue);
  // Only the owner is named here, yet the box has to rise with it. Point (5, 5) lies outside the
  // box and proves the owner came forward; (50, 50) lies inside and proves the box is still above
  // it.
  ASSERT_TRUE(SetForegroundWindow(first));
  pump();
  EXPECT_EQ(screenPixel(5, 5), kRed);
  EXPECT_EQ(screenPixel(50, 50), kGreen) << "the pop-up fell under its owner";
}

TEST_F(GdiTest, HidingAPopupRepaintsWhatItCovered) {
  filler(kRed, 0, 0, 176, 200);
  HWND popup = filler(kGreen, 0, 100, 176, 50);
  pump();
  // The pop-up covers rows 100 to 149, so row 120 changes from green to red only if hiding
  // repaints the window beneath.
  EXPECT_EQ(screenPixel(10, 120), kGreen);
  ShowWindow(popup, SW_HIDE);
  pump();
  EXPECT_EQ(screenPixel(10, 120), kRed);
}

TEST_F(GdiTest, ParentDrawingLeavesVisibleChildrenAlone) {
  HWND parent = filler(kRed, 0, 0, 100, 100);
  filler(kBlue, 10, 10, 20, 20, parent);
  pump();
  EXPECT_EQ(screenPixel(15, 15), kBlue);
  HDC dc = GetDC(parent);
  HBRUSH green = CreateSolidBrush(kGreen);
  RECT all{0, 0, 100, 100};
  // The rectangle includes the child's area, columns and rows 10 to 29, so only the clipping of
  // the parent's context keeps the child blue.
  FillRect(dc, &all, green);
  EXPECT_EQ(GetPixel(dc, 15, 15), CLR_INVALID);  // not the parent's to read
  ReleaseDC(parent, dc);
  DeleteObject(green);
  EXPECT_EQ(screenPixel(15, 15), kBlue);
  EXPECT_EQ(screenPixel(5, 5), kGreen);
  // The parent covers columns 0 to 99, which makes 100 the first column its fill must not touch.
  EXPECT_EQ(screenPixel(100, 5), RGB(0, 0, 0));  // outside the parent
}

TEST(PixelFormat, BlueInHighBitsRedInLowBits) {
  // Red takes the low five bits, green the middle six and blue the high five, so full red is
  // 0x001F and full blue is 0xF800.
  EXPECT_EQ(toPixel(RGB(255, 0, 0)), 0x001F);
  EXPECT_EQ(toPixel(RGB(0, 255, 0)), 0x07E0);
  EXPECT_EQ(toPixel(RGB(0, 0, 255)), 0xF800);
  EXPECT_EQ(fromPixel(0xF800), RGB(0, 0, 255));
  EXPECT_EQ(fromPixel(0xFFFF), RGB(255, 255, 255));
  // Steps of 97 sample 676 of the 65536 pixel values. Converting a pixel to a colour and back must
  // lose nothing; the other direction cannot promise that, since many colours share one pixel
  // value.
  for (uint32_t p = 0; p < 0x10000; p += 97)
    EXPECT_EQ(toPixel(fromPixel(static_cast<uint16_t>(p))), p);
}

// A memory context holding a 16-bit bitmap made from the given pixels.
struct Memory {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // Takes w * h pixels, row by row from the top. The object owns the context and the bitmap, so it
  // must not be copied: both copies would release the same handles. The previously selected object
  // is kept so that the destructor can put it back.
  Memory(int w, int h, const uint16_t* pixels) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, 16, pixels);
    old = SelectObject(dc, bitmap);
  }
  ~Memory() {
    // Putting the old object back first means the bitmap is no longer selected anywhere when it is
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

TEST_F(GdiTest, BlitCopiesSixteenBitPixelsExactly) {
  const uint16_t pixels[6] = {0x0001, 0x07E0, 0xF800, 0x1234, 0xFFFF, 0x8421};
  Memory m(3, 2, pixels);
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(BitBlt(screen, 10, 20, 3, 2, m.dc, 0, 0, SRCCOPY));
  ReleaseDC(nullptr, screen);
  // The snapshot is one flat array with 176 pixels to a row, so screen point (10, 20) is at index
  // 20 * 176 + 10 = 3530.
  auto shot = ui::snapshotScreen();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(shot[(20 + y) * 176 + 10 + x], pixels[y * 3 + x]) << x << "," << y;
  // Column 13 is the first one past the three copied columns 10 to 12 and must still be black.
  EXPECT_EQ(shot[20 * 176 + 13], 0);
  EXPECT_EQ(GetPixel(m.dc, 2, 0), fromPixel(0xF800));
  // The bitmap has columns 0 to 2, so 3 and -1 are the nearest reads outside it on either side.
  EXPECT_EQ(GetPixel(m.dc, 3, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(m.dc, -1, 0), CLR_INVALID);
}

// The sunken edge: two one-pixel rings, each shadowed top-left and lit
// bottom-right, the lit sides taking the corners they share.
TEST_F(GdiTest, FramesAndSunkenEdgesDrawOnePixelRings) {
  const uint16_t black[36] = {};
  Memory m(6, 6, black);
  drawSunkenEdge(m.dc, RECT{0, 0, 6, 6});
  // One letter stands for one pixel and is turned into a colour by the lambda below. The dots are
  // the 2 x 2 middle, which the edge must leave as it was.
  const char* edge[6] = {"DDDDDL", "DKKKFL", "DK..FL", "DK..FL", "DFFFFL", "LLLLLL"};
  auto colour = [](char c) {
    switch (c) {
      case 'D': return RGB(128, 128, 128);
      case 'K': return RGB(64, 64, 64);
      case 'L': return RGB(255, 255, 255);
      case 'F': return RGB(212, 208, 200);
      default: return RGB(0, 0, 0);
    }
  };
  // The expected colours go through toPixel and fromPixel because the bitmap holds 16 bits a
  // pixel, so greys such as (212, 208, 200) have to be compared after the same rounding.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(GetPixel(m.dc, x, y), fromPixel(toPixel(colour(edge[y][x])))) << x << "," << y;

  Memory f(6, 6, black);
  HBRUSH green = CreateSolidBrush(kGreen);
  // Right and bottom are exclusive: the frame spans columns 1 to 4 and rows 1 to 3, leaving just
  // (2, 2) and (3, 2) unpainted inside it.
  const RECT r{1, 1, 5, 4};
  FrameRect(f.dc, &r, green);
  DeleteObject(green);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
      const bool ring = inside && (x == 1 || x == 4 || y == 1 || y == 3);
      EXPECT_EQ(GetPixel(f.dc, x, y), ring ? kGreen : RGB(0, 0, 0)) << x << "," << y;
    }
}

TEST_F(GdiTest, BlitPastTheScreenEdgeIsClipped) {
  std::vector<uint16_t> pixels(16 * 16, 0x07E0);
  Memory m(16, 16, pixels.data());
  HDC screen = GetDC(nullptr);
  // Only 6 x 6 pixels fit on the 176 x 220 screen from (170, 214), ending at (175, 219). The copy
  // still counts as a success.
  EXPECT_TRUE(BitBlt(screen, 170, 214, 16, 16, m.dc, 0, 0, SRCCOPY));
  // Starting at -8, the 16 pixels cover -8 to 7, so (0, 0) is painted and (8, 8) is the first
  // diagonal point left black.
  EXPECT_TRUE(BitBlt(screen, -8, -8, 16, 16, m.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(screen, 175, 219), kGreen);
  EXPECT_EQ(GetPixel(screen, 0, 0), kGreen);
  EXPECT_EQ(GetPixel(screen, 8, 8), RGB(0, 0, 0));
  // A source rectangle partly outside its bitmap copies only what exists.
  EXPECT_TRUE(BitBlt(screen, 50, 50, 16, 16, m.dc, 8, 8, SRCCOPY));
  // From source column 8 only 8 of the 16 requested columns exist, so they land on 50 to 57 and 58
  // keeps its old colour. The rows work the same way.
  EXPECT_EQ(GetPixel(screen, 57, 57), kGreen);
  EXPECT_EQ(GetPixel(screen, 58, 58), RGB(0, 0, 0));
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, CopiesFarOutsideAreRefused) {
  std::vector<uint16_t> pixels(4, 0x07E0);
  Memory m(2, 2, pixels.data());
  HDC screen = GetDC(nullptr);
  // The right edge would be 0x7FFFFFF0 + 100, beyond the largest 32-bit signed value. Unlike a
  // copy that merely crosses the screen edge, this one must report failure.
  EXPECT_FALSE(BitBlt(screen, 0x7FFFFFF0, 0, 100, 100, m.dc, 0, 0, SRCCOPY));
  // The source runs from -2147483632 to 15, so its right edge does fit in 32 bits, and the call
  // must still be refused.
  EXPECT_FALSE(StretchBlt(screen, 0, 0, 176, 220, m.dc, -0x7FFFFFF0, 0, 0x7FFFFFFF, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0, 0, 0));
  ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, FillsAndTextAtTheEndsOfTheRangeDrawNothing) {
  HDC screen = GetDC(nullptr);
  HBRUSH b = CreateSolidBrush(kRed);
  // Both rectangles are 255 wide and lie at opposite ends of the coordinate range. Arithmetic that
  // wrapped round could bring them back onto the screen.
  RECT farRight{0x7FFFFF00, 0, 0x7FFFFFFF, 10};
  RECT wraps{-0x7FFFFFFF, 0, -0x7FFFFF00, 10};
  FillRect(screen, &farRight, b);
  FillRect(screen, &wraps, b);
  // Only 15 units remain before the 32-bit limit, so the pen position passes it while the four
  // letters are laid out.
  ExtTextOut(screen, 0x7FFFFFF0, 0, 0, nullptr, u"WWWW", 4, nullptr);
  RECT text{0x7FFFFF00, 0, 0x7FFFFFFF, 20};
  DrawText(screen, u"WWWW", -1, &text, DT_SINGLELINE);
  DeleteObject(b);
  ReleaseDC(nullptr, screen);
  // ASSERT stops at the first painted pixel; EXPECT could report up to 38720 failures, one for
  // each pixel on the screen.
  for (uint16_t p : ui::snapshotScreen()) ASSERT_EQ(p, 0);
}

TEST_F(GdiTest, OverlappingCopyWithinOneSurface) {
  std::vector<uint16_t> pixels(8);
  for (int i = 0; i < 8; ++i) pixels[i] = static_cast<uint16_t>(i + 1);
  Memory m(8, 1, pixels.data());
  // Source columns 0 to 5 overlap destination columns 2 to 7. Copying left to right in place would
  // reread pixels already overwritten and give 1, 2, 1, 2, 1, 2, 1, 2, so the copy has to behave
  // as if the source had been saved first.
  ASSERT_TRUE(BitBlt(m.dc, 2, 0, 6, 1, m.dc, 0, 0, SRCCOPY));
  const uint16_t expected[8] = {1, 2, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetPixel(m.dc, i, 0), fromPixel(expected[i])) << i;
}

// Both pixel lists run row by row: src needs srcW * srcH values and expected needs dstW * dstH,
// because the test indexes them without checking.
struct StretchCase {
  const char* name;
  int srcW, srcH, dstW, dstH;
  std::vector<uint16_t> src;
  std::vector<uint16_t> expected;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class StretchTest : public GdiTest, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(StretchTest, NearestPixel) {
  const StretchCase& c = GetParam();
  Memory src(c.srcW, c.srcH, c.src.data());
  // No initial pixels are needed, since the stretch covers the whole destination.
  Memory dst(c.dstW, c.dstH, nullptr);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, c.dstW, c.dstH, src.dc, 0, 0, c.srcW, c.srcH, SRCCOPY));
  for (int y = 0; y < c.dstH; ++y)
    for (int x = 0; x < c.dstW; ++x)
      EXPECT_EQ(GetPixel(dst.dc, x, y), fromPixel(c.expected[y * c.dstW + x])) << x << "," << y;
}

// The expected values match sampling at the centre of each destination pixel, floor((x + 0.5) *
// srcW / dstW). For "halve", x = 0 gives source index 1 and x = 1 gives index 3, hence {2, 4}.
// Sampling at the left edge would give {1, 3} there and {1, 1, 2} for "widenOnly".
INSTANTIATE_TEST_SUITE_P(
    Sizes, StretchTest,
    ::testing::Values(
        StretchCase{"double", 2, 2, 4, 4, {1, 2, 3, 4}, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        StretchCase{"halve", 4, 1, 2, 1, {1, 2, 3, 4}, {2, 4}},
        StretchCase{"widenOnly", 2, 1, 3, 1, {1, 2}, {1, 2, 2}},
        StretchCase{"same", 2, 1, 2, 1, {5, 6}, {5, 6}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(GdiTest, TwentyFourBitBitmapRowsArePaddedToEvenBytes) {
  // 3 pixels of B, G, R = 9 bytes, padded to 10 a row.
  const uint8_t bits[20] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0xEE,
                            10,  20, 30, 40, 50, 60, 70, 80, 90, 0xEE};
  HBITMAP b = CreateBitmap(3, 2, 1, 24, bits);
  ASSERT_NE(b, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
  // This pixel checks the row stride. With 9 bytes a row instead of 10, the second row would start
  // on the 0xEE filler and read as RGB(20, 10, 238).
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(30, 20, 10));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(90, 80, 70));
  BITMAP info;
  // On success GetObject returns the number of bytes written, not just a non-zero value.
  ASSERT_EQ(GetObject(b, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmBitsPixel, 24);
  // A 24-bit source lands on the 16-bit screen converted.
  HDC screen = GetDC(nullptr);
  BitBlt(screen, 0, 0, 3, 2, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(screen, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(screen, 0, 1), fromPixel(toPixel(RGB(30, 20, 10))));
  ReleaseDC(nullptr, screen);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST_F(GdiTest, BadSizesAndStaleHandlesAreRefused) {
  EXPECT_EQ(CreateBitmap(0, 5, 1, 16, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(5, -1, 1, 16, nullptr), nullptr);
  // At two bytes a pixel this would take 20,000,000,000 bytes, more than a 32-bit size can hold,
  // so the size must be refused rather than wrapped to a small one.
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 16, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
  HBRUSH b = CreateSolidBrush(kRed);
  EXPECT_TRUE(DeleteObject(b));
  // A deleted handle must stay dead: deleting it again, filling with it and selecting it all have
  // to fail without disturbing the context.
  EXPECT_FALSE(DeleteObject(b));
  HDC dc = GetDC(nullptr);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(FillRect(dc, &r, b), 0);
  EXPECT_EQ(SelectObject(dc, b), nullptr);
  // Stock objects are shared and belong to the system, so a request to delete one is refused.
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // already released
}

TEST_F(GdiTest, ABitmapDeletedWhileSelectedStaysUsableUntilDeselected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateBitmap(4, 4, 1, 16, nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  // Deleting succeeds at once although the bitmap is still selected; the surface has to last until
  // the context lets go of it.
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_EQ(SetPixel(dc, 1, 1, kBlue), kBlue);  // still the selected surface
  // Selecting the old object ends the last use of the deleted bitmap, so no second DeleteObject
  // follows.
  SelectObject(dc, old);
  DeleteDC(dc);
}

// Builds a font with all other LOGFONT fields zero. A negative height sets the character height
// and a positive one the height of the whole cell. The caller deletes the font, after selecting
// another one into any context that uses it.
HFONT font(const char16_t* face, int32_t height, int32_t weight = FW_NORMAL) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  wcopy(lf.lfFaceName, face);
  return CreateFontIndirect(&lf);
}

SIZE extent(HDC dc, const char16_t* text) {
  // Starting from -1 exposes a call that reports success without writing a size; even empty text
  // must set the width to 0.
  SIZE s{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32(dc, text, static_cast<int>(wlen(text)), &s));
  return s;
}

TEST_F(GdiTest, MissingFaceFallsBackAndExtentsAddUp) {
  HFONT small = font(u"Tahoma", -11);
  HFONT large = font(u"Tahoma", -22);
  HFONT bold = font(u"Tahoma", -11, FW_BOLD);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_STRNE(fontFamilyName(small), "");
  HDC dc = GetDC(nullptr);
  SelectObject(dc, small);
  SIZE ab = extent(dc, u"AB"), a = extent(dc, u"A"), b = extent(dc, u"B"), none = extent(dc, u"");
  // Widths must simply add up, with no kerning between the two letters.
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  EXPECT_GT(a.cx, 0);
  EXPECT_EQ(none.cx, 0);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(ab.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // The font was asked for with height -11, which leaves out internal leading, so the cell may be
  // somewhat taller than 11 but not smaller.
  EXPECT_GE(tm.tmHeight, 11);
  EXPECT_LE(tm.tmHeight, 16);
  SIZE text = extent(dc, u"Lumivexor");
  SelectObject(dc, large);
  SIZE bigger = extent(dc, u"Lumivexor");
  // Twice the height should give about twice the size; a factor of 1.5 leaves room for rounding in
  // the glyph widths.
  EXPECT_GT(bigger.cx, text.cx * 3 / 2);
  EXPECT_GT(bigger.cy, text.cy * 3 / 2);
  SelectObject(dc, bold);
  EXPECT_GT(extent(dc, u"Lumivexor").cx, text.cx);
  // A positive height asks for the cell height.
  HFONT cell = font(u"Tahoma", 20);
  SelectObject(dc, cell);
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  // The last font is still selected here, so a stock font takes its place before the loop deletes
  // all four.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  ReleaseDC(nullptr, dc);
  for (HFONT f : {small, large, bold, cell}) EXPECT_TRUE(DeleteObject(f));
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
}

// The bounding box of pixels that differ from `background` within a region.
RECT inkBox(const RECT& area, COLORREF background) {
  // The box starts inside out, so the first differing pixel sets all four sides. Right and bottom
  // are exclusive, hence the + 1 below. If no pixel differs, right stays at -1 and left at 1000.
  // The area must lie within the 176 x 220 screen, as the index is not checked.
  RECT box{1000, 1000, -1, -1};
  auto shot = ui::snapshotScreen();
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (fromPixel(shot[y * 176 + x]) != background) {
        box.left = std::min<int32_t>(box.left, x);
        box.top = std::min<int32_t>(box.top, y);
        box.right = std::max<int32_t>(box.right, x + 1);
        box.bottom = std::max<int32_t>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(GdiTest, ClippedTextStaysInsideItsRectangle) {
  HFONT f = font(u"DejaVu Sans", -16);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, f);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  RECT clip{20, 20, 60, 30};
  // The text starts left of and above the clip rectangle, and ten wide letters run past its right
  // side, so unclipped drawing would be caught.
  ASSERT_TRUE(ExtTextOut(dc, 10, 15, ETO_CLIPPED, &clip, u"WWWWWWWWWW", 10, nullptr));
  RECT ink = inkBox(RECT{0, 0, 176, 220}, RGB(0, 0, 0));
  EXPECT_GE(ink.left, clip.left);
  EXPECT_GE(ink.top, clip.top);
  EXPECT_LE(ink.right, clip.right);
  EXPECT_LE(ink.bottom, clip.bottom);
  // An empty box, left 1000 and right -1, would pass the four checks above, so this one makes sure
  // that something was drawn.
  EXPECT_GT(ink.right, ink.left) << "nothing drawn inside the rectangle";
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
}

TEST_F(GdiTest, OpaqueBackgroundFillsTheCellTransparentLeavesIt) {
  HDC dc = GetDC(nullptr);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, kBlue);
  SetBkMode(dc, OPAQUE);
  ExtTextOut(dc, 10, 10, 0, nullptr, u"i", 1, nullptr);
  SIZE s = extent(dc, u"i");
  EXPECT_EQ(screenPixel(10, 10), kBlue);
  // The background covers exactly the text extent: this is the last pixel of the cell, and the
  // next check looks at the first column beyond it.
  EXPECT_EQ(screenPixel(10 + s.cx - 1, 10 + s.cy - 1), kBlue);
  EXPECT_EQ(screenPixel(10 + s.cx, 10), RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  ExtTextOut(dc, 100, 10, 0, nullptr, u"i", 1, nullptr);
  EXPECT_EQ(screenPixel(100, 10), RGB(0, 0, 0));
  ReleaseDC(nullptr, dc);
}

struct AlignCase {
  const char* name;
  uint32_t format;
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
class AlignTest : public GdiTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignTest, SingleLineTextSitsWhereAsked) {
  HFONT f = font(u"DejaVu Sans", -12);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, f);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kRed);
  RECT area{20, 40, 160, 80};
  // DrawText gets a copy, so that the expected position is worked out from the unchanged area.
  RECT r = area;
  uint32_t format = GetParam().format | DT_SINGLELINE;
  DrawText(dc, u"Menu", -1, &r, format);
  SIZE s = extent(dc, u"Menu");
  // The opaque cell shows exactly where the text went.
  RECT cell = inkBox(area, RGB(0, 0, 0));
  EXPECT_EQ(cell.right - cell.left, s.cx);
  EXPECT_EQ(cell.bottom - cell.top, s.cy);
  int width = area.right - area.left, height = area.bottom - area.top;
  // Left and top are the defaults, because DT_LEFT and DT_TOP are zero and cannot be tested as
  // bits. For a text 30 wide, centring in this area gives 20 + (140 - 30) / 2 = 75.
  int expectX = area.left, expectY = area.top;
  if (format & DT_CENTER) expectX = area.left + (width - s.cx) / 2;
  if (format & DT_RIGHT) expectX = area.right - s.cx;
  if (format & DT_VCENTER) expectY = area.top + (height - s.cy) / 2;
  if (format & DT_BOTTOM) expectY = area.bottom - s.cy;
  EXPECT_EQ(cell.left, expectX);
  EXPECT_EQ(cell.top, expectY);
  RECT calc{0, 0, 200, 0};
  // DT_CALCRECT only measures: it returns the text height and shrinks the right side from 200 to
  // the text width.
  EXPECT_EQ(DrawText(dc, u"Menu", -1, &calc, DT_CALCRECT | DT_SINGLELINE), s.cy);
  EXPECT_EQ(calc.right, s.cx);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlignTest,
                         ::testing::Values(AlignCase{"topLeft", DT_TOP | DT_LEFT},
                                           AlignCase{"centre", DT_CENTER},
                                           AlignCase{"right", DT_RIGHT},
                                           AlignCase{"centreMiddle", DT_CENTER | DT_VCENTER},
                                           AlignCase{"rightBottom", DT_RIGHT | DT_BOTTOM}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(GdiTest, DrawTextClipsToItsRectangleUnlessTold) {
  HDC dc = GetDC(nullptr);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  RECT r{10, 10, 30, 40};
  DrawText(dc, u"WWWWWWWWWWWW", -1, &r, DT_SINGLELINE);
  RECT ink = inkBox(RECT{0, 0, 176, 220}, RGB(0, 0, 0));
  EXPECT_LE(ink.right, 30);
  // The first drawing is wiped so that the second ink box shows only the unclipped text.
  clearScreen(RGB(0, 0, 0));
  DrawText(dc, u"WWWWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  ink = inkBox(RECT{0, 0, 176, 220}, RGB(0, 0, 0));
  EXPECT_GT(ink.right, 30);
  ReleaseDC(nullptr, dc);
}

TEST_F(GdiTest, WordBreakWrapsAndEllipsisFits) {
  HDC dc = GetDC(nullptr);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  RECT r{0, 0, 60, 0};
  int h = DrawText(dc, u"one two three four five", -1, &r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(h, tm.tmHeight);
  // The measured height must be a whole number of lines, with no extra space between them or after
  // the last.
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_LE(r.right, 60);
  RECT e{0, 0, 60, 20};
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  // DT_NOCLIP matters here: with clipping on, text that was too long would be cut at 60 anyway and
  // the test would pass without any shortening.
  DrawText(dc, u"a very long title that does not fit", -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  RECT ink = inkBox(RECT{0, 0, 176, 220}, RGB(0, 0, 0));
  EXPECT_LE(ink.right, 60);
  ReleaseDC(nullptr, dc);
}

}  // namespace
}  // namespace lvx_test_ui
