#pragma once
// What the SSE2 and AVX2 direct forms share (convert_sse2.cpp,
// convert_avx2.cpp): the argument lists the entries pass on, the factor
// pairs, and the SSE2 lane helpers, which the AVX2 forms use for their
// 16-byte parts (chroma, block masks, stores of changed blocks). The forms
// compute the same 32-bit sums as the C forms (pmaddwd of luma and chroma
// against the 13-bit factors) and shift them arithmetically, which equals
// the C forms' truncating division once clamped: the two only differ for
// negative sums, which clamp to 0 either way.
//
// Pictures narrower than a vector go to the next narrower form (AVX2 to
// SSE2 to C); a run that is not a whole number of vectors converts its last
// vector overlapping the one before, which writes the same values again.
// Blocks that block skipping leaves alone are never written, not even with
// their old values.
#include <algorithm>
#include <cstring>

#include "video/convert.h"
#include "video/convert_internal.h"

#define LVX_PASS_ARGS                                                                       \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, dither,       \
      brightness, prevLuma, prevCr, prevCb, compare
#define LVX_CROP_ARGS                                                                      \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, brightness, \
      prevLuma, prevCr, prevCb, compare

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LVX_X86 1

namespace video::x86 {

using namespace detail;

// A 32-bit lane holding lo in its low and hi in its high 16 bits, for pmaddwd.
constexpr int32_t factorPair(int32_t lo, int32_t hi) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16) |
                              static_cast<uint16_t>(lo));
}
constexpr int32_t kLumaCrToR = factorPair(kLumaFactor, kCrToR);
constexpr int32_t kLumaCrToG = factorPair(kLumaFactor, -kCrToG);
constexpr int32_t kCbToGOnly = factorPair(0, -kCbToG);
constexpr int32_t kLumaCbToB = factorPair(kLumaFactor, kCbToB);

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// ------------------------------------------------------------------ SSE2

// Luma bias and chroma as 16-bit lanes: Y' = Y + brightness - 16, C' = C - 128.
struct ChromaSse2 {
  __m128i cr, cb;  // one lane per pixel
};

// The packed channels come straight from the sums: clamp(sum >> 13, 0, 255)
// >> 3 equals clamp(sum >> 16, 0, 31), and >> 2 of it clamp(sum >> 15, 0, 63).
__attribute__((target("sse2"))) inline __m128i pixels8Sse2(__m128i y, __m128i cr, __m128i cb) {
  const __m128i yrLo = _mm_unpacklo_epi16(y, cr), yrHi = _mm_unpackhi_epi16(y, cr);
  const __m128i ybLo = _mm_unpacklo_epi16(y, cb), ybHi = _mm_unpackhi_epi16(y, cb);
  const __m128i fR = _mm_set1_epi32(kLumaCrToR), fG = _mm_set1_epi32(kLumaCrToG),
                fGb = _mm_set1_epi32(kCbToGOnly), fB = _mm_set1_epi32(kLumaCbToB);
  __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(yrLo, fR), 16),
                              _mm_srai_epi32(_mm_madd_epi16(yrHi, fR), 16));
  __m128i g = _mm_packs_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yrLo, fG), _mm_madd_epi16(ybLo, fGb)), 15),
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yrHi, fG), _mm_madd_epi16(ybHi, fGb)), 15));
  __m128i b = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(ybLo, fB), 16),
                              _mm_srai_epi32(_mm_madd_epi16(ybHi, fB), 16));
  const __m128i zero = _mm_setzero_si128(), top5 = _mm_set1_epi16(31), top6 = _mm_set1_epi16(63);
  r = _mm_min_epi16(_mm_max_epi16(r, zero), top5);
  g = _mm_min_epi16(_mm_max_epi16(g, zero), top6);
  b = _mm_min_epi16(_mm_max_epi16(b, zero), top5);
  return _mm_or_si128(_mm_or_si128(r, _mm_slli_epi16(g, 5)), _mm_slli_epi16(b, 11));
}

