#pragma once
// Colour conversion of one decoded YCbCr 4:2:0 picture into 16-bit screen
// pixels (B bits 15-11, G 10-5, R 4-0), plain, rotated, rotated in strips,
// zoomed and zoomed-rotated, each in a direct and a dithered form.
//
// Every kind takes the same arguments in the same order:
//   luma, lumaStride, cr, cb, chromaStride, destination, width, height,
//   rowGap, dither, brightness, prevLuma, prevCr, prevCb, compare
// width and height are the whole picture's; the kind crops it to what fits
// the screen (centred for the plain and rotated kinds, from the top-left for
// the zoomed ones). The plain and rotated kinds take an odd width or height
// as the even size below; the zoomed kinds convert every row and column.
// Output rows are (cropped width, or cropped height for the rotated kinds,
// plus rowGap) pixels apart; a negative rowGap counts as 0. Nothing outside
// the rows and columns a kind converts is ever written. A nonzero compare
// flag (with the three previous planes) lets the plain, rotated and zoomed
// kinds leave blocks alone whose samples match the previous picture.
//
// The dithered forms take three more arguments that fix the column loop:
// first column, end column (not visited) and direction (+1 or -1). The kind
// routines pass (0, width, 1) for plain and zoomed, (width - 1, -1, -1) for
// the rotated kinds and (width - 1, 0, -1) for zoomed-rotated, width being
// the cropped width (even for plain and rotated). Columns outside the
// picture are never visited.
#include <cstdint>

namespace video {

#define LVX_CONVERT_ARGS                                                                 \
  const uint8_t *luma, int32_t lumaStride, const uint8_t *cr, const uint8_t *cb,         \
      int32_t chromaStride, uint16_t *destination, int32_t width, int32_t height,        \
      int32_t rowGap, int32_t dither, int32_t brightness, const uint8_t *prevLuma,       \
      const uint8_t *prevCr, const uint8_t *prevCb, int32_t compare
#define LVX_DITHER_ARGS LVX_CONVERT_ARGS, int32_t firstColumn, int32_t endColumn, int32_t step

// A kind routine: what presentation calls for every picture.
using Converter = void (*)(LVX_CONVERT_ARGS);
using DitheredConverter = void (*)(LVX_DITHER_ARGS);

// Picture limits after cropping (source pixels).
constexpr int32_t kPlainMaxWidth = 176, kPlainMaxHeight = 220;
constexpr int32_t kRotatedMaxWidth = 220, kRotatedMaxHeight = 176;
constexpr int32_t kZoomedMaxWidth = 88, kZoomedMaxHeight = 110;
constexpr int32_t kZoomedRotatedMaxWidth = 110, kZoomedRotatedMaxHeight = 88;
// Source columns per pass of the strip kind.
constexpr int32_t kStripColumns = 64;

// Kind routines: the dithered form when dither is nonzero, else the direct
// form (each the fastest the processor runs, unless plain C is forced).
void ConvertPlain(LVX_CONVERT_ARGS);
void ConvertRotated(LVX_CONVERT_ARGS);
void ConvertRotatedStrips(LVX_CONVERT_ARGS);
void ConvertZoomed(LVX_CONVERT_ARGS);
void ConvertZoomedRotated(LVX_CONVERT_ARGS);

// Dithered forms in plain C.
void ConvertPlainDithered(LVX_DITHER_ARGS);
void ConvertRotatedDithered(LVX_DITHER_ARGS);
void ConvertRotatedStripsDithered(LVX_DITHER_ARGS);
void ConvertZoomedDithered(LVX_DITHER_ARGS);
void ConvertZoomedRotatedDithered(LVX_DITHER_ARGS);

// Direct forms in plain C (the dither argument is ignored).
void ConvertPlainDirect_C(LVX_CONVERT_ARGS);
void ConvertRotatedDirect_C(LVX_CONVERT_ARGS);
void ConvertRotatedStripsDirect_C(LVX_CONVERT_ARGS);
void ConvertZoomedDirect_C(LVX_CONVERT_ARGS);
void ConvertZoomedRotatedDirect_C(LVX_CONVERT_ARGS);

// Vector direct forms, bit for bit the same as the C forms. Call them only
// when the processor has the instruction set (see cpuHas...).
void ConvertPlainDirect_SSE2(LVX_CONVERT_ARGS);
void ConvertPlainDirect_AVX2(LVX_CONVERT_ARGS);
void ConvertRotatedDirect_SSE2(LVX_CONVERT_ARGS);
void ConvertRotatedDirect_AVX2(LVX_CONVERT_ARGS);
void ConvertRotatedStripsDirect_SSE2(LVX_CONVERT_ARGS);
void ConvertRotatedStripsDirect_AVX2(LVX_CONVERT_ARGS);
void ConvertZoomedDirect_SSE2(LVX_CONVERT_ARGS);
void ConvertZoomedDirect_AVX2(LVX_CONVERT_ARGS);
void ConvertZoomedRotatedDirect_SSE2(LVX_CONVERT_ARGS);
void ConvertZoomedRotatedDirect_AVX2(LVX_CONVERT_ARGS);

// Vector dithered forms, bit for bit the same as the dithered forms above for
// every column loop (the loops the kind routines use run in vectors, any
// other as in C). Call them only when the processor has the instruction set.
void ConvertPlainDithered_SSE2(LVX_DITHER_ARGS);
void ConvertPlainDithered_AVX2(LVX_DITHER_ARGS);
void ConvertRotatedDithered_SSE2(LVX_DITHER_ARGS);
void ConvertRotatedDithered_AVX2(LVX_DITHER_ARGS);
void ConvertRotatedStripsDithered_SSE2(LVX_DITHER_ARGS);
void ConvertRotatedStripsDithered_AVX2(LVX_DITHER_ARGS);
void ConvertZoomedDithered_SSE2(LVX_DITHER_ARGS);
void ConvertZoomedDithered_AVX2(LVX_DITHER_ARGS);
void ConvertZoomedRotatedDithered_SSE2(LVX_DITHER_ARGS);
void ConvertZoomedRotatedDithered_AVX2(LVX_DITHER_ARGS);

bool cpuHasSse2();
bool cpuHasAvx2();

// Forces the plain C forms (direct and dithered) in the kind routines (true),
// or lets them use the vector forms again (false). The environment variable
// LVX_CONVERT_PLAIN_C=1 forces them from the start.
void forcePlainConverters(bool force);
bool plainConvertersForced();

// Brightness beyond this saturates every channel already; the kernels limit
// it so their sums stay inside 32 bits.
constexpr int32_t kBrightnessLimit = 1024;

}  // namespace video
