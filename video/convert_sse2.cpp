// The SSE2 direct forms of the five kinds (convert_x86.h says how they
// relate to the C forms), and the processor checks.
#include "video/convert_x86.h"

namespace video {

#ifdef LVX_X86

// Asks the running processor, not the build flags. The vector functions carry their own target
// attributes and test nothing themselves, so on x86 a caller must get true here before it uses a
// _SSE2 form.
bool cpuHasSse2() { return __builtin_cpu_supports("sse2"); }
bool cpuHasAvx2() { return __builtin_cpu_supports("avx2"); }

namespace x86 {
namespace {

// Converts two rows at a time, because each chroma sample covers a 2 x 2 block of pixels. Needs a
// width of at least 16, which ConvertPlainDirect_SSE2 checks first; otherwise the step back at the
// right edge would give a negative x.
__attribute__((target("sse2"))) void plainRunsSse2(const Frame& f) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 2) {
    if (f.compare && bandUnchangedSse2(f, y, 2, 1, true, 1)) continue;
    for (int32_t x = 0; x < f.width; x += 16) {
      // Slides the last run back to end at the right edge. With a width of 40 the runs start at 0,
      // 16 and 24, so pixels 24 to 31 are converted twice with equal results. The loop then ends
      // because 24 + 16 is not below 40.
      if (x > f.width - 16) x = f.width - 16;
      const ptrdiff_t yOff = y * f.yStride + x, cOff = (y / 2) * f.cStride + x / 2;
      uint32_t unchanged = 0;
      if (f.compare) {
        unchanged = plainUnchangedMaskSse2(f, yOff, cOff);
        if (unchanged == 0x5555u) continue;
      }
      const __m128i crBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cr + cOff));
      const __m128i cbBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cb + cOff));
      const ChromaSse2 lo = widenChromaSse2(crBytes, cbBytes, false);
      const ChromaSse2 hi = widenChromaSse2(crBytes, cbBytes, true);
      __m128i out[2][2];
      for (int row = 0; row < 2; ++row) {
        const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.y + yOff + row * f.yStride));
        out[row][0] = pixels8Sse2(_mm_add_epi16(_mm_unpacklo_epi8(yb, zero), bias), lo.cr, lo.cb);
        out[row][1] = pixels8Sse2(_mm_add_epi16(_mm_unpackhi_epi8(yb, zero), bias), hi.cr, hi.cb);
      }
      uint16_t* o0 = f.out + y * f.pitch + x;
      uint16_t* o1 = o0 + f.pitch;
      if (unchanged == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o0), out[0][0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o0 + 8), out[0][1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o1), out[1][0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o1 + 8), out[1][1]);
      } else {
        // A full vector store would also overwrite the unchanged blocks, so the pixels go through
        // scratch rows and storeChangedPairs copies just the changed pairs. The alignas(16) is
        // required by _mm_store_si128, which faults on other addresses.
        alignas(16) uint16_t r0[16], r1[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(r0), out[0][0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(r0 + 8), out[0][1]);
        _mm_store_si128(reinterpret_cast<__m128i*>(r1), out[1][0]);
        _mm_store_si128(reinterpret_cast<__m128i*>(r1 + 8), out[1][1]);
        storeChangedPairs<8>(r0, r1, o0, o1, unchanged);
      }
    }
  }
}

