/*
 * Works out where a still picture goes and how large it is drawn, without drawing anything itself.
 * The source size is settled first, and the fit, zoom and centring tests then work on that reduced
 * size.
 */
#include "app/paused_picture.h"

#include <algorithm>

namespace app {

namespace {
constexpr int32_t kScreenWidth = 176;
constexpr int32_t kScreenHeight = 220;
}  // namespace

PausedPicturePlacement placePausedPicture(int32_t videoWidth, int32_t videoHeight, bool rotate,
                                          bool zoom, const PictureBox& viewPort) {
  int32_t w = rotate ? videoHeight : videoWidth;
  int32_t h = rotate ? videoWidth : videoHeight;
  w = std::min(w, kScreenWidth);
  h = std::min(h, kScreenHeight);
  PausedPicturePlacement p{w, h, {}, PausedPicturePlacement::Kind::Copied};
  const PictureBox& v = viewPort;
  // The positive-size tests keep zero out of the divisions below; an empty picture goes on to the
  // other branches.
  if ((w > v.width || h > v.height) && w > 0 && h > 0) {
    // Single precision, as the scale has always been computed; the result
    // is truncated.
    float rw = static_cast<float>(v.width) / static_cast<float>(w);
    float rh = static_cast<float>(v.height) / static_cast<float>(h);
    // The smaller ratio fits both sides: 176 x 220 in an 88 x 200 box takes 0.5, not 0.909, giving
    // 88 x 110, placed 45 rows below v.top.
    float r = rw > rh ? rh : rw;
    int32_t dw = static_cast<int32_t>(r * static_cast<float>(w));
    int32_t dh = static_cast<int32_t>(r * static_cast<float>(h));
    p.destination = {v.left + (v.width - dw) / 2, v.top + (v.height - dh) / 2, dw, dh};
    p.kind = PausedPicturePlacement::Kind::Scaled;
  } else if (zoom && 2 * w < v.width && 2 * h < v.height) {
    p.destination = {v.left + (v.width - 2 * w) / 2, v.top + (v.height - 2 * h) / 2, 2 * w, 2 * h};
    p.kind = PausedPicturePlacement::Kind::Doubled;
  } else {
    int32_t y = v.top + (v.height - h) / 2;
    // The parity is that of the final row, v.top included, so 5 becomes 6.
    if (y % 2 != 0) ++y;
    p.destination = {v.left + (v.width - w) / 2, y, w, h};
  }
  return p;
}

}  // namespace app
