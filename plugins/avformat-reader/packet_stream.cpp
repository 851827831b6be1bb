/*
 * Writes a track's facts as little-endian chunks: wave format, coding name and tag list, then the
 * header of a "pkts" chunk whose data the caller supplies. Chunks are built in their own vectors
 * first, so each size is known when its header is written.
 */
#include "plugins/avformat-reader/packet_stream.h"

#include <algorithm>
#include <cmath>

namespace avreader {

namespace {

constexpr size_t kMaxText = 1000;  // tag bytes kept (the player shows 199 units)
constexpr size_t kMaxExtra = 60000;  // configuration bytes the wave format can carry

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
// The size field leaves out the pad byte: a 5-byte payload is stated as 5 but takes 14 bytes with
// its header.
void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& payload) {
  out.insert(out.end(), id, id + 4);
  put32(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() & 1) out.push_back(0);
}
// The closing zero counts as payload, so "flac" makes 5 bytes.
std::vector<uint8_t> textBytes(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<long>(std::min(text.size(), kMaxText)));
  bytes.push_back(0);
  return bytes;
}

}  // namespace

std::vector<uint8_t> preamble(const Track& t, int64_t packetBytes, double seconds) {
  std::vector<uint8_t> out;
  // The cap keeps the length within the format's 16-bit count field.
  const size_t extra = std::min(t.extra.size(), kMaxExtra);
  // The stream's size is known once the preamble is: its own size does not
  // depend on the byte rate, so it is made twice.
  for (int pass = 0; pass < 2; ++pass) {
    // In the first pass out is empty and the rate is provisional; in the second it still holds the
    // first result. With 9900 packet bytes, 4 seconds and a 100-byte preamble, the rate goes from
    // 2475 to 2500.
    const int64_t total = static_cast<int64_t>(out.size()) + packetBytes;
    const double rate = seconds > 0 ? std::floor(static_cast<double>(total) / seconds) : 0;
    out.clear();
    std::vector<uint8_t> format;
    put16(format, t.tag);
    put16(format, t.channels);
    put32(format, t.rate);
    put32(format, static_cast<uint32_t>(std::clamp(rate, 0.0, double(UINT32_MAX))));
    put16(format, t.blockAlign);
    put16(format, t.bits);
    put16(format, static_cast<uint32_t>(extra));
    format.insert(format.end(), t.extra.begin(), t.extra.begin() + static_cast<long>(extra));
    chunk(out, "fmt ", format);
    chunk(out, "codc", textBytes(t.codec));
    std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
    const std::pair<const char*, const std::string*> tags[] = {{"INAM", &t.title}, {"IART", &t.artist},
                                                              {"IPRD", &t.album}};
    // Empty tags are left out; with none at all the list still goes out, holding just "INFO".
    for (const auto& [id, text] : tags)
      if (!text->empty()) chunk(info, id, textBytes(*text));
    chunk(out, "LIST", info);
    out.insert(out.end(), {'p', 'k', 't', 's'});
    put32(out, static_cast<uint32_t>(std::clamp<int64_t>(packetBytes, 0, UINT32_MAX)));
  }
  return out;
}

}  // namespace avreader
