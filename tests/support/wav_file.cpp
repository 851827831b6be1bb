/*
 * Loads a file into memory and copies out the payload of the first chunk tagged data, found by
 * stepping from one RIFF chunk header to the next.
 */
#include "tests/support/wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace lvx::test {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> wavData(const std::string& path) {
  const std::vector<uint8_t> b = readBytes(path);
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = uint32_t{b[at + 4]} | uint32_t{b[at + 5]} << 8 | uint32_t{b[at + 6]} << 16 |
                          uint32_t{b[at + 7]} << 24;
    if (std::memcmp(&b[at], "data", 4) == 0) {
      // A size field larger than the file is cut to the bytes present.
      const size_t end = std::min(b.size(), at + 8 + size_t{size});
      return {b.begin() + static_cast<std::ptrdiff_t>(at + 8), b.begin() + static_cast<std::ptrdiff_t>(end)};
    }
    // Odd chunks carry a pad byte: size 5 advances 14.
    at += 8 + size_t{size} + (size & 1);
  }
  return {};
}

}  // namespace lvx::test
