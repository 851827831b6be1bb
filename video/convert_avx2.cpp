// The AVX2 direct forms of the five kinds (convert_x86.h says how they
// relate to the C forms): 32 source pixels a run, or tiles 16 columns wide.
#include "video/convert_x86.h"

namespace video {

#ifdef LVX_X86

namespace x86 {
namespace {

// ------------------------------------------------------------------ AVX2

__attribute__((target("avx2"))) inline __m256i pixels16Avx2(__m256i y, __m256i cr, __m256i cb) {
  // unpack and pack both work within 128-bit halves, so the pixels come out
  // in their order again. The unsigned pack clamps below at 0.
  const __m256i yrLo = _mm256_unpacklo_epi16(y, cr), yrHi = _mm256_unpackhi_epi16(y, cr);
  // Luma is interleaved with each chroma so that one madd multiplies both samples of a pair and
  // adds the products into a 32-bit lane.
  const __m256i ybLo = _mm256_unpacklo_epi16(y, cb), ybHi = _mm256_unpackhi_epi16(y, cb);
  // Each constant holds two 16-bit factors: the low half multiplies luma, the high half chroma,
  // matching the order of the unpacked pairs. Green depends on both chromas, so it needs two madd
  // results added together.
  const __m256i fR = _mm256_set1_epi32(kLumaCrToR), fG = _mm256_set1_epi32(kLumaCrToG),
                fGb = _mm256_set1_epi32(kCbToGOnly), fB = _mm256_set1_epi32(kLumaCbToB);
  // The shift brings the sum straight down to the scale of the 5-bit field. Green is shifted by 15
  // for its 6-bit field.
  __m256i r = _mm256_packus_epi32(_mm256_srai_epi32(_mm256_madd_epi16(yrLo, fR), 16),
                                  _mm256_srai_epi32(_mm256_madd_epi16(yrHi, fR), 16));
  __m256i g = _mm256_packus_epi32(
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yrLo, fG), _mm256_madd_epi16(ybLo, fGb)), 15),
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yrHi, fG), _mm256_madd_epi16(ybHi, fGb)), 15));
  __m256i b = _mm256_packus_epi32(_mm256_srai_epi32(_mm256_madd_epi16(ybLo, fB), 16),
                                  _mm256_srai_epi32(_mm256_madd_epi16(ybHi, fB), 16));
  // The pack leaves values up to 65535, so the top must be capped before the fields are joined. A
  // red of 40 would otherwise set bit 5, which belongs to green.
  const __m256i top5 = _mm256_set1_epi16(31), top6 = _mm256_set1_epi16(63);
  r = _mm256_min_epu16(r, top5);
  g = _mm256_min_epu16(g, top6);
  b = _mm256_min_epu16(b, top5);
  // Red 31, green 0 and blue 1 give 0x081F.
  return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi16(g, 5)), _mm256_slli_epi16(b, 11));
}

// 16 pixels' chroma lanes from 8 samples (the low 8 bytes of the inputs).
struct ChromaAvx2 {
  // Signed 16-bit lanes, one for each pixel, holding the sample less 128 (-128 to 127).
  // Neighbouring lanes 2k and 2k+1 hold the same sample.
  __m256i cr, cb;
};
// Unpacking a register with itself doubles each byte, so one sample serves two pixels: a sample of
// 200 becomes two lanes of 72. The byte-to-word conversion keeps the order across the 128-bit
// halves, so no permute is needed.
__attribute__((target("avx2"))) inline ChromaAvx2 widenChromaAvx2(__m128i crBytes, __m128i cbBytes) {
  const __m256i bias = _mm256_set1_epi16(128);
  return {_mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(crBytes, crBytes)), bias),
          _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(cbBytes, cbBytes)), bias)};
}

// Returns one bit for each of the 16 two-by-two blocks in a run: bit 2k is set when block k is
// unchanged, and the odd bits are always clear. It reads 32 luma bytes in each of two rows and 16
// bytes of each chroma plane, from the current and the previous picture.
__attribute__((target("avx2"))) inline uint32_t plainUnchangedMaskAvx2(const Frame& f,
                                                                       ptrdiff_t yOff,
                                                                       ptrdiff_t cOff) {
  // A byte stays 0xFF only where the column matches in both luma rows.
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
  // With all 16 chroma samples equal there is nothing to spread. The mask 0x55555555 keeps the
  // even columns, the left one of each block.
  if (chroma == 0xFFFFu) return luma & 0x55555555u;
  // A chroma bit has to meet the luma bit of its block's left column: chroma sample 3 covers
  // columns 6 and 7 and so belongs at bit 6.
  return luma & spreadToEvenBits(chroma) & 0x55555555u;
}

