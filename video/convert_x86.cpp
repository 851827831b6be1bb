// SSE2 and AVX2 direct forms of the five kinds. They compute the
// same 32-bit sums as the C forms (pmaddwd of luma and chroma against the
// 13-bit factors) and shift them arithmetically, which equals the C forms'
// truncating division once clamped: the two only differ for negative sums,
// which clamp to 0 either way.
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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LVX_X86 1
#endif

namespace video {

using namespace detail;

// These are the parameter names from LVX_CONVERT_ARGS, so the macro works only inside functions
// declared with it. The list carries dither and hands the untouched arguments to a narrower form;
// the list for cropFrame below leaves dither out.
#define LVX_PASS_ARGS                                                                       \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, dither,       \
      brightness, prevLuma, prevCr, prevCb, compare
#define LVX_CROP_ARGS                                                                      \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, brightness, \
      prevLuma, prevCr, prevCb, compare

#ifdef LVX_X86

// Checks at run time what the processor can do. The vector functions are compiled for their
// instruction set by target attributes, whatever the build flags, and do not check again. Running
// one on a processor without that set ends in an illegal instruction.
bool cpuHasSse2() { return __builtin_cpu_supports("sse2"); }
bool cpuHasAvx2() { return __builtin_cpu_supports("avx2"); }

namespace {

// A 32-bit lane holding lo in its low and hi in its high 16 bits, for pmaddwd.
constexpr int32_t factorPair(int32_t lo, int32_t hi) {
  // Cuts both values to 16 bits before joining them. Without that a negative lo would spread its
  // sign bits over hi. For example factorPair(0, -1) gives 0xFFFF0000, which pmaddwd reads as 0 in
  // the low half and -1 in the high half.
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16) |
                              static_cast<uint16_t>(lo));
}
// The order matters: pixels8Sse2 and pixels16Avx2 interleave luma into the low and chroma into the
// high half of each lane, so the luma factor must be the low one.
constexpr int32_t kLumaCrToR = factorPair(kLumaFactor, kCrToR);
constexpr int32_t kLumaCrToG = factorPair(kLumaFactor, -kCrToG);
// Green needs three products but pmaddwd adds only two per lane. The second multiply brings in Cb
// with a luma factor of 0, so luma is not counted twice.
constexpr int32_t kCbToGOnly = factorPair(0, -kCbToG);
constexpr int32_t kLumaCbToB = factorPair(kLumaFactor, kCbToB);

inline uint32_t load32(const uint8_t* p) {
  // Copies through memcpy because p may have any alignment and a cast to uint32_t would break the
  // aliasing rules. Exactly four bytes are read, which lets chroma runs end at the edge of a
  // plane.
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
  // Pairs each luma lane with its chroma lane. The low unpack holds pixels 0 to 3 and the high one
  // pixels 4 to 7, and the packs below take them in that order, so the pixels come out as they
  // went in.
  const __m128i yrLo = _mm_unpacklo_epi16(y, cr), yrHi = _mm_unpackhi_epi16(y, cr);
  const __m128i ybLo = _mm_unpacklo_epi16(y, cb), ybHi = _mm_unpackhi_epi16(y, cb);
  const __m128i fR = _mm_set1_epi32(kLumaCrToR), fG = _mm_set1_epi32(kLumaCrToG),
                fGb = _mm_set1_epi32(kCbToGOnly), fB = _mm_set1_epi32(kLumaCbToB);
  // Red goes straight to five bits. A sum of 1700000 gives 25 when shifted by 16, just as 1700000
  // >> 13 is 207 and 207 >> 3 is 25. Blue works the same way, and green shifts by 15 to keep six
  // bits, here 51.
  __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(yrLo, fR), 16),
                              _mm_srai_epi32(_mm_madd_epi16(yrHi, fR), 16));
  __m128i g = _mm_packs_epi32(
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yrLo, fG), _mm_madd_epi16(ybLo, fGb)), 15),
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yrHi, fG), _mm_madd_epi16(ybHi, fGb)), 15));
  __m128i b = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(ybLo, fB), 16),
                              _mm_srai_epi32(_mm_madd_epi16(ybHi, fB), 16));
  const __m128i zero = _mm_setzero_si128(), top5 = _mm_set1_epi16(31), top6 = _mm_set1_epi16(63);
  // The signed pack keeps negative sums negative, so the lower clamp is needed here. Without it a
  // negative red would set the bits of green and blue in the OR below.
  r = _mm_min_epi16(_mm_max_epi16(r, zero), top5);
  g = _mm_min_epi16(_mm_max_epi16(g, zero), top6);
  b = _mm_min_epi16(_mm_max_epi16(b, zero), top5);
  // Red ends up in the lowest five bits, green in the six above and blue in the top five, so full
  // red is 0x001F and full blue 0xF800.
  return _mm_or_si128(_mm_or_si128(r, _mm_slli_epi16(g, 5)), _mm_slli_epi16(b, 11));
}

// Chroma for 2n pixels from n samples, each sample doubled.
__attribute__((target("sse2"))) inline ChromaSse2 widenChromaSse2(__m128i crBytes, __m128i cbBytes,
                                                                  bool high) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
  // Doubles every byte first, so samples 128 and 130 become the lanes 0, 0, 2, 2 once widened and
  // centred. Of the sixteen bytes this makes, the low half serves pixels 0 to 7 and the high half,
  // from samples 4 to 7, pixels 8 to 15.
  __m128i crDup = _mm_unpacklo_epi8(crBytes, crBytes), cbDup = _mm_unpacklo_epi8(cbBytes, cbBytes);
  if (high) return {_mm_sub_epi16(_mm_unpackhi_epi8(crDup, zero), bias),
                    _mm_sub_epi16(_mm_unpackhi_epi8(cbDup, zero), bias)};
  return {_mm_sub_epi16(_mm_unpacklo_epi8(crDup, zero), bias),
          _mm_sub_epi16(_mm_unpacklo_epi8(cbDup, zero), bias)};
}