// Chroma for 2n pixels from n samples, each sample doubled.
__attribute__((target("sse2"))) inline ChromaSse2 widenChromaSse2(__m128i crBytes, __m128i cbBytes,
                                                                  bool high) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
  __m128i crDup = _mm_unpacklo_epi8(crBytes, crBytes), cbDup = _mm_unpacklo_epi8(cbBytes, cbBytes);
  if (high) return {_mm_sub_epi16(_mm_unpackhi_epi8(crDup, zero), bias),
                    _mm_sub_epi16(_mm_unpackhi_epi8(cbDup, zero), bias)};
  return {_mm_sub_epi16(_mm_unpacklo_epi8(crDup, zero), bias),
          _mm_sub_epi16(_mm_unpacklo_epi8(cbDup, zero), bias)};
}

// Spreads 16 bits to the even bit positions of 32.
inline uint32_t spreadToEvenBits(uint32_t x) {
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  x = (x | (x << 2)) & 0x33333333u;
  return (x | (x << 1)) & 0x55555555u;
}

// Bit 2k is set where block k's compared samples (its left column in both
// rows, and its chroma) are unchanged.
__attribute__((target("sse2"))) inline uint32_t plainUnchangedMaskSse2(const Frame& f,
                                                                       ptrdiff_t yOff,
                                                                       ptrdiff_t cOff) {
  const __m128i eqL = _mm_and_si128(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f.y + yOff)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.prevY + yOff))),
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f.y + yOff + f.yStride)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.prevY + yOff + f.yStride))));
  const __m128i eqC = _mm_and_si128(
      _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cr + cOff)),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.prevCr + cOff))),
      _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cb + cOff)),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.prevCb + cOff))));
  const uint32_t luma = static_cast<uint32_t>(_mm_movemask_epi8(eqL));
  const uint32_t chroma = static_cast<uint32_t>(_mm_movemask_epi8(eqC)) & 0xFFu;
  if (chroma == 0xFFu) return luma & 0x5555u;
  return luma & spreadToEvenBits(chroma) & 0x5555u;
}

// The OR of the differences of two byte runs of len >= 4 bytes, read in
// overlapping runs of 16, 8 or 4 bytes (never past the run).
__attribute__((target("sse2"))) inline __m128i runDifferenceSse2(const uint8_t* a, const uint8_t* b,
                                                                 int32_t len) {
  __m128i diff = _mm_setzero_si128();
  if (len >= 16) {
    for (int32_t x = 0; x < len; x += 16) {
      if (x > len - 16) x = len - 16;
      diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
    }
  } else if (len >= 8) {
    for (int32_t x = 0; x < len; x += 8) {
      if (x > len - 8) x = len - 8;
      diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x))));
    }
  } else {
    for (int32_t x = 0; x < len; x += 4) {
      if (x > len - 4) x = len - 4;
      diff = _mm_or_si128(diff, _mm_cvtsi32_si128(static_cast<int>(load32(a + x) ^ load32(b + x))));
    }
  }
  return diff;
}

