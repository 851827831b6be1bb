#pragma once
// The stream the audio file reader hands to the wave decoder for one audio
// track (layout in plugins/avcodec-audio/wave_header.h): the preamble with
// the coding, its wave format and the tags, then every demuxed packet after
// its header: its 32-bit length, then the samples the decoder is to drop at
// its start and at its end (32 bits each; encoder delay and padding, which
// the container states), and a last header of length 0 marks the end, so
// that the decoder hands out what it holds back even after a seek.
// Positions are bytes of this stream.
#include <cstdint>
#include <string>
#include <vector>

namespace avreader {

constexpr int32_t kPacketHeader = 12;
constexpr int32_t kMaxPacket = 1 << 20;  // a larger packet ends the index

// The facts of the track the preamble carries.
struct Track {
  std::string codec;  // libavcodec's name of the coding
  uint16_t tag = 0xFFFF;  // its wave format tag; 0xFFFF when it has none
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  std::vector<uint8_t> extra;  // the decoder's configuration
  std::string title, artist, album;
};

// The preamble for a track whose packets take `packetBytes` stream bytes
// (their headers and the end mark included) and play for `seconds`: its "fmt " byte rate is
// set so that the stream's bytes over it give the running time.
std::vector<uint8_t> preamble(const Track& track, int64_t packetBytes, double seconds);

}  // namespace avreader
