#pragma once
// The beginning of a wave stream as the decoders here take it: a RIFF
// "WAVE" file, or the format block itself as a "fmt " chunk (what a reader
// hands in front of its container's samples), up to the "data" chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lvxaudio {

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Walks the header bytes so far: 1 = the "data" chunk's payload starts at
// *dataStart and *format holds the "fmt " chunk's payload; 0 = more bytes
// needed; -1 = not such a header.
int findWaveData(const std::vector<uint8_t>& header, size_t* dataStart, std::vector<uint8_t>* format);

}  // namespace lvxaudio
