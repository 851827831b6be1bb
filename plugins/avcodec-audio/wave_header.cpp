/*
 * Walks the chunks at the front of a wave stream and gathers what stands before the samples: the
 * format block, the coding's name and the text tags. findWaveData keeps no state between calls, so
 * a caller that ran short of bytes calls again with a longer buffer and the walk starts over.
 */
#include "plugins/avcodec-audio/wave_header.h"

#include <cstring>

namespace lvxaudio {

namespace {

// A text chunk's payload up to its first zero byte.
std::string text(const uint8_t* p, size_t n) {
  const void* zero = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p),
                     zero ? static_cast<const uint8_t*>(zero) - p : static_cast<std::ptrdiff_t>(n));
}

// The INAM, IART and IPRD chunks of a "LIST" "INFO" payload.
void readInfo(const uint8_t* p, size_t n, WaveHeader* out) {
  size_t at = 4;  // past "INFO"
  while (at + 8 <= n) {
    const uint8_t* c = p + at;
    const size_t size = le32(c + 4);
    // The loop condition leaves at least 8 bytes, so the subtraction cannot wrap. A chunk that
    // overruns the list ends it; tags already read stay.
    if (size > n - at - 8) break;
    if (std::memcmp(c, "INAM", 4) == 0) out->title = text(c + 8, size);
    if (std::memcmp(c, "IART", 4) == 0) out->artist = text(c + 8, size);
    if (std::memcmp(c, "IPRD", 4) == 0) out->album = text(c + 8, size);
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
}

}  // namespace

int findWaveData(const std::vector<uint8_t>& h, size_t* dataStart, WaveHeader* out) {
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
    const bool packets = std::memcmp(c, "pkts", 4) == 0;
    if (packets || std::memcmp(c, "data", 4) == 0) {
      if (!haveFormat) return -1;
      out->packets = packets;
      out->dataBytes = size;
      *dataStart = pos + 8;
      return 1;
    }
    // Other chunks are stepped over by size alone, without waiting for their payload; so is a LIST
    // too short to hold its 4-byte type.
    const bool wanted = std::memcmp(c, "fmt ", 4) == 0 || std::memcmp(c, "codc", 4) == 0 ||
                        (std::memcmp(c, "LIST", 4) == 0 && size >= 4);
    if (wanted) {
      if (size > h.size() - pos - 8) return 0;
      const uint8_t* payload = c + 8;
      if (c[0] == 'f') {
        out->format.assign(payload, payload + size);
        haveFormat = true;
      } else if (c[0] == 'c') {
        out->codec = text(payload, size);
      } else if (std::memcmp(payload, "INFO", 4) == 0) {
        readInfo(payload, size, out);
      }
    }
    // In size_t: a size near 4 GiB must not wrap the step to nothing.
    pos += 8 + size_t{size} + (size & 1);
  }
  return 0;
}

}  // namespace lvxaudio