// Whether a band of rows is unchanged as the kinds compare it: `lumaRows`
// luma rows from y, `lumaStep` apart (only their even bytes when
// `leftColumnsOnly`), and `chromaRows` chroma rows from y / 2. One test for
// the band instead of one for every run of blocks.
__attribute__((target("sse2"))) inline bool bandUnchangedSse2(const Frame& f, int32_t y,
                                                              int lumaRows, int lumaStep,
                                                              bool leftColumnsOnly,
                                                              int chromaRows) {
  __m128i luma = _mm_setzero_si128(), chroma = _mm_setzero_si128();
  for (int i = 0; i < lumaRows; ++i) {
    const ptrdiff_t off = (y + i * lumaStep) * f.yStride;
    luma = _mm_or_si128(luma, runDifferenceSse2(f.y + off, f.prevY + off, f.width));
  }
  if (leftColumnsOnly) luma = _mm_and_si128(luma, _mm_set1_epi16(0x00FF));
  for (int i = 0; i < chromaRows; ++i) {
    const ptrdiff_t off = (y / 2 + i) * f.cStride;
    chroma = _mm_or_si128(chroma, runDifferenceSse2(f.cr + off, f.prevCr + off, f.width / 2));
    chroma = _mm_or_si128(chroma, runDifferenceSse2(f.cb + off, f.prevCb + off, f.width / 2));
  }
  const __m128i any = _mm_or_si128(luma, chroma);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// Stores the blocks whose bit 2i in `unchanged` is clear, block i covering
// pixels 2i and 2i + 1 of both rows.
template <int Blocks>
inline void storeChangedPairs(const uint16_t* row0, const uint16_t* row1, uint16_t* o0,
                              uint16_t* o1, uint64_t unchanged) {
  for (int i = 0; i < Blocks; ++i) {
    if ((unchanged >> (2 * i)) & 1) continue;
    storePair(o0 + 2 * i, row0[2 * i], row0[2 * i + 1]);
    storePair(o1 + 2 * i, row1[2 * i], row1[2 * i + 1]);
  }
}

// Eight 16-bit rows of eight pixels turned into eight columns.
__attribute__((target("sse2"))) inline void transpose8x8Sse2(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Rotated: bit pairs of the tile's blocks, 2 bits each, the column pairs of
// one row pair together, row pairs in order. A block is (upper row: both
// columns) and its chroma; `columns` is 8 or 16.
__attribute__((target("sse2"))) inline uint64_t rotatedUnchangedMaskSse2(const Frame& f,
                                                                         int32_t x, int32_t y,
                                                                         int columns) {
  uint64_t mask = 0;
  const __m128i ones = _mm_set1_epi8(-1);
  for (int q = 0; q < 4; ++q) {
    const ptrdiff_t yOff = (y + 2 * q) * f.yStride + x, cOff = (y / 2 + q) * f.cStride + x / 2;
    __m128i eqL, eqC;
    if (columns == 16) {
      eqL = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f.y + yOff)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.prevY + yOff)));
      eqC = _mm_and_si128(
          _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cr + cOff)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.prevCr + cOff))),
          _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cb + cOff)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.prevCb + cOff))));
    } else {
      eqL = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.y + yOff)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.prevY + yOff)));
      eqC = _mm_and_si128(
          _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(load32(f.cr + cOff))),
                         _mm_cvtsi32_si128(static_cast<int>(load32(f.prevCr + cOff)))),
          _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(load32(f.cb + cOff))),
                         _mm_cvtsi32_si128(static_cast<int>(load32(f.prevCb + cOff)))));
    }
    // Both columns of the pair: a 16-bit lane of all ones.
    const __m128i pairL = _mm_cmpeq_epi16(eqL, ones);
    const uint64_t bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(pairL, _mm_unpacklo_epi8(eqC, eqC))));
    mask |= (columns == 16 ? bits : (bits & 0xFF)) << (q * columns);
  }
  return mask;
}

// Writes a converted tile (rows[i] = source row y + i, columns x .. x +
// columns - 1) block by block, leaving the unchanged blocks alone.
inline void storeChangedRotated(const Frame& f, const uint16_t* rows, int columns, int32_t x,
                                int32_t y, uint64_t unchanged) {
  for (int q = 0; q < 4; ++q) {
    const uint16_t* upper = rows + (2 * q) * columns;
    const uint16_t* lower = upper + columns;
    for (int p = 0; p < columns / 2; ++p) {
      if ((unchanged >> (q * columns + 2 * p)) & 1) continue;
      const int32_t right = x + 2 * p + 1;
      uint16_t* o = f.out + (f.width - 1 - right) * f.pitch + y + 2 * q;
      storePair(o, upper[2 * p + 1], lower[2 * p + 1]);
      storePair(o + f.pitch, upper[2 * p], lower[2 * p]);
    }
  }
}

__attribute__((target("sse2"))) inline __m128i clampPack565Sse2(__m128i r, __m128i g, __m128i b) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
  r = _mm_min_epi16(_mm_max_epi16(r, zero), top);
  g = _mm_min_epi16(_mm_max_epi16(g, zero), top);
  b = _mm_min_epi16(_mm_max_epi16(b, zero), top);
  return _mm_or_si128(
      _mm_or_si128(_mm_srli_epi16(r, 3), _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)),
      _mm_slli_epi16(_mm_and_si128(b, _mm_set1_epi16(0xF8)), 8));
}

struct ZoomedBlocksSse2 {
  __m128i topLeft, topRight, bottomLeft, bottomRight;  // one lane per source pixel
};

