#pragma once
// Shared pieces of the conversion kernels: cropping, the per-pixel
// arithmetic and the 16-bit packing. Integer arithmetic only, no tables.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "video/convert.h"

namespace video::detail {

// 13-bit fixed-point factors (1.169, 1.602, 0.816, 0.393, 2.025).
constexpr int32_t kLumaFactor = 9576;
constexpr int32_t kCrToR = 13123;
constexpr int32_t kCrToG = 6686;
constexpr int32_t kCbToG = 3218;
constexpr int32_t kCbToB = 16591;

// The picture after cropping, with the output geometry.
struct Frame {
  const uint8_t* y;
  const uint8_t* cr;
  const uint8_t* cb;
  const uint8_t* prevY;  // null unless blocks may be skipped
  const uint8_t* prevCr;
  const uint8_t* prevCb;
  ptrdiff_t yStride;
  ptrdiff_t cStride;
  int32_t width;   // cropped; even for the plain and rotated kinds
  int32_t height;  // cropped; even for the plain and rotated kinds
  ptrdiff_t pitch;  // output pixels from one row to the next
  int32_t brightness;
  bool compare;
  // Whether the planes hold the luma row and the chroma row just below the
  // cropped area (the zoomed kind interpolates towards them).
  bool lumaRowBelow;
  bool chromaRowBelow;
  uint16_t* out;
};

enum class Crop { kCentred, kTopLeft };

// Crops the picture to limitW x limitH and fills *f. The pitch is the cropped
// width as given (or the cropped height, for the rotated kinds) plus the row
// gap. Returns false when there is nothing to convert.
inline bool cropFrame(const uint8_t* luma, int32_t lumaStride, const uint8_t* cr, const uint8_t* cb,
                      int32_t chromaStride, uint16_t* destination, int32_t width, int32_t height,
                      int32_t rowGap, int32_t brightness, const uint8_t* prevLuma,
                      const uint8_t* prevCr, const uint8_t* prevCb, int32_t compare, Crop crop,
                      int32_t limitW, int32_t limitH, bool pitchFromHeight, Frame* f) {
  if (!luma || !cr || !cb || !destination || width < 2 || height < 2) return false;
  f->y = luma;
  f->cr = cr;
  f->cb = cb;
  f->compare = compare != 0 && prevLuma && prevCr && prevCb;
  f->prevY = f->compare ? prevLuma : nullptr;
  f->prevCr = f->compare ? prevCr : nullptr;
  f->prevCb = f->compare ? prevCb : nullptr;
  f->yStride = lumaStride;
  f->cStride = chromaStride;
  int32_t w = width, h = height;
  ptrdiff_t lumaSkip = 0, chromaSkip = 0;
  if (crop == Crop::kCentred) {
    if (w > limitW) {
      int32_t excess = w - limitW;
      lumaSkip += excess / 2;
      chromaSkip += excess / 4;
      w = limitW;
    }
    if (h > limitH) {
      // Whole rows: excess / 2 luma rows, excess / 4 chroma rows.
      int32_t excess = h - limitH;
      lumaSkip += static_cast<ptrdiff_t>(excess / 2) * lumaStride;
      chromaSkip += static_cast<ptrdiff_t>(excess / 4) * chromaStride;
      h = limitH;
    }
  } else {
    // Twice the size beyond the screen: keep the top-left limit.
    if (h > limitH) h = limitH;
    if (w > limitW) w = limitW;
  }
  f->y += lumaSkip;
  f->cr += chromaSkip;
  f->cb += chromaSkip;
  if (f->compare) {
    f->prevY += lumaSkip;
    f->prevCr += chromaSkip;
    f->prevCb += chromaSkip;
  }
  f->pitch = static_cast<ptrdiff_t>(pitchFromHeight ? h : w) + std::max(rowGap, 0);
  // The plain and rotated kinds (centred crop) work on 2 x 2 blocks and take
  // an odd size as the even size below; the zoomed kinds (top-left crop)
  // convert every row and column, so their pictures stay where the layout
  // put them.
  const bool pairs = crop == Crop::kCentred;
  f->width = pairs ? w & ~1 : w;
  f->height = pairs ? h & ~1 : h;
  // Only the top-left crop leaves rows below the converted area; a centred
  // crop's converted area may end at the plane's last row. A picture of odd
  // height has (height + 1) / 2 chroma rows, so a crop of it can have the
  // chroma row of luma row f->height below it.
  f->lumaRowBelow = !pairs && f->height < height;
  f->chromaRowBelow = !pairs && (height + 1) / 2 > f->height / 2;
  f->brightness = std::clamp(brightness, -kBrightnessLimit, kBrightnessLimit);
  f->out = destination;
  return f->width >= 2 && f->height >= 2;
}

inline int32_t clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Division by 8192 truncating toward zero, without a division instruction.
inline int32_t div8192(int32_t sum) { return sum < 0 ? (sum + 8191) >> 13 : sum >> 13; }
// Halving truncating toward zero.
inline int32_t half(int32_t v) { return (v + static_cast<int32_t>(static_cast<uint32_t>(v) >> 31)) >> 1; }

struct Rgb {
  int32_t r, g, b;
};

inline uint16_t pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>(((b >> 3) << 11) | ((g >> 2) << 5) | (r >> 3));
}
inline uint16_t pack(Rgb c) { return pack(c.r, c.g, c.b); }

