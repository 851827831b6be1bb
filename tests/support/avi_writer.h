#pragma once
// A test-side AVI writer with exact control over every chunk: the low-level
// builders (chunk, list, riff, idx1) compose any layout, good or broken, and
// write() makes an ordinary file from streams and movi chunks, with the index
// relative, absolute or missing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace avi_writer {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putId(Bytes& b, std::string_view id) {
  for (size_t i = 0; i < 4; ++i) b.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// `size` bytes of a recognisable pattern.
inline Bytes pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// A chunk: id, size (the data length unless given), data, a pad byte to even.
inline Bytes chunk(std::string_view id, const Bytes& data, int64_t sizeField = -1) {
  Bytes b;
  putId(b, id);
  put32(b, static_cast<uint32_t>(sizeField >= 0 ? sizeField : static_cast<int64_t>(data.size())));
  append(b, data);
  if (data.size() % 2 != 0) b.push_back(0);
  return b;
}
inline Bytes list(std::string_view type, const Bytes& payload, int64_t sizeField = -1) {
  Bytes b;
  putId(b, "LIST");
  put32(b, static_cast<uint32_t>(sizeField >= 0 ? sizeField : static_cast<int64_t>(payload.size() + 4)));
  putId(b, type);
  append(b, payload);
  return b;
}
inline Bytes riff(const Bytes& payload, std::string_view form = "AVI ") {
  Bytes b;
  putId(b, "RIFF");
  put32(b, static_cast<uint32_t>(payload.size() + 4));
  putId(b, form);
  append(b, payload);
  return b;
}

// "strh" data: 56 bytes.
inline Bytes strh(std::string_view type, std::string_view handler, int32_t scale, int32_t rate, int32_t length) {
  Bytes b;
  putId(b, type);
  putId(b, handler);
  put32(b, 0);  // flags
  put32(b, 0);  // priority, language
  put32(b, 0);  // initial frames
  put32(b, static_cast<uint32_t>(scale));
  put32(b, static_cast<uint32_t>(rate));
  put32(b, 0);  // start
  put32(b, static_cast<uint32_t>(length));
  put32(b, 0);           // suggested buffer size
  put32(b, 0xFFFFFFFF);  // quality
  put32(b, 0);           // sample size
  put32(b, 0);           // frame rectangle
  put32(b, 0);
  return b;
}
// A BITMAPINFOHEADER (40 bytes).
inline Bytes bitmapFormat(int32_t width, int32_t height, std::string_view compression = "XVID") {
  Bytes b;
  put32(b, 40);
  put32(b, static_cast<uint32_t>(width));
  put32(b, static_cast<uint32_t>(height));
  put16(b, 1);
  put16(b, 24);
  putId(b, compression);
  for (int i = 0; i < 5; ++i) put32(b, 0);
  return b;
}
// A WAVEFORMATEX without extra bytes (16 bytes).
inline Bytes waveFormat(uint16_t tag, uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
  Bytes b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * bits / 8);
  put16(b, static_cast<uint16_t>(channels * bits / 8));
  put16(b, bits);
  return b;
}
inline Bytes avih(int32_t streams) {
  Bytes b;
  put32(b, 40000);
  for (int i = 0; i < 5; ++i) put32(b, 0);
  put32(b, static_cast<uint32_t>(streams));
  for (int i = 0; i < 7; ++i) put32(b, 0);
  return b;
}

struct IndexEntry {
  std::string id;
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
};
inline Bytes idx1Data(const std::vector<IndexEntry>& entries) {
  Bytes b;
  for (const IndexEntry& e : entries) {
    putId(b, e.id);
    put32(b, e.flags);
    put32(b, e.offset);
    put32(b, e.size);
  }
  return b;
}

struct Stream {
  std::string type = "vids";
  std::string handler = "XVID";
  int32_t scale = 1;
  int32_t rate = 25;
  int32_t length = 0;
  Bytes format;              // the "strf" data; empty = no "strf" chunk
  std::string nameBetween;   // non-empty: a "strn" chunk between "strh" and "strf"
};
inline Stream video(int32_t width, int32_t height, int32_t frames, int32_t rate = 25, int32_t scale = 1,
                    std::string fourcc = "XVID") {
  return {"vids", fourcc, scale, rate, frames, bitmapFormat(width, height, fourcc), ""};
}
inline Stream audio(int32_t lengthBytes, uint16_t tag = 1) {
  return {"auds", std::string("\0\0\0\0", 4), 1, 44100, lengthBytes, waveFormat(tag), ""};
}

struct Chunk {
  std::string id;     // "00dc", "01wb", ...
  Bytes data;
  uint32_t flags = 0x10;  // in the index; 0x10 = key frame
  bool indexed = true;
};

enum class Index { Relative, Absolute, Missing };

struct File {
  std::vector<Stream> streams;
  std::vector<Chunk> chunks;
  Index index = Index::Relative;
  std::vector<IndexEntry> extraEntries;  // appended after the chunks' entries
};

struct Written {
  Bytes bytes;
  int32_t moviPosition = 0;               // just past the "movi" list type
  std::vector<int32_t> dataPositions;     // where each chunk's data starts
};

inline Bytes headerList(const std::vector<Stream>& streams) {
  Bytes hdrl = chunk("avih", avih(static_cast<int32_t>(streams.size())));
  for (const Stream& s : streams) {
    Bytes strl = chunk("strh", strh(s.type, s.handler, s.scale, s.rate, s.length));
    if (!s.nameBetween.empty()) {
      Bytes name(s.nameBetween.begin(), s.nameBetween.end());
      name.push_back(0);
      append(strl, chunk("strn", name));
    }
    if (!s.format.empty()) append(strl, chunk("strf", s.format));
    append(hdrl, list("strl", strl));
  }
  return list("hdrl", hdrl);
}

inline Written write(const File& f) {
  Written w;
  Bytes body = headerList(f.streams);
  const size_t moviListAt = 12 + body.size();  // the "LIST" of movi
  w.moviPosition = static_cast<int32_t>(moviListAt + 12);
  Bytes movi;
  std::vector<IndexEntry> entries;
  for (const Chunk& c : f.chunks) {
    const size_t header = w.moviPosition + movi.size();
    w.dataPositions.push_back(static_cast<int32_t>(header + 8));
    const size_t offset = f.index == Index::Absolute ? header : header - (w.moviPosition - 4);
    if (c.indexed) entries.push_back({c.id, c.flags, static_cast<uint32_t>(offset), static_cast<uint32_t>(c.data.size())});
    append(movi, chunk(c.id, c.data));
  }
  append(body, list("movi", movi));
  entries.insert(entries.end(), f.extraEntries.begin(), f.extraEntries.end());
  if (f.index != Index::Missing) append(body, chunk("idx1", idx1Data(entries)));
  w.bytes = riff(body);
  return w;
}

}  // namespace avi_writer