// Turns 8 x 8 source tiles into output tiles: source column c lands in output row width - 1 - c,
// and source row r in output column r. Both sides must be at least 8, as the caller checks, since
// the last tile in each direction is pulled back inside the picture.
__attribute__((target("sse2"))) void rotatedTilesSse2(const Frame& f) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 8) {
    if (y > f.height - 8) y = f.height - 8;
    // Asks about luma rows y, y + 2, y + 4 and y + 6 in full and about the four chroma rows. These
    // are the samples rotatedUnchangedMaskSse2 compares tile by tile, and the two must stay in
    // step, or a band could be skipped while one of its blocks counts as changed.
    if (f.compare && bandUnchangedSse2(f, y, 4, 2, false, 4)) continue;
    for (int32_t x = 0; x < f.width; x += 8) {
      if (x > f.width - 8) x = f.width - 8;
      uint64_t unchanged = 0;
      if (f.compare) {
        unchanged = rotatedUnchangedMaskSse2(f, x, y, 8);
        if (unchanged == 0xFFFFFFFFu) continue;
      }
      __m128i r[8];
      for (int q = 0; q < 4; ++q) {
        const ptrdiff_t cOff = (y / 2 + q) * f.cStride + x / 2;
        const ChromaSse2 c =
            widenChromaSse2(_mm_cvtsi32_si128(static_cast<int>(load32(f.cr + cOff))),
                            _mm_cvtsi32_si128(static_cast<int>(load32(f.cb + cOff))), false);
        for (int row = 0; row < 2; ++row) {
          const __m128i yb = _mm_loadl_epi64(
              reinterpret_cast<const __m128i*>(f.y + (y + 2 * q + row) * f.yStride + x));
          r[2 * q + row] = pixels8Sse2(_mm_add_epi16(_mm_unpacklo_epi8(yb, zero), bias), c.cr, c.cb);
        }
      }
      if (unchanged != 0) {
        alignas(16) uint16_t rows[8 * 8];
        for (int i = 0; i < 8; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(rows + 8 * i), r[i]);
        storeChangedRotated(f, rows, 8, x, y, unchanged);
        continue;
      }
      transpose8x8Sse2(r);
      // After the transpose r[j] holds source column x + j, read downwards. With a width of 320, x
      // = 312 and j = 7 give output row 0, while x = 0 and j = 0 give row 319.
      for (int j = 0; j < 8; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 1 - x - j) * f.pitch + y), r[j]);
    }
  }
}

// ---------------------------------------------------------- zoomed, SSE2
// Eight source pixels a run: the four pixels of each block from the simple
// conversion and its averages (16-bit lanes; halving by an arithmetic shift
// equals truncation once clamped at 0). The last source column, whose right
// pixels repeat the left one, and what is left of a row are done pixel by
// pixel.
__attribute__((target("sse2"))) void zoomedRunsSse2(const Frame& f, int32_t columns, int32_t lastRun) {
  const int32_t b = f.brightness - 144;
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(b));
  for (int32_t y = 0; y < f.height; ++y) {
    const ZoomRows r = zoomRows(f, y);
    uint16_t* o0 = f.out + 2 * y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    if (f.compare && zoomedRowUnchangedSse2(r, columns)) continue;
    for (int32_t x = 0;; x += 8) {
      if (x > lastRun) x = lastRun;
      const int32_t k = x / 2;
      uint32_t unchanged = 0;
      if (f.compare) {
        const __m128i eqY = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.y0 + x)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.py0 + x)));
        const __m128i eqC = _mm_and_si128(
            _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(load32(r.cr0 + k))),
                           _mm_cvtsi32_si128(static_cast<int>(load32(r.pcr0 + k)))),
            _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(load32(r.cb0 + k))),
                           _mm_cvtsi32_si128(static_cast<int>(load32(r.pcb0 + k)))));
        // Keeps one bit per source pixel. Chroma results are doubled so that each covers its two
        // pixels, and the mask drops the upper eight bits, which come from the zeroed part of the
        // loads and compare as equal. Neighbours to the right and below take no part in the
        // comparison.
        unchanged = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(eqY, _mm_unpacklo_epi8(eqC, eqC)))) & 0xFFu;
      }
      // This is an if and not a continue, because the exit test sits at the bottom of the loop. A
      // continue on the last run would step past lastRun, be pulled back to it and repeat forever.
      if (unchanged != 0xFFu) {
        const ZoomedBlocksSse2 z = zoomedBlocksSse2(
            lumaLanesSse2(r.y0 + x, bias), lumaLanesSse2(r.y0 + x + 1, bias),
            lumaLanesSse2(r.y1 + x, bias), lumaLanesSse2(r.y1 + x + 1, bias),
            chromaLanesSse2(r.cr0 + k), chromaLanesSse2(r.cb0 + k), chromaLanesSse2(r.cr1 + k),
            chromaLanesSse2(r.cb1 + k));
        const __m128i top0 = _mm_unpacklo_epi16(z.topLeft, z.topRight);
        const __m128i top1 = _mm_unpackhi_epi16(z.topLeft, z.topRight);
        const __m128i bottom0 = _mm_unpacklo_epi16(z.bottomLeft, z.bottomRight);
        const __m128i bottom1 = _mm_unpackhi_epi16(z.bottomLeft, z.bottomRight);
        if (unchanged == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o0 + 2 * x), top0);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o0 + 2 * x + 8), top1);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o1 + 2 * x), bottom0);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o1 + 2 * x + 8), bottom1);
        } else {
          alignas(16) uint16_t row0[16], row1[16];
          _mm_store_si128(reinterpret_cast<__m128i*>(row0), top0);
          _mm_store_si128(reinterpret_cast<__m128i*>(row0 + 8), top1);
          _mm_store_si128(reinterpret_cast<__m128i*>(row1), bottom0);
          _mm_store_si128(reinterpret_cast<__m128i*>(row1 + 8), bottom1);
          storeChangedZoomed(row0, row1, o0, o1, x, 8, unchanged);
        }
      }
      if (x == lastRun) break;
    }
    // Finishes the columns the runs cannot take. With a width and column count of 320, lastRun is
    // 310, the runs end at column 317, and 318 and 319 are done here.
    for (int32_t x = lastRun + 8; x < columns; ++x) zoomedDirectBlock(f, r, b, x, o0, o1);
  }
}