// The chroma products of one chroma sample pair, shared by the pixels that use it.
struct ChromaTerms {
  int32_t r, g, b;
};
inline ChromaTerms chromaTerms(int32_t cr, int32_t cb) {
  return {kCrToR * (cr - 128), -kCrToG * (cr - 128) - kCbToG * (cb - 128), kCbToB * (cb - 128)};
}

inline uint16_t directPixel(int32_t y, int32_t brightness, ChromaTerms t) {
  int32_t luma = (y + brightness - 16) * kLumaFactor;
  return pack(clamp255(div8192(luma + t.r)), clamp255(div8192(luma + t.g)),
              clamp255(div8192(luma + t.b)));
}

// The bits that packing drops carry into the next pixel of the chain.
struct DitherError {
  int32_t r, g, b;
};
inline void keepDroppedBits(Rgb c, DitherError& e) { e = {c.r & 7, c.g & 3, c.b & 7}; }

inline Rgb ditheredRgb(int32_t y, int32_t brightness, ChromaTerms t, DitherError& e) {
  int32_t luma = (y + brightness - 16) * kLumaFactor;
  Rgb c{clamp255(e.r + ((luma + t.r) >> 13)), clamp255(e.g + ((luma + t.g) >> 13)),
        clamp255(e.b + ((luma + t.b) >> 13))};
  keepDroppedBits(c, e);
  return c;
}
// The dithered conversion with a fixed error of 6 on every channel.
inline Rgb fixedSixRgb(int32_t y, int32_t brightness, ChromaTerms t) {
  DitherError six{6, 6, 6};
  return ditheredRgb(y, brightness, t, six);
}
inline Rgb averageDown(Rgb a, Rgb b) { return {(a.r + b.r) >> 1, (a.g + b.g) >> 1, (a.b + b.b) >> 1}; }

// The zoomed kinds' cheap conversion: luma less 144 with the raw chroma added.
inline Rgb simpleRgb(int32_t s, int32_t cr, int32_t cb) {
  return {clamp255(s + cr), clamp255(s + 128), clamp255(s + cb)};
}

// Two horizontally adjacent pixels in one 32-bit store, the left one low.
static_assert(std::endian::native == std::endian::little);
inline void storePair(uint16_t* p, uint16_t left, uint16_t right) {
  uint32_t word = static_cast<uint32_t>(left) | (static_cast<uint32_t>(right) << 16);
  std::memcpy(p, &word, sizeof word);
}

// The zoomed kind's rows y and y + 1 (or y again when the planes end).
struct ZoomRows {
  const uint8_t* y0;
  const uint8_t* y1;
  const uint8_t* cr0;
  const uint8_t* cb0;
  const uint8_t* cr1;  // chroma row of luma row y + 1
  const uint8_t* cb1;
  const uint8_t* py0;
  const uint8_t* pcr0;
  const uint8_t* pcb0;
};
inline ZoomRows zoomRows(const Frame& f, int32_t y) {
  ZoomRows r{};
  r.y0 = f.y + y * f.yStride;
  bool lumaBelow = y + 1 < f.height || f.lumaRowBelow;
  r.y1 = lumaBelow ? r.y0 + f.yStride : r.y0;
  r.cr0 = f.cr + (y / 2) * f.cStride;
  r.cb0 = f.cb + (y / 2) * f.cStride;
  int32_t next = (y + 1) / 2;
  bool chromaBelow = y + 1 < f.height || f.chromaRowBelow;
  r.cr1 = chromaBelow ? f.cr + next * f.cStride : r.cr0;
  r.cb1 = chromaBelow ? f.cb + next * f.cStride : r.cb0;
  if (f.compare) {
    r.py0 = f.prevY + y * f.yStride;
    r.pcr0 = f.prevCr + (y / 2) * f.cStride;
    r.pcb0 = f.prevCb + (y / 2) * f.cStride;
  }
  return r;
}
inline bool zoomedPixelUnchanged(const Frame& f, const ZoomRows& r, int32_t x) {
  int32_t k = x / 2;
  return f.compare && r.y0[x] == r.py0[x] && r.cr0[k] == r.pcr0[k] && r.cb0[k] == r.pcb0[k];
}

// The zoomed kinds write two output pixels per source sample along a row;
// with a pitch below twice the cropped size only the samples whose pixels
// fit the row are converted.
inline int32_t blocksWithinPitch(int32_t samples, ptrdiff_t pitch) {
  return static_cast<int32_t>(std::min<ptrdiff_t>(samples, pitch / 2));
}