// Spreads 16 bits to the even bit positions of 32.
inline uint32_t spreadToEvenBits(uint32_t x) {
  // Each step moves half of every bit group up and masks out the copies. For 0x0B, with bits 0, 1
  // and 3 set, the result is 0x45, with bits 0, 2 and 6 set. The input must not have bits above
  // 15.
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
  // A block counts as unchanged only if its luma is equal in both rows. The right column is
  // compared as well but its odd bits are masked off at the end, so a change there alone does not
  // cause a rewrite.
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
  // The chroma loads fill eight bytes and zero the rest, and zeroes compare as equal, so the upper
  // eight bits have to be dropped.
  const uint32_t chroma = static_cast<uint32_t>(_mm_movemask_epi8(eqC)) & 0xFFu;
  if (chroma == 0xFFu) return luma & 0x5555u;
  return luma & spreadToEvenBits(chroma) & 0x5555u;
}

// The OR of the differences of two byte runs of len >= 4 bytes, read in
// overlapping runs of 16, 8 or 4 bytes (never past the run).
__attribute__((target("sse2"))) inline __m128i runDifferenceSse2(const uint8_t* a, const uint8_t* b,
                                                                 int32_t len) {
  // Differences pile up by XOR and OR, so a byte stays zero only if it was equal at that position
  // in every run. The caller tests for zero once at the end, which lets several rows and planes
  // share one test.
  __m128i diff = _mm_setzero_si128();
  if (len >= 16) {
    // Length 20 is read as bytes 0 to 15 and then 4 to 19. The result keeps even and odd byte
    // positions apart only while each run starts at an even offset, so a caller that masks out odd
    // bytes needs an even length.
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
      // With fewer than four bytes this step back would read in front of the run. The shortest
      // runs come from chroma, which has half as many samples as luma, so the callers make sure of
      // at least 8 luma columns.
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
  // The kinds ask for different samples: the plain one takes two adjacent luma rows and one chroma
  // row, the rotated one every second luma row of eight and four chroma rows. These choices must
  // match the per-block masks, or a changed block could be skipped with its band.
  __m128i luma = _mm_setzero_si128(), chroma = _mm_setzero_si128();
  for (int i = 0; i < lumaRows; ++i) {
    const ptrdiff_t off = (y + i * lumaStep) * f.yStride;
    luma = _mm_or_si128(luma, runDifferenceSse2(f.y + off, f.prevY + off, f.width));
  }
  // Each 16-bit lane holds an even byte in its low half, as x86 is little-endian, so 0x00FF keeps
  // the left columns and clears the right ones.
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

// Walks the picture in pairs of rows and runs of 16 pixels: mask first, then chroma, then luma,
// then store. The width must be at least 16, and ConvertPlainDirect_SSE2 sends smaller pictures
// elsewhere. The previous planes are touched only when compare is set.
__attribute__((target("sse2"))) void plainRunsSse2(const Frame& f) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 2) {
    if (f.compare && bandUnchangedSse2(f, y, 2, 1, true, 1)) continue;
    for (int32_t x = 0; x < f.width; x += 16) {
      // A width that is not a multiple of 16 gets a last run pulled back to the edge: for 40
      // pixels the starts are 0, 16 and 24. The mask is taken afresh for it, so unchanged blocks
      // in the overlap stay unwritten too.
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
        // Vector stores would write over unchanged blocks as well, so this path parks the pixels
        // in scratch rows first. They are aligned because _mm_store_si128 demands a 16-byte
        // boundary; the output pointers have no such promise, hence storeu above.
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

// Eight 16-bit rows of eight pixels turned into eight columns.
__attribute__((target("sse2"))) inline void transpose8x8Sse2(__m128i r[8]) {
  // Each round doubles how many rows sit side by side. a0 holds columns 0 to 3 of rows 0 and 1 in
  // pairs, b0 columns 0 and 1 of rows 0 to 3, and the last round joins rows 0 to 3 with rows 4 to
  // 7.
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
  // Each row pair fills `columns` bits, so a tile gives 32 bits for 8 columns and 64 for 16. The
  // callers compare with exactly these full masks to skip a tile.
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
    // Chroma results are doubled over both columns, so the two bits of a block are always equal,
    // and storeChangedRotated may test just the lower one.
    const uint64_t bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(pairL, _mm_unpacklo_epi8(eqC, eqC))));
    // With 8 columns the upper half of the vectors is zero in both operands and reads as equal, so
    // those bits are cut off; kept, they would mark blocks of the next row pair as unchanged.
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
      // Turns one block by hand. The right source column comes first in the output, one row above
      // the left one, and the upper and lower source pixels become left and right neighbours. With
      // a width of 320, columns 0 and 1 go to output rows 319 and 318.
      const int32_t right = x + 2 * p + 1;
      uint16_t* o = f.out + (f.width - 1 - right) * f.pitch + y + 2 * q;
      storePair(o, upper[2 * p + 1], lower[2 * p + 1]);
      storePair(o + f.pitch, upper[2 * p], lower[2 * p]);
    }
  }
}