// Whether a whole row pair's compared samples (the left column of every
// block in both rows, and the chroma row) are unchanged; one test for the
// row instead of one for every run of 32 pixels.
__attribute__((target("avx2"))) inline bool plainRowPairUnchangedAvx2(const Frame& f, int32_t y) {
  // y must be even, since y / 2 picks the chroma row shared by rows y and y + 1.
  const uint8_t* y0 = f.y + y * f.yStride;
  const uint8_t* p0 = f.prevY + y * f.yStride;
  const uint8_t* cr = f.cr + (y / 2) * f.cStride;
  const uint8_t* pcr = f.prevCr + (y / 2) * f.cStride;
  const uint8_t* cb = f.cb + (y / 2) * f.cStride;
  const uint8_t* pcb = f.prevCb + (y / 2) * f.cStride;
  // Collects the XOR of all samples compared, so one changed bit anywhere in the row pair leaves
  // it nonzero.
  __m256i diff = _mm256_setzero_si256();
  for (int32_t x = 0; x < f.width; x += 32) {
    // The last run slides back to end at the row's edge, which needs a width of at least 32. Width
    // 176 reads at 0, 32, 64, 96, 128 and then 144 instead of 160; testing some columns twice does
    // no harm.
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
    // The same slide in chroma samples: a half width of 88 ends with a run at 72 instead of 80.
    if (x > half - 16) x = half - 16;
    const __m128i r = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcr + x)));
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcb + x)));
    cdiff = _mm_or_si128(cdiff, _mm_or_si128(r, b));
  }
  // testz gives 1 only when every bit is zero, so both luma and chroma must be free of
  // differences.
  return _mm256_testz_si256(diff, diff) && _mm_testz_si128(cdiff, cdiff);
}

// Converts two rows at a time because they share a chroma row. It relies on an even width and
// height and on a width of at least 32; ConvertPlainDirect_AVX2 sends narrower pictures to the
// SSE2 form.
__attribute__((target("avx2"))) void plainRunsAvx2(const Frame& f) {
  // Brightness and the luma offset of 16 are folded into one addend. With brightness held to
  // kBrightnessLimit, the largest sum is 255 + 1008 = 1263, well inside a signed 16-bit lane.
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 2) {
    if (f.compare && plainRowPairUnchangedAvx2(f, y)) continue;
    for (int32_t x = 0; x < f.width; x += 32) {
      // The last run overlaps the one before it: width 176 ends at x = 144, and columns 144 to 159
      // are converted twice to the same pixels. An even width keeps x even, so x / 2 still points
      // at the right chroma sample.
      if (x > f.width - 32) x = f.width - 32;
      const ptrdiff_t yOff = y * f.yStride + x, cOff = (y / 2) * f.cStride + x / 2;
      uint32_t unchanged = 0;
      if (f.compare) {
        unchanged = plainUnchangedMaskAvx2(f, yOff, cOff);
        // All 16 even bits set means no block of this run changed, so its pixels on the screen
        // stay as they are.
        if (unchanged == 0x55555555u) continue;
      }
      const __m128i crBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.cr + cOff));
      const __m128i cbBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.cb + cOff));
      const ChromaAvx2 lo = widenChromaAvx2(crBytes, cbBytes);
      // widenChromaAvx2 reads only the low 8 bytes, so the upper 8 samples are moved down for
      // pixels 16 to 31.
      const ChromaAvx2 hi = widenChromaAvx2(_mm_srli_si128(crBytes, 8), _mm_srli_si128(cbBytes, 8));
      __m256i out[2][2];
      // The chroma lanes are worked out once and used for both luma rows.
      for (int row = 0; row < 2; ++row) {
        const uint8_t* src = f.y + yOff + row * f.yStride;
        const __m256i y0 = _mm256_add_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))), bias);
        const __m256i y1 = _mm256_add_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16))), bias);
        out[row][0] = pixels16Avx2(y0, lo.cr, lo.cb);
        out[row][1] = pixels16Avx2(y1, hi.cr, hi.cb);
      }
      // pitch counts pixels, not bytes, as out is a uint16_t pointer.
      uint16_t* o0 = f.out + y * f.pitch + x;
      uint16_t* o1 = o0 + f.pitch;
      if (unchanged == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o0), out[0][0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o0 + 16), out[0][1]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o1), out[1][0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o1 + 16), out[1][1]);
      } else {
        // Some blocks changed and some did not. A direct 32-pixel store would overwrite the
        // unchanged ones too, so the run goes to a buffer first and is stored under the mask.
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
  // Rows are paired first: the low half of a0 holds row 0 column 0, row 1 column 0, row 0 column
  // 1, row 1 column 1 and so on to column 3; a1 has columns 4 to 7.
  const __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
  const __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
  const __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
  const __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
  // Now four rows are together: b0 has columns 0 and 1 of rows 0 to 3, and b4 the same columns of
  // rows 4 to 7.
  const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
  // Joining the two groups of four completes a column. r[j] ends with column j of all eight rows
  // in its low half and column j + 8 in its high half.
  r[0] = _mm256_unpacklo_epi64(b0, b4);
  r[1] = _mm256_unpackhi_epi64(b0, b4);
  r[2] = _mm256_unpacklo_epi64(b1, b5);
  r[3] = _mm256_unpackhi_epi64(b1, b5);
  r[4] = _mm256_unpacklo_epi64(b2, b6);
  r[5] = _mm256_unpackhi_epi64(b2, b6);
  r[6] = _mm256_unpacklo_epi64(b3, b7);
  r[7] = _mm256_unpackhi_epi64(b3, b7);
}

