// Fuzz target for the conversion kernels: any picture size, strides, row
// gap, brightness, comparison and dithered column loop. The planes end at
// their last byte and the destination holds exactly the rows and pitch the
// kind may write, so AddressSanitizer reports any access outside them; the
// vector forms, direct and dithered, must give the C form's pixels bit for
// bit, with the kind routine's column loop and with any other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/convert.h"

namespace {

// Turns the fuzzer's bytes into big-endian numbers, front to back. Once the bytes run out, take()
// supplies zeros, so an input of any length, even an empty one, still gives a full set of
// parameters.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | (at < size ? data[at++] : 0);
    return v;
  }
};

std::vector<uint8_t> plane(int32_t width, int32_t rows, int32_t stride, uint32_t& seed) {
  // No padding follows the last row: width 5, 3 rows and stride 8 give 8 * 2 + 5 = 21 bytes, and a
  // read at byte 21 is outside the allocation. An empty picture gives an empty plane.
  std::vector<uint8_t> p(rows > 0 && width > 0 ? static_cast<size_t>(stride) * (rows - 1) + width : 0);
  for (auto& b : p) {
    // The seed is the caller's, so the next plane goes on with the sequence instead of repeating
    // this one. The top byte is taken because the low bits of such a generator repeat quickly.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return p;
}

// Rows and pitch of the area a kind may write.
void extent(int kind, int32_t width, int32_t height, int32_t rowGap, int32_t* rows, int32_t* pitch) {
  const int32_t gap = rowGap < 0 ? 0 : rowGap;
  auto limit = [](int32_t v, int32_t max) { return v > max ? max : v; };
  switch (kind) {
    case 0:
      *rows = limit(height, 220);
      *pitch = limit(width, 176) + gap;
      return;
    case 1:
    case 2:
      *rows = limit(width, 220);
      *pitch = limit(height, 176) + gap;
      return;
    // Zoomed kinds write two rows per source row, but the pitch is the source width plus the gap:
    // width 88 with gap 0 gives 88, with gap 88 the full 176.
    case 3:
      *rows = 2 * limit(height, 110);
      *pitch = limit(width, 88) + gap;
      return;
    default:
      *rows = 2 * limit(width, 110);
      *pitch = limit(height, 88) + gap;
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The order of the take() calls is the input format. Adding or moving one changes what the bytes
  // after it mean in saved inputs.
  Input in{data, size};
  const int kind = static_cast<int>(in.take(1) % 5);
  const int32_t width = static_cast<int32_t>(in.take(2) % 400);
  const int32_t height = static_cast<int32_t>(in.take(2) % 300);
  const int32_t lumaStride = width + static_cast<int32_t>(in.take(1) % 16);
  const int32_t chromaWidth = (width + 1) / 2, chromaRows = (height + 1) / 2;
  const int32_t chromaStride = chromaWidth + static_cast<int32_t>(in.take(1) % 16);
  // int8_t first, so that the byte can be negative: 0xFD becomes -3, not 253.
  const int32_t rowGap = static_cast<int32_t>(static_cast<int8_t>(in.take(1)));
  const int32_t brightness = static_cast<int32_t>(in.take(4));
  const int32_t compare = static_cast<int32_t>(in.take(1) & 1);
  const int32_t first = static_cast<int32_t>(in.take(4));
  const int32_t end = static_cast<int32_t>(in.take(4));
  const int32_t step = static_cast<int32_t>(static_cast<int8_t>(in.take(1)));
  uint32_t seed = in.take(4);
  // From 1 to 256; the added 1 keeps the loop over the previous planes moving.
  const uint32_t changeEvery = 1 + in.take(1);

  std::vector<uint8_t> y = plane(width, height, lumaStride, seed);
  std::vector<uint8_t> cr = plane(chromaWidth, chromaRows, chromaStride, seed);
  std::vector<uint8_t> cb = plane(chromaWidth, chromaRows, chromaStride, seed);
  std::vector<uint8_t> py = y, pcr = cr, pcb = cb;
  // Previous planes equal the current ones but for the lowest bit of every changeEvery-th byte,
  // counted through the padding too. 1 alters all bytes; large values leave long unchanged runs to
  // be skipped.
  for (auto* p : {&py, &pcr, &pcb})
    for (size_t i = 0; i < p->size(); i += changeEvery) (*p)[i] ^= 1;
  if (y.empty() || cr.empty()) return 0;

  int32_t rows = 0, pitch = 0;
  extent(kind, width, height, rowGap, &rows, &pitch);
  const size_t area = static_cast<size_t>(rows) * pitch;
  if (area == 0) return 0;

  auto run = [&](video::Converter convert, int32_t dither) {
    // Prefilled, so that the comparison covers which pixels are written as well as their values.
    std::vector<uint16_t> out(area, 0x5A5A);
    convert(y.data(), lumaStride, cr.data(), cb.data(), chromaStride, out.data(), width, height,
            rowGap, dither, brightness, py.data(), pcr.data(), pcb.data(), compare);
    return out;
  };
  struct Forms {
    video::Converter kindRoutine, plainC, sse2, avx2;
    video::DitheredConverter dithered, ditheredSse2, ditheredAvx2;
  };
  // Indexed by kind, in the order that extent() and limits use; the three must change together.
  const Forms forms[] = {
      {video::ConvertPlain, video::ConvertPlainDirect_C, video::ConvertPlainDirect_SSE2,
       video::ConvertPlainDirect_AVX2, video::ConvertPlainDithered,
       video::ConvertPlainDithered_SSE2, video::ConvertPlainDithered_AVX2},
      {video::ConvertRotated, video::ConvertRotatedDirect_C, video::ConvertRotatedDirect_SSE2,
       video::ConvertRotatedDirect_AVX2, video::ConvertRotatedDithered,
       video::ConvertRotatedDithered_SSE2, video::ConvertRotatedDithered_AVX2},
      {video::ConvertRotatedStrips, video::ConvertRotatedStripsDirect_C,
       video::ConvertRotatedStripsDirect_SSE2, video::ConvertRotatedStripsDirect_AVX2,
       video::ConvertRotatedStripsDithered, video::ConvertRotatedStripsDithered_SSE2, video::ConvertRotatedStripsDithered_AVX2},
      {video::ConvertZoomed, video::ConvertZoomedDirect_C, video::ConvertZoomedDirect_SSE2,
       video::ConvertZoomedDirect_AVX2, video::ConvertZoomedDithered,
       video::ConvertZoomedDithered_SSE2, video::ConvertZoomedDithered_AVX2},
      {video::ConvertZoomedRotated, video::ConvertZoomedRotatedDirect_C,
       video::ConvertZoomedRotatedDirect_SSE2, video::ConvertZoomedRotatedDirect_AVX2,
       video::ConvertZoomedRotatedDithered, video::ConvertZoomedRotatedDithered_SSE2, video::ConvertZoomedRotatedDithered_AVX2},
  };
  const Forms& f = forms[kind];
  const std::vector<uint16_t> reference = run(f.plainC, 0);
  // The processor check comes before the call, since an unsupported instruction would stop the
  // run. A trap is what the fuzzer records as a crash.
  if (f.sse2 && video::cpuHasSse2() && run(f.sse2, 0) != reference) __builtin_trap();
  if (f.avx2 && video::cpuHasAvx2() && run(f.avx2, 0) != reference) __builtin_trap();
  if (run(f.kindRoutine, 0) != reference) __builtin_trap();
  auto runDithered = [&](video::DitheredConverter convert, int32_t from, int32_t to, int32_t by) {
    std::vector<uint16_t> out(area, 0x5A5A);
    convert(y.data(), lumaStride, cr.data(), cb.data(), chromaStride, out.data(), width, height, rowGap,
            1, brightness, py.data(), pcr.data(), pcb.data(), compare, from, to, by);
    return out;
  };
  // Any column loop, and the kind routine's own (the one the vector forms
  // run in vectors): the vector forms give the C form's pixels.
  const int32_t limits[] = {176, 220, 220, 88, 110};
  // The even cropped width, or every column for the zoomed kinds.
  const int32_t cropped = std::max(0, std::min(width, limits[kind]));
  // Width 87 stays 87 for the zoomed kinds and becomes 86 for the others.
  const int32_t even = kind >= 3 ? cropped : cropped & ~1;
  const bool rightToLeft = kind == 1 || kind == 2 || kind == 4;
  // Right-to-left loops start at the last column. With width 300, kinds 1 and 2 run 219 down to 0;
  // kind 4 runs 109 down to 1, because its end of 0 is exclusive.
  const int32_t kindFirst = rightToLeft ? even - 1 : 0, kindEnd = kind == 4 ? 0 : rightToLeft ? -1 : even;
  const std::vector<uint16_t> kindC = runDithered(f.dithered, kindFirst, kindEnd, rightToLeft ? -1 : 1);
  if (run(f.kindRoutine, 1) != kindC) __builtin_trap();
  if (video::cpuHasSse2() && runDithered(f.ditheredSse2, kindFirst, kindEnd, rightToLeft ? -1 : 1) != kindC)
    __builtin_trap();
  if (video::cpuHasAvx2() && runDithered(f.ditheredAvx2, kindFirst, kindEnd, rightToLeft ? -1 : 1) != kindC)
    __builtin_trap();
  // first and end are arbitrary 32-bit values and step lies in -128 to 127, zero included, so a
  // loop may begin or end far outside the picture.
  const std::vector<uint16_t> loopC = runDithered(f.dithered, first, end, step);
  if (video::cpuHasSse2() && runDithered(f.ditheredSse2, first, end, step) != loopC) __builtin_trap();
  if (video::cpuHasAvx2() && runDithered(f.ditheredAvx2, first, end, step) != loopC) __builtin_trap();
  return 0;
}
