// The AVX2 dithered forms of the five kinds: sixteen pixels of the error
// chain a vector (convert_dither_vector.inc says how the chain is resolved).
#include "video/convert_dither_x86.h"

#include <type_traits>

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
  LVX_DT static V and_(V a, V b) { return _mm256_and_si256(a, b); }
  LVX_DT static V or_(V a, V b) { return _mm256_or_si256(a, b); }
  LVX_DT static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
  LVX_DT static V gt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  LVX_DT static V eq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  LVX_DT static V max(V a, V b) { return _mm256_max_epi16(a, b); }
  LVX_DT static V min(V a, V b) { return _mm256_min_epi16(a, b); }
  template <int N> LVX_DT static V srai(V a) { return _mm256_srai_epi16(a, N); }
  template <int N> LVX_DT static V srli(V a) { return _mm256_srli_epi16(a, N); }
  template <int N> LVX_DT static V slli(V a) { return _mm256_slli_epi16(a, N); }
  // Lane i takes lane i - N across the whole register; the first N lanes
  // become 0 (the low half moved up, joined to each half).
  template <int N> LVX_DT static V up(V a) {
    const V lowUp = _mm256_permute2x128_si256(a, a, 0x08);
    if constexpr (N == 8) {
      return lowUp;
    } else {
      return _mm256_alignr_epi8(a, lowUp, 16 - 2 * N);
    }
  }
  // The prefix sum that restarts at lanes with bit 15 set (which keep their
  // own value): each lane adds the one before unless it restarts, and
  // takes over that lane's flag. Within each half first, then the upper
  // half takes the lower half's last lane.
  LVX_DT static V scanStep(V w, V shifted) {
    return _mm256_add_epi16(w, _mm256_andnot_si256(_mm256_srai_epi16(w, 15), shifted));
  }
  LVX_DT static V scan(V w) {
    w = scanStep(w, _mm256_slli_si256(w, 2));
    w = scanStep(w, _mm256_slli_si256(w, 4));
    w = scanStep(w, _mm256_slli_si256(w, 8));
    const V lowLast = _mm256_shuffle_epi32(_mm256_shufflehi_epi16(_mm256_permute2x128_si256(w, w, 0x08), 0xFF), 0xFF);
    return scanStep(w, lowLast);
  }
  // The lowest set lane of a lane mask, alone.
  LVX_DT static V firstLane(V m) {
    const int lane = __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(m))) / 2;
    return _mm256_cmpeq_epi16(_mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                              _mm256_set1_epi16(static_cast<int16_t>(lane)));
  }
  LVX_DT static int32_t last(V a) { return _mm256_extract_epi16(a, 15); }
  LVX_DT static V withFirst(V a, int32_t v) { return _mm256_insert_epi16(a, static_cast<int16_t>(v), 0); }
  LVX_DT static bool any(V m) { return _mm256_movemask_epi8(m) != 0; }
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

  // Byte operations on a whole register (two chains, one a half) or on half
  // of one (one chain).
  template <class W> static constexpr bool kWide = sizeof(W) == 32;
  template <class W> LVX_DT static W bSet1(int v) {
    if constexpr (kWide<W>) return _mm256_set1_epi8(static_cast<char>(v)); else return _mm_set1_epi8(static_cast<char>(v));
  }
  template <class W> LVX_DT static W bAnd(W a, W b) {
    if constexpr (kWide<W>) return _mm256_and_si256(a, b); else return _mm_and_si128(a, b);
  }
  template <class W> LVX_DT static W bOr(W a, W b) {
    if constexpr (kWide<W>) return _mm256_or_si256(a, b); else return _mm_or_si128(a, b);
  }
  template <class W> LVX_DT static W bAndNot(W a, W b) {  // ~a & b
    if constexpr (kWide<W>) return _mm256_andnot_si256(a, b); else return _mm_andnot_si128(a, b);
  }
  template <class W> LVX_DT static W bEq(W a, W b) {
    if constexpr (kWide<W>) return _mm256_cmpeq_epi8(a, b); else return _mm_cmpeq_epi8(a, b);
  }
  template <class W> LVX_DT static W bAtLeast(W a, W b) {  // a >= b, unsigned
    if constexpr (kWide<W>) return _mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a);
    else return _mm_cmpeq_epi8(_mm_max_epu8(a, b), a);
  }
  // The sum of the scan step: a lane whose bit 7 is set keeps its value.
  template <class W> LVX_DT static W bStep(W w, W shifted) {
    if constexpr (kWide<W>)
      return _mm256_add_epi8(w, _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), w), shifted));
    else
      return _mm_add_epi8(w, _mm_andnot_si128(_mm_cmpgt_epi8(_mm_setzero_si128(), w), shifted));
  }
  template <class W> LVX_DT static W bAdd(W a, W b) {
    if constexpr (kWide<W>) return _mm256_add_epi8(a, b); else return _mm_add_epi8(a, b);
  }
  template <class W> LVX_DT static W bSub(W a, W b) {
    if constexpr (kWide<W>) return _mm256_sub_epi8(a, b); else return _mm_sub_epi8(a, b);
  }
  template <int K, class W> LVX_DT static W bUp(W a) {
    if constexpr (kWide<W>) return _mm256_slli_si256(a, K); else return _mm_slli_si128(a, K);
  }
  // (p + before) - n, each step limited to 0..255.
  template <class W> LVX_DT static W bLimited(W p, W before, W n) {
    if constexpr (kWide<W>) return _mm256_subs_epu8(_mm256_adds_epu8(p, before), n);
    else return _mm_subs_epu8(_mm_adds_epu8(p, before), n);
  }
  // Each half's lanes moved up by one, its first lane taking the carry.
  template <class W> LVX_DT static W bBefore(W after, W carry) {
    if constexpr (kWide<W>) return _mm256_alignr_epi8(after, carry, 15); else return _mm_alignr_epi8(after, carry, 15);
  }
  template <class W> LVX_DT static W bLastEverywhere(W a) {
    if constexpr (kWide<W>) return _mm256_shuffle_epi8(a, _mm256_set1_epi8(15));
    else return _mm_shuffle_epi8(a, _mm_set1_epi8(15));
  }
  template <class W> LVX_DT static int bBits(W a) {
    if constexpr (kWide<W>) return _mm256_movemask_epi8(a); else return _mm_movemask_epi8(a);
  }
  template <class W> LVX_DT static W bLane(int lane) {
    if constexpr (kWide<W>) {
      return _mm256_cmpeq_epi8(_mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
                               _mm256_set1_epi8(static_cast<char>(lane)));
    } else {
      return _mm_cmpeq_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                            _mm_set1_epi8(static_cast<char>(lane)));
    }
  }

  // The chains in bytes, one in each 16-byte half (W = __m256i) or one alone
  // (W = __m128i). A lane's sum is given as a positive part p and a negative
  // part n, each limited to a byte, so its pixel is (p + before) - n, each
  // step limited; the restart flag is bit 7. Everything before the error
  // coming in is needed is prepared first (so that the next vector's can run
  // while this one waits for it); carry holds the error coming in in every
  // byte of a half, and the error going out after the finish.
  struct WideChain {
    __m256i p, n, w, scan, dependent;
  };
  struct NarrowChain {
    __m128i p, n, w, scan, dependent;
  };
  template <class W> LVX_DT static W scanOf(W w) {
    W scan = bStep(w, bUp<1>(w));
    scan = bStep(scan, bUp<2>(scan));
    scan = bStep(scan, bUp<4>(scan));
    return bStep(scan, bUp<8>(scan));
  }
  template <int M, class W>
  LVX_DT static auto prepareChain(W p, W n, W skip) {
    const W mask = bSet1<W>(M), top = bSet1<W>(-128), ones = bSet1<W>(-1), zero = bSet1<W>(0);
    const W lowRestart = bAtLeast(n, mask);  // the sum is -M or less: 0
    const W highRestart = bEq(p, ones);      // 255 or more: 255
    const W restart = bAndNot(skip, bOr(lowRestart, highRestart));
    const W lowPart = bAndNot(bOr(lowRestart, bEq(n, zero)), ones);
    const W highPart = bAndNot(highRestart, bAtLeast(p, bSet1<W>(256 - M)));
    std::conditional_t<kWide<W>, WideChain, NarrowChain> c;
    c.p = p;
    c.n = n;
    c.dependent = bAndNot(skip, bOr(lowPart, highPart));
    // Every other lane first counts as not limited: its error is
    // (before + p - n) & M.
    c.w = bOr(bAnd(restart, bOr(bAnd(highRestart, mask), top)),
              bAndNot(bOr(restart, skip), bAnd(bSub(p, n), mask)));
    c.scan = scanOf(c.w);
    return c;
  }
  template <int M, class C, class W>
  LVX_DT static W finishChain(C c, W& carry) {
    const W mask = bSet1<W>(M), top = bSet1<W>(-128);
    for (;;) {
      const W after = bAnd(bStep(c.scan, carry), mask);
      const W before = bBefore(after, carry);
      const W pixels = bLimited(c.p, before, c.n);
      // A lane whose limiting depended on the error and did limit: the
      // errors before the first such lane are right, so its own is too, and
      // it restarts the chain there.
      const int bits = bBits(bAndNot(bEq(pixels, bSub(bAdd(c.p, before), c.n)), c.dependent));
      if (bits == 0) {
        carry = bLastEverywhere(after);
        return pixels;
      }
      const W first = bLane<W>(__builtin_ctz(static_cast<unsigned>(bits)));
      c.w = bOr(bAndNot(first, c.w), bAnd(first, bOr(bAnd(pixels, mask), top)));
      c.dependent = bAndNot(first, c.dependent);
      c.scan = scanOf(c.w);
    }
  }

  // A vector of 16 lanes prepared up to the errors coming in: R and B side
  // by side, G alone.
  struct Pending {
    WideChain redBlue;
    NarrowChain green;
  };
  static constexpr bool kByteChains = true;
  LVX_DT static Pending prepare(V r, V g, V b, V skip) {
    const V zero = _mm256_setzero_si256();
    const V p = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, b), _MM_SHUFFLE(3, 1, 2, 0));
    const V n = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_sub_epi16(zero, r), _mm256_sub_epi16(zero, b)), _MM_SHUFFLE(3, 1, 2, 0));
    const V skipBytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(skip, skip), _MM_SHUFFLE(3, 1, 2, 0));
    const V ng = _mm256_sub_epi16(zero, g);
    const __m128i pg = _mm_packus_epi16(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
    const __m128i nn = _mm_packus_epi16(_mm256_castsi256_si128(ng), _mm256_extracti128_si256(ng, 1));
    return {prepareChain<7>(p, n, skipBytes), prepareChain<3>(pg, nn, _mm256_castsi256_si128(skipBytes))};
  }
  // The errors in registers: R in the low half, B in the high half of one,
  // G in the other.
  struct Carry {
    V redBlue;
    __m128i green;
  };
  LVX_DT static Carry carryOf(const DitherError& e) {
    return {_mm256_set_m128i(_mm_set1_epi8(static_cast<char>(e.b)), _mm_set1_epi8(static_cast<char>(e.r))),
            _mm_set1_epi8(static_cast<char>(e.g))};
  }
  LVX_DT static DitherError errorOf(const Carry& c) {
    return {_mm256_extract_epi8(c.redBlue, 0), _mm_extract_epi8(c.green, 0), _mm256_extract_epi8(c.redBlue, 16)};
  }
  LVX_DT static V finish(const Pending& pending, Carry& carry) {
    const V rb = finishChain<7>(pending.redBlue, carry.redBlue);
    const __m128i cg = finishChain<3>(pending.green, carry.green);
    const V red = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(rb));
    const V blue = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(rb, 1));
    const V green = _mm256_cvtepu8_epi16(cg);
    return _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(red, 3), _mm256_slli_epi16(_mm256_srli_epi16(green, 2), 5)),
                           _mm256_slli_epi16(_mm256_srli_epi16(blue, 3), 11));
  }
  // The dithered pixels of 16 lanes from their sums >> 13.
  LVX_DT static V pixelsByByteChains(V r, V g, V b, V skip, DitherError& e) {
    Carry carry = carryOf(e);
    const V pixels = finish(prepare(r, g, b, skip), carry);
    e = errorOf(carry);
    return pixels;
  }

  LVX_DT static __m128i widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  LVX_DT static __m128i reversed8(__m128i v) {
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
  }
  LVX_DT static V blocks(__m128i a, __m128i b) {
    return _mm256_set_m128i(_mm_unpackhi_epi32(a, b), _mm_unpacklo_epi32(a, b));
  }
  // Eight columns of a row pair in chain order, two columns of each row a
  // block: y0[0], y0[1], y1[0], y1[1], y0[2], y0[3], y1[2], y1[3], ...
  LVX_DT static V rowPairLanes(const uint8_t* y0, const uint8_t* y1) { return blocks(widen8(y0), widen8(y1)); }
  // The same columns from the right: y0[7], y0[6], y1[7], y1[6], y0[5], ...
  LVX_DT static V rowPairLanesReversed(const uint8_t* y0, const uint8_t* y1) {
    return blocks(reversed8(widen8(y0)), reversed8(widen8(y1)));
  }
  LVX_DT static __m128i widen4(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(load32(p))), _mm_setzero_si128());
  }
  LVX_DT static V spreadBlocks(__m128i c) {
    const __m128i d = _mm_unpacklo_epi16(c, c);
    return _mm256_set_m128i(_mm_unpackhi_epi32(d, d), _mm_unpacklo_epi32(d, d));
  }
  // Four blocks' chroma, c[k] in lanes 4k to 4k + 3.
  LVX_DT static V blockChroma(const uint8_t* c) { return spreadBlocks(widen4(c)); }
  // c[3] first, then c[2], c[1], c[0].
  LVX_DT static V blockChromaReversed(const uint8_t* c) { return spreadBlocks(_mm_shufflelo_epi16(widen4(c), 0x1B)); }
  // Eight columns from the right, each column's upper pixel before its
  // lower: y0[7], y1[7], y0[6], y1[6], y0[5], ...
  LVX_DT static V stripLanes(const uint8_t* y0, const uint8_t* y1) {
    const __m128i a = reversed8(widen8(y0)), b = reversed8(widen8(y1));
    return _mm256_set_m128i(_mm_unpackhi_epi16(a, b), _mm_unpacklo_epi16(a, b));
  }
  // Their chroma, upper from row c0, lower from row c1: columns 7 and 6 take
  // c[3], ..., columns 1 and 0 take c[0].
  LVX_DT static V stripChroma(const uint8_t* c0, const uint8_t* c1) {
    const __m128i u = _mm_shufflelo_epi16(widen4(c0), 0x1B), l = _mm_shufflelo_epi16(widen4(c1), 0x1B);
    const __m128i upper = _mm_unpacklo_epi16(u, u), lower = _mm_unpacklo_epi16(l, l);  // c[3], c[3], c[2], ...
    return _mm256_set_m128i(_mm_unpackhi_epi16(upper, lower), _mm_unpacklo_epi16(upper, lower));
  }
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