// The direct zoomed block of source pixel x (b = brightness - 144), unless
// block skipping leaves it alone. Halving truncates toward zero.
inline void zoomedDirectBlock(const Frame& f, const ZoomRows& r, int32_t b, int32_t x, uint16_t* o0,
                              uint16_t* o1) {
  if (zoomedPixelUnchanged(f, r, x)) return;
  const int32_t k = x / 2;
  const int32_t cr0 = r.cr0[k], cb0 = r.cb0[k], cr1 = r.cr1[k], cb1 = r.cb1[k];
  const int32_t s00 = r.y0[x] + b, s10 = r.y1[x] + b;
  const uint16_t topLeft = pack(simpleRgb(s00, cr0, cb0));
  const uint16_t bottomLeft = pack(clamp255(half(cr0 + cr1 + s00 + s10)),
                                   clamp255(half(s00 + s10 + 256)),
                                   clamp255(half(cb0 + cb1 + s00 + s10)));
  uint16_t topRight = topLeft, bottomRight = topLeft;
  if (x + 1 < f.width) {
    const int32_t s01 = r.y0[x + 1] + b, s11 = r.y1[x + 1] + b;
    topRight = pack(clamp255(half(2 * cr0 + s00 + s01)), clamp255(half(s00 + s01 + 256)),
                    clamp255(half(2 * cb0 + s00 + s01)));
    bottomRight = pack(clamp255(half(cr0 + cr1 + s00 + s11)), clamp255(half(s00 + s11 + 256)),
                       clamp255(half(cb0 + cb1 + s00 + s11)));
  }
  o0[2 * x] = topLeft;
  o0[2 * x + 1] = topRight;
  o1[2 * x] = bottomLeft;
  o1[2 * x + 1] = bottomRight;
}


// The direct zoomed-rotated blocks of source column x, rows 0 to rows - 1:
// the simple conversion of each sample in all four pixels of its block.
inline void zoomedRotatedDirectColumn(const Frame& f, int32_t x, int32_t rows) {
  const int32_t b = f.brightness - 144;
  uint16_t* o0 = f.out + 2 * (f.width - 1 - x) * f.pitch;
  uint16_t* o1 = o0 + f.pitch;
  for (int32_t y = 0; y < rows; ++y) {
    const ptrdiff_t c = (y / 2) * f.cStride + x / 2;
    const uint16_t p = pack(simpleRgb(f.y[y * f.yStride + x] + b, f.cr[c], f.cb[c]));
    o0[2 * y] = o0[2 * y + 1] = o1[2 * y] = o1[2 * y + 1] = p;
  }
}

// The strip kind's loop: strips of 64 source columns from `first` towards
// `end` (not visited), each strip row pair by row pair, its columns in turn;
// pixel(luma, chroma terms) gives each output pixel.
template <class Pixel>
void rotatedStrips(const Frame& f, int32_t first, int32_t end, int32_t step, Pixel pixel) {
  if (step == 0) return;
  const int32_t dir = step > 0 ? 1 : -1;
  int64_t s = first, stop = end;
  // Strips wholly outside the picture convert nothing: start near it.
  if (dir < 0) {
    if (s > f.width - 1) s -= (s - (f.width - 1)) / kStripColumns * kStripColumns;
    stop = std::max<int64_t>(stop, -1);
  } else {
    if (s < 0) s += (-s) / kStripColumns * kStripColumns;
    stop = std::min<int64_t>(stop, f.width);
  }
  for (; dir < 0 ? s > stop : s < stop; s += dir * kStripColumns) {
    int64_t stripEnd = s + dir * kStripColumns;  // not visited
    stripEnd = dir < 0 ? std::max(stripEnd, stop) : std::min(stripEnd, stop);
    for (int32_t y = 0; y < f.height - 2; y += 2) {
      const uint8_t* y0 = f.y + y * f.yStride;
      const uint8_t* y1 = y0 + f.yStride;
      const uint8_t* cr0 = f.cr + (y / 2) * f.cStride;
      const uint8_t* cb0 = f.cb + (y / 2) * f.cStride;
      const uint8_t* cr1 = cr0 + f.cStride;
      const uint8_t* cb1 = cb0 + f.cStride;
      for (int64_t x = s; x != stripEnd; x += dir) {
        if (x < 0 || x >= f.width) continue;
        int32_t k = static_cast<int32_t>(x / 2);
        uint16_t upper = pixel(y0[x], chromaTerms(cr0[k], cb0[k]));
        uint16_t lower = pixel(y1[x], chromaTerms(cr1[k], cb1[k]));
        storePair(f.out + (f.width - 1 - x) * f.pitch + y, upper, lower);
      }
    }
  }
}

}  // namespace video::detail
