#pragma once
// Where the paused picture goes in the ViewPort: scaled to fit when it is
// larger, doubled when zoom is on and twice its size still fits (strictly),
// otherwise copied 1:1 and centred, with an odd y moved one row down.
#include <cstdint>

namespace app {

struct PictureBox {
  int32_t left, top, width, height;
};

struct PausedPicturePlacement {
  int32_t sourceWidth, sourceHeight;  // the still picture's size (after rotation and the limits)
  PictureBox destination;
  enum class Kind { Scaled, Doubled, Copied } kind;
};

// videoWidth / videoHeight: the open item's picture; swapped when `rotate`
// is set, then limited to the 176 x 220 screen.
PausedPicturePlacement placePausedPicture(int32_t videoWidth, int32_t videoHeight, bool rotate,
                                          bool zoom, const PictureBox& viewPort);

}  // namespace app