// Converts tiles of 8 x 8 source pixels and turns them a quarter turn to the left, so the top
// right source pixel becomes the top left output pixel. Width and height must both be at least 8,
// or the pulled-back tiles would start outside the picture.
__attribute__((target("sse2"))) void rotatedTilesSse2(const Frame& f) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 8) {
    if (y > f.height - 8) y = f.height - 8;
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
      // storeChangedRotated expects rows still in source order and turns each block itself, so
      // this branch has to come before the transpose, which rewrites r in place.
      if (unchanged != 0) {
        alignas(16) uint16_t rows[8 * 8];
        for (int i = 0; i < 8; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(rows + 8 * i), r[i]);
        storeChangedRotated(f, rows, 8, x, y, unchanged);
        continue;
      }
      transpose8x8Sse2(r);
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

__attribute__((target("sse2"))) inline __m128i clampPack565Sse2(__m128i r, __m128i g, __m128i b) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
  // Clamping has to come before the bits are cut, because the sums can be below 0 or above 255 and
  // stray bits would spill into the other channels.
  r = _mm_min_epi16(_mm_max_epi16(r, zero), top);
  g = _mm_min_epi16(_mm_max_epi16(g, zero), top);
  b = _mm_min_epi16(_mm_max_epi16(b, zero), top);
  // Masking and then shifting left once saves a right shift. Green 200 & 0xFC is 200, and shifted
  // by 3 it is 1600, which is 50 << 5. Blue 200 & 0xF8 shifted by 8 is 51200, which is 25 << 11.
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
  // The pixel itself. With luma 100, Cr 148 and brightness 0, s00 is -44, so red is 104 and green
  // is 84. The 128 added to green undoes the chroma centring that the bias has already taken off.
  z.topLeft = clampPack565Sse2(_mm_add_epi16(s00, cr0), _mm_add_epi16(s00, k128), _mm_add_epi16(s00, cb0));
  // Average with the right neighbour, using the chroma of the pixel itself for both. If that
  // neighbour has luma 110, t is -78 and red becomes (296 - 78) / 2 = 109. Sums are halved before
  // the clamp, not after it, so values out of range still count in full.
  const __m128i t = _mm_add_epi16(s00, s01);
  z.topRight = clampPack565Sse2(_mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cr0, cr0), t), 1),
                                _mm_srai_epi16(_mm_add_epi16(t, k256), 1),
                                _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(cb0, cb0), t), 1));
  const __m128i cr = _mm_add_epi16(cr0, cr1), cb = _mm_add_epi16(cb0, cb1);
  // u pairs the pixel with the one below, v with the one diagonally below; there is no average of
  // all four. Both use chroma from the two rows, so cr and cb are sums that the shift halves along
  // with the luma.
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
  // Reads exactly eight bytes from p. zoomedRunsSse2 also passes x + 1 for the right neighbours,
  // so the byte at x + 8 has to exist; lastZoomedRun sees to that.
  return _mm_add_epi16(
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()),
      bias);
}
__attribute__((target("sse2"))) inline __m128i chromaLanesSse2(const uint8_t* p) {
  // No centring here: the lanes hold 0 to 255, and the luma bias of brightness - 144 makes up for
  // it. That sets these lanes apart from those of widenChromaSse2.
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(load32(p)));
  return _mm_unpacklo_epi8(_mm_unpacklo_epi8(c, c), _mm_setzero_si128());
}

// Writes the blocks of `count` source pixels from x whose bit in
// `unchanged` is clear; row0/row1 hold the interleaved output rows.
inline void storeChangedZoomed(const uint16_t* row0, const uint16_t* row1, uint16_t* o0,
                               uint16_t* o1, int32_t x, int count, uint32_t unchanged) {
  // Here bit i stands for one source pixel, while in the plain and rotated masks a block takes two
  // bits. Each pixel owns two output pixels in both rows, hence the factor 2 in the indices.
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
  // With width and columns both 320, a run of 8 gives min(312, 310) = 310 and a run of 16 gives
  // min(304, 302) = 302. A width of 9 gives -1 for a run of 8, so the picture needs at least ten
  // columns.
  const int32_t last = std::min(columns - n, f.width - n - 2);
  return last < 0 ? -1 : (last & ~1);
}

// Whether every compared sample of a zoomed row is unchanged: the luma of
// its `columns` pixels and their chroma.
__attribute__((target("sse2"))) inline bool zoomedRowUnchangedSse2(const ZoomRows& r, int32_t columns) {
  // Rounds the chroma count up, as an odd number of columns still uses a sample for its last
  // pixel. At least 7 columns are needed for runDifferenceSse2 to get its four chroma bytes.
  const __m128i any = _mm_or_si128(
      runDifferenceSse2(r.y0, r.py0, columns),
      _mm_or_si128(runDifferenceSse2(r.cr0, r.pcr0, (columns + 1) / 2),
                   runDifferenceSse2(r.cb0, r.pcb0, (columns + 1) / 2)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// Makes two output rows from each source row. The vector runs cover columns 0 to lastRun + 7, and
// the pixels after them go through zoomedDirectBlock with the same bias and row pointers. lastRun
// must be even and not negative, as lastZoomedRun returns it for a picture that is wide enough.
__attribute__((target("sse2"))) void zoomedRunsSse2(const Frame& f, int32_t columns, int32_t lastRun) {
  const int32_t b = f.brightness - 144;
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(b));
  for (int32_t y = 0; y < f.height; ++y) {
    const ZoomRows r = zoomRows(f, y);
    uint16_t* o0 = f.out + 2 * y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    if (f.compare && zoomedRowUnchangedSse2(r, columns)) continue;
    for (int32_t x = 0;; x += 8) {
      // The final run starts at lastRun even if it overlaps the one before. Reaching it is also
      // the only way out of this loop, which has no condition of its own.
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
        unchanged = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(eqY, _mm_unpacklo_epi8(eqC, eqC)))) & 0xFFu;
      }
      // Skipping by if and not by continue keeps the break below in reach; on the last run a
      // continue would set x back to lastRun again and again.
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
    for (int32_t x = lastRun + 8; x < columns; ++x) zoomedDirectBlock(f, r, b, x, o0, o1);
  }
}

// ------------------------------------------------------------------ AVX2