// ------------------------------------------------------ rotated strips
// The rotated tiles again, inside the strips of 64 source columns, with the
// lower row of each pair taking the next chroma row; the last two source
// rows are not converted and nothing is skipped.

__attribute__((target("sse2"))) void stripTilesSse2(const Frame& f, int32_t lo, int32_t hi) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  // Each row takes chroma row (row + 1) / 2, so the final row would run off the chroma plane. For
  // a height of 240 the last converted row is 237 and takes chroma row 119; row 239 would ask for
  // row 120.
  const int32_t rows = f.height - 2;
  for (int32_t y = 0; y < rows; y += 8) {
    if (y > rows - 8) y = rows - 8;
    for (int32_t x = lo; x <= hi; x += 8) {
      // lo and hi are both inclusive, so the last full tile starts at hi - 7. For lo = 0 and hi =
      // 9 the tiles start at 0 and 2 and overlap in columns 2 to 7. A strip narrower than 8
      // columns must not come here.
      if (x > hi - 7) x = hi - 7;
      __m128i r[8];
      for (int i = 0; i < 8; ++i) {
        // Row y + i takes chroma row (y + i + 1) / 2.
        const ptrdiff_t cOff = ((y + i + 1) / 2) * f.cStride + x / 2;
        const ChromaSse2 c =
            widenChromaSse2(_mm_cvtsi32_si128(static_cast<int>(load32(f.cr + cOff))),
                            _mm_cvtsi32_si128(static_cast<int>(load32(f.cb + cOff))), false);
        const __m128i yb =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.y + (y + i) * f.yStride + x));
        r[i] = pixels8Sse2(_mm_add_epi16(_mm_unpacklo_epi8(yb, zero), bias), c.cr, c.cb);
      }
      transpose8x8Sse2(r);
      for (int j = 0; j < 8; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 1 - x - j) * f.pitch + y), r[j]);
      if (x == hi - 7) break;
    }
  }
}

// ------------------------------------------------------- zoomed rotated
// Tiles of 8 source rows: the simple conversion of each row's run, turned
// into columns, each pixel doubled along the output row and the row written
// twice. Source column 0 is never written.

__attribute__((target("sse2"))) inline __m128i simplePixels8Sse2(const uint8_t* y, const uint8_t* cr,
                                                                 const uint8_t* cb, __m128i bias) {
  const __m128i s = lumaLanesSse2(y, bias);
  return clampPack565Sse2(_mm_add_epi16(s, chromaLanesSse2(cr)), _mm_add_epi16(s, _mm_set1_epi16(128)),
                          _mm_add_epi16(s, chromaLanesSse2(cb)));
}

