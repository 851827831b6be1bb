// The SSE2 dithered forms of the five kinds: eight 16-bit lanes or sixteen byte
// lanes a vector (convert_dither_vector.inc says how the error chain is run).
#include "video/convert_dither_x86.h"

namespace video {

#ifdef LVX_X86

namespace x86::dither_sse2 {
namespace {

#define LVX_DT __attribute__((target("sse2")))

struct I {
  using V = __m128i;
  static constexpr int kLanes = 8;
  LVX_DT static V zero() { return _mm_setzero_si128(); }
  LVX_DT static V set1(int32_t v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
  LVX_DT static V add(V a, V b) { return _mm_add_epi16(a, b); }
  LVX_DT static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
  LVX_DT static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
  LVX_DT static V load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
  LVX_DT static void store(int16_t* p, V v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

  // The three channels' sums >> 13 for biased luma and chroma lanes.
  LVX_DT static void sums(V y, V cr, V cb, V& r, V& g, V& b) {
    const V yrLo = _mm_unpacklo_epi16(y, cr), yrHi = _mm_unpackhi_epi16(y, cr);
    const V ybLo = _mm_unpacklo_epi16(y, cb), ybHi = _mm_unpackhi_epi16(y, cb);
    const V fR = _mm_set1_epi32(kLumaCrToR), fG = _mm_set1_epi32(kLumaCrToG),
            fGb = _mm_set1_epi32(kCbToGOnly), fB = _mm_set1_epi32(kLumaCbToB);
    r = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(yrLo, fR), 13),
                        _mm_srai_epi32(_mm_madd_epi16(yrHi, fR), 13));
    g = _mm_packs_epi32(
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yrLo, fG), _mm_madd_epi16(ybLo, fGb)), 13),
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(yrHi, fG), _mm_madd_epi16(ybHi, fGb)), 13));
    b = _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(ybLo, fB), 13),
                        _mm_srai_epi32(_mm_madd_epi16(ybHi, fB), 13));
  }

  // Byte lanes: the plain, rotated and strip kinds run kSegments runs of the
  // chain side by side, one a byte lane.
  static constexpr int kSegments = 16;
  LVX_DT static V unpackLoBytes(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  LVX_DT static V unpackHiBytes(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  LVX_DT static V pair(__m128i a, __m128i) { return a; }
  LVX_DT static V bytesLoad(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const V*>(p)); }
  LVX_DT static void bytesStore(uint8_t* p, V v) { _mm_store_si128(reinterpret_cast<V*>(p), v); }
  LVX_DT static V bytesSet1(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
  LVX_DT static V bytesAnd(V a, V b) { return _mm_and_si128(a, b); }
  LVX_DT static bool bytesSame(V a, V b) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF; }
  // (e + p) - n, each step limited to 0..255.
  LVX_DT static V limitedSum(V e, V p, V n) { return _mm_subs_epu8(_mm_adds_epu8(e, p), n); }
  // Bytes 0..7 and 8..15 as 16-bit lanes, and back (limited to 0..255).
  LVX_DT static V widenLo(V b) { return _mm_unpacklo_epi8(b, _mm_setzero_si128()); }
  LVX_DT static V widenHi(V b) { return _mm_unpackhi_epi8(b, _mm_setzero_si128()); }
  LVX_DT static V narrow(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
  // The low and high bytes of the pixels packed from limited colours.
  LVX_DT static void packedBytes(V r, V g, V b, V& low, V& high) {
    low = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(r, 3), _mm_set1_epi8(0x1F)),
                       _mm_and_si128(_mm_slli_epi16(g, 3), _mm_set1_epi8(static_cast<char>(0xE0))));
    high = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(g, 5), _mm_set1_epi8(0x07)),
                        _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xF8))));
  }
  // A lane's 16 pixels from their low and high bytes, eight a vector.
  LVX_DT static void lanePixels(V low, V high, V* lane, V*) {
    lane[0] = _mm_unpacklo_epi8(low, high);
    lane[1] = _mm_unpackhi_epi8(low, high);
  }

  // Pixel pairs (a, b) of 16 lanes, four lanes a vector, in lane order.
  LVX_DT static void columnPairs(V lowA, V highA, V lowB, V highB, V* pairs) {
    const V a = _mm_unpacklo_epi8(lowA, highA), a2 = _mm_unpackhi_epi8(lowA, highA);
    const V b = _mm_unpacklo_epi8(lowB, highB), b2 = _mm_unpackhi_epi8(lowB, highB);
    pairs[0] = _mm_unpacklo_epi16(a, b);
    pairs[1] = _mm_unpackhi_epi16(a, b);
    pairs[2] = _mm_unpacklo_epi16(a2, b2);
    pairs[3] = _mm_unpackhi_epi16(a2, b2);
  }
  LVX_DT static void storePixels(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }

  // Chain-order pixels of two blocks to their four columns of both rows.
  LVX_DT static void plainStore(V p, uint16_t* o0, uint16_t* o1) {
    const V rows = _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o0), rows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o1), _mm_unpackhi_epi64(rows, rows));
  }
};

#include "video/convert_dither_vector.inc"

#undef LVX_DT

}  // namespace
}  // namespace x86::dither_sse2

LVX_DITHERED_ENTRIES(x86::dither_sse2, SSE2)

#else  // no vector forms on this processor: the C forms stand in.

void ConvertPlainDithered_SSE2(LVX_DITHER_ARGS) { ConvertPlainDithered(LVX_DITHER_PASS_ARGS); }
void ConvertRotatedDithered_SSE2(LVX_DITHER_ARGS) { ConvertRotatedDithered(LVX_DITHER_PASS_ARGS); }
void ConvertRotatedStripsDithered_SSE2(LVX_DITHER_ARGS) { ConvertRotatedStripsDithered(LVX_DITHER_PASS_ARGS); }
void ConvertZoomedDithered_SSE2(LVX_DITHER_ARGS) { ConvertZoomedDithered(LVX_DITHER_PASS_ARGS); }
void ConvertZoomedRotatedDithered_SSE2(LVX_DITHER_ARGS) { ConvertZoomedRotatedDithered(LVX_DITHER_PASS_ARGS); }

#endif

}  // namespace video
