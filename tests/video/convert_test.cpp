// The conversion kernels against the independent model, the stated numbers
// of the conversion, the crops and block skipping, and the vector forms
// against the C forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/video/reference.h"
#include "video/convert.h"

using namespace video;
using namespace videotest;

namespace {

// One row of the table behind the EveryForm tests and the loops over kForms. kind picks the model
// to compare with; dither goes into the Call, so the same kind routine can appear twice, once
// direct and once dithered.
struct Form {
  const char* name;
  Kind kind;
  Converter convert;
  bool dither;
  bool needsAvx2;
};

// A dithered form called with the column loop its kind routine gives it
// (over the even cropped width, or every column for the zoomed kinds).
int32_t croppedEven(int32_t width, int32_t limit) { return std::clamp(width, 0, limit) & ~1; }
// Gives a dithered form the plain Converter signature so it can sit in the same tables. F and K
// are template arguments because Converter is a function pointer, which cannot carry captured
// state; each pair of arguments produces a function of its own.
template <DitheredConverter F, Kind K>
void withKindLoop(const uint8_t* luma, int32_t lumaStride, const uint8_t* cr, const uint8_t* cb,
                  int32_t chromaStride, uint16_t* destination, int32_t width, int32_t height,
                  int32_t rowGap, int32_t dither, int32_t brightness, const uint8_t* prevLuma,
                  const uint8_t* prevCr, const uint8_t* prevCb, int32_t compare) {
  int32_t first = 0, end = 0, step = 1;
  switch (K) {
    case Kind::kPlain: end = croppedEven(width, kPlainMaxWidth); break;
    // An odd width is kept here: 87 gives columns 0 to 86, where the plain kind would stop at 85.
    case Kind::kZoomed: end = std::clamp(width, 0, kZoomedMaxWidth); break;
    case Kind::kRotated:
    case Kind::kStrips:
      // Width 230 is cut to 220 and runs from 219 down to 0. Width 1 rounds to 0, so first equals
      // end at -1 and the loop is empty.
      first = croppedEven(width, kRotatedMaxWidth) - 1, end = -1, step = -1;
      break;
    case Kind::kZoomedRotated:
      // end is exclusive, so source column 0 is left out: width 109 runs from 108 down to 1.
      first = std::clamp(width, 0, kZoomedRotatedMaxWidth) - 1, end = 0, step = -1;
      break;
  }
  F(luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, dither, brightness,
    prevLuma, prevCr, prevCb, compare, first, end, step);
}

// The names become parts of test names through the INSTANTIATE line, so they must be unique and
// use letters and digits. The rows ending in Kind and the matching ones ending in Dithered call
// the kind routine with dither off and on; the others call one particular form.
const Form kForms[] = {
    {"PlainDitheredSSE2", Kind::kPlain, withKindLoop<ConvertPlainDithered_SSE2, Kind::kPlain>, true, false},
    {"PlainDitheredAVX2", Kind::kPlain, withKindLoop<ConvertPlainDithered_AVX2, Kind::kPlain>, true, true},
    {"RotatedDitheredSSE2", Kind::kRotated, withKindLoop<ConvertRotatedDithered_SSE2, Kind::kRotated>, true, false},
    {"RotatedDitheredAVX2", Kind::kRotated, withKindLoop<ConvertRotatedDithered_AVX2, Kind::kRotated>, true, true},
    {"StripsDitheredSSE2", Kind::kStrips, withKindLoop<ConvertRotatedStripsDithered_SSE2, Kind::kStrips>, true, false},
    {"StripsDitheredAVX2", Kind::kStrips, withKindLoop<ConvertRotatedStripsDithered_AVX2, Kind::kStrips>, true, true},
    {"ZoomedDitheredSSE2", Kind::kZoomed, withKindLoop<ConvertZoomedDithered_SSE2, Kind::kZoomed>, true, false},
    {"ZoomedDitheredAVX2", Kind::kZoomed, withKindLoop<ConvertZoomedDithered_AVX2, Kind::kZoomed>, true, true},
    {"ZoomedRotatedDitheredSSE2", Kind::kZoomedRotated,
     withKindLoop<ConvertZoomedRotatedDithered_SSE2, Kind::kZoomedRotated>, true, false},
    {"ZoomedRotatedDitheredAVX2", Kind::kZoomedRotated,
     withKindLoop<ConvertZoomedRotatedDithered_AVX2, Kind::kZoomedRotated>, true, true},
    {"PlainDirectC", Kind::kPlain, ConvertPlainDirect_C, false, false},
    {"PlainDirectSSE2", Kind::kPlain, ConvertPlainDirect_SSE2, false, false},
    {"PlainDirectAVX2", Kind::kPlain, ConvertPlainDirect_AVX2, false, true},
    {"PlainKind", Kind::kPlain, ConvertPlain, false, false},
    {"PlainDithered", Kind::kPlain, ConvertPlain, true, false},
    {"RotatedDirectC", Kind::kRotated, ConvertRotatedDirect_C, false, false},
    {"RotatedDirectSSE2", Kind::kRotated, ConvertRotatedDirect_SSE2, false, false},
    {"RotatedDirectAVX2", Kind::kRotated, ConvertRotatedDirect_AVX2, false, true},
    {"RotatedKind", Kind::kRotated, ConvertRotated, false, false},
    {"RotatedDithered", Kind::kRotated, ConvertRotated, true, false},
    {"StripsDirectC", Kind::kStrips, ConvertRotatedStripsDirect_C, false, false},
    {"StripsDirectSSE2", Kind::kStrips, ConvertRotatedStripsDirect_SSE2, false, false},
    {"StripsDirectAVX2", Kind::kStrips, ConvertRotatedStripsDirect_AVX2, false, true},
    {"StripsKind", Kind::kStrips, ConvertRotatedStrips, false, false},
    {"StripsDithered", Kind::kStrips, ConvertRotatedStrips, true, false},
    {"ZoomedDirectC", Kind::kZoomed, ConvertZoomedDirect_C, false, false},
    {"ZoomedDirectSSE2", Kind::kZoomed, ConvertZoomedDirect_SSE2, false, false},
    {"ZoomedDirectAVX2", Kind::kZoomed, ConvertZoomedDirect_AVX2, false, true},
    {"ZoomedKind", Kind::kZoomed, ConvertZoomed, false, false},
    {"ZoomedDithered", Kind::kZoomed, ConvertZoomed, true, false},
    {"ZoomedRotatedDirectC", Kind::kZoomedRotated, ConvertZoomedRotatedDirect_C, false, false},
    {"ZoomedRotatedDirectSSE2", Kind::kZoomedRotated, ConvertZoomedRotatedDirect_SSE2, false, false},
    {"ZoomedRotatedDirectAVX2", Kind::kZoomedRotated, ConvertZoomedRotatedDirect_AVX2, false, true},
    {"ZoomedRotatedKind", Kind::kZoomedRotated, ConvertZoomedRotated, false, false},
    {"ZoomedRotatedDithered", Kind::kZoomedRotated, ConvertZoomedRotated, true, false},
};

// AVX2 code on a processor without it would raise an illegal instruction, so loops over kForms ask
// this before calling a form.
bool runnable(const Form& form) { return !form.needsAvx2 || cpuHasAvx2(); }

class EveryForm : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    if (!runnable(GetParam())) GTEST_SKIP() << "no AVX2 on this processor";
  }
};

