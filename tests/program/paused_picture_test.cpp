// Where the paused picture goes in a ViewPort of 176 x 140.
#include <gtest/gtest.h>

#include "app/paused_picture.h"

namespace app {
namespace {

using Kind = PausedPicturePlacement::Kind;

struct Case {
  int32_t width, height;
  bool rotate, zoom;
  int32_t viewTop;
  Kind kind;
  int32_t sourceWidth, sourceHeight;
  PictureBox destination;
};

TEST(PausedPicture, ScaledDoubledOrCopiedWithTheOddRowRule) {
  const int32_t L = 10;
  const Case cases[] = {
      // 240 is not below 176: copied 1:1 at +28, +25, and one row down when odd.
      {120, 90, false, true, 20, Kind::Copied, 120, 90, {L + 28, 20 + 25 + 1, 120, 90}},
      {120, 90, false, true, 21, Kind::Copied, 120, 90, {L + 28, 21 + 25, 120, 90}},
      // Doubled at +8, +10 with no even adjustment.
      {80, 60, false, true, 21, Kind::Doubled, 80, 60, {L + 8, 21 + 10, 160, 120}},
      {80, 60, false, false, 20, Kind::Copied, 80, 60, {L + 48, 20 + 40, 80, 60}},
      // 320 x 240 is limited to 176 x 220 and scaled by 140 / 220.
      {320, 240, false, false, 20, Kind::Scaled, 176, 220, {L + 32, 20, 112, 140}},
      // Rotation swaps before the limits.
      {200, 100, true, false, 20, Kind::Scaled, 100, 200, {L + 53, 20, 70, 140}},
      {200, 100, false, false, 20, Kind::Copied, 176, 100, {L, 20 + 20, 176, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.rotate ? " rotated" : ""));
    PausedPicturePlacement p = placePausedPicture(c.width, c.height, c.rotate, c.zoom, {L, c.viewTop, 176, 140});
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.sourceWidth, c.sourceWidth);
    EXPECT_EQ(p.sourceHeight, c.sourceHeight);
    EXPECT_EQ(p.destination.left, c.destination.left);
    EXPECT_EQ(p.destination.top, c.destination.top);
    EXPECT_EQ(p.destination.width, c.destination.width);
    EXPECT_EQ(p.destination.height, c.destination.height);
  }
}

}  // namespace
}  // namespace app
