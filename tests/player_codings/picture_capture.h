#pragma once
// A stand-in for the video output, linked into the codings test in place of
// the real one: it drives the bound video decoder exactly as presentation
// does ("DecodeInit" at the start with the picture size, "DecodeFrame" for
// every frame the playback loop hands over, with its mode) and keeps a copy
// of the 4:2:0 planes of every picture the decoder hands back, with the
// number of the frame it came from.
#include <cstdint>
#include <vector>

namespace capture {

struct Planes {
  std::vector<uint8_t> y, cb, cr;
  bool operator==(const Planes&) const = default;
};

struct Picture {
  int32_t frame;
  Planes planes;
};

// Copies w x h luma and the rounded-up half in each chroma plane.
Planes copyPlanes(const uint8_t* y, int yStride, const uint8_t* cb, const uint8_t* cr, int cStride, int w,
                  int h);

std::vector<Picture> pictures();
void reset();

}  // namespace capture