__attribute__((target("avx2"))) inline __m256i pixels16Avx2(__m256i y, __m256i cr, __m256i cb) {
  // unpack and pack both work within 128-bit halves, so the pixels come out
  // in their order again. The unsigned pack clamps below at 0.
  const __m256i yrLo = _mm256_unpacklo_epi16(y, cr), yrHi = _mm256_unpackhi_epi16(y, cr);
  const __m256i ybLo = _mm256_unpacklo_epi16(y, cb), ybHi = _mm256_unpackhi_epi16(y, cb);
  const __m256i fR = _mm256_set1_epi32(kLumaCrToR), fG = _mm256_set1_epi32(kLumaCrToG),
                fGb = _mm256_set1_epi32(kCbToGOnly), fB = _mm256_set1_epi32(kLumaCbToB);
  // _mm256_packus_epi32 brings negative sums to 0, so no separate lower clamp follows as in
  // pixels8Sse2, where SSE2 has only the signed pack for 32-bit lanes.
  __m256i r = _mm256_packus_epi32(_mm256_srai_epi32(_mm256_madd_epi16(yrLo, fR), 16),
                                  _mm256_srai_epi32(_mm256_madd_epi16(yrHi, fR), 16));
  __m256i g = _mm256_packus_epi32(
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yrLo, fG), _mm256_madd_epi16(ybLo, fGb)), 15),
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yrHi, fG), _mm256_madd_epi16(ybHi, fGb)), 15));
  __m256i b = _mm256_packus_epi32(_mm256_srai_epi32(_mm256_madd_epi16(ybLo, fB), 16),
                                  _mm256_srai_epi32(_mm256_madd_epi16(ybHi, fB), 16));
  const __m256i top5 = _mm256_set1_epi16(31), top6 = _mm256_set1_epi16(63);
  // The minimum is unsigned because the pack can return up to 65535, which a signed compare would
  // take for a negative number and let through.
  r = _mm256_min_epu16(r, top5);
  g = _mm256_min_epu16(g, top6);
  b = _mm256_min_epu16(b, top5);
  return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi16(g, 5)), _mm256_slli_epi16(b, 11));
}

// 16 pixels' chroma lanes from 8 samples (the low 8 bytes of the inputs).
struct ChromaAvx2 {
  __m256i cr, cb;
};
__attribute__((target("avx2"))) inline ChromaAvx2 widenChromaAvx2(__m128i crBytes, __m128i cbBytes) {
  const __m256i bias = _mm256_set1_epi16(128);
  // The doubling is done on 128 bits before widening, so the sixteen bytes spread over both halves
  // in pixel order. Unpacking a 256-bit vector would work on each half alone and break that order.
  return {_mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(crBytes, crBytes)), bias),
          _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(cbBytes, cbBytes)), bias)};
}

// The 32-pixel form of plainUnchangedMaskSse2: sixteen blocks, with bit 2k for block k. All
// sixteen chroma bytes are loaded, so the chroma mask needs no trimming before it is spread.
__attribute__((target("avx2"))) inline uint32_t plainUnchangedMaskAvx2(const Frame& f,
                                                                       ptrdiff_t yOff,
                                                                       ptrdiff_t cOff) {
  const __m256i eqL = _mm256_and_si256(
      _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.y + yOff)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.prevY + yOff))),
      _mm256_cmpeq_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.y + yOff + f.yStride)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.prevY + yOff + f.yStride))));
  const __m128i eqC = _mm_and_si128(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f.cr + cOff)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.prevCr + cOff))),
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f.cb + cOff)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.prevCb + cOff))));
  const uint32_t luma = static_cast<uint32_t>(_mm256_movemask_epi8(eqL));
  const uint32_t chroma = static_cast<uint32_t>(_mm_movemask_epi8(eqC));
  if (chroma == 0xFFFFu) return luma & 0x55555555u;
  return luma & spreadToEvenBits(chroma) & 0x55555555u;
}

// Whether a whole row pair's compared samples (the left column of every
// block in both rows, and the chroma row) are unchanged; one test for the
// row instead of one for every run of 32 pixels.
__attribute__((target("avx2"))) inline bool plainRowPairUnchangedAvx2(const Frame& f, int32_t y) {
  const uint8_t* y0 = f.y + y * f.yStride;
  const uint8_t* p0 = f.prevY + y * f.yStride;
  const uint8_t* cr = f.cr + (y / 2) * f.cStride;
  const uint8_t* pcr = f.prevCr + (y / 2) * f.cStride;
  const uint8_t* cb = f.cb + (y / 2) * f.cStride;
  const uint8_t* pcb = f.prevCb + (y / 2) * f.cStride;
  __m256i diff = _mm256_setzero_si256();
  // Needs a width of at least 32, and so at least 16 chroma samples, for the steps back to stay
  // inside the row; ConvertPlainDirect_AVX2 checks this. The starts must be even so that the mask
  // of 0x00FF below still hits the left columns.
  for (int32_t x = 0; x < f.width; x += 32) {
    if (x > f.width - 32) x = f.width - 32;
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + x));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0 + x));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + f.yStride + x));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0 + f.yStride + x));
    diff = _mm256_or_si256(diff, _mm256_or_si256(_mm256_xor_si256(a0, b0), _mm256_xor_si256(a1, b1)));
  }
  // Only the even (left-column) bytes of luma count.
  diff = _mm256_and_si256(diff, _mm256_set1_epi16(0x00FF));
  const int32_t half = f.width / 2;
  __m128i cdiff = _mm_setzero_si128();
  for (int32_t x = 0; x < half; x += 16) {
    if (x > half - 16) x = half - 16;
    const __m128i r = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcr + x)));
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcb + x)));
    cdiff = _mm_or_si128(cdiff, _mm_or_si128(r, b));
  }
  // testz returns 1 when the AND of its operands is zero; a value tested with itself is therefore
  // a test for no difference at all.
  return _mm256_testz_si256(diff, diff) && _mm_testz_si128(cdiff, cdiff);
}

