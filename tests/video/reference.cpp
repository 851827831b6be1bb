/*
 * Builds small test pictures, works out in plain arithmetic which pixels each conversion kind
 * should write, and checks a converter against that. A test passes a Picture and a Call to
 * reference, which picks one model function. That function crops the picture into a View, starts
 * from an Expected filled with -1 and puts packed colours into it. runAndCompare then runs the
 * converter into a guarded buffer and describes the first pixel that differs. With dithering on,
 * an error is carried from pixel to pixel, so those loops must visit the pixels in exactly the
 * order written.
 */
#include "tests/video/reference.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace videotest {

// The last row gets only `width` bytes, without the stride padding: width 5, 3 rows and stride 8
// give 8 * 2 + 5 = 21 bytes. With no rows the plane is empty.
Plane makePlane(int32_t width, int32_t rows, int32_t stride) {
  Plane p;
  p.width = width;
  p.rows = rows;
  p.stride = stride;
  p.bytes.assign(rows > 0 ? static_cast<size_t>(stride) * (rows - 1) + width : 0, 0);
  return p;
}

Picture randomPicture(int32_t width, int32_t height, std::mt19937& rng, int32_t lumaPad,
                      int32_t chromaPad, int changeOneIn) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  // Chroma sizes round up, so a picture 5 wide has 3 chroma columns and the odd last luma column
  // still has a sample.
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  pic.y = makePlane(width, height, width + lumaPad);
  pic.cr = makePlane(cw, ch, cw + chromaPad);
  pic.cb = makePlane(cw, ch, cw + chromaPad);
  std::uniform_int_distribution<int> byte(0, 255);
  // The padding bytes between rows are random too, so a converter that steps by the wrong stride
  // picks up noise rather than zeros.
  for (Plane* p : {&pic.y, &pic.cr, &pic.cb})
    for (auto& b : p->bytes) b = static_cast<uint8_t>(byte(rng));
  pic.prevY = pic.y;
  pic.prevCr = pic.cr;
  pic.prevCb = pic.cb;
  // The lower bound of 1 keeps the distribution's range valid when changeOneIn is 0.
  std::uniform_int_distribution<int> pick(0, std::max(changeOneIn, 1) - 1);
  // XOR with a value from 1 to 255 can't leave the byte as it was, so a picked sample is sure to
  // differ. When changeOneIn is 0 the test short-circuits and pick draws nothing from rng.
  for (Plane* p : {&pic.prevY, &pic.prevCr, &pic.prevCb})
    for (auto& b : p->bytes)
      if (changeOneIn == 0 || pick(rng) == 0) b = static_cast<uint8_t>(b ^ (1 + byte(rng) % 255));
  return pic;
}

// The previous planes are copies of the current ones, so with compare set the kinds that honour it
// expect no pixel to be written.
Picture flatPicture(int32_t width, int32_t height, uint8_t y, uint8_t cr, uint8_t cb) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  pic.y = makePlane(width, height, width);
  pic.cr = makePlane(cw, ch, cw);
  pic.cb = makePlane(cw, ch, cw);
  std::fill(pic.y.bytes.begin(), pic.y.bytes.end(), y);
  std::fill(pic.cr.bytes.begin(), pic.cr.bytes.end(), cr);
  std::fill(pic.cb.bytes.begin(), pic.cb.bytes.end(), cb);
  pic.prevY = pic.y;
  pic.prevCr = pic.cr;
  pic.prevCb = pic.cb;
  return pic;
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::kPlain: return "plain";
    case Kind::kRotated: return "rotated";
    case Kind::kStrips: return "strips";
    case Kind::kZoomed: return "zoomed";
    case Kind::kZoomedRotated: return "zoomed-rotated";
  }
  return "?";
}