// Turns the picture in tiles of 16 columns by 8 rows: source column c becomes output row width - 1
// - c and source row y becomes output column y. Width must be at least 16 and height at least 8,
// both even, or the slid-back last tile would start outside the picture or off the chroma grid.
__attribute__((target("avx2"))) void rotatedTilesAvx2(const Frame& f) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  for (int32_t y = 0; y < f.height; y += 8) {
    // Height 100 ends with a band at 92 instead of 96. The start stays even, which the chroma row
    // y / 2 + q depends on.
    if (y > f.height - 8) y = f.height - 8;
    // One test for the whole band comes first, so a still band costs no tile tests.
    if (f.compare && bandUnchangedSse2(f, y, 4, 2, false, 4)) continue;
    for (int32_t x = 0; x < f.width; x += 16) {
      if (x > f.width - 16) x = f.width - 16;
      uint64_t unchanged = 0;
      if (f.compare) {
        unchanged = rotatedUnchangedMaskSse2(f, x, y, 16);
        // All 64 bits set means the tile has nothing to redraw.
        if (unchanged == ~uint64_t{0}) continue;
      }
      __m256i r[8];
      // Each pass takes one chroma row and the two luma rows it covers: for y = 8 and q = 1 that
      // is chroma row 5 with luma rows 10 and 11.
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
      // A partly changed tile is handed over unturned, in source order with 16 pixels to a row,
      // together with x, y and the mask. It must skip the transpose below, which works in place on
      // r.
      if (unchanged != 0) {
        alignas(32) uint16_t rows[8 * 16];
        for (int i = 0; i < 8; ++i)
          _mm256_store_si256(reinterpret_cast<__m256i*>(rows + 16 * i), r[i]);
        storeChangedRotated(f, rows, 16, x, y, unchanged);
        continue;
      }
      transpose8x8TwiceAvx2(r);
      for (int j = 0; j < 8; ++j) {
        // The low half is source column x + j, the high half column x + 8 + j. For width 220, x =
        // 0 and j = 0 they go to output rows 219 and 211, each as 8 pixels starting at column y.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 1 - x - j) * f.pitch + y),
                         _mm256_castsi256_si128(r[j]));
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
  // The lanes are signed and can be below 0 or above 255 here, so the clamp must come before the
  // logical shift and the masks, which expect 0 to 255.
  r = _mm256_min_epi16(_mm256_max_epi16(r, zero), top);
  g = _mm256_min_epi16(_mm256_max_epi16(g, zero), top);
  b = _mm256_min_epi16(_mm256_max_epi16(b, zero), top);
  // Takes 8-bit channels, unlike pixels16Avx2, and drops their low bits: red 255 becomes 31, green
  // 128 becomes 32 << 5 and blue 8 becomes 0x0800.
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_srli_epi16(r, 3),
                      _mm256_slli_epi16(_mm256_and_si256(g, _mm256_set1_epi16(0xFC)), 3)),
      _mm256_slli_epi16(_mm256_and_si256(b, _mm256_set1_epi16(0xF8)), 8));
}
// Reads 16 bytes at p; the sums are signed and can be negative.
__attribute__((target("avx2"))) inline __m256i lumaLanesAvx2(const uint8_t* p, __m256i bias) {
  return _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                          bias);
}
// Doubles 8 samples into 16 lanes but leaves them unsigned. The 128 is not taken off here because
// the zoomed kinds carry it in their luma bias.
__attribute__((target("avx2"))) inline __m256i chromaLanesAvx2(const uint8_t* p) {
  const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(c, c));
}

