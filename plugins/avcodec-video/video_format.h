#pragma once
// The stream format a reader may hand in front of a frame: a "strf" chunk
// (id, 32-bit size, then the bitmap header and the bytes after it) directly
// followed by the frame data. The AVI reader does this for key frames of
// streams whose format carries decoder data (codec configuration, tables)
// after the 40-byte bitmap header, since "DecodeInit" is given the picture
// size only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace avcvideo {

constexpr size_t kBitmapHeaderBytes = 40;

// When frame[0..size) starts with a format chunk: its payload into *format
// and the number of bytes in front of the frame data; else 0 (*format is
// left alone).
size_t takeVideoFormat(const uint8_t* frame, size_t size, std::vector<uint8_t>* format);

// Fields of a format payload (at least kBitmapHeaderBytes long).
inline int bitCount(const std::vector<uint8_t>& f) { return f[14] | f[15] << 8; }
inline uint32_t compression(const std::vector<uint8_t>& f) {
  return uint32_t{f[16]} | uint32_t{f[17]} << 8 | uint32_t{f[18]} << 16 | uint32_t{f[19]} << 24;
}

}  // namespace avcvideo
