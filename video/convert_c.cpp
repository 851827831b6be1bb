// Plain C forms of the five conversion kinds: the reference every vector
// form must match bit for bit.
#include <algorithm>

#include "video/convert.h"
#include "video/convert_internal.h"

namespace video {

using namespace detail;

// Turns a luma plane and two chroma planes of half its width and height into 16-bit pixels in five
// layouts, each with a direct form and a dithered form whose column loop the caller gives. Every
// converter has cropFrame build a Frame from the arguments this macro names, returns with nothing
// written if that fails, and then walks the cropped picture. Direct pixels do not depend on each
// other. Dithered pixels hand their dropped bits on through a DitherError, so the order of visits
// is part of the result. No state outlives a call.
#define LVX_CROP_ARGS                                                                      \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, brightness, \
      prevLuma, prevCr, prevCb, compare

namespace {

// Calls visit(x) for x = first, first + Stride * direction, ... until end (not
// visited), limited to lo..hi so that a loop given from outside never leaves
// the picture.
template <int Stride, class Visit>
void forColumns(int32_t first, int32_t end, int32_t step, int32_t lo, int32_t hi, Visit visit) {
  // Only the sign of step counts; the distance between columns is Stride. An empty range, such as
  // hi = -1 when no column fits the pitch, ends here.
  if (step == 0 || lo > hi) return;
  // 64 bits keep the distance to lo or hi from overflowing when first or end is near the int32_t
  // limits.
  int64_t x = first, stop = end;
  if (step > 0) {
    // Moves in whole strides so that the phase of the caller's loop is kept: first = -3 with lo =
    // 0 and Stride = 2 adds 4 and starts at 1, not at 0.
    if (x < lo) x += (lo - x + Stride - 1) / Stride * Stride;
    stop = std::min<int64_t>(stop, static_cast<int64_t>(hi) + 1);
    for (; x < stop; x += Stride) visit(static_cast<int32_t>(x));
  } else {
    if (x > hi) x -= (x - hi + Stride - 1) / Stride * Stride;
    stop = std::max<int64_t>(stop, static_cast<int64_t>(lo) - 1);
    for (; x > stop; x -= Stride) visit(static_cast<int32_t>(x));
  }
}

struct Rows {
  const uint8_t* y0;  // luma row y
  const uint8_t* y1;  // luma row y + 1
  const uint8_t* cr;
  const uint8_t* cb;
  // The previous picture's rows stay null unless f.compare is set, so test that flag before
  // reading them.
  const uint8_t* py0;
  const uint8_t* py1;
  const uint8_t* pcr;
  const uint8_t* pcb;
};
// y must be even: the two luma rows then share chroma row y / 2. The previous planes are read with
// the current picture's strides.
inline Rows rowPair(const Frame& f, int32_t y) {
  Rows r{};
  r.y0 = f.y + y * f.yStride;
  r.y1 = r.y0 + f.yStride;
  r.cr = f.cr + (y / 2) * f.cStride;
  r.cb = f.cb + (y / 2) * f.cStride;
  if (f.compare) {
    r.py0 = f.prevY + y * f.yStride;
    r.py1 = r.py0 + f.yStride;
    r.pcr = f.prevCr + (y / 2) * f.cStride;
    r.pcb = f.prevCb + (y / 2) * f.cStride;
  }
  return r;
}

// Plain: the block's left column (both rows) and its chroma decide.
inline bool plainBlockUnchanged(const Frame& f, const Rows& r, int32_t x) {
  int32_t k = x / 2;
  return f.compare && r.y0[x] == r.py0[x] && r.y1[x] == r.py1[x] && r.cr[k] == r.pcr[k] &&
         r.cb[k] == r.pcb[k];
}
// Rotated: the block's upper row (both columns) and its chroma decide.
inline bool rotatedBlockUnchanged(const Frame& f, const Rows& r, int32_t x) {
  int32_t k = x / 2;
  // x is the block's odd right column, so x - 1 is its left one and both share chroma k: x = 5
  // covers columns 5 and 4 with k = 2.
  return f.compare && r.y0[x] == r.py0[x] && r.y0[x - 1] == r.py0[x - 1] && r.cr[k] == r.pcr[k] &&
         r.cb[k] == r.pcb[k];
}

}  // namespace

// ---------------------------------------------------------------- plain

void ConvertPlainDirect_C(LVX_CONVERT_ARGS) {
  (void)dither;
  Frame f;
  // The centred crop rounds an odd size down to even, so x + 1 and row y + 1 exist in every block.
  // The pitch still counts the odd width: 321 columns convert 320 but step 321 pixels plus the
  // gap.
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, &f)) return;
  const int32_t b = f.brightness;
  for (int32_t y = 0; y < f.height; y += 2) {
    Rows r = rowPair(f, y);
    uint16_t* o0 = f.out + y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    for (int32_t x = 0; x < f.width; x += 2) {
      // A skipped block's output is not written, so the destination must already hold its pixels.
      if (plainBlockUnchanged(f, r, x)) continue;
      ChromaTerms t = chromaTerms(r.cr[x / 2], r.cb[x / 2]);
      storePair(o0 + x, directPixel(r.y0[x], b, t), directPixel(r.y0[x + 1], b, t));
      storePair(o1 + x, directPixel(r.y1[x], b, t), directPixel(r.y1[x + 1], b, t));
    }
  }
}