struct Size {
  int32_t width, height;
};
// Small planes, odd sizes, sizes at and beyond each kind's limits (excesses
// that are multiples of 4 and that are not), and vector-width edges.
const Size kSizes[] = {{2, 2},     {6, 4},     {7, 5},     {16, 8},    {34, 18},   {33, 17},
                       {176, 144}, {177, 221}, {178, 222}, {180, 226}, {320, 240}, {240, 320},
                       {200, 150}, {90, 112},  {89, 111},  {50, 30},   {222, 178}, {230, 190},
                       {88, 110},  {110, 88},  {111, 89},  {112, 90},  {64, 40},   {130, 66}};

// i equals twice the size index plus compare, and the gap, brightness and padding are picked from
// it. The pairing is therefore fixed: brightness 0, -60 and INT32_MAX run without comparison, 37,
// 300 and INT32_MIN with it. Changing the length of a list shifts which combinations are covered.
TEST_P(EveryForm, MatchesTheModelOverSizesGapsBrightnessAndComparison) {
  const Form& form = GetParam();
  std::mt19937 rng(1234);
  const int32_t gaps[] = {0, 10, -3};
  const int32_t brightness[] = {0, 37, -60, 300, INT32_MAX, INT32_MIN};
  int i = 0;
  for (const Size& size : kSizes) {
    for (int compare = 0; compare < 2; ++compare, ++i) {
      Picture pic = randomPicture(size.width, size.height, rng, (i % 2) * 5, (i % 3) * 3,
                                  compare ? 3 : 0);
      Call call;
      call.rowGap = gaps[i % 3];
      call.brightness = brightness[i % 6];
      call.compare = compare;
      call.dither = form.dither;
      std::string diff = runAndCompare(form.convert, pic, call, reference(form.kind, pic, call));
      EXPECT_EQ(diff, "") << form.name << " " << size.width << "x" << size.height << " gap "
                          << call.rowGap << " brightness " << call.brightness << " compare "
                          << compare;
    }
  }
}

// Mid-grey areas give smooth error chains; small brightness steps move them.
TEST_P(EveryForm, MatchesTheModelOnNearlyFlatPictures) {
  const Form& form = GetParam();
  std::mt19937 rng(99);
  // Seven brightness values, -9 to 9 in steps of 3. rng lives outside the loop, so the noise goes
  // on changing from round to round; luma stays within 117 to 123.
  for (int32_t b = -9; b <= 9; b += 3) {
    Picture pic = flatPicture(46, 22, 120, 130, 125);
    std::uniform_int_distribution<int> small(-3, 3);
    for (auto& v : pic.y.bytes) v = static_cast<uint8_t>(v + small(rng));
    Call call;
    call.brightness = b;
    call.dither = form.dither;
    EXPECT_EQ(runAndCompare(form.convert, pic, call, reference(form.kind, pic, call)), "")
        << form.name << " brightness " << b;
  }
}

// Previous planes identical to the current ones must suppress all output in the kinds that skip,
// while strips and zoomed rotated convert regardless. The model's own pixel count is checked
// first, so that a model that wrongly wrote or skipped could not agree with an equally wrong
// kernel unnoticed.
TEST_P(EveryForm, WritesNothingWhenEveryBlockIsUnchanged) {
  const Form& form = GetParam();
  const bool skips = form.kind == Kind::kPlain || form.kind == Kind::kRotated ||
                     form.kind == Kind::kZoomed;
  std::mt19937 rng(5);
  for (const Size& size : {Size{176, 144}, Size{220, 176}, Size{88, 110}, Size{38, 14}}) {
    Picture pic = randomPicture(size.width, size.height, rng, 3, 1, /*changeOneIn=*/1 << 30);
    pic.prevY = pic.y;
    pic.prevCr = pic.cr;
    pic.prevCb = pic.cb;
    Call call;
    call.compare = 1;
    call.dither = form.dither;
    Expected e = reference(form.kind, pic, call);
    int written = 0;
    // -1 marks a pixel the model leaves alone; 0 to 65535 are pixel values, which is why the
    // model's pixels are wider than 16 bits.
    for (int32_t p : e.pixels) written += p != -1;
    if (skips)
      EXPECT_EQ(written, 0) << "the model must skip every block";
    else
      EXPECT_GT(written, 0) << "this kind never skips";
    EXPECT_EQ(runAndCompare(form.convert, pic, call, e), "") << form.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryForm, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(p.param.name); });

// ------------------------------------------------------ stated numbers

struct Sample {
  uint8_t y, cr, cb;
  uint16_t pixel;
};

// Flat colours whose results can be checked by hand: 130 >> 3 = 16 and 130 >> 2 = 32 pack into 16
// << 11 | 32 << 5 | 16 = 0x8410. The zoomed kinds are left out because their direct form uses a
// simpler conversion, in which mid grey comes out at 112.
TEST(ConvertPixels, StatedColoursInEveryDirectForm) {
  const Sample samples[] = {
      {128, 128, 128, 0x8410},  // mid grey: 130 on every channel
      {16, 128, 128, 0x0000},   // black
      {235, 128, 128, 0xFFFF},  // white
      {81, 240, 90, 0x001F},    // saturated red: only R's five bits
  };
  for (const Form& form : kForms) {
    if (!runnable(form) || form.dither || form.kind == Kind::kZoomed ||
        form.kind == Kind::kZoomedRotated)
      continue;
    for (const Sample& s : samples) {
      Picture pic = flatPicture(64, 20, s.y, s.cr, s.cb);
      Expected e = reference(form.kind, pic, Call{});
      // 0x5555 is none of the four expected colours, so a pixel the form failed to write is caught
      // as well.
      std::vector<uint16_t> out = convertInto(form.convert, pic, Call{}, e.pitch, e.rows, 0x5555);
      for (size_t i = 0; i < out.size(); ++i) {
        if (e.pixels[i] == -1) continue;
        ASSERT_EQ(out[i], s.pixel) << form.name << " pixel " << i;
      }
    }
  }
}