// s00, s01, s10, s11: luma - 144 + brightness of the pixel, its right, lower
// and lower-right neighbours; cr0/cb0 the pixel's chroma, cr1/cb1 that of
// the row below.
__attribute__((target("sse2"))) inline ZoomedBlocksSse2 zoomedBlocksSse2(
    __m128i s00, __m128i s01, __m128i s10, __m128i s11, __m128i cr0, __m128i cb0, __m128i cr1,
    __m128i cb1) {
  const __m128i k128 = _mm_set1_epi16(128), k256 = _mm_set1_epi16(256);
  ZoomedBlocksSse2 z;
  z.topLeft = clampPack565Sse2(_mm_add_epi16(s00, cr0), _mm_add_epi16(s00, k128), _mm_add_epi16(s00, cb0));
  const __m128i t = _mm_add_epi16(s00, s01);
  z.topRight = clampPack565Sse2(_mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cr0, cr0), t), 1),
                                _mm_srai_epi16(_mm_add_epi16(t, k256), 1),
                                _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cb0, cb0), t), 1));
  const __m128i cr = _mm_add_epi16(cr0, cr1), cb = _mm_add_epi16(cb0, cb1);
  const __m128i u = _mm_add_epi16(s00, s10), v = _mm_add_epi16(s00, s11);
  z.bottomLeft = clampPack565Sse2(_mm_srai_epi16(_mm_add_epi16(cr, u), 1),
                                  _mm_srai_epi16(_mm_add_epi16(u, k256), 1),
                                  _mm_srai_epi16(_mm_add_epi16(cb, u), 1));
  z.bottomRight = clampPack565Sse2(_mm_srai_epi16(_mm_add_epi16(cr, v), 1),
                                   _mm_srai_epi16(_mm_add_epi16(v, k256), 1),
                                   _mm_srai_epi16(_mm_add_epi16(cb, v), 1));
  return z;
}

// Eight luma samples plus a bias, and four chroma samples doubled, as
// 16-bit lanes.
__attribute__((target("sse2"))) inline __m128i lumaLanesSse2(const uint8_t* p, __m128i bias) {
  return _mm_add_epi16(
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()),
      bias);
}
__attribute__((target("sse2"))) inline __m128i chromaLanesSse2(const uint8_t* p) {
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(load32(p)));
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(c, c), _mm_setzero_si128());
}

// Writes the blocks of `count` source pixels from x whose bit in
// `unchanged` is clear; row0/row1 hold the interleaved output rows.
inline void storeChangedZoomed(const uint16_t* row0, const uint16_t* row1, uint16_t* o0,
                               uint16_t* o1, int32_t x, int count, uint32_t unchanged) {
  for (int i = 0; i < count; ++i) {
    if ((unchanged >> i) & 1) continue;
    o0[2 * (x + i)] = row0[2 * i];
    o0[2 * (x + i) + 1] = row0[2 * i + 1];
    o1[2 * (x + i)] = row1[2 * i];
    o1[2 * (x + i) + 1] = row1[2 * i + 1];
  }
}

// The last run start for runs of n pixels that leave the last column (and
// a right neighbour for every pixel of the run) inside the picture; even, so
// chroma samples line up. Negative when no run fits.
inline int32_t lastZoomedRun(const Frame& f, int32_t columns, int32_t n) {
  const int32_t last = std::min(columns - n, f.width - n - 2);
  return last < 0 ? -1 : (last & ~1);
}

// Whether every compared sample of a zoomed row is unchanged: the luma of
// its `columns` pixels and their chroma.
__attribute__((target("sse2"))) inline bool zoomedRowUnchangedSse2(const ZoomRows& r, int32_t columns) {
  const __m128i any = _mm_or_si128(
      runDifferenceSse2(r.y0, r.py0, columns),
      _mm_or_si128(runDifferenceSse2(r.cr0, r.pcr0, (columns + 1) / 2),
                   runDifferenceSse2(r.cb0, r.pcb0, (columns + 1) / 2)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// The rotated-strips kind, strip by strip (convert_sse2.cpp), and the AVX2
// tiles of one strip (convert_avx2.cpp).
void rotatedStripsVector(const Frame& f, bool avx2);
__attribute__((target("avx2"))) void stripTilesAvx2(const Frame& f, int32_t lo, int32_t hi);

}  // namespace video::x86

#endif
