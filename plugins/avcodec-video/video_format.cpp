/*
 * Splits a leading format chunk off a frame buffer, checking the sizes the chunk states against
 * the frame before anything is copied.
 */
#include "plugins/avcodec-video/video_format.h"

#include <cstring>

namespace avcvideo {

size_t takeVideoFormat(const uint8_t* frame, size_t size, std::vector<uint8_t>* format) {
  constexpr size_t kChunkHeader = 8;
  // Testing the size first also keeps size - kChunkHeader below from wrapping.
  if (frame == nullptr || size < kChunkHeader + kBitmapHeaderBytes || std::memcmp(frame, "strf", 4) != 0)
    return 0;
  auto le32 = [](const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  };
  const size_t payload = le32(frame + 4);
  const uint32_t headerSize = le32(frame + kChunkHeader);
  // The chunk must lie inside the frame and hold the bitmap header it names.
  if (payload < kBitmapHeaderBytes || payload > size - kChunkHeader || headerSize < kBitmapHeaderBytes ||
      headerSize > payload)
    return 0;
  // A 56-byte payload is frame bytes 8 to 63; the result, 64, is where the frame data begins.
  format->assign(frame + kChunkHeader, frame + kChunkHeader + payload);
  return kChunkHeader + payload;
}

}  // namespace avcvideo