// Works like plainRunsSse2 with runs of 32 pixels, which need 16 chroma samples. Rows are still
// taken in pairs, and unchanged blocks stay unwritten in the overlapping last run too.
__attribute__((target("avx2"))) void plainRunsAvx2(const Frame& f) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 2) {
    if (f.compare && plainRowPairUnchangedAvx2(f, y)) continue;
    for (int32_t x = 0; x < f.width; x += 32) {
      if (x > f.width - 32) x = f.width - 32;
      const ptrdiff_t yOff = y * f.yStride + x, cOff = (y / 2) * f.cStride + x / 2;
      uint32_t unchanged = 0;
      if (f.compare) {
        unchanged = plainUnchangedMaskAvx2(f, yOff, cOff);
        if (unchanged == 0x55555555u) continue;
      }
      const __m128i crBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.cr + cOff));
      const __m128i cbBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.cb + cOff));
      const ChromaAvx2 lo = widenChromaAvx2(crBytes, cbBytes);
      // Moves chroma samples 8 to 15 into the low half, which is the part widenChromaAvx2 reads,
      // to serve pixels 16 to 31.
      const ChromaAvx2 hi = widenChromaAvx2(_mm_srli_si128(crBytes, 8), _mm_srli_si128(cbBytes, 8));
      __m256i out[2][2];
      for (int row = 0; row < 2; ++row) {
        const uint8_t* src = f.y + yOff + row * f.yStride;
        const __m256i y0 = _mm256_add_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))), bias);
        const __m256i y1 = _mm256_add_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16))), bias);
        out[row][0] = pixels16Avx2(y0, lo.cr, lo.cb);
        out[row][1] = pixels16Avx2(y1, hi.cr, hi.cb);
      }
      uint16_t* o0 = f.out + y * f.pitch + x;
      uint16_t* o1 = o0 + f.pitch;
      if (unchanged == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o0), out[0][0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o0 + 16), out[0][1]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o1), out[1][0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o1 + 16), out[1][1]);
      } else {
        alignas(32) uint16_t r0[32], r1[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(r0), out[0][0]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(r0 + 16), out[0][1]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(r1), out[1][0]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(r1 + 16), out[1][1]);
        storeChangedPairs<16>(r0, r1, o0, o1, unchanged);
      }
    }
  }
}

// The SSE2 transpose applied to both 128-bit halves at once: the low half
// turns columns 0-7, the high half columns 8-15.
__attribute__((target("avx2"))) inline void transpose8x8TwiceAvx2(__m256i r[8]) {
  const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
  const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
  const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
  const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
  const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
  r[0] = _mm256_unpacklo_epi64(b0, b4);
  r[1] = _mm256_unpackhi_epi64(b0, b4);
  r[2] = _mm256_unpacklo_epi64(b1, b5);
  r[3] = _mm256_unpackhi_epi64(b1, b5);
  r[4] = _mm256_unpacklo_epi64(b2, b6);
  r[5] = _mm256_unpackhi_epi64(b2, b6);
  r[6] = _mm256_unpacklo_epi64(b3, b7);
  r[7] = _mm256_unpackhi_epi64(b3, b7);
}

// Tiles are 16 source columns by 8 source rows, so one tile fills sixteen output rows of eight
// pixels. The width must be at least 16 and the height at least 8; ConvertRotatedDirect_AVX2
// passes smaller pictures on.
__attribute__((target("avx2"))) void rotatedTilesAvx2(const Frame& f) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 8) {
    if (y > f.height - 8) y = f.height - 8;
    if (f.compare && bandUnchangedSse2(f, y, 4, 2, false, 4)) continue;
    for (int32_t x = 0; x < f.width; x += 16) {
      if (x > f.width - 16) x = f.width - 16;
      uint64_t unchanged = 0;
      if (f.compare) {
        unchanged = rotatedUnchangedMaskSse2(f, x, y, 16);
        if (unchanged == ~uint64_t{0}) continue;
      }
      __m256i r[8];
      for (int q = 0; q < 4; ++q) {
        const ptrdiff_t cOff = (y / 2 + q) * f.cStride + x / 2;
        const ChromaAvx2 c =
            widenChromaAvx2(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cr + cOff)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cb + cOff)));
        for (int row = 0; row < 2; ++row) {
          const __m128i yb = _mm_loadu_si128(
              reinterpret_cast<const __m128i*>(f.y + (y + 2 * q + row) * f.yStride + x));
          r[2 * q + row] = pixels16Avx2(_mm256_add_epi16(_mm256_cvtepu8_epi16(yb), bias), c.cr, c.cb);
        }
      }
      if (unchanged != 0) {
        alignas(32) uint16_t rows[8 * 16];
        for (int i = 0; i < 8; ++i)
          _mm256_store_si256(reinterpret_cast<__m256i*>(rows + 16 * i), r[i]);
        storeChangedRotated(f, rows, 16, x, y, unchanged);
        continue;
      }
      transpose8x8TwiceAvx2(r);
      for (int j = 0; j < 8; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 1 - x - j) * f.pitch + y),
                         _mm256_castsi256_si128(r[j]));
        // The high half holds columns x + 8 to x + 15, which lie eight output rows further up.
        // With a width of 320 and x = 304, j = 7 gives row 0 here and row 8 for the low half.
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(f.out + (f.width - 9 - x - j) * f.pitch + y),
            _mm256_extracti128_si256(r[j], 1));
      }
    }
  }
}

// --------------------------------------------------------- zoomed, AVX2

