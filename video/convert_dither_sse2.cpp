// The SSE2 dithered forms of the five kinds: eight pixels of the error chain
// a vector (convert_dither_vector.inc says how the chain is resolved).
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
  LVX_DT static V and_(V a, V b) { return _mm_and_si128(a, b); }
  LVX_DT static V or_(V a, V b) { return _mm_or_si128(a, b); }
  LVX_DT static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
  LVX_DT static V gt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  LVX_DT static V eq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  LVX_DT static V max(V a, V b) { return _mm_max_epi16(a, b); }
  LVX_DT static V min(V a, V b) { return _mm_min_epi16(a, b); }
  template <int N> LVX_DT static V srai(V a) { return _mm_srai_epi16(a, N); }
  template <int N> LVX_DT static V srli(V a) { return _mm_srli_epi16(a, N); }
  template <int N> LVX_DT static V slli(V a) { return _mm_slli_epi16(a, N); }
  // Lane i takes lane i - N; the first N lanes become 0.
  template <int N> LVX_DT static V up(V a) { return _mm_slli_si128(a, 2 * N); }
  // The prefix sum that restarts at lanes with bit 15 set (which keep their
  // own value): each lane adds the one before unless it restarts, and
  // takes over that lane's flag.
  LVX_DT static V scanStep(V w, V shifted) { return _mm_add_epi16(w, _mm_andnot_si128(_mm_srai_epi16(w, 15), shifted)); }
  LVX_DT static V scan(V w) {
    w = scanStep(w, _mm_slli_si128(w, 2));
    w = scanStep(w, _mm_slli_si128(w, 4));
    return scanStep(w, _mm_slli_si128(w, 8));
  }
  // The lowest set lane of a lane mask, alone.
  LVX_DT static V firstLane(V m) {
    const int lane = __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(m))) / 2;
    return _mm_cmpeq_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<int16_t>(lane)));
  }
  // The chains run in 16-bit lanes (the byte chains want SSSE3).
  static constexpr bool kByteChains = false;
  static V pixelsByByteChains(V r, V g, V b, V skip, DitherError& e);
  struct Pending {};
  struct Carry {};
  LVX_DT static int32_t last(V a) { return _mm_extract_epi16(a, 7); }
  LVX_DT static V withFirst(V a, int32_t v) { return _mm_insert_epi16(a, v, 0); }
  LVX_DT static bool any(V m) { return _mm_movemask_epi8(m) != 0; }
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

  LVX_DT static V widen4(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(load32(p))), _mm_setzero_si128());
  }
  // Four columns of a row pair in chain order: y0[0], y0[1], y1[0], y1[1],
  // y0[2], y0[3], y1[2], y1[3].
  LVX_DT static V rowPairLanes(const uint8_t* y0, const uint8_t* y1) {
    return _mm_unpacklo_epi32(widen4(y0), widen4(y1));
  }
  // The same columns from the right: y0[3], y0[2], y1[3], y1[2], y0[1], ...
  LVX_DT static V rowPairLanesReversed(const uint8_t* y0, const uint8_t* y1) {
    return _mm_unpacklo_epi32(_mm_shufflelo_epi16(widen4(y0), 0x1B), _mm_shufflelo_epi16(widen4(y1), 0x1B));
  }
  LVX_DT static V widen2(const uint8_t* p) {
    uint16_t two;
    std::memcpy(&two, p, sizeof two);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(two), _mm_setzero_si128());
  }
  // Two blocks' chroma: c[0] in the first four lanes, c[1] in the next four.
  LVX_DT static V blockChroma(const uint8_t* c) {
    const V d = _mm_unpacklo_epi16(widen2(c), widen2(c));
    return _mm_unpacklo_epi32(d, d);
  }
  // c[1] first, then c[0].
  LVX_DT static V blockChromaReversed(const uint8_t* c) {
    const V s = _mm_shufflelo_epi16(widen2(c), 0xE1);
    const V d = _mm_unpacklo_epi16(s, s);
    return _mm_unpacklo_epi32(d, d);
  }
  // Four columns from the right, each column's upper pixel before its
  // lower: y0[3], y1[3], y0[2], y1[2], y0[1], ...
  LVX_DT static V stripLanes(const uint8_t* y0, const uint8_t* y1) {
    return _mm_unpacklo_epi16(_mm_shufflelo_epi16(widen4(y0), 0x1B), _mm_shufflelo_epi16(widen4(y1), 0x1B));
  }
  // Their chroma, upper from row c0, lower from row c1: columns 3 and 2 take
  // c[1], columns 1 and 0 take c[0].
  LVX_DT static V stripChroma(const uint8_t* c0, const uint8_t* c1) {
    const V upper = _mm_shufflelo_epi16(widen2(c0), 0x05);  // c[1], c[1], c[0], c[0]
    const V lower = _mm_shufflelo_epi16(widen2(c1), 0x05);
    return _mm_unpacklo_epi16(upper, lower);
  }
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
