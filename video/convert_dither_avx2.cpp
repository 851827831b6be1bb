// The AVX2 dithered forms of the five kinds: sixteen 16-bit lanes or 32 byte
// lanes a vector (convert_dither_vector.inc says how the error chain is run).
#include "video/convert_dither_x86.h"

namespace video {

#ifdef LVX_X86

namespace x86::dither_avx2 {
namespace {

#define LVX_DT __attribute__((target("avx2")))

struct I {
  using V = __m256i;
  static constexpr int kLanes = 16;
  LVX_DT static V zero() { return _mm256_setzero_si256(); }
  LVX_DT static V set1(int32_t v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
  LVX_DT static V add(V a, V b) { return _mm256_add_epi16(a, b); }
  LVX_DT static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  LVX_DT static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
  LVX_DT static V load(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
  LVX_DT static void store(int16_t* p, V v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

  // The three channels' sums >> 13 for biased luma and chroma lanes; unpack
  // and pack both work within 128-bit halves, so the lanes keep their order.
  LVX_DT static void sums(V y, V cr, V cb, V& r, V& g, V& b) {
    const V yrLo = _mm256_unpacklo_epi16(y, cr), yrHi = _mm256_unpackhi_epi16(y, cr);
    const V ybLo = _mm256_unpacklo_epi16(y, cb), ybHi = _mm256_unpackhi_epi16(y, cb);
    const V fR = _mm256_set1_epi32(kLumaCrToR), fG = _mm256_set1_epi32(kLumaCrToG),
            fGb = _mm256_set1_epi32(kCbToGOnly), fB = _mm256_set1_epi32(kLumaCbToB);
    r = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(yrLo, fR), 13),
                           _mm256_srai_epi32(_mm256_madd_epi16(yrHi, fR), 13));
    g = _mm256_packs_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yrLo, fG), _mm256_madd_epi16(ybLo, fGb)), 13),
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yrHi, fG), _mm256_madd_epi16(ybHi, fGb)), 13));
    b = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(ybLo, fB), 13),
                           _mm256_srai_epi32(_mm256_madd_epi16(ybHi, fB), 13));
  }

  // Byte lanes: the plain, rotated and strip kinds run kSegments runs of the
  // chain side by side, one a byte lane; a row of 16 bytes holds lane i in its low half and lane
  // i + 16 in its high half, as unpack and pack work within halves.
  static constexpr int kSegments = 32;
  LVX_DT static V unpackLoBytes(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  LVX_DT static V unpackHiBytes(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  LVX_DT static V pair(__m128i a, __m128i b) { return _mm256_set_m128i(b, a); }
  LVX_DT static V bytesLoad(const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const V*>(p)); }
  LVX_DT static void bytesStore(uint8_t* p, V v) { _mm256_store_si256(reinterpret_cast<V*>(p), v); }
  LVX_DT static V bytesSet1(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
  LVX_DT static V bytesAnd(V a, V b) { return _mm256_and_si256(a, b); }
  LVX_DT static bool bytesSame(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)) == -1; }
  // (e + p) - n, each step limited to 0..255.
  LVX_DT static V limitedSum(V e, V p, V n) { return _mm256_subs_epu8(_mm256_adds_epu8(e, p), n); }
  // Bytes 0..7 and 8..15 of each half as 16-bit lanes, and back (limited
  // to 0..255).
  LVX_DT static V widenLo(V b) { return _mm256_unpacklo_epi8(b, _mm256_setzero_si256()); }
  LVX_DT static V widenHi(V b) { return _mm256_unpackhi_epi8(b, _mm256_setzero_si256()); }
  LVX_DT static V narrow(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
  // The low and high bytes of the pixels packed from limited colours.
  LVX_DT static void packedBytes(V r, V g, V b, V& low, V& high) {
    low = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(r, 3), _mm256_set1_epi8(0x1F)),
                          _mm256_and_si256(_mm256_slli_epi16(g, 3), _mm256_set1_epi8(static_cast<char>(0xE0))));
    high = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(g, 5), _mm256_set1_epi8(0x07)),
                           _mm256_and_si256(b, _mm256_set1_epi8(static_cast<char>(0xF8))));
  }
  // The 16 pixels of lane i (from the low halves) and of lane i + 16 (from
  // the high halves) from their low and high bytes.
  LVX_DT static void lanePixels(V low, V high, V* lane, V* laneAbove) {
    const V first = _mm256_unpacklo_epi8(low, high), second = _mm256_unpackhi_epi8(low, high);
    lane[0] = _mm256_permute2x128_si256(first, second, 0x20);
    laneAbove[0] = _mm256_permute2x128_si256(first, second, 0x31);
  }

  // Pixel pairs (a, b) of 32 lanes, eight lanes a vector, in lane order.
  LVX_DT static void columnPairs(V lowA, V highA, V lowB, V highB, V* pairs) {
    const V a = _mm256_unpacklo_epi8(lowA, highA), a2 = _mm256_unpackhi_epi8(lowA, highA);
    const V b = _mm256_unpacklo_epi8(lowB, highB), b2 = _mm256_unpackhi_epi8(lowB, highB);
    const V p0 = _mm256_unpacklo_epi16(a, b), p1 = _mm256_unpackhi_epi16(a, b);    // lanes 0-3 | 16-19, 4-7 | 20-23
    const V p2 = _mm256_unpacklo_epi16(a2, b2), p3 = _mm256_unpackhi_epi16(a2, b2);  // 8-11 | 24-27, 12-15 | 28-31
    pairs[0] = _mm256_permute2x128_si256(p0, p1, 0x20);
    pairs[1] = _mm256_permute2x128_si256(p2, p3, 0x20);
    pairs[2] = _mm256_permute2x128_si256(p0, p1, 0x31);
    pairs[3] = _mm256_permute2x128_si256(p2, p3, 0x31);
  }
  LVX_DT static void storePixels(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }

  // Chain-order pixels of four blocks to their eight columns of both rows.
  LVX_DT static void plainStore(V p, uint16_t* o0, uint16_t* o1) {
    const V rows = _mm256_permute4x64_epi64(_mm256_shuffle_epi32(p, _MM_SHUFFLE(3, 1, 2, 0)),
                                            _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o0), _mm256_castsi256_si128(rows));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o1), _mm256_extracti128_si256(rows, 1));
  }
};

#include "video/convert_dither_vector.inc"

#undef LVX_DT

}  // namespace
}  // namespace x86::dither_avx2

LVX_DITHERED_ENTRIES(x86::dither_avx2, AVX2)

#else  // no vector forms on this processor: the C forms stand in.

void ConvertPlainDithered_AVX2(LVX_DITHER_ARGS) { ConvertPlainDithered(LVX_DITHER_PASS_ARGS); }
void ConvertRotatedDithered_AVX2(LVX_DITHER_ARGS) { ConvertRotatedDithered(LVX_DITHER_PASS_ARGS); }
void ConvertRotatedStripsDithered_AVX2(LVX_DITHER_ARGS) { ConvertRotatedStripsDithered(LVX_DITHER_PASS_ARGS); }
void ConvertZoomedDithered_AVX2(LVX_DITHER_ARGS) { ConvertZoomedDithered(LVX_DITHER_PASS_ARGS); }
void ConvertZoomedRotatedDithered_AVX2(LVX_DITHER_ARGS) { ConvertZoomedRotatedDithered(LVX_DITHER_PASS_ARGS); }

#endif

}  // namespace video
