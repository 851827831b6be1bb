#pragma once
// An independent model of the five conversion kinds for small test pictures:
// per output pixel where the order does not matter, floating-point sums
// turned into the same integer truncation, no shared code with the kernels.
#include <cstdint>
#include <random>
#include <vector>

#include "video/convert.h"

namespace videotest {

// One plane allocated to exactly its last byte, so that a read past the
// plane shows under AddressSanitizer.
struct Plane {
  std::vector<uint8_t> bytes;
  int32_t stride = 0;
  int32_t width = 0;
  int32_t rows = 0;
  uint8_t& at(int32_t x, int32_t y) { return bytes[static_cast<size_t>(y) * stride + x]; }
  uint8_t at(int32_t x, int32_t y) const { return bytes[static_cast<size_t>(y) * stride + x]; }
  const uint8_t* data() const { return bytes.data(); }
};
Plane makePlane(int32_t width, int32_t rows, int32_t stride);

struct Picture {
  int32_t width = 0, height = 0;
  Plane y, cr, cb;
  Plane prevY, prevCr, prevCb;
};
// Random samples; the previous picture equals this one except where
// `changeOneIn` picks a sample to differ (0: previous planes all different).
Picture randomPicture(int32_t width, int32_t height, std::mt19937& rng, int32_t lumaPad = 0,
                      int32_t chromaPad = 0, int changeOneIn = 4);
// Every sample the same value.
Picture flatPicture(int32_t width, int32_t height, uint8_t y, uint8_t cr, uint8_t cb);

enum class Kind { kPlain, kRotated, kStrips, kZoomed, kZoomedRotated };
const char* kindName(Kind kind);

struct Call {
  int32_t rowGap = 0;
  int32_t dither = 0;
  int32_t brightness = 0;
  int32_t compare = 0;
};

// The expected destination: `rows` rows of `pitch` pixels; -1 where nothing
// may be written.
struct Expected {
  int32_t pitch = 0;
  int32_t rows = 0;
  std::vector<int32_t> pixels;
};
Expected reference(Kind kind, const Picture& picture, const Call& call);

// Runs a converter on a destination filled with a sentinel, with guard
// pixels before and after, twice with two sentinels. Returns an empty
// string when it wrote exactly what was expected and nothing else, else a
// description of the first difference.
std::string runAndCompare(video::Converter converter, const Picture& picture, const Call& call,
                          const Expected& expected);
// The same for a dithered form with an explicit column loop.
std::string runDitheredAndCompare(video::DitheredConverter converter, const Picture& picture,
                                  const Call& call, int32_t first, int32_t end, int32_t step,
                                  const Expected& expected);

// The destination after one call, sentinel-filled, exactly rows * pitch.
std::vector<uint16_t> convertInto(video::Converter converter, const Picture& picture,
                                  const Call& call, int32_t pitch, int32_t rows,
                                  uint16_t sentinel);

// Which destination pixels a call leaves alone (checked with two
// different sentinels, so a converted pixel never passes for one).
std::vector<bool> untouched(video::Converter converter, const Picture& picture, const Call& call,
                            int32_t pitch, int32_t rows);

// Channels of a screen pixel.
inline int red5(uint16_t p) { return p & 31; }
inline int green6(uint16_t p) { return (p >> 5) & 63; }
inline int blue5(uint16_t p) { return p >> 11; }

}  // namespace videotest
