#pragma once
// A test-side AVI writer with exact control over every chunk: the low-level
// builders (chunk, list, riff, idx1) compose any layout, good or broken, and
// write() makes an ordinary file from streams and movi chunks, with the index
// relative, absolute or missing. writeOpenDml() writes a large OpenDML file
// straight to disk, its padding left as holes so it costs little space.
#include <cstdint>
#include <cstdio>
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

// An OpenDML file as ffmpeg and mencoder write them: a video stream (one
// chunk a frame, key frames every `keyEvery`) and a PCM stream (one chunk a
// frame), each frame followed by a JUNK chunk of `padding` bytes left as a
// hole; RIFF lists of at most `riffLimit` bytes ("AVI ", then "AVIX"), each
// with one standard index a stream at its end; a super index a stream; and
// an "idx1" over the first RIFF list unless `legacyIndex` is false.
struct OpenDml {
  int32_t frames = 50;
  int32_t keyEvery = 10;
  int64_t padding = 48 << 20;
  int64_t riffLimit = int64_t{1} << 30;
  bool superIndex = true;   // false: no "indx" (the standard indexes stay)
  bool legacyIndex = true;
  int32_t audioBytesPerFrame = 320;  // 8000 Hz mono 16-bit at 25 frames a second
};
// The bytes of frame n's video chunk and of its audio chunk.
inline Bytes openDmlVideo(int32_t n) { return pattern(100 + n % 7, static_cast<uint8_t>(n)); }
inline Bytes openDmlAudio(int32_t n, const OpenDml& o) {
  return pattern(static_cast<size_t>(o.audioBytesPerFrame), static_cast<uint8_t>(n * 3 + 1));
}

struct OpenDmlWritten {
  bool ok = false;
  int64_t size = 0;
  int32_t riffLists = 0;
  int32_t framesInFirstList = 0;
};

