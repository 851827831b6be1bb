#pragma once
// Golden screenshots: committed PNGs of the whole 176 x 220 screen, compared
// pixel for pixel. They live in docs/screenshots/ (the user documentation
// shows them) and are only rewritten on purpose, by scripts/update-screenshots,
// which runs the picture tests with LVX_UPDATE_SCREENSHOTS=1.
#include <string>

namespace lvx::test {

// Compares the PNG at `shotPath` with docs/screenshots/<name>.png. Returns ""
// when every pixel agrees, else what differs (how many pixels, the first one
// and its colours), or why the comparison could not be made. In update mode
// the shot replaces the golden picture and "" is returned.
std::string compareWithGolden(const std::string& name, const std::string& shotPath);
// The same for the pixels inside [left, right) x [top, bottom) only, for a
// screen whose other parts move with time (a scrolling title, a clock).
struct GoldenRegion {
  int left, top, right, bottom;
};
std::string compareWithGolden(const std::string& name, const std::string& shotPath, const GoldenRegion& region);

// The golden picture's path in the source tree.
std::string goldenPath(const std::string& name);

}  // namespace lvx::test