namespace {

struct Colour {
  int r, g, b;
};

// Clamps first and then drops the fraction, so the cast never sees a value outside 0 to 255.
int limit(double v) { return static_cast<int>(std::min(255.0, std::max(0.0, v))); }

// Red lands in the low five bits, green in the middle six and blue in the top five. White gives 31
// * 2048 + 63 * 32 + 31 = 65535.
uint16_t toPixel(Colour c) {
  return static_cast<uint16_t>((c.b / 8) * 2048 + (c.g / 4) * 32 + c.r / 8);
}

// The three 13-bit sums of one sample, in doubles (exact for these sizes).
struct Sums {
  double r, g, b;
};
// Brightness is added to luma before scaling. The results are 8192 times the channel value: y 235
// with neutral chroma and no brightness gives 219 * 9576 = 2097144, which is 255.999 after
// division and so 255.
Sums sums(int y, int cr, int cb, double brightness) {
  const double luma = (y + brightness - 16.0) * 9576.0;
  return {luma + 13123.0 * (cr - 128), luma - 6686.0 * (cr - 128) - 3218.0 * (cb - 128),
          luma + 16591.0 * (cb - 128)};
}

Colour direct(int y, int cr, int cb, double brightness) {
  Sums s = sums(y, cr, cb, brightness);
  return {limit(std::trunc(s.r / 8192.0)), limit(std::trunc(s.g / 8192.0)),
          limit(std::trunc(s.b / 8192.0))};
}

// Dithered: the carried error plus the sum divided rounding down; the error
// then becomes the bits the 5-6-5 packing loses.
Colour dithered(int y, int cr, int cb, double brightness, Colour& error) {
  // Rounding down matters for negative sums, because the carried error can lift them above zero: a
  // quotient of -0.5 with error 6 gives 5, where truncation would give 6.
  Sums s = sums(y, cr, cb, brightness);
  Colour c{limit(error.r + std::floor(s.r / 8192.0)), limit(error.g + std::floor(s.g / 8192.0)),
           limit(error.b + std::floor(s.b / 8192.0))};
  // The error comes from the clamped channels, so it stays within 0 to 7 for red and blue and 0 to
  // 3 for green, even after overflow.
  error = {c.r % 8, c.g % 4, c.b % 8};
  return c;
}
// Dithers one sample from a fixed starting error of 6 in each channel. The error it leaves is in a
// local and is thrown away, so the caller's running error is untouched.
Colour withSix(int y, int cr, int cb, double brightness) {
  Colour six{6, 6, 6};
  return dithered(y, cr, cb, brightness, six);
}
Colour mean(Colour a, Colour b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; }
// Used when an averaged pixel was stored: its own lost bits then replace the running error that
// dithered left.
Colour dropped(Colour c) { return {c.r % 8, c.g % 4, c.b % 8}; }

// The cropped picture as the model sees it.
struct View {
  // Borrowed, so the picture must outlive the view.
  const Picture* pic;
  int x0, y0, cx0, cy0;  // skipped luma and chroma columns and rows
  int width, height;     // cropped (even for the plain and rotated kinds)
  int givenWidth, givenHeight;  // cropped, as given
  double brightness;
  bool compare;
  int y(int x, int row) const { return pic->y.at(x0 + x, y0 + row); }
  int py(int x, int row) const { return pic->prevY.at(x0 + x, y0 + row); }
  // Chroma by chroma row.
  int cr(int x, int crow) const { return pic->cr.at(cx0 + x / 2, cy0 + crow); }
  // Columns are given in luma units and halved here, but the row is already a chroma row, since
  // the kinds differ in which chroma row they take for a pixel.
  int cb(int x, int crow) const { return pic->cb.at(cx0 + x / 2, cy0 + crow); }
  int pcr(int x, int crow) const { return pic->prevCr.at(cx0 + x / 2, cy0 + crow); }
  int pcb(int x, int crow) const { return pic->prevCb.at(cx0 + x / 2, cy0 + crow); }
  bool same(int x, int row) const { return y(x, row) == py(x, row); }
  // Unlike the chroma readers above, this takes a luma row and halves it itself.
  bool sameChroma(int x, int row) const {
    return cr(x, row / 2) == pcr(x, row / 2) && cb(x, row / 2) == pcb(x, row / 2);
  }
};

// The view of cw x ch pixels from the picture's top-left corner. The plain
// and rotated kinds convert whole two-pixel blocks, so the width and height
// they use are even; the zoomed kinds use every row and column.
View sized(const Picture& pic, int cw, int ch, const Call& call, bool evenSize = true) {
  View v{};
  v.pic = &pic;
  v.givenWidth = cw;
  v.givenHeight = ch;
  // Only the converted area is rounded down. The destination is sized from the given width and
  // height, so with a width of 175 column 174 exists in the output but stays at -1.
  v.width = evenSize ? cw / 2 * 2 : cw;
  v.height = evenSize ? ch / 2 * 2 : ch;
  v.brightness = call.brightness;
  v.compare = call.compare != 0;
  return v;
}

// Crops equally from both sides. The chroma offsets are a quarter of the excess, rounded down on
// their own: a width of 182 against a limit of 176 skips 3 luma columns and 1 chroma column.
View centred(const Picture& pic, int limitW, int limitH, const Call& call) {
  int cw = std::min(pic.width, limitW), ch = std::min(pic.height, limitH);
  View v = sized(pic, cw, ch, call);
  v.x0 = (pic.width - cw) / 2;
  v.cx0 = (pic.width - cw) / 4;
  v.y0 = (pic.height - ch) / 2;
  v.cy0 = (pic.height - ch) / 4;
  return v;
}

View topLeft(const Picture& pic, int limitW, int limitH, const Call& call) {
  return sized(pic, std::min(pic.width, limitW), std::min(pic.height, limitH), call, false);
}

Expected blank(int pitch, int rows) {
  Expected e;
  e.pitch = pitch;
  e.rows = rows;
  // -1 can't equal any 16-bit pixel, so it is free to mean "must stay untouched".
  e.pixels.assign(static_cast<size_t>(std::max(pitch, 0)) * std::max(rows, 0), -1);
  return e;
}
// The index is checked only against the whole buffer: a column at or past the pitch would land in
// the next row, so callers must keep it below the pitch.
void put(Expected& e, int row, int column, Colour c) {
  e.pixels.at(static_cast<size_t>(row) * e.pitch + column) = toPixel(c);
}

int gapOf(const Call& call) { return std::max(call.rowGap, 0); }

Expected plain(const Picture& pic, const Call& call) {
  View v = centred(pic, 176, 220, call);
  Expected e = blank(v.givenWidth + gapOf(call), v.givenHeight);
  if (v.width < 2 || v.height < 2) return e;
  // The decision is made once per two-by-two block, from its left luma column in both rows and its
  // shared chroma sample. The right column isn't looked at.
  auto skipped = [&](int bx, int by) {
    return v.compare && v.same(bx, by) && v.same(bx, by + 1) && v.sameChroma(bx, by);
  };
  if (!call.dither) {
    // No error is carried here, so pixels can be visited in plain row order, and each one finds
    // its block by rounding its coordinates down to even.
    for (int row = 0; row < v.height; ++row)
      for (int col = 0; col < v.width; ++col)
        if (!skipped(col - col % 2, row - row % 2))
          put(e, row, col,
              direct(v.y(col, row), v.cr(col, row / 2), v.cb(col, row / 2), v.brightness));
    return e;
  }
  // One error runs through the whole picture. It isn't reset at a row of blocks, and a skipped
  // block passes it on unchanged.
  Colour err{0, 0, 0};
  const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int by = 0; by < v.height; by += 2)
    for (int bx = 0; bx < v.width; bx += 2) {
      if (skipped(bx, by)) continue;
      for (auto& d : order) {
        int x = bx + d[0], y = by + d[1];
        put(e, y, x, dithered(v.y(x, y), v.cr(x, y / 2), v.cb(x, y / 2), v.brightness, err));
      }
    }
  return e;
}