__attribute__((target("avx2"))) inline __m256i clampPack565Avx2(__m256i r, __m256i g, __m256i b) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  r = _mm256_min_epi16(_mm256_max_epi16(r, zero), top);
  g = _mm256_min_epi16(_mm256_max_epi16(g, zero), top);
  b = _mm256_min_epi16(_mm256_max_epi16(b, zero), top);
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi16(r, 3),
                      _mm256_slli_epi16(_mm256_and_si256(g, _mm256_set1_epi16(0xFC)), 3)),
      _mm256_slli_epi16(_mm256_and_si256(b, _mm256_set1_epi16(0xF8)), 8));
}
__attribute__((target("avx2"))) inline __m256i lumaLanesAvx2(const uint8_t* p, __m256i bias) {
  return _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                          bias);
}
__attribute__((target("avx2"))) inline __m256i chromaLanesAvx2(const uint8_t* p) {
  const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(c, c));
}

// Follows zoomedRunsSse2 with runs of 16 pixels, and takes a lastRun worked out for 16. For 320
// columns that is 302, so the runs end at column 317 and columns 318 and 319 are converted singly.
__attribute__((target("avx2"))) void zoomedRunsAvx2(const Frame& f, int32_t columns, int32_t lastRun) {
  const int32_t b = f.brightness - 144;
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(b));
  const __m256i k128 = _mm256_set1_epi16(128), k256 = _mm256_set1_epi16(256);
  for (int32_t y = 0; y < f.height; ++y) {
    const ZoomRows r = zoomRows(f, y);
    uint16_t* o0 = f.out + 2 * y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    if (f.compare && zoomedRowUnchangedSse2(r, columns)) continue;
    for (int32_t x = 0;; x += 16) {
      if (x > lastRun) x = lastRun;
      const int32_t k = x / 2;
      uint32_t unchanged = 0;
      if (f.compare) {
        const __m128i eqY = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.y0 + x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.py0 + x)));
        const __m128i eqC = _mm_and_si128(
            _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cr0 + k)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.pcr0 + k))),
            _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cb0 + k)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.pcb0 + k))));
        unchanged = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(eqY, _mm_unpacklo_epi8(eqC, eqC))));
      }
      if (unchanged != 0xFFFFu) {
        // s00 is the pixel, s01 its right, s10 its lower and s11 its lower-right neighbour. The
        // four output pixels use the same sums as zoomedBlocksSse2, so a change to one has to be
        // made in both.
        const __m256i s00 = lumaLanesAvx2(r.y0 + x, bias), s01 = lumaLanesAvx2(r.y0 + x + 1, bias);
        const __m256i s10 = lumaLanesAvx2(r.y1 + x, bias), s11 = lumaLanesAvx2(r.y1 + x + 1, bias);
        const __m256i cr0 = chromaLanesAvx2(r.cr0 + k), cb0 = chromaLanesAvx2(r.cb0 + k);
        // Summed but not halved yet: the bottom pixels add this to a sum of two luma values and
        // halve the total once, which loses less than halving each part.
        const __m256i cr = _mm256_add_epi16(cr0, chromaLanesAvx2(r.cr1 + k));
        const __m256i cb = _mm256_add_epi16(cb0, chromaLanesAvx2(r.cb1 + k));
        const __m256i topLeft = clampPack565Avx2(_mm256_add_epi16(s00, cr0), _mm256_add_epi16(s00, k128),
                                                 _mm256_add_epi16(s00, cb0));
        const __m256i t = _mm256_add_epi16(s00, s01);
        const __m256i topRight = clampPack565Avx2(
            _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(cr0, cr0), t), 1),
            _mm256_srai_epi16(_mm256_add_epi16(t, k256), 1),
            _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(cb0, cb0), t), 1));
        const __m256i u = _mm256_add_epi16(s00, s10), v = _mm256_add_epi16(s00, s11);
        const __m256i bottomLeft = clampPack565Avx2(_mm256_srai_epi16(_mm256_add_epi16(cr, u), 1),
                                                    _mm256_srai_epi16(_mm256_add_epi16(u, k256), 1),
                                                    _mm256_srai_epi16(_mm256_add_epi16(cb, u), 1));
        const __m256i bottomRight = clampPack565Avx2(_mm256_srai_epi16(_mm256_add_epi16(cr, v), 1),
                                                     _mm256_srai_epi16(_mm256_add_epi16(v, k256), 1),
                                                     _mm256_srai_epi16(_mm256_add_epi16(cb, v), 1));
        // Interleave left and right pixels; unpack works within 128-bit
        // halves, so the halves are put back in order.
        const __m256i topLo = _mm256_unpacklo_epi16(topLeft, topRight);
        const __m256i topHi = _mm256_unpackhi_epi16(topLeft, topRight);
        const __m256i bottomLo = _mm256_unpacklo_epi16(bottomLeft, bottomRight);
        const __m256i bottomHi = _mm256_unpackhi_epi16(bottomLeft, bottomRight);
        // topLo holds source pixels 0 to 3 and 8 to 11, topHi 4 to 7 and 12 to 15. Selector 0x20
        // joins the two low halves into pixels 0 to 7, and 0x31 the two high halves into pixels 8
        // to 15.
        const __m256i top0 = _mm256_permute2x128_si256(topLo, topHi, 0x20);
        const __m256i top1 = _mm256_permute2x128_si256(topLo, topHi, 0x31);
        const __m256i bottom0 = _mm256_permute2x128_si256(bottomLo, bottomHi, 0x20);
        const __m256i bottom1 = _mm256_permute2x128_si256(bottomLo, bottomHi, 0x31);
        if (unchanged == 0) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o0 + 2 * x), top0);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o0 + 2 * x + 16), top1);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o1 + 2 * x), bottom0);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o1 + 2 * x + 16), bottom1);
        } else {
          alignas(32) uint16_t row0[32], row1[32];
          _mm256_store_si256(reinterpret_cast<__m256i*>(row0), top0);
          _mm256_store_si256(reinterpret_cast<__m256i*>(row0 + 16), top1);
          _mm256_store_si256(reinterpret_cast<__m256i*>(row1), bottom0);
          _mm256_store_si256(reinterpret_cast<__m256i*>(row1 + 16), bottom1);
          storeChangedZoomed(row0, row1, o0, o1, x, 16, unchanged);
        }
      }
      if (x == lastRun) break;
    }
    for (int32_t x = lastRun + 16; x < columns; ++x) zoomedDirectBlock(f, r, b, x, o0, o1);
  }
}