__attribute__((target("avx2"))) void zoomedRunsAvx2(const Frame& f, int32_t columns, int32_t lastRun) {
  // 144 is the luma offset 16 plus the chroma offset 128, so red and blue are just luma lane plus
  // chroma lane, and green adds 128 back. With brightness 0, luma 100 and Cr 138 the lane is -44,
  // red is 94 and green is 84.
  const int32_t b = f.brightness - 144;
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(b));
  // k256 is green's 128 counted twice, for sums of two luma lanes that are halved afterwards.
  const __m256i k128 = _mm256_set1_epi16(128), k256 = _mm256_set1_epi16(256);
  for (int32_t y = 0; y < f.height; ++y) {
    const ZoomRows r = zoomRows(f, y);
    // Each source row fills two output rows, 2y and 2y + 1.
    uint16_t* o0 = f.out + 2 * y * f.pitch;
    uint16_t* o1 = o0 + f.pitch;
    if (f.compare && zoomedRowUnchangedSse2(r, columns)) continue;
    // The loop has no end test of its own: x is slid back to lastRun and the break below stops it
    // there. With lastRun = 70 the runs start at 0, 16, 32, 48, 64 and 70. lastRun must be 0 or
    // more, and even so that x / 2 lines up with the doubled chroma.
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
        // Each chroma result is doubled to cover its two columns, so bit i stands for source
        // column x + i and 0xFFFF means the whole run is unchanged.
        unchanged = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(eqY, _mm_unpacklo_epi8(eqC, eqC))));
      }
      if (unchanged != 0xFFFFu) {
        // s01 and s11 are the right-hand neighbours, so a run reads luma up to column x + 16, one
        // beyond the 16 it converts.
        const __m256i s00 = lumaLanesAvx2(r.y0 + x, bias), s01 = lumaLanesAvx2(r.y0 + x + 1, bias);
        const __m256i s10 = lumaLanesAvx2(r.y1 + x, bias), s11 = lumaLanesAvx2(r.y1 + x + 1, bias);
        const __m256i cr0 = chromaLanesAvx2(r.cr0 + k), cb0 = chromaLanesAvx2(r.cb0 + k);
        // cr and cb are sums over the two chroma rows, not averages; the halving comes later,
        // together with the luma sum.
        const __m256i cr = _mm256_add_epi16(cr0, chromaLanesAvx2(r.cr1 + k));
        const __m256i cb = _mm256_add_epi16(cb0, chromaLanesAvx2(r.cb1 + k));
        // The top left pixel is the source pixel itself, with no averaging.
        const __m256i topLeft = clampPack565Avx2(_mm256_add_epi16(s00, cr0), _mm256_add_epi16(s00, k128),
                                                 _mm256_add_epi16(s00, cb0));
        const __m256i t = _mm256_add_epi16(s00, s01);
        // The top right pixel averages two lumas but keeps its own chroma, which is therefore
        // added twice before the halving. Lumas 100 and 104 at brightness 0 give lanes -44 and
        // -40, and green (-84 + 256) >> 1 = 86. The shift must be arithmetic because the sums can
        // be negative.
        const __m256i topRight = clampPack565Avx2(
            _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(cr0, cr0), t), 1),
            _mm256_srai_epi16(_mm256_add_epi16(t, k256), 1),
            _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(cb0, cb0), t), 1));
        const __m256i u = _mm256_add_epi16(s00, s10), v = _mm256_add_epi16(s00, s11);
        // The bottom left pixel averages with the row below, in luma and in chroma.
        const __m256i bottomLeft = clampPack565Avx2(_mm256_srai_epi16(_mm256_add_epi16(cr, u), 1),
                                                    _mm256_srai_epi16(_mm256_add_epi16(u, k256), 1),
                                                    _mm256_srai_epi16(_mm256_add_epi16(cb, u), 1));
        // The bottom right pixel averages the source pixel with its diagonal neighbour alone, not
        // with all four samples.
        const __m256i bottomRight = clampPack565Avx2(_mm256_srai_epi16(_mm256_add_epi16(cr, v), 1),
                                                     _mm256_srai_epi16(_mm256_add_epi16(v, k256), 1),
                                                     _mm256_srai_epi16(_mm256_add_epi16(cb, v), 1));
        // Interleave left and right pixels; unpack works within 128-bit
        // halves, so the halves are put back in order.
        const __m256i topLo = _mm256_unpacklo_epi16(topLeft, topRight);
        // After the unpacks topLo holds source columns 0-3 and 8-11 of the run, and topHi columns
        // 4-7 and 12-15.
        const __m256i topHi = _mm256_unpackhi_epi16(topLeft, topRight);
        const __m256i bottomLo = _mm256_unpacklo_epi16(bottomLeft, bottomRight);
        const __m256i bottomHi = _mm256_unpackhi_epi16(bottomLeft, bottomRight);
        // 0x20 joins the two low halves, giving columns 0-7; 0x31 joins the two high halves,
        // giving columns 8-15.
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
          // Goes through buffers because only the two-by-two output blocks of changed source
          // columns are to be replaced.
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
    // Columns the vector runs do not reach are converted one by one, with the plain integer bias b
    // instead of the vector one.
    for (int32_t x = lastRun + 16; x < columns; ++x) zoomedDirectBlock(f, r, b, x, o0, o1);
  }
}