// Turns the picture a quarter: source pixel (x, y) goes to output row width - 1 - x and column y,
// so the rightmost source column becomes the top row. The pitch therefore comes from the source
// height.
Expected rotated(const Picture& pic, const Call& call) {
  View v = centred(pic, 220, 176, call);
  Expected e = blank(v.givenHeight + gapOf(call), v.givenWidth);
  if (v.width < 2 || v.height < 2) return e;
  // A block is source columns (x, x - 1) with x odd, rows (y, y + 1).
  auto skipped = [&](int x, int y) {
    return v.compare && v.same(x, y) && v.same(x - 1, y) && v.sameChroma(x, y);
  };
  if (!call.dither) {
    for (int row = 0; row < v.width; ++row)
      for (int col = 0; col < v.height; ++col) {
        int x = v.width - 1 - row, y = col;
        // The width is even, so a block's right column is odd and x | 1 finds it from either
        // column: both 4 and 5 give 5.
        if (!skipped(x | 1, y - y % 2))
          put(e, row, col, direct(v.y(x, y), v.cr(x, y / 2), v.cb(x, y / 2), v.brightness));
      }
    return e;
  }
  Colour err{0, 0, 0};
  // The right source column comes first within each row of the block, matching the outer loop,
  // which also runs from right to left.
  const int order[4][2] = {{0, 0}, {-1, 0}, {0, 1}, {-1, 1}};
  for (int by = 0; by < v.height; by += 2)
    for (int bx = v.width - 1; bx >= 1; bx -= 2) {
      if (skipped(bx, by)) continue;
      for (auto& d : order) {
        int x = bx + d[0], y = by + d[1];
        put(e, v.width - 1 - x, y,
            dithered(v.y(x, y), v.cr(x, y / 2), v.cb(x, y / 2), v.brightness, err));
      }
    }
  return e;
}

