#pragma once
// The beginning of a wave stream as the decoders here take it: a RIFF
// "WAVE" file, or the format block itself as a "fmt " chunk (what a reader
// hands in front of its container's samples), up to the "data" chunk.
//
// The audio file reader's streams have the same form with three more
// chunks: "codc" names the coding by its libavcodec name (codings without a
// wave format tag have one too), a "LIST" "INFO" chunk carries the title
// (INAM), artist (IART) and album (IPRD) as UTF-8, and the samples come in
// a "pkts" chunk in place of "data": the demuxed packets, each after a
// header of three 32-bit little-endian words: its length, and the samples
// to drop at its start and at its end; a header of length 0 ends them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lvxaudio {

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct WaveHeader {
  std::vector<uint8_t> format;  // the "fmt " chunk's payload
  std::string codec;            // from "codc", empty without
  std::string title, artist, album;
  bool packets = false;         // the samples are a "pkts" chunk
  uint32_t dataBytes = 0;       // the size of the "data" or "pkts" chunk
};

// Walks the header bytes so far: 1 = the samples start at *dataStart and
// *out holds what the header said; 0 = more bytes needed; -1 = not such a
// header.
int findWaveData(const std::vector<uint8_t>& header, size_t* dataStart, WaveHeader* out);

}  // namespace lvxaudio