// ------------------------------------------------------- zoomed rotated

__attribute__((target("avx2"))) void zoomedRotatedTilesAvx2(const Frame& f, int32_t rows) {
  // The compare flag is not looked at in this kind: every tile is drawn again for each picture.
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 144));
  const __m256i k128 = _mm256_set1_epi16(128);
  // Even tile starts, as in the SSE2 form; an odd width's last column on its own.
  const int32_t even = f.width & ~1;
  for (int32_t y = 0; y < rows; y += 8) {
    // rows can be odd, so y can become odd here. That is why the chroma row below is worked out
    // from y + i for each row and not once for a pair.
    if (y > rows - 8) y = rows - 8;
    for (int32_t x = 0; x < even; x += 16) {
      // An even width of 110 ends with a tile at 94 instead of 96, still on a chroma boundary.
      if (x > even - 16) x = even - 16;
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
        // Doubles each pixel along the output row, so 8 source rows become 16 output pixels.
        const __m256i lo = _mm256_unpacklo_epi16(r[j], r[j]), hi = _mm256_unpackhi_epi16(r[j], r[j]);
        // Low halves: source column x + j; high halves: x + 8 + j.
        const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
        const __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
        // Source column 0 is not drawn, in step with the dithered loop, whose end column is 0. The
        // test fails only for x = 0 and j = 0; the high halves start at column 8 and need none.
        if (x + j > 0) {
          // Column c fills output rows 2 * (width - 1 - c) and the one after it, starting at
          // output column 2y.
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
  // The leftover column width - 1 lands on output rows 0 and 1.
  if (even < f.width) zoomedRotatedDirectColumn(f, f.width - 1, rows);
}

}  // namespace

// The rotated tiles inside one strip of 64 source columns, as the SSE2 form
// does them, 16 columns at a time.
__attribute__((target("avx2"))) void stripTilesAvx2(const Frame& f, int32_t lo, int32_t hi) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(f.brightness - 16));
  // The last two rows are left out of the tiles. Chroma is taken from row (row + 1) / 2 here, so
  // source row height - 1 would ask for chroma row height / 2, one past the last.
  const int32_t rows = f.height - 2;
  for (int32_t y = 0; y < rows; y += 8) {
    if (y > rows - 8) y = rows - 8;
    // hi is the last column itself, not one past it. The range must hold at least 16 columns, and
    // hi must be odd so that hi - 15 falls on a chroma pair.
    for (int32_t x = lo; x <= hi; x += 16) {
      if (x > hi - 15) x = hi - 15;
      __m256i r[8];
      for (int i = 0; i < 8; ++i) {
        // Chroma rows are paired one luma row off from the other kinds: source rows 1 and 2 share
        // chroma row 1, rows 3 and 4 share row 2. Each row therefore loads its own chroma.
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
        // Same placing as in rotatedTilesAvx2, counted from the full picture width and not from
        // the strip, so the strips join up in the output.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 1 - x - j) * f.pitch + y),
                         _mm256_castsi256_si128(r[j]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(f.out + (f.width - 9 - x - j) * f.pitch + y),
                         _mm256_extracti128_si256(r[j], 1));
      }
      if (x == hi - 15) break;
    }
  }
}

}  // namespace x86