void ConvertPlainDithered(LVX_DITHER_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, &f)) return;
  const int32_t b = f.brightness;
  // One chain runs through the whole picture and is not reset per row; skipped blocks leave it as
  // it was.
  DitherError e{0, 0, 0};
  for (int32_t y = 0; y < f.height; y += 2) {
    Rows r = rowPair(f, y);
    uint16_t* o0 = f.out + y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    forColumns<2>(firstColumn, endColumn, step, 0, f.width - 2, [&](int32_t x) {
      // Steps of two keep the parity of the first column, so a loop that starts on an odd column
      // converts nothing.
      if ((x & 1) || plainBlockUnchanged(f, r, x)) return;
      ChromaTerms t = chromaTerms(r.cr[x / 2], r.cb[x / 2]);
      // Separate statements fix the order of the chain; as arguments of one call, their order
      // would be unspecified. A red of 45 packs as 5 and hands 45 & 7 = 5 to the next pixel.
      uint16_t p00 = pack(ditheredRgb(r.y0[x], b, t, e));
      uint16_t p10 = pack(ditheredRgb(r.y0[x + 1], b, t, e));
      uint16_t p01 = pack(ditheredRgb(r.y1[x], b, t, e));
      uint16_t p11 = pack(ditheredRgb(r.y1[x + 1], b, t, e));
      storePair(o0 + x, p00, p10);
      storePair(o1 + x, p01, p11);
    });
  }
}

// -------------------------------------------------------------- rotated
// Source (x, y) goes to output row width - 1 - x, column y.

void ConvertRotatedDirect_C(LVX_CONVERT_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  const int32_t b = f.brightness;
  for (int32_t y = 0; y < f.height; y += 2) {
    Rows r = rowPair(f, y);
    for (int32_t x = f.width - 1; x > 0; x -= 2) {
      if (rotatedBlockUnchanged(f, r, x)) continue;
      ChromaTerms t = chromaTerms(r.cr[x / 2], r.cb[x / 2]);
      // The right column x goes to the upper output row and x - 1 to the one below, while source
      // rows y and y + 1 become neighbours in a row. That is why each pair stored takes one pixel
      // from each source row.
      uint16_t* o = f.out + (f.width - 1 - x) * f.pitch + y;
      storePair(o, directPixel(r.y0[x], b, t), directPixel(r.y1[x], b, t));
      storePair(o + f.pitch, directPixel(r.y0[x - 1], b, t), directPixel(r.y1[x - 1], b, t));
    }
  }
}

