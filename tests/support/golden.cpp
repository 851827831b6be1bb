/*
 * Decodes a screenshot and its committed picture through Screenshot and compares them pixel by
 * pixel. Both overloads end in the region version, which returns an empty string for success and
 * otherwise a message for the test to show. When LVX_UPDATE_SCREENSHOTS is exactly 1, it copies
 * the shot over the golden file and compares nothing.
 */
#include "tests/support/golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gdi.h"
#include "tests/support/host_session.h"

namespace lvx::test {

std::string goldenPath(const std::string& name) {
  return std::string(LVX_SOURCE_DIR) + "/docs/screenshots/" + name + ".png";
}

std::string compareWithGolden(const std::string& name, const std::string& shotPath) {
  return compareWithGolden(name, shotPath, GoldenRegion{0, 0, 1 << 20, 1 << 20});
}

std::string compareWithGolden(const std::string& name, const std::string& shotPath, const GoldenRegion& region) {
  const std::string golden = goldenPath(name);
  const char* update = std::getenv("LVX_UPDATE_SCREENSHOTS");
  // This comes before either picture is opened, so a golden that does not exist yet can be
  // created. The region plays no part here: the whole file is copied.
  if (update && std::string(update) == "1") {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path(), error);
    std::filesystem::copy_file(shotPath, golden, std::filesystem::copy_options::overwrite_existing, error);
    return error ? "cannot write " + golden + ": " + error.message() : "";
  }
  Screenshot shot(shotPath), expected(golden);
  if (!shot.dc()) return "no screenshot at " + shotPath;
  if (!expected.dc()) return "no golden picture " + golden + " (scripts/update-screenshots makes it)";
  plat::BITMAP a{}, b{};
  plat::GetObject(shot.bitmap(), sizeof a, &a);
  plat::GetObject(expected.bitmap(), sizeof b, &b);
  // Equal sizes let one pair of loop bounds serve both bitmaps.
  if (a.bmWidth != b.bmWidth || a.bmHeight != b.bmHeight)
    return "size " + std::to_string(a.bmWidth) + "x" + std::to_string(a.bmHeight) + " instead of " +
           std::to_string(b.bmWidth) + "x" + std::to_string(b.bmHeight);
  long differing = 0;
  std::string first;
  // Clamping to the bitmap allows oversized bounds: with a width of 176, a right edge of 1 << 20
  // ends each row at x = 175.
  for (int y = std::max(0, region.top); y < std::min(a.bmHeight, region.bottom); ++y)
    for (int x = std::max(0, region.left); x < std::min(a.bmWidth, region.right); ++x) {
      plat::COLORREF got = plat::GetPixel(shot.dc(), x, y), want = plat::GetPixel(expected.dc(), x, y);
      if (got == want) continue;
      if (differing++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "first at (%d, %d): 0x%06X instead of 0x%06X", x, y, got, want);
        first = text;
      }
    }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ from " + golden + ", " + first + " (the shot is " +
         shotPath + ")";
}

}  // namespace lvx::test