// ------------------------------------------------------ rotated strips
// The rotated tiles again, inside the strips of 64 source columns, with the
// lower row of each pair taking the next chroma row; the last two source
// rows are not converted and nothing is skipped.

__attribute__((target("sse2"))) void stripTilesSse2(const Frame& f, int32_t lo, int32_t hi) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  // Row r takes chroma row (r + 1) / 2: rows 0 to 3 use 0, 1, 1 and 2. With a height of 240 the
  // last row converted is 237 and uses chroma row 119, while row 239 would need row 120, one past
  // the end.
  const int32_t rows = f.height - 2;
  for (int32_t y = 0; y < rows; y += 8) {
    if (y > rows - 8) y = rows - 8;
    for (int32_t x = lo; x <= hi; x += 8) {
      // hi is inclusive, so hi - 7 is the start of the last tile. The overlap only repeats equal
      // values within the strip, and the strip must hold at least 8 columns.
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

// Takes 16 columns and 8 rows at a time from a strip of at least 16 columns, which
// rotatedStripsVector makes sure of. Each turned vector is split over two output rows as in
// rotatedTilesAvx2.
__attribute__((target("avx2"))) void stripTilesAvx2(const Frame& f, int32_t lo, int32_t hi) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  const int32_t rows = f.height - 2;
  for (int32_t y = 0; y < rows; y += 8) {
    // Tiles may start on any row here, because the chroma row is worked out from y + i and not
    // from y / 2.
    if (y > rows - 8) y = rows - 8;
    for (int32_t x = lo; x <= hi; x += 16) {
      if (x > hi - 15) x = hi - 15;
      __m256i r[8];
      for (int i = 0; i < 8; ++i) {
        const ptrdiff_t cOff = ((y + i + 1) / 2) * f.cStride + x / 2;
        const ChromaAvx2 c =
            widenChromaAvx2(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cr + cOff)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.cb + cOff)));
        const __m128i yb =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.y + (y + i) * f.yStride + x));
        r[i] = pixels16Avx2(_mm256_add_epi16(_mm256_cvtepu8_epi16(yb), bias), c.cr, c.cb);
      }
      transpose8x8TwiceAvx2(r);
      for (int j = 0; j < 8; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 1 - x - j) * f.pitch + y),
                         _mm256_castsi256_si128(r[j]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 9 - x - j) * f.pitch + y),
                         _mm256_extracti128_si256(r[j], 1));
      }
      if (x == hi - 15) break;
    }
  }
}

// Strip by strip from the right, each with the widest tiles it holds.
void rotatedStripsVector(const Frame& f, bool avx2) {
  const int32_t b = f.brightness;
  // Strips are counted from the right edge, so a short one can only be the leftmost. For a width
  // of 326 the strips end at columns 325, 261, 197, 133, 69 and 5, and the last holds just 6
  // columns.
  for (int32_t hi = f.width - 1; hi >= 0; hi -= kStripColumns) {
    const int32_t lo = std::max(hi - (kStripColumns - 1), 0);
    const int32_t columns = hi - lo + 1;
    // Sixteen or more columns suit the AVX2 tiles, 8 to 15 the SSE2 ones, and fewer go to
    // rotatedStrips. AVX2 is used only when the caller says so, as this function does not ask the
    // processor.
    if (avx2 && columns >= 16)
      stripTilesAvx2(f, lo, hi);
    else if (columns >= 8)
      stripTilesSse2(f, lo, hi);
    else
      rotatedStrips(f, hi, lo - 1, -1, [b](int32_t y, ChromaTerms t) { return directPixel(y, b, t); });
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

// Each source pixel becomes a 2 x 2 block, turned the same way as in rotatedTilesSse2: source
// column c fills output row 2 * (width - 1 - c) and the one below. rows limits the output width to
// 2 * rows pixels and must be at least 8.
__attribute__((target("sse2"))) void zoomedRotatedTilesSse2(const Frame& f, int32_t rows) {
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(f.brightness - 144));
  for (int32_t y = 0; y < rows; y += 8) {
    if (y > rows - 8) y = rows - 8;
    for (int32_t x = 0; x < f.width; x += 8) {
      if (x > f.width - 8) x = f.width - 8;
      __m128i r[8];
      for (int i = 0; i < 8; ++i) {
        const ptrdiff_t cOff = ((y + i) / 2) * f.cStride + x / 2;
        r[i] = simplePixels8Sse2(f.y + (y + i) * f.yStride + x, f.cr + cOff, f.cb + cOff, bias);
      }
      transpose8x8Sse2(r);
      // Column 0 lies only in the tile that starts at x = 0, so starting at j = 1 there is enough
      // to leave it out.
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
}

// Does the job of zoomedRotatedTilesSse2 with 16 source columns per tile. Each turned vector holds
// two source columns, which go to output rows 16 apart.
__attribute__((target("avx2"))) void zoomedRotatedTilesAvx2(const Frame& f, int32_t rows) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 144));
  const __m256i k128 = _mm256_set1_epi16(128);
  for (int32_t y = 0; y < rows; y += 8) {
    if (y > rows - 8) y = rows - 8;
    for (int32_t x = 0; x < f.width; x += 16) {
      if (x > f.width - 16) x = f.width - 16;
      __m256i r[8];
      for (int i = 0; i < 8; ++i) {
        const ptrdiff_t cOff = ((y + i) / 2) * f.cStride + x / 2;
        const __m256i s = lumaLanesAvx2(f.y + (y + i) * f.yStride + x, bias);
        r[i] = clampPack565Avx2(_mm256_add_epi16(s, chromaLanesAvx2(f.cr + cOff)),
                                _mm256_add_epi16(s, k128),
                                _mm256_add_epi16(s, chromaLanesAvx2(f.cb + cOff)));
      }
      transpose8x8TwiceAvx2(r);
      for (int j = 0; j < 8; ++j) {
        const __m256i lo = _mm256_unpacklo_epi16(r[j], r[j]), hi = _mm256_unpackhi_epi16(r[j], r[j]);
        // Low halves: source column x + j; high halves: x + 8 + j.
        const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
        const __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
        // Only the low half can hold source column 0, when x and j are both 0; the high half
        // starts at column 8 and is stored without a test.
        if (x + j > 0) {
          uint16_t* o = f.out + 2 * (f.width - 1 - x - j) * f.pitch + 2 * y;
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), first);
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + f.pitch), first);
        }
        uint16_t* o = f.out + 2 * (f.width - 9 - x - j) * f.pitch + 2 * y;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), second);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + f.pitch), second);
      }
    }
  }
}

}  // namespace

void ConvertPlainDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, &f)) return;
  // Hands on the caller's arguments and not the cropped frame, because the C form takes the full
  // argument list, dither included, and the crop must not be applied twice.
  if (f.width < 16) {
    ConvertPlainDirect_C(LVX_PASS_ARGS);
    return;
  }
  plainRunsSse2(f);
}

void ConvertPlainDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, &f)) return;
  // Pictures 16 to 31 pixels wide go one step down, and ConvertPlainDirect_SSE2 sends still
  // narrower ones on to the C form.
  if (f.width < 32) {
    ConvertPlainDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  plainRunsAvx2(f);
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

void ConvertRotatedDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  // A picture too low for a tile also goes to the SSE2 form, whose own test of the height passes
  // it on to the C form.
  if (f.width < 16 || f.height < 8) {
    ConvertRotatedDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  rotatedTilesAvx2(f);
}

void ConvertZoomedDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, &f))
    return;
  // columns counts the source pixels whose doubled output is written in each row; runs and single
  // pixels both stop there.
  const int32_t columns = blocksWithinPitch(f.width, f.pitch);
  const int32_t last = lastZoomedRun(f, columns, 8);
  if (last < 0) {
    ConvertZoomedDirect_C(LVX_PASS_ARGS);
    return;
  }
  zoomedRunsSse2(f, columns, last);
}

void ConvertZoomedDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, &f))
    return;
  const int32_t columns = blocksWithinPitch(f.width, f.pitch);
  // The run length given here must match the step of zoomedRunsAvx2. A width of 17 makes the
  // result negative and so falls to the SSE2 form, where a run of 8 can still fit.
  const int32_t last = lastZoomedRun(f, columns, 16);
  if (last < 0) {
    ConvertZoomedDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  zoomedRunsAvx2(f, columns, last);
}

void ConvertRotatedStripsDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  if (f.height - 2 < 8) {
    ConvertRotatedStripsDirect_C(LVX_PASS_ARGS);
    return;
  }
  f.compare = false;  // this kind never skips blocks
  rotatedStripsVector(f, false);
}

void ConvertRotatedStripsDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  // Goes straight to the C form, because the SSE2 form has the same need for ten rows.
  if (f.height - 2 < 8) {
    ConvertRotatedStripsDirect_C(LVX_PASS_ARGS);
    return;
  }
  // The vector tiles do not read compare, so clearing it can matter only for a strip under 8
  // columns, which goes to rotatedStrips.
  f.compare = false;
  rotatedStripsVector(f, true);
}

void ConvertZoomedRotatedDirect_SSE2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                 true, &f))
    return;
  // After the turn source rows run across the output, so it is the height that is held against the
  // pitch.
  const int32_t rows = blocksWithinPitch(f.height, f.pitch);
  if (f.width < 8 || rows < 8) {
    ConvertZoomedRotatedDirect_C(LVX_PASS_ARGS);
    return;
  }
  zoomedRotatedTilesSse2(f, rows);
}

void ConvertZoomedRotatedDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                 true, &f))
    return;
  const int32_t rows = blocksWithinPitch(f.height, f.pitch);
  if (f.width < 16 || rows < 8) {
    ConvertZoomedRotatedDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  zoomedRotatedTilesAvx2(f, rows);
}

#else  // no vector forms on this processor: the C forms stand in.

bool cpuHasSse2() { return false; }
bool cpuHasAvx2() { return false; }
void ConvertPlainDirect_SSE2(LVX_CONVERT_ARGS) { ConvertPlainDirect_C(LVX_PASS_ARGS); }
void ConvertPlainDirect_AVX2(LVX_CONVERT_ARGS) { ConvertPlainDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedDirect_SSE2(LVX_CONVERT_ARGS) { ConvertRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedDirect_AVX2(LVX_CONVERT_ARGS) { ConvertRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedDirect_SSE2(LVX_CONVERT_ARGS) { ConvertZoomedDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedRotatedDirect_SSE2(LVX_CONVERT_ARGS) { ConvertZoomedRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedRotatedDirect_AVX2(LVX_CONVERT_ARGS) { ConvertZoomedRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedStripsDirect_SSE2(LVX_CONVERT_ARGS) { ConvertRotatedStripsDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedStripsDirect_AVX2(LVX_CONVERT_ARGS) { ConvertRotatedStripsDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedDirect_AVX2(LVX_CONVERT_ARGS) { ConvertZoomedDirect_C(LVX_PASS_ARGS); }

#endif

}  // namespace video