// The smallest picture with a whole block: 2 x 2 luma and one sample of each chroma plane, hence
// strides 2 and 1. Calling the C form directly keeps the kind routine's choice of form out of the
// result.
TEST(ConvertPixels, MidGreyIs130OnEveryChannel) {
  Picture pic = flatPicture(2, 2, 128, 128, 128);
  uint16_t out[4] = {};
  ConvertPlainDirect_C(pic.y.data(), 2, pic.cr.data(), pic.cb.data(), 1, out, 2, 2, 0, 0, 0,
                       nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(red5(out[0]), 130 >> 3);
  EXPECT_EQ(green6(out[0]), 130 >> 2);
  EXPECT_EQ(blue5(out[0]), 130 >> 3);
}

TEST(ConvertPixels, RedComesFromCrAndSitsInTheLowBits) {
  // Cr alone high: red saturates, blue drops; the low five bits are red.
  Picture pic = flatPicture(2, 2, 128, 255, 128);
  uint16_t out[4] = {};
  ConvertPlainDirect_C(pic.y.data(), 2, pic.cr.data(), pic.cb.data(), 1, out, 2, 2, 0, 0, 0,
                       nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(red5(out[0]), 31);
  EXPECT_LT(blue5(out[0]), 20);
}

TEST(ConvertPixels, ZoomedSimpleConversionAddsChromaAtWeightOne) {
  // Y 100, Cr 150, Cb 90, brightness 4: s = -40, R = 110, G = 88, B = 50.
  Picture pic = flatPicture(2, 2, 100, 150, 90);
  uint16_t out[16] = {};
  // Row gap 2 gives pitch 4, wide enough for the doubled row, and 2 source rows give 4 output
  // rows: the 16 pixels of out.
  ConvertZoomedDirect_C(pic.y.data(), 2, pic.cr.data(), pic.cb.data(), 1, out, 2, 2, 2, 0, 4,
                        nullptr, nullptr, nullptr, 0);
  // The channels are 150 - 40, 128 - 40 and 90 - 40, with s = 100 + 4 - 144. Shifted to 13, 22 and
  // 6 they pack into 0x32CD, blue on top and red in the low bits.
  EXPECT_EQ(out[0], static_cast<uint16_t>(((50 >> 3) << 11) | ((88 >> 2) << 5) | (110 >> 3)));
}

// ------------------------------------------------------------ geometry

TEST(ConvertGeometry, RowGapLeavesThePixelsAfterEachRowUntouched) {
  for (int32_t gap : {0, 10}) {
    Picture pic = flatPicture(176, 144, 128, 128, 128);
    Call call;
    call.rowGap = gap;
    const int32_t pitch = 176 + gap;
    // The fill 0x0001 differs from the grey 0x8410, so both an unwritten picture pixel and an
    // overwritten gap pixel are detected.
    std::vector<uint16_t> out = convertInto(ConvertPlain, pic, call, pitch, 144, 0x0001);
    int written = 0;
    for (int32_t row = 0; row < 144; ++row)
      for (int32_t col = 0; col < pitch; ++col) {
        const uint16_t p = out[row * pitch + col];
        if (col < 176) {
          EXPECT_EQ(p, 0x8410) << row << "," << col;
          ++written;
        } else {
          EXPECT_EQ(p, 0x0001) << "gap pixel " << row << "," << col;
        }
      }
    EXPECT_EQ(written, 176 * 144);
  }
}

// A white window in a black picture: the crop must show exactly the window.
Picture windowPicture(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
  Picture pic = flatPicture(width, height, 16, 128, 128);
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) pic.y.at(x, y) = 235;
  return pic;
}

// The crop is centred: (320 - 176) / 2 = 72 and (240 - 220) / 2 = 10. The white window has exactly
// the output's size, so a crop shifted by one pixel would bring in a black edge and lower the
// count from 38720.
TEST(ConvertGeometry, Plain320x240ShowsColumns72To247AndRows10To229) {
  Picture pic = windowPicture(320, 240, 72, 10, 247, 229);
  for (const Form& form : kForms) {
    if (form.kind != Kind::kPlain || !runnable(form)) continue;
    Call call;
    call.dither = form.dither;
    std::vector<uint16_t> out = convertInto(form.convert, pic, call, 176, 220, 0x0001);
    int white = 0;
    for (uint16_t p : out) white += p == 0xFFFF;
    EXPECT_EQ(white, 176 * 220) << form.name;
  }
  // One more column or row on any side must show up as black.
  Picture narrower = windowPicture(320, 240, 73, 11, 246, 228);
  std::vector<uint16_t> out = convertInto(ConvertPlain, narrower, Call{}, 176, 220, 0x0001);
  EXPECT_EQ(out[0], 0x0000);
  EXPECT_EQ(out[176 * 220 - 1], 0x0000);
}

// One white column at x = 219 must become output row 0, while output columns follow source rows.
// 220 x 176 fills the crop limits exactly, so no centring offset enters into it.
TEST(ConvertGeometry, RotatedOutputRowZeroComesFromTheLastSourceColumn) {
  Picture pic = windowPicture(220, 176, 219, 0, 219, 175);
  for (const Form& form : kForms) {
    if ((form.kind != Kind::kRotated && form.kind != Kind::kStrips) || !runnable(form)) continue;
    Call call;
    call.dither = form.dither;
    std::vector<uint16_t> out = convertInto(form.convert, pic, call, 176, 220, 0x0001);
    const int32_t written = form.kind == Kind::kStrips ? 174 : 176;
    for (int32_t row = 0; row < 220; ++row)
      for (int32_t col = 0; col < written; ++col)
        ASSERT_EQ(out[row * 176 + col], row == 0 ? 0xFFFF : 0x0000)
            << form.name << " row " << row << " column " << col;
  }
}

// A rotated pixel's output column is its source row, so source rows 174 and 175 are output columns
// 174 and 175. untouched reports the pixels that the call left alone, here both with and without
// dithering.
TEST(ConvertGeometry, StripsLeaveTheLastTwoSourceRowsUnconverted) {
  std::mt19937 rng(8);
  Picture pic = randomPicture(220, 176, rng);
  for (int32_t dither : {0, 1}) {
    Call call;
    call.dither = dither;
    std::vector<bool> left = untouched(ConvertRotatedStrips, pic, call, 176, 220);
    for (int32_t row = 0; row < 220; ++row)
      for (int32_t col = 0; col < 176; ++col)
        ASSERT_EQ(left[row * 176 + col], col >= 174) << row << "," << col;
  }
}

TEST(ConvertGeometry, StripsOf64ColumnsOrderTheDitherChain) {
  // The dithered chain runs strip by strip (64, 64, 64 and 28 columns), so
  // the first strip converted alone gives the same pixels as in the whole
  // call; a chain running over whole rows would not.
  std::mt19937 rng(21);
  Picture pic = randomPicture(220, 176, rng);
  Call call;
  call.dither = 1;
  EXPECT_EQ(runAndCompare(ConvertRotatedStrips, pic, call, reference(Kind::kStrips, pic, call)),
            "");
  std::vector<uint16_t> out = convertInto(ConvertRotatedStrips, pic, call, 176, 220, 0);
  std::vector<uint16_t> firstStrip(out.size(), 0);
  // Columns 219 down to 156, since the end 155 is exclusive: 64 columns, which are output rows 0
  // to 63. The arguments before them are row gap 0, dither 1, brightness 0 and no comparison.
  ConvertRotatedStripsDithered(pic.y.data(), pic.y.stride, pic.cr.data(), pic.cb.data(),
                               pic.cr.stride, firstStrip.data(), 220, 176, 0, 1, 0, nullptr,
                               nullptr, nullptr, 0, 219, 155, -1);
  for (int32_t row = 0; row < 64; ++row)
    for (int32_t col = 0; col < 174; ++col)
      ASSERT_EQ(firstStrip[row * 176 + col], out[row * 176 + col]) << row << "," << col;
  for (int32_t row = 64; row < 220; ++row) ASSERT_EQ(firstStrip[row * 176], 0) << row;
}

TEST(ConvertGeometry, Zoomed200x150ConvertsOnlyTheTopLeft88x110) {
  std::mt19937 rng(3);
  Picture big = randomPicture(200, 150, rng);
  // The same top-left samples with the row below (the last row interpolates
  // towards it), nothing else.
  Picture small = randomPicture(88, 112, rng);
  for (int32_t y = 0; y < 112; ++y)
    for (int32_t x = 0; x < 88; ++x) small.y.at(x, y) = big.y.at(x, y);
  for (int32_t y = 0; y < 56; ++y)
    for (int32_t x = 0; x < 44; ++x) {
      small.cr.at(x, y) = big.cr.at(x, y);
      small.cb.at(x, y) = big.cb.at(x, y);
    }
  for (int32_t dither : {0, 1}) {
    Call call;
    call.rowGap = 88;
    call.dither = dither;
    std::vector<uint16_t> a = convertInto(ConvertZoomed, big, call, 176, 220, 0x0001);
    std::vector<uint16_t> b = convertInto(ConvertZoomed, small, call, 176, 220, 0x0001);
    EXPECT_EQ(a, b) << "dither " << dither;
    std::vector<bool> left = untouched(ConvertZoomed, big, call, 176, 220);
    EXPECT_EQ(std::count(left.begin(), left.end(), true), 0) << "88 + 88 pitch fills the screen";
  }
}

TEST(ConvertGeometry, ZoomedNeverReadsBelowThePlanes) {
  // 88 x 110 exactly: no row below, so the last row interpolates towards
  // itself. The planes end at their last byte (AddressSanitizer sees any
  // read past them), and the model uses the last row again.
  std::mt19937 rng(4);
  // In the first three sizes the last row converted is the last row of the plane, with odd and
  // even heights. 111 rows are cut to 110, so there the row below exists and has to be used.
  for (Size size : {Size{88, 110}, Size{60, 45}, Size{60, 46}, Size{61, 111}}) {
    Picture pic = randomPicture(size.width, size.height, rng);
    for (int32_t dither : {0, 1}) {
      Call call;
      call.dither = dither;
      EXPECT_EQ(runAndCompare(ConvertZoomed, pic, call, reference(Kind::kZoomed, pic, call)), "")
          << size.width << "x" << size.height;
    }
  }
}

TEST(ConvertGeometry, ZoomedRotatedLeavesColumnZeroAndItsRowsUntouched) {
  std::mt19937 rng(6);
  Picture pic = randomPicture(110, 88, rng);
  for (int32_t dither : {0, 1}) {
    Call call;
    call.rowGap = 88;
    call.dither = dither;
    std::vector<bool> left = untouched(ConvertZoomedRotated, pic, call, 176, 220);
    // Source column x lands on output rows 2 * (109 - x) and the one after, so column 0 would be
    // rows 218 and 219. The pitch of 176 leaves room for the doubled 88 columns.
    for (int32_t row = 0; row < 220; ++row)
      for (int32_t col = 0; col < 176; ++col)
        ASSERT_EQ(left[row * 176 + col], row >= 218) << row << "," << col;
  }
}

// The zoomed kinds at odd sizes, laid out as the screen does it (row gap 176
// minus the source width along a row): every row and column is converted,
// in place, by every form, as the model has it.
TEST(ConvertGeometry, ZoomedKindsConvertEveryRowAndColumnOfAnOddPicture) {
  struct Case {
    Kind kind;
    int32_t width, height;
  };
  // Odd in one or both directions. The last two are also over a limit: 111 rows are cut to 110,
  // and so are 111 columns, which makes the converted width even again.
  const Case cases[] = {{Kind::kZoomed, 87, 65},        {Kind::kZoomedRotated, 109, 87},
                        {Kind::kZoomed, 9, 3},          {Kind::kZoomedRotated, 17, 9},
                        {Kind::kZoomed, 88, 111},       {Kind::kZoomedRotated, 111, 87}};
  std::mt19937 rng(87);
  for (const Case& c : cases) {
    Picture pic = randomPicture(c.width, c.height, rng, 3, 1, /*changeOneIn=*/0);
    const bool rotated = c.kind == Kind::kZoomedRotated;
    const int32_t across = rotated ? std::min(c.height, 88) : std::min(c.width, 88);
    const int32_t down = rotated ? std::min(c.width, 110) : std::min(c.height, 110);
    for (const Form& form : kForms) {
      if (form.kind != c.kind || !runnable(form)) continue;
      Call call;
      call.rowGap = 176 - across;
      call.dither = form.dither;
      Expected e = reference(c.kind, pic, call);
      ASSERT_EQ(e.pitch, 176);
      // The model writes the whole 2 x (across by down) area but the
      // zoomed-rotated kind's never-converted column 0 (its last two rows).
      int32_t written = 0;
      for (int32_t p : e.pixels) written += p != -1;
      // A source pixel becomes 2 x 2 output pixels. For 17 x 9 rotated, across is 9 and down is
      // 17, which gives 4 * 9 * 16 = 576; for 9 x 3 zoomed it is 4 * 9 * 3 = 108.
      EXPECT_EQ(written, 4 * across * (down - (rotated ? 1 : 0))) << form.name;
      EXPECT_EQ(runAndCompare(form.convert, pic, call, e), "")
          << form.name << " " << c.width << "x" << c.height;
    }
  }
}

TEST(ConvertGeometry, ZoomedRotatedOddWidthPutsTheLastColumnOnTheTopRows) {
  // 109 columns: source column 108 is output rows 0 and 1, column 1 is rows
  // 214 and 215, and column 0 (rows 216, 217) is never converted.
  Picture pic = flatPicture(109, 87, 100, 128, 128);
  // Column 108 alone is bright. Its output is compared with that of a flat picture under the same
  // form, because the direct and dithered conversions give different absolute values.
  for (int32_t y = 0; y < 87; ++y) pic.y.at(108, y) = 200;
  for (const Form& form : kForms) {
    if (form.kind != Kind::kZoomedRotated || !runnable(form)) continue;
    Call call;
    call.rowGap = 176 - 87;
    call.dither = form.dither;
    std::vector<uint16_t> out = convertInto(form.convert, pic, call, 176, 220, 0x0001);
    std::vector<uint16_t> plain = convertInto(form.convert, flatPicture(109, 87, 100, 128, 128),
                                              call, 176, 220, 0x0001);
    for (int32_t row : {0, 1})
      EXPECT_GT(green6(out[row * 176]), green6(plain[row * 176])) << form.name << " row " << row;
    EXPECT_NE(out[215 * 176], 0x0001) << form.name;
    EXPECT_EQ(out[216 * 176], 0x0001) << form.name;
  }
}

TEST(ConvertGeometry, ZoomedLastRowOfAnOddHeightCropReadsTheChromaRowBelow) {
  // 111 rows are cut to 110; luma row 109's lower neighbour is row 110, whose
  // chroma is row 55, the last of the picture's 56 chroma rows.
  Picture pic = flatPicture(40, 111, 128, 128, 128);
  // Twenty samples cover the chroma of 40 columns. The neutral chroma is replaced in row 55 alone,
  // so red rises in the output only if that row is read.
  for (int32_t x = 0; x < 20; ++x) pic.cr.at(x, 55) = 255;
  for (const Form& form : kForms) {
    if (form.kind != Kind::kZoomed || !runnable(form)) continue;
    Call call;
    call.rowGap = 176 - 40;
    call.dither = form.dither;
    std::vector<uint16_t> out = convertInto(form.convert, pic, call, 176, 220, 0x0001);
    // Upper row of the block: neutral chroma (red about 112 direct, 130
    // dithered); lower row: half of Cr 255 in.
    EXPECT_LE(red5(out[218 * 176]), 16) << form.name;
    // Averaging 128 and 255 gives about 191, which raises the direct form's red from 112 to about
    // 175, and 175 >> 3 = 21. Reading row 54 again would leave it at 14.
    EXPECT_GT(red5(out[219 * 176]), 19) << form.name;
    EXPECT_EQ(runAndCompare(form.convert, pic, call, reference(Kind::kZoomed, pic, call)), "")
        << form.name;
  }
}

// ------------------------------------------------------ block skipping

TEST(ConvertSkipping, PlainComparesOnlyTheLeftColumnOfABlock) {
  std::mt19937 rng(10);
  for (const Form& form : kForms) {
    if (form.kind != Kind::kPlain || !runnable(form)) continue;
    Picture pic = randomPicture(64, 16, rng);
    // Starting from identical previous planes, three luma samples are altered; one of them lies
    // where the comparison looks. 64 x 16 is within the limits, so output and source coordinates
    // coincide. Flipping the lowest bit is the smallest possible change, which shows that the
    // comparison is exact.
    pic.prevY = pic.y;
    pic.prevCr = pic.cr;
    pic.prevCb = pic.cb;
    pic.prevY.at(9, 4) ^= 1;   // right column of block (8, 4): ignored
    pic.prevY.at(21, 7) ^= 1;  // right column, lower row: ignored
    pic.prevY.at(30, 5) ^= 1;  // left column, lower row: redrawn
    Call call;
    call.compare = 1;
    call.dither = form.dither;
    std::vector<bool> left = untouched(form.convert, pic, call, 64, 16);
    for (int32_t row = 0; row < 16; ++row)
      for (int32_t col = 0; col < 64; ++col) {
        const bool redrawn = row / 2 == 2 && col / 2 == 15;
        EXPECT_EQ(!left[row * 64 + col], redrawn) << form.name << " " << row << "," << col;
      }
  }
}

// The rotated kind swaps the roles: the sample positions compared lie along the upper source row.
// The output is 16 pixels wide and 32 high for a 32 x 16 source, hence the swapped sizes passed to
// untouched.
TEST(ConvertSkipping, RotatedComparesOnlyTheUpperRowOfABlock) {
  std::mt19937 rng(11);
  for (const Form& form : kForms) {
    if (form.kind != Kind::kRotated || !runnable(form)) continue;
    Picture pic = randomPicture(32, 16, rng);
    pic.prevY = pic.y;
    pic.prevCr = pic.cr;
    pic.prevCb = pic.cb;
    pic.prevY.at(5, 3) ^= 1;   // lower row of block (5/4, 2): ignored
    pic.prevY.at(10, 6) ^= 1;  // upper row, left column of block (11/10, 6): redrawn
    Call call;
    call.compare = 1;
    call.dither = form.dither;
    std::vector<bool> left = untouched(form.convert, pic, call, 16, 32);
    for (int32_t row = 0; row < 32; ++row)
      for (int32_t col = 0; col < 16; ++col) {
        // Undoes the rotation: output row 20 is source column 11 and row 21 is column 10, so the
        // altered sample at (10, 6) redraws rows 20 and 21 in columns 6 and 7.
        const int32_t x = 31 - row;
        const bool redrawn = (x == 11 || x == 10) && (col == 6 || col == 7);
        EXPECT_EQ(!left[row * 16 + col], redrawn) << form.name << " " << row << "," << col;
      }
  }
}

TEST(ConvertSkipping, ChromaChangeRedrawsTheBlockAndSkipsKeepTheDitherChain) {
  std::mt19937 rng(12);
  Picture pic = randomPicture(40, 12, rng);
  pic.prevY = pic.y;
  pic.prevCr = pic.cr;
  pic.prevCb = pic.cb;
  // Chroma (7, 2) belongs to the luma block at (14, 4), and (2, 0) to the one at (4, 0). With
  // dithering, the pixels of the later block depend on the error carried over the skipped blocks,
  // which the model comparison checks.
  pic.prevCb.at(7, 2) ^= 0x40;
  pic.prevCr.at(2, 0) ^= 0x40;
  for (Kind kind : {Kind::kPlain, Kind::kRotated, Kind::kZoomed}) {
    for (int32_t dither : {0, 1}) {
      Call call;
      call.compare = 1;
      call.dither = dither;
      Converter c = kind == Kind::kPlain ? ConvertPlain
                    : kind == Kind::kRotated ? ConvertRotated
                                             : ConvertZoomed;
      Expected e = reference(kind, pic, call);
      int written = 0;
      for (int32_t p : e.pixels) written += p != -1;
      EXPECT_GT(written, 0);
      EXPECT_EQ(runAndCompare(c, pic, call, e), "") << kindName(kind) << " dither " << dither;
    }
  }
}

// compare is 1 but the three previous planes are null: the kernel must neither read through them
// nor treat the blocks as unchanged, so all 256 pixels turn to mid grey.
TEST(ConvertSkipping, NoComparisonWithoutPreviousPlanes) {
  Picture pic = flatPicture(32, 8, 128, 128, 128);
  std::vector<uint16_t> out(32 * 8, 1);
  ConvertPlain(pic.y.data(), 32, pic.cr.data(), pic.cb.data(), 16, out.data(), 32, 8, 0, 0, 0,
               nullptr, nullptr, nullptr, 1);
  for (uint16_t p : out) ASSERT_EQ(p, 0x8410);
}

// --------------------------------------------------- dithered loops

TEST(ConvertDithered, ColumnLoopsOutsideThePictureStayInside) {
  std::mt19937 rng(13);
  Picture pic = randomPicture(30, 10, rng);
  Call call;
  call.dither = 1;
  struct Loop {
    Kind kind;
    DitheredConverter convert;
    int32_t first, end, step;
  };
  // The picture has columns 0 to 29. These loops start before them, run past them, go backwards or
  // take strides above one; 29 + 64 * 5 = 349 starts five strips to the right of the last column.
  const Loop loops[] = {
      {Kind::kPlain, ConvertPlainDithered, -40, 1000, 1},
      {Kind::kPlain, ConvertPlainDithered, INT32_MIN, INT32_MAX, 7},
      {Kind::kRotated, ConvertRotatedDithered, 1001, -501, -1},
      {Kind::kStrips, ConvertRotatedStripsDithered, 29 + 64 * 5, -900, -3},
      {Kind::kZoomed, ConvertZoomedDithered, -5, 77, 1},
      {Kind::kZoomedRotated, ConvertZoomedRotatedDithered, 500, -500, -1},
  };
  // The vector forms take any loop too (as the C form does).
  const std::map<DitheredConverter, std::vector<DitheredConverter>> vectorForms = {
      {ConvertPlainDithered, {ConvertPlainDithered_SSE2, ConvertPlainDithered_AVX2}},
      {ConvertRotatedDithered, {ConvertRotatedDithered_SSE2, ConvertRotatedDithered_AVX2}},
      {ConvertRotatedStripsDithered, {ConvertRotatedStripsDithered_SSE2, ConvertRotatedStripsDithered_AVX2}},
      {ConvertZoomedDithered, {ConvertZoomedDithered_SSE2, ConvertZoomedDithered_AVX2}},
      {ConvertZoomedRotatedDithered, {ConvertZoomedRotatedDithered_SSE2, ConvertZoomedRotatedDithered_AVX2}},
  };
  for (const Loop& loop : loops) {
    // Index 0 is the SSE2 form and index 1 the AVX2 form, in the order of the map's lists. at()
    // throws for a C form without an entry, so a new loop row needs its kernel in the map.
    std::vector<DitheredConverter> forms = {loop.convert, vectorForms.at(loop.convert)[0]};
    if (cpuHasAvx2()) forms.push_back(vectorForms.at(loop.convert)[1]);
    for (DitheredConverter form : forms)
      EXPECT_EQ(runDitheredAndCompare(form, pic, call, loop.first, loop.end, loop.step,
                                      reference(loop.kind, pic, call)),
                "")
          << kindName(loop.kind);
  }
  // A zero step converts nothing.
  Expected none = reference(Kind::kPlain, pic, call);
  // Only the shape of the model's result is kept; marking all pixels -1 demands that none is
  // written.
  std::fill(none.pixels.begin(), none.pixels.end(), -1);
  EXPECT_EQ(runDitheredAndCompare(ConvertPlainDithered, pic, call, 0, 30, 0, none), "");
}

TEST(ConvertDithered, ZoomedRotatedChainRestartsAtSixOnEveryRow) {
  // Identical rows give identical output columns only if the chain restarts.
  Picture pic = flatPicture(20, 6, 0, 0, 0);
  std::mt19937 rng(14);
  std::uniform_int_distribution<int> byte(0, 255);
  // Luma depends on the column alone, so the six source rows are identical.
  for (int32_t x = 0; x < 20; ++x) {
    uint8_t v = static_cast<uint8_t>(byte(rng));
    for (int32_t y = 0; y < 6; ++y) pic.y.at(x, y) = v;
  }
  for (auto& v : pic.cr.bytes) v = 140;
  for (auto& v : pic.cb.bytes) v = 110;
  Call call;
  call.dither = 1;
  // Source height 6 and gap 0 give pitch 6, so the doubled rows are cut: the six output columns
  // come from source rows 0 to 2, two columns each. 40 rows hold the 20 source columns doubled.
  std::vector<uint16_t> out = convertInto(ConvertZoomedRotated, pic, call, 6, 40, 0x0001);
  // The first 36 output rows come from source columns 19 down to 2. Columns 2 and 4 must repeat
  // column 0, and 3 and 5 repeat column 1; error carried from one source row into the next would
  // upset this.
  for (int32_t row = 0; row < 36; ++row)
    for (int32_t col = 2; col < 6; ++col)
      ASSERT_EQ(out[row * 6 + col], out[row * 6 + col % 2]) << row << "," << col;
  EXPECT_EQ(runAndCompare(ConvertZoomedRotated, pic, call, reference(Kind::kZoomedRotated, pic, call)),
            "");
}

// One buffer takes all six calls: width 1, height 0, negative sizes, and null luma, Cb and
// destination. Since none may write, checking the fill value once at the end covers them together.
TEST(ConvertDegenerate, TinyOrMissingPicturesWriteNothing) {
  Picture pic = flatPicture(4, 4, 128, 128, 128);
  for (Converter c : {ConvertPlain, ConvertRotated, ConvertRotatedStrips, ConvertZoomed,
                      ConvertZoomedRotated}) {
    for (int32_t dither : {0, 1}) {
      std::vector<uint16_t> out(64, 7);
      c(pic.y.data(), 4, pic.cr.data(), pic.cb.data(), 2, out.data(), 1, 4, 0, dither, 0,
        nullptr, nullptr, nullptr, 0);
      c(pic.y.data(), 4, pic.cr.data(), pic.cb.data(), 2, out.data(), 4, 0, 0, dither, 0,
        nullptr, nullptr, nullptr, 0);
      c(pic.y.data(), 4, pic.cr.data(), pic.cb.data(), 2, out.data(), -8, -8, 0, dither, 0,
        nullptr, nullptr, nullptr, 0);
      c(nullptr, 4, pic.cr.data(), pic.cb.data(), 2, out.data(), 4, 4, 0, dither, 0, nullptr,
        nullptr, nullptr, 0);
      c(pic.y.data(), 4, pic.cr.data(), nullptr, 2, out.data(), 4, 4, 0, dither, 0, nullptr,
        nullptr, nullptr, 0);
      c(pic.y.data(), 4, pic.cr.data(), pic.cb.data(), 2, nullptr, 4, 4, 0, dither, 0, nullptr,
        nullptr, nullptr, 0);
      for (uint16_t p : out) ASSERT_EQ(p, 7);
    }
  }
}

// ------------------------------------------------ vector forms vs C

struct VectorPair {
  const char* name;
  Converter reference;
  Converter vector;
  bool needsAvx2;
  // Limits on the source, before rotation. The test derives the output size from them: rotated
  // exchanges the two directions, and zoomed doubles the rows.
  int32_t maxWidth, maxHeight;
  bool rotated, zoomed;
};

TEST(ConvertVector, AgreesWithCOnRandomPlanes) {
  const VectorPair pairs[] = {
      {"PlainSSE2", ConvertPlainDirect_C, ConvertPlainDirect_SSE2, false, 176, 220, false, false},
      {"PlainAVX2", ConvertPlainDirect_C, ConvertPlainDirect_AVX2, true, 176, 220, false, false},
      {"RotatedSSE2", ConvertRotatedDirect_C, ConvertRotatedDirect_SSE2, false, 220, 176, true, false},
      {"RotatedAVX2", ConvertRotatedDirect_C, ConvertRotatedDirect_AVX2, true, 220, 176, true, false},
      {"StripsSSE2", ConvertRotatedStripsDirect_C, ConvertRotatedStripsDirect_SSE2, false, 220, 176, true, false},
      {"StripsAVX2", ConvertRotatedStripsDirect_C, ConvertRotatedStripsDirect_AVX2, true, 220, 176, true, false},
      {"ZoomedRotatedSSE2", ConvertZoomedRotatedDirect_C, ConvertZoomedRotatedDirect_SSE2, false, 110, 88, true, true},
      {"ZoomedRotatedAVX2", ConvertZoomedRotatedDirect_C, ConvertZoomedRotatedDirect_AVX2, true, 110, 88, true, true},
      {"ZoomedSSE2", ConvertZoomedDirect_C, ConvertZoomedDirect_SSE2, false, 88, 110, false, true},
      {"ZoomedAVX2", ConvertZoomedDirect_C, ConvertZoomedDirect_AVX2, true, 88, 110, false, true},
  };
  if (!cpuHasSse2()) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> widthOf(2, 340), heightOf(2, 260), pad(0, 9),
      gapOf(-2, 20), brightOf(-300, 300), changeOf(0, 6);
  for (int round = 0; round < 150; ++round) {
    const int32_t w = widthOf(rng), h = heightOf(rng);
    // 0: every sample differs; 1-4: one in 2^n differs; 5: none; 6: a few,
    // so that most rows are unchanged and some are not.
    const int change = changeOf(rng);
    Picture pic = randomPicture(w, h, rng, pad(rng), pad(rng), change == 0 ? 0 : 1 << change);
    if (change >= 5) {
      pic.prevY = pic.y;
      pic.prevCr = pic.cr;
      pic.prevCb = pic.cb;
    }
    if (change == 6) {
      Plane* planes[] = {&pic.prevY, &pic.prevCr, &pic.prevCb};
      for (int k = 0; k < 4; ++k) {
        Plane* p = planes[rng() % 3];
        p->bytes[rng() % p->bytes.size()] ^= 0x10;
      }
    }
    Call call;
    call.rowGap = gapOf(rng);
    // Every seventh round takes an extreme: INT32_MAX in odd rounds such as 7, INT32_MIN in even
    // ones such as 0 and 14. They exercise the sum with brightness at both ends of its range.
    call.brightness = round % 7 == 0 ? (round % 2 ? INT32_MAX : INT32_MIN) : brightOf(rng);
    call.compare = round % 3 != 0;
    for (const VectorPair& p : pairs) {
      if (p.needsAvx2 && !cpuHasAvx2()) continue;
      const int32_t cw = std::min(w, p.maxWidth), ch = std::min(h, p.maxHeight);
      Call c = call;
      // Zoomed rows are twice the cropped width: mostly a gap that leaves
      // room for them, sometimes one that cuts them.
      if (p.zoomed && round % 4 != 0) c.rowGap += p.rotated ? ch : cw;
      // A negative gap does not narrow the pitch. The rows of a zoomed kind are doubled, with
      // width and height exchanged when it rotates: 200 x 150 zoomed rotated gives 2 * 110 = 220
      // rows.
      const int32_t pitch = (p.rotated ? ch : cw) + std::max(c.rowGap, 0);
      const int32_t rows = p.zoomed ? 2 * (p.rotated ? cw : ch) : p.rotated ? cw : ch;
      std::vector<uint16_t> a = convertInto(p.reference, pic, c, pitch, rows, 0x0F0F);
      std::vector<uint16_t> b = convertInto(p.vector, pic, c, pitch, rows, 0x0F0F);
      ASSERT_EQ(a, b) << p.name << " " << w << "x" << h << " gap " << c.rowGap
                      << " brightness " << c.brightness << " compare " << c.compare;
    }
  }
  // Placed last, so the SSE2 comparisons have run; the skip then reports that the AVX2 half was
  // not covered.
  if (!cpuHasAvx2()) GTEST_SKIP() << "AVX2 forms not run: no AVX2 on this processor";
}

// The dithered vector forms against the C form: random sizes, strides, gaps
// and brightness, with and without comparison, on pictures of random samples
// and on dark, bright and saturated ones, where many sums fall where the
// limiting depends on the error coming in.
TEST(ConvertVector, DitheredFormsAgreeWithCOnRandomAndSaturatedPlanes) {
  struct DitheredPair {
    const char* name;
    Converter reference, sse2, avx2;
    int32_t maxWidth, maxHeight;
    bool rotated, zoomed;
  };
  const DitheredPair pairs[] = {
      {"Plain", withKindLoop<ConvertPlainDithered, Kind::kPlain>,
       withKindLoop<ConvertPlainDithered_SSE2, Kind::kPlain>, withKindLoop<ConvertPlainDithered_AVX2, Kind::kPlain>,
       176, 220, false, false},
      {"Rotated", withKindLoop<ConvertRotatedDithered, Kind::kRotated>,
       withKindLoop<ConvertRotatedDithered_SSE2, Kind::kRotated>,
       withKindLoop<ConvertRotatedDithered_AVX2, Kind::kRotated>, 220, 176, true, false},
      {"Strips", withKindLoop<ConvertRotatedStripsDithered, Kind::kStrips>,
       withKindLoop<ConvertRotatedStripsDithered_SSE2, Kind::kStrips>,
       withKindLoop<ConvertRotatedStripsDithered_AVX2, Kind::kStrips>, 220, 176, true, false},
      {"Zoomed", withKindLoop<ConvertZoomedDithered, Kind::kZoomed>,
       withKindLoop<ConvertZoomedDithered_SSE2, Kind::kZoomed>, withKindLoop<ConvertZoomedDithered_AVX2, Kind::kZoomed>,
       88, 110, false, true},
      {"ZoomedRotated", withKindLoop<ConvertZoomedRotatedDithered, Kind::kZoomedRotated>,
       withKindLoop<ConvertZoomedRotatedDithered_SSE2, Kind::kZoomedRotated>,
       withKindLoop<ConvertZoomedRotatedDithered_AVX2, Kind::kZoomedRotated>, 110, 88, true, true},
  };
  if (!cpuHasSse2()) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(4096);
  std::uniform_int_distribution<int> widthOf(2, 340), heightOf(2, 260), pad(0, 9), gapOf(-2, 20),
      brightOf(-300, 300);
  // Sample ranges: anything; near black; near white; neutral luma with
  // saturated chroma.
  struct Range {
    int yLo, yHi, cLo, cHi;
  };
  const Range ranges[] = {{0, 255, 0, 255}, {8, 24, 112, 144}, {226, 250, 112, 144}, {60, 190, 0, 255}};
  for (int round = 0; round < 160; ++round) {
    const int32_t w = widthOf(rng), h = heightOf(rng);
    Picture pic = randomPicture(w, h, rng, pad(rng), pad(rng), round % 5 == 0 ? 0 : 1 << (round % 4));
    const Range& range = ranges[round % 4];
    std::uniform_int_distribution<int> luma(range.yLo, range.yHi), chroma(range.cLo, range.cHi);
    for (Plane* p : {&pic.y, &pic.cr, &pic.cb}) {
      for (uint8_t& v : p->bytes) v = static_cast<uint8_t>(p == &pic.y ? luma(rng) : chroma(rng));
    }
    if (round % 3 == 1) {  // a mostly unchanged picture: skipped blocks between converted ones
      pic.prevY = pic.y;
      pic.prevCr = pic.cr;
      pic.prevCb = pic.cb;
      // compare is on in these rounds, as round % 3 is 1. Luma samples alone are altered, at up to
      // 40 places; a change where a kind does not look leaves its block skipped.
      for (int k = 0; k < 40; ++k) pic.prevY.bytes[rng() % pic.prevY.bytes.size()] ^= 0x20;
    }
    Call call;
    call.dither = 1;
    call.rowGap = gapOf(rng);
    // Read as three cases: every eleventh round takes an extreme value; of the rest, those with
    // round % 4 == 0, which use the full sample range, take 0; the others draw from -300 to 300.
    call.brightness = round % 11 == 0 ? (round % 2 ? INT32_MAX : INT32_MIN) : round % 4 ? brightOf(rng) : 0;
    call.compare = round % 3 != 0;
    for (const DitheredPair& p : pairs) {
      const int32_t cw = std::min(w, p.maxWidth), ch = std::min(h, p.maxHeight);
      Call c = call;
      if (p.zoomed && round % 4 != 0) c.rowGap += p.rotated ? ch : cw;
      const int32_t pitch = (p.rotated ? ch : cw) + std::max(c.rowGap, 0);
      const int32_t rows = p.zoomed ? 2 * (p.rotated ? cw : ch) : p.rotated ? cw : ch;
      const std::vector<uint16_t> want = convertInto(p.reference, pic, c, pitch, rows, 0x0F0F);
      ASSERT_EQ(convertInto(p.sse2, pic, c, pitch, rows, 0x0F0F), want)
          << p.name << " SSE2 " << w << "x" << h << " gap " << c.rowGap << " brightness "
          << c.brightness << " compare " << c.compare << " round " << round;
      if (cpuHasAvx2()) {
        ASSERT_EQ(convertInto(p.avx2, pic, c, pitch, rows, 0x0F0F), want)
            << p.name << " AVX2 " << w << "x" << h << " gap " << c.rowGap << " brightness "
            << c.brightness << " compare " << c.compare << " round " << round;
      }
    }
  }
  if (!cpuHasAvx2()) GTEST_SKIP() << "AVX2 forms not run: no AVX2 on this processor";
}

TEST(ConvertSwitch, ForcingPlainCKeepsTheSameResult) {
  std::mt19937 rng(31);
  Picture pic = randomPicture(176, 144, rng);
  Call call;
  call.compare = 1;
  // The switch is shared by the whole program and the environment can set it, so its state is
  // saved here and put back at the end; otherwise later tests would run other forms than intended.
  const bool before = plainConvertersForced();
  forcePlainConverters(true);
  EXPECT_TRUE(plainConvertersForced());
  // Three paths must agree: the kind routine while forced, the same routine with the switch off,
  // and the C form called by itself. The fill of 3 is the same throughout, since skipped blocks
  // leave it visible.
  std::vector<uint16_t> forced = convertInto(ConvertPlain, pic, call, 176, 144, 3);
  std::vector<uint16_t> forcedRot = convertInto(ConvertRotated, pic, call, 144, 176, 3);
  forcePlainConverters(false);
  EXPECT_FALSE(plainConvertersForced());
  EXPECT_EQ(forced, convertInto(ConvertPlain, pic, call, 176, 144, 3));
  EXPECT_EQ(forcedRot, convertInto(ConvertRotated, pic, call, 144, 176, 3));
  EXPECT_EQ(forced, convertInto(ConvertPlainDirect_C, pic, call, 176, 144, 3));
  forcePlainConverters(before);
}

}  // namespace