inline OpenDmlWritten writeOpenDml(const std::string& path, const OpenDml& o) {
  constexpr int32_t kMaxLists = 32;
  OpenDmlWritten result;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return result;
  auto at = [&] { return static_cast<int64_t>(ftello(f)); };
  auto put = [&](const Bytes& b) { std::fwrite(b.data(), 1, b.size(), f); };
  auto patch32 = [&](int64_t where, uint32_t v) {
    const int64_t back = at();
    fseeko(f, where, SEEK_SET);
    Bytes b;
    put32(b, v);
    put(b);
    fseeko(f, back, SEEK_SET);
  };
  auto superIndex = [&](std::string_view id) {
    Bytes b;
    put16(b, 4);  // longs per entry
    b.push_back(0);
    b.push_back(0);  // index of indexes
    put32(b, 0);     // entries in use, patched
    putId(b, id);
    for (int i = 0; i < 3; ++i) put32(b, 0);
    b.resize(b.size() + kMaxLists * 16, 0);
    return chunk("indx", b);
  };
  // The header list, with the super indexes' places remembered.
  const int32_t audioTotal = o.frames * o.audioBytesPerFrame;
  Stream v = video(176, 144, o.frames, 25, 1, "XVID");
  Stream a{"auds", std::string("\0\0\0\0", 4), 2, 16000, audioTotal / 2, waveFormat(1, 1, 8000, 16), ""};
  Bytes hdrl = chunk("avih", avih(2));
  int64_t superAt[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    const Stream& st = s == 0 ? v : a;
    Bytes strhData = strh(st.type, st.handler, st.scale, st.rate, st.length);
    if (s == 1) {
      strhData[44] = 2;  // sample size: one sample of 16-bit mono
    }
    Bytes strl = chunk("strh", strhData);
    append(strl, chunk("strf", st.format));
    if (o.superIndex) {
      superAt[s] = static_cast<int64_t>(strl.size());  // relative for now
      append(strl, superIndex(s == 0 ? "00dc" : "01wb"));
    }
    const int64_t listStart = 12 + 12 + static_cast<int64_t>(hdrl.size()) + 12;  // RIFF, hdrl, strl headers
    if (o.superIndex) superAt[s] += listStart;
    append(hdrl, list("strl", strl));
  }
  Bytes dmlh;
  put32(dmlh, static_cast<uint32_t>(o.frames));
  append(hdrl, list("odml", chunk("dmlh", dmlh)));
  // RIFF "AVI " header, patched at the end of each list.
  struct Entry {
    int64_t position;  // chunk data
    uint32_t size;
    bool key;
  };
  std::vector<IndexEntry> legacy;
  int64_t superEntries[2][kMaxLists][2] = {};
  int32_t lists = 0;
  int32_t frame = 0;
  while (frame < o.frames && lists < kMaxLists) {
    const int64_t riffAt = at();
    Bytes head;
    putId(head, "RIFF");
    put32(head, 0);
    putId(head, lists == 0 ? "AVI " : "AVIX");
    put(head);
    if (lists == 0) put(list("hdrl", hdrl));
    const int64_t moviAt = at();
    Bytes movi;
    putId(movi, "LIST");
    put32(movi, 0);
    putId(movi, "movi");
    put(movi);
    std::vector<Entry> entries[2];
    while (frame < o.frames) {
      const Bytes pictureBytes = openDmlVideo(frame);
      const Bytes soundBytes = openDmlAudio(frame, o);
      const int64_t need = 16 + static_cast<int64_t>(pictureBytes.size() + soundBytes.size()) + 8 + o.padding;
      // Room for this frame and the two standard indexes after it.
      const int64_t indexRoom = 2 * (32 + 8 * static_cast<int64_t>(o.frames));
      if (!entries[0].empty() && at() - riffAt + need + indexRoom > o.riffLimit) break;
      const bool key = frame % o.keyEvery == 0;
      for (int s = 0; s < 2; ++s) {
        const Bytes& data = s == 0 ? pictureBytes : soundBytes;
        const int64_t header = at();
        put(chunk(s == 0 ? "00dc" : "01wb", data));
        entries[s].push_back({header + 8, static_cast<uint32_t>(data.size()), s == 1 || key});
        if (lists == 0) {
          legacy.push_back({s == 0 ? "00dc" : "01wb", (s == 1 || key) ? 0x10u : 0u,
                            static_cast<uint32_t>(header - (moviAt + 8)), static_cast<uint32_t>(data.size())});
        }
      }
      Bytes junk;
      putId(junk, "JUNK");
      put32(junk, static_cast<uint32_t>(o.padding));
      put(junk);
      fseeko(f, o.padding, SEEK_CUR);  // a hole
      ++frame;
    }
    if (lists == 0) result.framesInFirstList = frame;
    // The standard indexes of this list.
    for (int s = 0; s < 2; ++s) {
      const int64_t base = entries[s].front().position - 8;
      Bytes ix;
      put16(ix, 2);
      ix.push_back(0);
      ix.push_back(1);  // index of chunks
      put32(ix, static_cast<uint32_t>(entries[s].size()));
      putId(ix, s == 0 ? "00dc" : "01wb");
      put32(ix, static_cast<uint32_t>(base));
      put32(ix, static_cast<uint32_t>(static_cast<uint64_t>(base) >> 32));
      put32(ix, 0);
      for (const Entry& e : entries[s]) {
        put32(ix, static_cast<uint32_t>(e.position - base));
        put32(ix, e.size | (e.key ? 0u : 0x80000000u));
      }
      superEntries[s][lists][0] = at();
      superEntries[s][lists][1] = static_cast<int64_t>(ix.size() + 8);
      put(chunk(s == 0 ? "ix00" : "ix01", ix));
    }
    const int64_t moviEnd = at();
    patch32(moviAt + 4, static_cast<uint32_t>(moviEnd - moviAt - 8));
    if (lists == 0 && o.legacyIndex) put(chunk("idx1", idx1Data(legacy)));
    patch32(riffAt + 4, static_cast<uint32_t>(at() - riffAt - 8));
    ++lists;
  }
  if (o.superIndex) {
    for (int s = 0; s < 2; ++s) {
      patch32(superAt[s] + 8 + 4, static_cast<uint32_t>(lists));
      for (int32_t l = 0; l < lists; ++l) {
        const int64_t entry = superAt[s] + 8 + 24 + int64_t{16} * l;
        patch32(entry, static_cast<uint32_t>(superEntries[s][l][0]));
        patch32(entry + 4, static_cast<uint32_t>(static_cast<uint64_t>(superEntries[s][l][0]) >> 32));
        patch32(entry + 8, static_cast<uint32_t>(superEntries[s][l][1]));
        patch32(entry + 12, static_cast<uint32_t>(frame));
      }
    }
  }
  result.size = at();
  result.riffLists = lists;
  result.ok = std::fclose(f) == 0 && frame == o.frames;
  return result;
}

}  // namespace avi_writer
