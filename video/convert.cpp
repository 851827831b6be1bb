// The kind routines: the dithered form when asked, else the fastest direct
// form the processor runs (plain C when forced).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "video/convert.h"

namespace video {

#define LVX_PASS_ARGS                                                                       \
  luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, dither,       \
      brightness, prevLuma, prevCr, prevCb, compare

namespace {

bool envForcesPlainC() {
  const char* v = std::getenv("LVX_CONVERT_PLAIN_C");
  return v && *v && std::strcmp(v, "0") != 0;
}

std::atomic<bool>& forcedFlag() {
  static std::atomic<bool> forced{envForcesPlainC()};
  return forced;
}

struct DirectForms {
  Converter plain = ConvertPlainDirect_C;
  Converter rotated = ConvertRotatedDirect_C;
  Converter zoomed = ConvertZoomedDirect_C;
  Converter strips = ConvertRotatedStripsDirect_C;
  Converter zoomedRotated = ConvertZoomedRotatedDirect_C;
};

const DirectForms& fastestForms() {
  static const DirectForms forms = [] {
    DirectForms f;
    if (cpuHasAvx2()) {
      f.plain = ConvertPlainDirect_AVX2;
      f.rotated = ConvertRotatedDirect_AVX2;
      f.zoomed = ConvertZoomedDirect_AVX2;
      f.strips = ConvertRotatedStripsDirect_AVX2;
      f.zoomedRotated = ConvertZoomedRotatedDirect_AVX2;
    } else if (cpuHasSse2()) {
      f.plain = ConvertPlainDirect_SSE2;
      f.rotated = ConvertRotatedDirect_SSE2;
      f.zoomed = ConvertZoomedDirect_SSE2;
      f.strips = ConvertRotatedStripsDirect_SSE2;
      f.zoomedRotated = ConvertZoomedRotatedDirect_SSE2;
    }
    return f;
  }();
  return forms;
}

const DirectForms& directForms() {
  static const DirectForms plainC;
  return forcedFlag().load(std::memory_order_relaxed) ? plainC : fastestForms();
}

// The cropped even width the dithered forms' column loops run over.
// The widths the kinds convert: even for the plain and rotated kinds, every
// column for the zoomed ones.
int32_t croppedWidth(int32_t width, int32_t limit) { return std::clamp(width, 0, limit) & ~1; }
int32_t zoomedWidth(int32_t width, int32_t limit) { return std::clamp(width, 0, limit); }

}  // namespace

void forcePlainConverters(bool force) { forcedFlag().store(force, std::memory_order_relaxed); }
bool plainConvertersForced() { return forcedFlag().load(std::memory_order_relaxed); }

void ConvertPlain(LVX_CONVERT_ARGS) {
  if (dither) {
    ConvertPlainDithered(LVX_PASS_ARGS, 0, croppedWidth(width, kPlainMaxWidth), 1);
    return;
  }
  directForms().plain(LVX_PASS_ARGS);
}

void ConvertRotated(LVX_CONVERT_ARGS) {
  if (dither) {
    ConvertRotatedDithered(LVX_PASS_ARGS, croppedWidth(width, kRotatedMaxWidth) - 1, -1, -1);
    return;
  }
  directForms().rotated(LVX_PASS_ARGS);
}

void ConvertRotatedStrips(LVX_CONVERT_ARGS) {
  if (dither) {
    ConvertRotatedStripsDithered(LVX_PASS_ARGS, croppedWidth(width, kRotatedMaxWidth) - 1, -1, -1);
    return;
  }
  directForms().strips(LVX_PASS_ARGS);
}

void ConvertZoomed(LVX_CONVERT_ARGS) {
  if (dither) {
    ConvertZoomedDithered(LVX_PASS_ARGS, 0, zoomedWidth(width, kZoomedMaxWidth), 1);
    return;
  }
  directForms().zoomed(LVX_PASS_ARGS);
}

void ConvertZoomedRotated(LVX_CONVERT_ARGS) {
  if (dither) {
    ConvertZoomedRotatedDithered(LVX_PASS_ARGS, zoomedWidth(width, kZoomedRotatedMaxWidth) - 1, 0,
                                 -1);
    return;
  }
  directForms().zoomedRotated(LVX_PASS_ARGS);
}

}  // namespace video