// Same turn as rotated, but call.compare is never consulted, so each pixel in the converted area
// is expected to be written.
Expected strips(const Picture& pic, const Call& call) {
  View v = centred(pic, 220, 176, call);
  Expected e = blank(v.givenHeight + gapOf(call), v.givenWidth);
  if (v.width < 2 || v.height < 2) return e;
  // Output column c takes chroma row (c + 1) / 2: the lower pixel of each
  // pair looks one chroma row further down.
  if (!call.dither) {
    for (int row = 0; row < v.width; ++row)
      for (int col = 0; col < v.height - 2; ++col) {
        int x = v.width - 1 - row;
        put(e, row, col,
            direct(v.y(x, col), v.cr(x, (col + 1) / 2), v.cb(x, (col + 1) / 2), v.brightness));
      }
    return e;
  }
  Colour err{0, 0, 0};
  // The error travels through bands of 64 source columns taken from the right, each band finished
  // from top to bottom before the next. A width of 220 starts bands at 219, 155, 91 and 27, the
  // last one 28 columns wide.
  for (int right = v.width - 1; right >= 0; right -= 64)
    for (int y = 0; y + 2 < v.height; y += 2)
      for (int x = right; x > right - 64 && x >= 0; --x)
        for (int dy = 0; dy < 2; ++dy)
          put(e, v.width - 1 - x, y + dy,
              dithered(v.y(x, y + dy), v.cr(x, y / 2 + dy), v.cb(x, y / 2 + dy), v.brightness, err));
  return e;
}