void ConvertRotatedDithered(LVX_DITHER_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  const int32_t b = f.brightness;
  DitherError e{0, 0, 0};
  for (int32_t y = 0; y < f.height; y += 2) {
    Rows r = rowPair(f, y);
    // The lower limit is 1 because each visit also reads column x - 1.
    forColumns<2>(firstColumn, endColumn, step, 1, f.width - 1, [&](int32_t x) {
      if (!(x & 1) || rotatedBlockUnchanged(f, r, x)) return;
      ChromaTerms t = chromaTerms(r.cr[x / 2], r.cb[x / 2]);
      // The chain goes along the source rows, upper then lower, but the stores pair pixels by
      // source column, so all four are computed first.
      uint16_t upperRight = pack(ditheredRgb(r.y0[x], b, t, e));
      uint16_t upperLeft = pack(ditheredRgb(r.y0[x - 1], b, t, e));
      uint16_t lowerRight = pack(ditheredRgb(r.y1[x], b, t, e));
      uint16_t lowerLeft = pack(ditheredRgb(r.y1[x - 1], b, t, e));
      uint16_t* o = f.out + (f.width - 1 - x) * f.pitch + y;
      storePair(o, upperRight, lowerRight);
      storePair(o + f.pitch, upperLeft, lowerLeft);
    });
  }
}

// ------------------------------------------------------- rotated strips
// Strips of 64 source columns from the right keep each pass's writes within
// 64 output rows. The lower pixel of a pair takes the next chroma row, and
// the last two source rows are not converted.


void ConvertRotatedStripsDirect_C(LVX_CONVERT_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  f.compare = false;  // this kind never skips blocks
  const int32_t b = f.brightness;
  // The end is not visited, so -1 lets the last strip reach column 0. The step gives only the
  // direction; the strip width is fixed in rotatedStrips.
  rotatedStrips(f, f.width - 1, -1, -1,
                [b](int32_t y, ChromaTerms t) { return directPixel(y, b, t); });
}

void ConvertRotatedStripsDithered(LVX_DITHER_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  f.compare = false;
  const int32_t b = f.brightness;
  DitherError e{0, 0, 0};
  // The error is captured by reference so that one chain runs on through columns, row pairs and
  // strips; a copy would restart it.
  rotatedStrips(f, firstColumn, endColumn, step,
                [b, &e](int32_t y, ChromaTerms t) { return pack(ditheredRgb(y, b, t, e)); });
}

// --------------------------------------------------------------- zoomed
// Each source pixel becomes a 2 x 2 block: the pixel, and averages towards
// its right and lower neighbours.

void ConvertZoomedDirect_C(LVX_CONVERT_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, &f))
    return;
  // simpleRgb adds raw chroma and, for green, 128, so 144 takes off both the luma offset of 16 and
  // the chroma centre of 128. Luma 100 at brightness 0 gives -44, and green is -44 + 128 = 84.
  const int32_t b = f.brightness - 144;
  // A source pixel fills two output pixels, so a 320-wide picture with no row gap has room for
  // only 160 columns.
  const int32_t columns = blocksWithinPitch(f.width, f.pitch);
  for (int32_t y = 0; y < f.height; ++y) {
    ZoomRows r = zoomRows(f, y);
    uint16_t* o0 = f.out + 2 * y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    for (int32_t x = 0; x < columns; ++x) zoomedDirectBlock(f, r, b, x, o0, o1);
  }
}

