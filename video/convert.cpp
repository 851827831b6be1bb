// The kind routines: the dithered form when asked, else the fastest direct
// form the processor runs (plain C when forced).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "video/convert.h"

namespace video {

// Expands to the bare parameter names of LVX_CONVERT_ARGS in the same order, so it works only
// inside a function declared with that list. The dithered calls append their three column loop
// arguments after it.
#define LVX_PASS_ARGS                                                                       \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, dither,       \
      brightness, prevLuma, prevCr, prevCb, compare

namespace {

bool envForcesPlainC() {
  const char* v = std::getenv("LVX_CONVERT_PLAIN_C");
  // Unset, empty and exactly "0" leave the vector forms on; any other text, even "00", forces
  // plain C.
  return v && *v && std::strcmp(v, "0") != 0;
}

std::atomic<bool>& forcedFlag() {
  // The environment is read once, at the first call. After that only forcePlainConverters changes
  // the flag.
  static std::atomic<bool> forced{envForcesPlainC()};
  return forced;
}

// One form of each kind, for one instruction set.
template <class F>
struct Forms {
  // The table rows below are filled by position and all five members share one type, so the
  // compiler would not notice two swapped entries. The strips come after zoomed here, unlike in
  // the header's declarations.
  F plain, rotated, zoomed, strips, zoomedRotated;
};

constexpr Forms<Converter> kDirect[] = {
    {ConvertPlainDirect_C, ConvertRotatedDirect_C, ConvertZoomedDirect_C, ConvertRotatedStripsDirect_C,
     ConvertZoomedRotatedDirect_C},
    {ConvertPlainDirect_SSE2, ConvertRotatedDirect_SSE2, ConvertZoomedDirect_SSE2,
     ConvertRotatedStripsDirect_SSE2, ConvertZoomedRotatedDirect_SSE2},
    {ConvertPlainDirect_AVX2, ConvertRotatedDirect_AVX2, ConvertZoomedDirect_AVX2,
     ConvertRotatedStripsDirect_AVX2, ConvertZoomedRotatedDirect_AVX2},
};
constexpr Forms<DitheredConverter> kDithered[] = {
    {ConvertPlainDithered, ConvertRotatedDithered, ConvertZoomedDithered, ConvertRotatedStripsDithered,
     ConvertZoomedRotatedDithered},
    {ConvertPlainDithered_SSE2, ConvertRotatedDithered_SSE2, ConvertZoomedDithered_SSE2,
     ConvertRotatedStripsDithered_SSE2, ConvertZoomedRotatedDithered_SSE2},
    {ConvertPlainDithered_AVX2, ConvertRotatedDithered_AVX2, ConvertZoomedDithered_AVX2,
     ConvertRotatedStripsDithered_AVX2, ConvertZoomedRotatedDithered_AVX2},
};

// 0 for plain C, 1 for SSE2, 2 for AVX2: the fastest the processor runs,
// unless plain C is forced.
int formIndex() {
  // The processor is asked once, but the flag is read on every call, so forcing can be switched
  // between pictures. Relaxed order is enough because the flag guards no other data.
  static const int fastest = cpuHasAvx2() ? 2 : cpuHasSse2() ? 1 : 0;
  return forcedFlag().load(std::memory_order_relaxed) ? 0 : fastest;
}

const Forms<Converter>& directForms() { return kDirect[formIndex()]; }
const Forms<DitheredConverter>& ditheredForms() { return kDithered[formIndex()]; }

// The widths the kinds convert: even for the plain and rotated kinds, every
// column for the zoomed ones.
int32_t croppedWidth(int32_t width, int32_t limit) { return std::clamp(width, 0, limit) & ~1; }
int32_t zoomedWidth(int32_t width, int32_t limit) { return std::clamp(width, 0, limit); }

}  // namespace

void forcePlainConverters(bool force) { forcedFlag().store(force, std::memory_order_relaxed); }
bool plainConvertersForced() { return forcedFlag().load(std::memory_order_relaxed); }

void ConvertPlain(LVX_CONVERT_ARGS) {
  if (dither) {
    // A width of 175 gives the loop 0, 174, 1 and a width of 300 gives 0, 176, 1.
    ditheredForms().plain(LVX_PASS_ARGS, 0, croppedWidth(width, kPlainMaxWidth), 1);
    return;
  }
  directForms().plain(LVX_PASS_ARGS);
}

void ConvertRotated(LVX_CONVERT_ARGS) {
  if (dither) {
    // Runs from right to left: width 220 visits columns 219 down to 0. Width 0 gives first and end
    // both -1, an empty loop.
    ditheredForms().rotated(LVX_PASS_ARGS, croppedWidth(width, kRotatedMaxWidth) - 1, -1, -1);
    return;
  }
  directForms().rotated(LVX_PASS_ARGS);
}

void ConvertRotatedStrips(LVX_CONVERT_ARGS) {
  if (dither) {
    ditheredForms().strips(LVX_PASS_ARGS, croppedWidth(width, kRotatedMaxWidth) - 1, -1, -1);
    return;
  }
  directForms().strips(LVX_PASS_ARGS);
}

void ConvertZoomed(LVX_CONVERT_ARGS) {
  if (dither) {
    ditheredForms().zoomed(LVX_PASS_ARGS, 0, zoomedWidth(width, kZoomedMaxWidth), 1);
    return;
  }
  directForms().zoomed(LVX_PASS_ARGS);
}

void ConvertZoomedRotated(LVX_CONVERT_ARGS) {
  if (dither) {
    // The end column 0 is not visited, so width 110 converts columns 109 down to 1.
    ditheredForms().zoomedRotated(LVX_PASS_ARGS, zoomedWidth(width, kZoomedRotatedMaxWidth) - 1, 0,
                                 -1);
    return;
  }
  directForms().zoomedRotated(LVX_PASS_ARGS);
}

}  // namespace video
