// The built-in video decoder: the reader delivers ready PictureRecords as
// frame data, so decoding is a copy.
#include <cstring>

#include "codecs/binding.h"

namespace codecs {

int32_t builtInDecodeInit(int32_t, int32_t, PictureDesc*, int32_t) { return 0; }

int32_t builtInDecodeFrame(const uint8_t* frame, int32_t size, PictureRecord* record, int32_t) {
  // A frame shorter than a record (a dropped frame has length 0) holds no
  // picture; copying it would read past the frame's end.
  if (frame == nullptr || record == nullptr || size < static_cast<int32_t>(sizeof(PictureRecord)))
    return 0;
  std::memcpy(record, frame, sizeof(PictureRecord));
  return 1;
}

}  // namespace codecs