namespace {

// A plane stored bottom-up: the same rows in reverse order, handed over as
// its last row with a negative stride.
Plane flipped(const Plane& p) {
  Plane f = makePlane(p.width, p.rows, p.stride);
  for (int32_t y = 0; y < p.rows; ++y)
    for (int32_t x = 0; x < p.width; ++x) f.at(x, p.rows - 1 - y) = p.at(x, y);
  return f;
}
// The last row in memory is picture row 0. With 3 rows of stride 8 it starts at byte 16, and a
// stride of -8 then reaches rows 1 and 2 at bytes 8 and 0.
const uint8_t* lastRow(const Plane& p) { return p.data() + static_cast<size_t>(p.rows - 1) * p.stride; }

// The stored planes differ but the picture they describe does not, so both calls must give the
// same pixels, including which blocks are skipped when compare is 1. The previous planes are
// flipped too because they are read with the same strides as the current ones.
TEST(ConvertStrides, BottomUpPlanesWithNegativeStridesGiveTheSamePicture) {
  std::mt19937 rng(77);
  for (Size size : {Size{176, 144}, Size{320, 240}, Size{40, 20}, Size{230, 190}}) {
    Picture pic = randomPicture(size.width, size.height, rng, 3, 2, 3);
    Plane y = flipped(pic.y), cr = flipped(pic.cr), cb = flipped(pic.cb);
    Plane py = flipped(pic.prevY), pcr = flipped(pic.prevCr), pcb = flipped(pic.prevCb);
    for (const Form& form : kForms) {
      if (!runnable(form)) continue;
      for (int32_t compare : {0, 1}) {
        Call call;
        call.compare = compare;
        call.dither = form.dither;
        Expected e = reference(form.kind, pic, call);
        std::vector<uint16_t> want = convertInto(form.convert, pic, call, e.pitch, e.rows, 3);
        std::vector<uint16_t> got(want.size(), 3);
        // Cr and Cb share one stride parameter, so -cr.stride serves both. Row gap and brightness
        // are passed as 0 and must equal the values that call carries, as want was made with
        // those.
        form.convert(lastRow(y), -y.stride, lastRow(cr), lastRow(cb), -cr.stride, got.data(),
                     pic.width, pic.height, 0, call.dither, 0, lastRow(py), lastRow(pcr),
                     lastRow(pcb), compare);
        EXPECT_EQ(got, want) << form.name << " " << size.width << "x" << size.height;
      }
    }
  }
}

}  // namespace
