#pragma once
// What the SSE2 and AVX2 dithered forms share (convert_dither_sse2.cpp,
// convert_dither_avx2.cpp): the crop of each kind and the test of whether a
// column loop is the one the kind routine uses, the only loop the vector
// bodies (convert_dither_vector.inc) run; any other goes to the C form.
#include <memory>

#include "video/convert_x86.h"

#define LVX_DITHER_PASS_ARGS LVX_PASS_ARGS, firstColumn, endColumn, step

#ifdef LVX_X86
namespace video::x86 {

enum class DitherPath { kNothing, kVector, kC };

// The picture of a dithered call of `kind` and the path that converts it.
inline DitherPath ditherPath(Converter kind, LVX_DITHER_ARGS, Frame* f) {
  (void)dither;
  bool whole = false;
  if (kind == ConvertPlain) {
    if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kPlainMaxWidth, kPlainMaxHeight, false, f))
      return DitherPath::kNothing;
    whole = firstColumn == 0 && step > 0 && endColumn >= f->width - 1;
  } else if (kind == ConvertRotated || kind == ConvertRotatedStrips) {
    if (!cropFrame(LVX_CROP_ARGS, Crop::kCentred, kRotatedMaxWidth, kRotatedMaxHeight, true, f))
      return DitherPath::kNothing;
    whole = firstColumn == f->width - 1 && step < 0 && endColumn <= -1;
    if (kind == ConvertRotatedStrips) f->compare = false;  // this kind never skips blocks
  } else if (kind == ConvertZoomed) {
    if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedMaxWidth, kZoomedMaxHeight, false, f))
      return DitherPath::kNothing;
    whole = firstColumn == 0 && step > 0 && endColumn >= blocksWithinPitch(f->width, f->pitch);
  } else {
    if (!cropFrame(LVX_CROP_ARGS, Crop::kTopLeft, kZoomedRotatedMaxWidth, kZoomedRotatedMaxHeight,
                   true, f))
      return DitherPath::kNothing;
    whole = firstColumn == f->width - 1 && step < 0 && endColumn <= 0;
  }
  return whole ? DitherPath::kVector : DitherPath::kC;
}

}  // namespace video::x86
#endif

// The five entries of one instruction set, each running its vector body
// (from namespace NS) or the C form.
#define LVX_DITHERED_ENTRY(NAME, KIND, BODY, NS, SUFFIX)                        \
  void NAME##_##SUFFIX(LVX_DITHER_ARGS) {                                      \
    x86::Frame f;                                                              \
    switch (x86::ditherPath(KIND, LVX_DITHER_PASS_ARGS, &f)) {                 \
      case x86::DitherPath::kNothing: return;                                  \
      case x86::DitherPath::kVector: NS::BODY(f); return;                      \
      case x86::DitherPath::kC: NAME(LVX_DITHER_PASS_ARGS); return;            \
    }                                                                          \
  }
#define LVX_DITHERED_ENTRIES(NS, SUFFIX)                                                      \
  LVX_DITHERED_ENTRY(ConvertPlainDithered, ConvertPlain, plainDithered, NS, SUFFIX)           \
  LVX_DITHERED_ENTRY(ConvertRotatedDithered, ConvertRotated, rotatedDithered, NS, SUFFIX)     \
  LVX_DITHERED_ENTRY(ConvertRotatedStripsDithered, ConvertRotatedStrips, rotatedStripsDithered, \
                     NS, SUFFIX)                                                               \
  LVX_DITHERED_ENTRY(ConvertZoomedDithered, ConvertZoomed, zoomedDithered, NS, SUFFIX)        \
  LVX_DITHERED_ENTRY(ConvertZoomedRotatedDithered, ConvertZoomedRotated, zoomedRotatedDithered, \
                     NS, SUFFIX)