void ConvertZoomedDithered(LVX_DITHER_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, &f))
    return;
  // The full brightness is passed here, as ditheredRgb takes off the 16 itself.
  const int32_t b = f.brightness;
  const int32_t columns = blocksWithinPitch(f.width, f.pitch);
  DitherError e{0, 0, 0};
  for (int32_t y = 0; y < f.height; ++y) {
    ZoomRows r = zoomRows(f, y);
    uint16_t* o0 = f.out + 2 * y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    forColumns<1>(firstColumn, endColumn, step, 0, columns - 1, [&](int32_t x) {
      if (zoomedPixelUnchanged(f, r, x)) return;
      const int32_t k = x / 2;
      const Rgb topLeft = ditheredRgb(r.y0[x], b, chromaTerms(r.cr0[k], r.cb0[k]), e);
      // Uses its own fixed error, so the lower neighbour neither reads nor changes the chain.
      const Rgb lower = fixedSixRgb(r.y1[x], b, chromaTerms(r.cr1[k], r.cb1[k]));
      const Rgb bottomLeft = averageDown(topLeft, lower);
      // Replaces the error left by topLeft, so the next conversion carries on from the averaged
      // pixel: 100 and 105 average to 102, which leaves 6 in red.
      keepDroppedBits(bottomLeft, e);
      Rgb topRight = topLeft, bottomRight = topLeft;
      // Tested against the picture width, not columns, so the last block that fits the pitch still
      // blends with its right neighbour. Only the picture's last column repeats topLeft.
      if (x + 1 < f.width) {
        const int32_t k1 = (x + 1) / 2;
        const Rgb right = ditheredRgb(r.y0[x + 1], b, chromaTerms(r.cr0[k1], r.cb0[k1]), e);
        topRight = averageDown(right, bottomLeft);
        const Rgb diagonal = fixedSixRgb(r.y1[x + 1], b, chromaTerms(r.cr1[k1], r.cb1[k1]));
        bottomRight = averageDown(diagonal, topRight);
        keepDroppedBits(bottomRight, e);
      }
      storePair(o0 + 2 * x, pack(topLeft), pack(topRight));
      storePair(o1 + 2 * x, pack(bottomLeft), pack(bottomRight));
    });
  }
}

// ------------------------------------------------------- zoomed rotated
// Rotated like ConvertRotated, each source pixel a 2 x 2 block; source
// column 0 is never converted.

void ConvertZoomedRotatedDirect_C(LVX_CONVERT_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                 true, &f))
    return;
  // Source rows run along the output rows here, so it is the height that the pitch limits.
  const int32_t rows = blocksWithinPitch(f.height, f.pitch);
  for (int32_t x = f.width - 1; x >= 1; --x) zoomedRotatedDirectColumn(f, x, rows);
}

void ConvertZoomedRotatedDithered(LVX_DITHER_ARGS) {
  (void)dither;
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                 true, &f))
    return;
  const int32_t b = f.brightness;
  const int32_t rows = blocksWithinPitch(f.height, f.pitch);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* y0 = f.y + y * f.yStride;
    const uint8_t* cr0 = f.cr + (y / 2) * f.cStride;
    const uint8_t* cb0 = f.cb + (y / 2) * f.cStride;
    DitherError e{6, 6, 6};  // restarts on every source row
    forColumns<1>(firstColumn, endColumn, step, 1, f.width - 1, [&](int32_t x) {
      const ChromaTerms t = chromaTerms(cr0[x / 2], cb0[x / 2]);
      const Rgb first = ditheredRgb(y0[x], b, t, e);
      // The same sample again, now with the error the first conversion left: a red of 50 gives 50
      // + 6 = 56, which leaves 0, and then 50, which leaves 2.
      const Rgb second = ditheredRgb(y0[x], b, t, e);
      uint16_t* o = f.out + 2 * (f.width - 1 - x) * f.pitch + 2 * y;
      storePair(o, pack(first), pack(second));
      // Column x - 1 lands below x in the output, so the second output row blends towards it: 50
      // and 90 give mid 70 and far 80. At x = 1 the first pixel is repeated instead, and column 0
      // is not read.
      if (x > 1) {
        const Rgb next = fixedSixRgb(y0[x - 1], b, chromaTerms(cr0[(x - 1) / 2], cb0[(x - 1) / 2]));
        const Rgb mid = averageDown(second, next);
        const Rgb far = averageDown(mid, next);
        // The next column visited carries on from far, the last pixel of this block; at x = 1 the
        // error from second stays.
        keepDroppedBits(far, e);
        storePair(o + f.pitch, pack(mid), pack(far));
      } else {
        storePair(o + f.pitch, pack(first), pack(first));
      }
    });
  }
}

}  // namespace video
