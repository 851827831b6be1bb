#pragma once
// Reading what a test's program wrote: a whole file's bytes, and the
// samples of a WAV file (the bytes of its "data" chunk).
#include <cstdint>
#include <string>
#include <vector>

namespace lvx::test {

std::vector<uint8_t> readBytes(const std::string& path);
// Empty when the file has no "data" chunk.
std::vector<uint8_t> wavData(const std::string& path);

}  // namespace lvx::test