Expected zoomed(const Picture& pic, const Call& call) {
  View v = topLeft(pic, 88, 110, call);
  // The pitch is the source width plus the gap, not twice the width, so the gap must make room for
  // the doubled columns. With a width of 88 and no gap, only source columns 0 to 43 fit.
  Expected e = blank(v.givenWidth + gapOf(call), 2 * v.givenHeight);
  if (v.width < 2 || v.height < 2) return e;
  // Luma row y + 1 (row y again when the plane ends there), and the chroma
  // row of luma row y + 1 likewise (an odd-height picture has its
  // (height + 1) / 2 chroma rows).
  auto below = [&](int x, int y) { return y + 1 < pic.y.rows ? v.y(x, y + 1) : v.y(x, y); };
  auto belowCrow = [&](int y) { return (y + 1) / 2 < pic.cr.rows ? (y + 1) / 2 : y / 2; };
  auto skipped = [&](int x, int y) { return v.compare && v.same(x, y) && v.sameChroma(x, y); };
  const double b = call.brightness;
  auto halfToZero = [](double s) { return limit(std::trunc(s / 2.0)); };
  Colour err{0, 0, 0};
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      // A block that would run past the pitch is not converted.
      if (2 * x + 2 > e.pitch || skipped(x, y)) continue;
      const bool last = x + 1 == v.width;
      const int cr = v.cr(x, y / 2), cb = v.cb(x, y / 2);
      const int cr1 = v.cr(x, belowCrow(y)), cb1 = v.cb(x, belowCrow(y));
      Colour tl, tr, bl, br;
      if (!call.dither) {
        // The 144 combines the luma offset 16 and the chroma centre 128, so adding cr gives luma
        // plus the chroma difference: y 100 and cr 140 give -44 + 140 = 96. Green adds a plain 128
        // and ignores chroma.
        const double s00 = v.y(x, y) + b - 144, s10 = below(x, y) + b - 144;
        tl = {limit(s00 + cr), limit(s00 + 128), limit(s00 + cb)};
        // Each sum holds two samples, and so two offsets of 144, which the two chroma values or
        // the 256 balance before halving.
        bl = {halfToZero(cr + cr1 + s00 + s10), halfToZero(s00 + s10 + 256),
              halfToZero(cb + cb1 + s00 + s10)};
        if (last) {
          // There is no right neighbour to blend with, so both right pixels repeat the top-left
          // one.
          tr = br = tl;
        } else {
          const double s01 = v.y(x + 1, y) + b - 144, s11 = below(x + 1, y) + b - 144;
          tr = {halfToZero(2 * cr + s00 + s01), halfToZero(s00 + s01 + 256),
                halfToZero(2 * cb + s00 + s01)};
          br = {halfToZero(cr + cr1 + s00 + s11), halfToZero(s00 + s11 + 256),
                halfToZero(cb + cb1 + s00 + s11)};
        }
      } else {
        // The order is part of the result: top-left uses the running error, bottom-left replaces
        // it with its own lost bits, and the right-hand sample starts from those.
        tl = dithered(v.y(x, y), cr, cb, b, err);
        bl = mean(tl, withSix(below(x, y), cr1, cb1, b));
        err = dropped(bl);
        if (last) {
          tr = br = tl;
        } else {
          const int x1 = x + 1;
          Colour right = dithered(v.y(x1, y), v.cr(x1, y / 2), v.cb(x1, y / 2), b, err);
          // Top-right averages in bottom-left, and bottom-right averages in top-right, so these
          // must be computed in this sequence. The bits lost by bottom-right go on to the next
          // block.
          tr = mean(right, bl);
          br = mean(withSix(below(x1, y), v.cr(x1, belowCrow(y)), v.cb(x1, belowCrow(y)), b), tr);
          err = dropped(br);
        }
      }
      put(e, 2 * y, 2 * x, tl);
      put(e, 2 * y, 2 * x + 1, tr);
      put(e, 2 * y + 1, 2 * x, bl);
      put(e, 2 * y + 1, 2 * x + 1, br);
    }
  return e;
}

// Doubles each source pixel and turns the picture a quarter, without consulting call.compare.
// Source column 0 is read only as a neighbour, so the last two output rows stay at -1.
Expected zoomedRotated(const Picture& pic, const Call& call) {
  View v = topLeft(pic, 110, 88, call);
  Expected e = blank(v.givenHeight + gapOf(call), 2 * v.givenWidth);
  if (v.width < 2 || v.height < 2) return e;
  const double b = call.brightness;
  for (int y = 0; y < v.height && 2 * y + 2 <= e.pitch; ++y) {
    // The error starts afresh at 6 for each source row, unlike in zoomed, where it carries over.
    Colour err{6, 6, 6};
    for (int x = v.width - 1; x >= 1; --x) {
      const int cr = v.cr(x, y / 2), cb = v.cb(x, y / 2);
      const int row = 2 * (v.width - 1 - x), col = 2 * y;
      if (!call.dither) {
        const double s = v.y(x, y) + b - 144;
        Colour c{limit(s + cr), limit(s + 128), limit(s + cb)};
        put(e, row, col, c);
        put(e, row, col + 1, c);
        put(e, row + 1, col, c);
        put(e, row + 1, col + 1, c);
        continue;
      }
      Colour first = dithered(v.y(x, y), cr, cb, b, err);
      Colour second = dithered(v.y(x, y), cr, cb, b, err);
      put(e, row, col, first);
      put(e, row, col + 1, second);
      if (x > 1) {
        Colour next = withSix(v.y(x - 1, y), v.cr(x - 1, y / 2), v.cb(x - 1, y / 2), b);
        // The second output row moves towards the next source column in two steps: with 40 here
        // and 80 next, mid is 60 and far is 70.
        Colour mid = mean(second, next), far = mean(mid, next);
        err = dropped(far);
        put(e, row + 1, col, mid);
        put(e, row + 1, col + 1, far);
      } else {
        put(e, row + 1, col, first);
        put(e, row + 1, col + 1, first);
      }
    }
  }
  return e;
}

}  // namespace