__attribute__((target("sse2"))) void zoomedRotatedTilesSse2(const Frame& f, int32_t rows) {
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 144));
  // Tiles start on even columns so each pair shares its chroma sample; an
  // odd width's last column is done on its own.
  const int32_t even = f.width & ~1;
  for (int32_t y = 0; y < rows; y += 8) {
    if (y > rows - 8) y = rows - 8;
    // Runs over the even part of the width. For 321 columns even is 320, the last tile starts at
    // 312, and column 320 is left to zoomedRotatedDirectColumn.
    for (int32_t x = 0; x < even; x += 8) {
      if (x > even - 8) x = even - 8;
      __m128i r[8];
      for (int i = 0; i < 8; ++i) {
        const ptrdiff_t cOff = ((y + i) / 2) * f.cStride + x / 2;
        r[i] = simplePixels8Sse2(f.y + (y + i) * f.yStride + x, f.cr + cOff, f.cb + cOff, bias);
      }
      transpose8x8Sse2(r);
      // Only the tile at x = 0 holds source column 0, so only it starts at j = 1.
      for (int j = x == 0 ? 1 : 0; j < 8; ++j) {
        uint16_t* o = f.out + 2 * (f.width - 1 - x - j) * f.pitch + 2 * y;
        const __m128i lo = _mm_unpacklo_epi16(r[j], r[j]), hi = _mm_unpackhi_epi16(r[j], r[j]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + f.pitch), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + f.pitch + 8), hi);
      }
    }
  }
  if (even < f.width) zoomedRotatedDirectColumn(f, f.width - 1, rows);
}

}  // namespace

// Strip by strip from the right, each with the widest tiles it holds.
void rotatedStripsVector(const Frame& f, bool avx2) {
  const int32_t b = f.brightness;
  for (int32_t hi = f.width - 1; hi >= 0; hi -= kStripColumns) {
    const int32_t lo = std::max(hi - (kStripColumns - 1), 0);
    const int32_t columns = hi - lo + 1;
    // A strip can be short only at the left edge. With a width of 326 the last strip holds columns
    // 0 to 5 and goes to the generic rotatedStrips, as no vector tile fits.
    if (avx2 && columns >= 16)
      stripTilesAvx2(f, lo, hi);
    else if (columns >= 8)
      stripTilesSse2(f, lo, hi);
    else
      rotatedStrips(f, hi, lo - 1, -1, [b](int32_t y, ChromaTerms t) { return directPixel(y, b, t); });
  }
}

}  // namespace x86

using namespace x86;

void ConvertPlainDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, &f)) return;
  // The C form gets the caller's own arguments and not the cropped frame, so no crop is applied
  // twice.
  if (f.width < 16) {
    ConvertPlainDirect_C(LVX_PASS_ARGS);
    return;
  }
  plainRunsSse2(f);
}

void ConvertRotatedDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  if (f.width < 8 || f.height < 8) {
    ConvertRotatedDirect_C(LVX_PASS_ARGS);
    return;
  }
  rotatedTilesSse2(f);
}

void ConvertZoomedDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, &f))
    return;
  const int32_t columns = blocksWithinPitch(f.width, f.pitch);
  const int32_t last = lastZoomedRun(f, columns, 8);
  if (last < 0) {
    ConvertZoomedDirect_C(LVX_PASS_ARGS);
    return;
  }
  zoomedRunsSse2(f, columns, last);
}

void ConvertRotatedStripsDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  // Two source rows are left out, so a height below 10 leaves no full tile of eight rows, and the
  // step back to rows - 8 would go negative.
  if (f.height - 2 < 8) {
    ConvertRotatedStripsDirect_C(LVX_PASS_ARGS);
    return;
  }
  f.compare = false;  // this kind never skips blocks
  rotatedStripsVector(f, false);
}

void ConvertZoomedRotatedDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                 true, &f))
    return;
  const int32_t rows = blocksWithinPitch(f.height, f.pitch);
  // Tests the even part of the width, since that is what the tiles cover: nine columns give 8 and
  // pass, seven give 6 and go to the C form.
  if ((f.width & ~1) < 8 || rows < 8) {
    ConvertZoomedRotatedDirect_C(LVX_PASS_ARGS);
    return;
  }
  zoomedRotatedTilesSse2(f, rows);
}

#else  // no vector forms on this processor: the C forms stand in.

bool cpuHasSse2() { return false; }
bool cpuHasAvx2() { return false; }
void ConvertPlainDirect_SSE2(LVX_CONVERT_ARGS) { ConvertPlainDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedDirect_SSE2(LVX_CONVERT_ARGS) { ConvertRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedDirect_SSE2(LVX_CONVERT_ARGS) { ConvertZoomedDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedRotatedDirect_SSE2(LVX_CONVERT_ARGS) { ConvertZoomedRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedStripsDirect_SSE2(LVX_CONVERT_ARGS) { ConvertRotatedStripsDirect_C(LVX_PASS_ARGS); }

#endif

}  // namespace video