using namespace x86;

void ConvertPlainDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  // A false result ends the call with nothing drawn.
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, &f)) return;
  if (f.width < 32) {
    // The arguments are passed on as they came in, not the cropped frame, because every form does
    // its own cropping.
    ConvertPlainDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  plainRunsAvx2(f);
}

void ConvertRotatedDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  // A tile needs 16 columns and 8 rows; with fewer, sliding the last tile back would give a
  // negative start.
  if (f.width < 16 || f.height < 8) {
    ConvertRotatedDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  rotatedTilesAvx2(f);
}

void ConvertZoomedDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, &f))
    return;
  // Each source column takes two output pixels, so the number of columns is worked out from the
  // pitch as well as the width.
  const int32_t columns = blocksWithinPitch(f.width, f.pitch);
  const int32_t last = lastZoomedRun(f, columns, 16);
  // A negative value means no run of 16 columns is possible, and zoomedRunsAvx2 would start from a
  // negative column.
  if (last < 0) {
    ConvertZoomedDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  zoomedRunsAvx2(f, columns, last);
}

void ConvertRotatedStripsDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, &f))
    return;
  // stripTilesAvx2 leaves out two rows and needs a full tile of 8 in the rest, so a height of 10
  // is the least it can take. Smaller pictures go straight to the C form.
  if (f.height - 2 < 8) {
    ConvertRotatedStripsDirect_C(LVX_PASS_ARGS);
    return;
  }
  // Strips are always redrawn in full, whatever the caller's compare flag says.
  f.compare = false;
  rotatedStripsVector(f, true);
}

void ConvertZoomedRotatedDirect_AVX2(LVX_CONVERT_ARGS) {
  Frame f;
  if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                 true, &f))
    return;
  const int32_t rows = blocksWithinPitch(f.height, f.pitch);
  // The tiles cover only the even part of the width, so that is what must reach 16: width 17 is
  // enough, width 15 is not.
  if ((f.width & ~1) < 16 || rows < 8) {
    ConvertZoomedRotatedDirect_SSE2(LVX_PASS_ARGS);
    return;
  }
  zoomedRotatedTilesAvx2(f, rows);
}

#else  // no vector forms on this processor: the C forms stand in.

// The kDirect table in convert.cpp names these functions on every processor, so they must exist
// here too for the program to link.
void ConvertPlainDirect_AVX2(LVX_CONVERT_ARGS) { ConvertPlainDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedDirect_AVX2(LVX_CONVERT_ARGS) { ConvertRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedRotatedDirect_AVX2(LVX_CONVERT_ARGS) { ConvertZoomedRotatedDirect_C(LVX_PASS_ARGS); }
void ConvertRotatedStripsDirect_AVX2(LVX_CONVERT_ARGS) { ConvertRotatedStripsDirect_C(LVX_PASS_ARGS); }
void ConvertZoomedDirect_AVX2(LVX_CONVERT_ARGS) { ConvertZoomedDirect_C(LVX_PASS_ARGS); }

#endif

}  // namespace video
