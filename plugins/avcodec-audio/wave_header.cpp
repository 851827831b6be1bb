#include "plugins/avcodec-audio/wave_header.h"

#include <cstring>

namespace lvxaudio {

int findWaveData(const std::vector<uint8_t>& h, size_t* dataStart, std::vector<uint8_t>* format) {
  size_t pos = 0;
  if (h.size() < 4) return 0;
  if (std::memcmp(h.data(), "RIFF", 4) == 0) {
    if (h.size() < 12) return 0;
    if (std::memcmp(h.data() + 8, "WAVE", 4) != 0) return -1;
    pos = 12;
  } else if (std::memcmp(h.data(), "fmt ", 4) != 0) {
    return -1;
  }
  bool haveFormat = false;
  while (pos + 8 <= h.size()) {
    const uint8_t* c = h.data() + pos;
    const uint32_t size = le32(c + 4);
    if (std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) return -1;
      *dataStart = pos + 8;
      return 1;
    }
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (pos + 8 + size > h.size()) return 0;
      format->assign(c + 8, c + 8 + size);
      haveFormat = true;
    }
    // In size_t: a size near 4 GiB must not wrap the step to nothing.
    pos += 8 + size_t{size} + (size & 1);
  }
  return 0;
}

}  // namespace lvxaudio