Expected reference(Kind kind, const Picture& picture, const Call& call) {
  switch (kind) {
    case Kind::kPlain: return plain(picture, call);
    case Kind::kRotated: return rotated(picture, call);
    case Kind::kStrips: return strips(picture, call);
    case Kind::kZoomed: return zoomed(picture, call);
    case Kind::kZoomedRotated: return zoomedRotated(picture, call);
  }
  return {};
}

namespace {

// Pixels on each side of the destination that are checked for stray writes. A write further out
// than this falls outside the buffer altogether.
constexpr int kGuard = 40;

template <class Run>
std::string compareRun(Run run, const Expected& expected) {
  // A converter may happen to produce the sentinel's own value, which would hide a stray or a
  // missing write. No pixel equals both sentinels, so the other run shows it.
  for (uint16_t sentinel : {uint16_t{0xA55A}, uint16_t{0x1234}}) {
    const size_t area = expected.pixels.size();
    std::vector<uint16_t> buffer(area + 2 * kGuard, sentinel);
    run(buffer.data() + kGuard);
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool inside = i >= kGuard && i < kGuard + area;
      const int32_t want = inside ? expected.pixels[i - kGuard] : -1;
      const int32_t got = buffer[i];
      if (want == -1 ? got == sentinel : got == want) continue;
      std::ostringstream out;
      if (!inside) {
        // The offset is relative to the destination's first pixel, so -1 is the pixel just before
        // it.
        out << "wrote outside the destination at offset "
            << static_cast<long>(i) - kGuard;
      } else {
        size_t at = i - kGuard;
        out << "row " << at / expected.pitch << " column " << at % expected.pitch << ": ";
        if (want == -1)
          out << "written (0x" << std::hex << got << ") but must stay untouched";
        else
          out << "got 0x" << std::hex << got << " want 0x" << want;
      }
      return out.str();
    }
  }
  return {};
}

}  // namespace

// Only cr's stride is handed over for both chroma planes, so a picture must keep cr and cb at the
// same stride, as the two builders above do.
std::string runAndCompare(video::Converter converter, const Picture& p, const Call& c,
                          const Expected& expected) {
  return compareRun(
      [&](uint16_t* dest) {
        converter(p.y.data(), p.y.stride, p.cr.data(), p.cb.data(), p.cr.stride, dest, p.width,
                  p.height, c.rowGap, c.dither, c.brightness, p.prevY.data(), p.prevCr.data(),
                  p.prevCb.data(), c.compare);
      },
      expected);
}

std::string runDitheredAndCompare(video::DitheredConverter converter, const Picture& p,
                                  const Call& c, int32_t first, int32_t end, int32_t step,
                                  const Expected& expected) {
  return compareRun(
      [&](uint16_t* dest) {
        converter(p.y.data(), p.y.stride, p.cr.data(), p.cb.data(), p.cr.stride, dest, p.width,
                  p.height, c.rowGap, c.dither, c.brightness, p.prevY.data(), p.prevCr.data(),
                  p.prevCb.data(), c.compare, first, end, step);
      },
      expected);
}

std::vector<uint16_t> convertInto(video::Converter converter, const Picture& p, const Call& c,
                                  int32_t pitch, int32_t rows, uint16_t sentinel) {
  // There are no guard pixels here, so pitch and rows must cover everything the converter writes.
  std::vector<uint16_t> out(static_cast<size_t>(pitch) * rows, sentinel);
  converter(p.y.data(), p.y.stride, p.cr.data(), p.cb.data(), p.cr.stride, out.data(), p.width,
            p.height, c.rowGap, c.dither, c.brightness, p.prevY.data(), p.prevCr.data(),
            p.prevCb.data(), c.compare);
  return out;
}

std::vector<bool> untouched(video::Converter converter, const Picture& p, const Call& c,
                            int32_t pitch, int32_t rows) {
  std::vector<uint16_t> a = convertInto(converter, p, c, pitch, rows, 0x0001);
  std::vector<uint16_t> b = convertInto(converter, p, c, pitch, rows, 0xFFFE);
  std::vector<bool> left(a.size());
  // The two fill values differ, so a pixel written with the same colour in both runs can match at
  // most one of them.
  for (size_t i = 0; i < a.size(); ++i) left[i] = a[i] == 0x0001 && b[i] == 0xFFFE;
  return left;
}

}  // namespace videotest
