/*
 * Recognises what can stand at the start of an MPEG audio stream (a frame header, an ID3v2 tag or
 * an ID3v1 tag) and takes from it the few facts the decoder reports. The decoder tries the
 * recognisers at one byte position after another, so each judges only the bytes at its pointer and
 * keeps no state between calls. A header that parses supplies the frame length, at which the
 * decoder looks for the next header, and the sample count from which a Xing frame's average bit
 * rate is computed. The tag parsers return UTF-16 texts, empty where nothing readable was found.
 */
#include "plugins/mpg123-audio/mpeg_frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/audio_plugin/tag_text.h"

namespace mpegaudio {
namespace {

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index].
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
// Rows are MPEG-1, MPEG-2 and MPEG-2.5; columns are the header's two-bit rate index, whose fourth
// value parseHeader rejects before the lookup.
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// Seven bits per byte, top bits ignored: 00 00 02 01 gives 2 * 128 + 1 = 257.
uint32_t syncsafe(const uint8_t* p) {
  return uint32_t{p[0] & 0x7Fu} << 21 | uint32_t{p[1] & 0x7Fu} << 14 | uint32_t{p[2] & 0x7Fu} << 7 |
         (p[3] & 0x7Fu);
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 pair loses its 0x00.
std::vector<uint8_t> resync(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(p[i]);
    // Only the one 0x00 directly behind the 0xFF goes, so FF 00 00 becomes FF 00.
    if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00) ++i;
  }
  return out;
}

// The first byte of a text frame selects the encoding of the rest, so a frame under two bytes
// holds no text.
std::u16string frameText(const uint8_t* p, size_t n) {
  if (n < 2) return {};
  using lvxaudio::TextEncoding;
  static constexpr TextEncoding kEncodings[] = {TextEncoding::Latin1, TextEncoding::Utf16Bom,
                                                TextEncoding::Utf16BE, TextEncoding::Utf8};
  if (p[0] > 3) return {};
  return lvxaudio::decodeText(p + 1, n - 1, kEncodings[p[0]]);
}

}  // namespace

// Reads four bytes at h, and leaves *out untouched when it returns false.
bool parseHeader(const uint8_t* h, FrameHeader* out) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  int v = (h[1] >> 3) & 3, l = (h[1] >> 1) & 3;
  int bi = h[2] >> 4, ri = (h[2] >> 2) & 3, pad = (h[2] >> 1) & 1;
  // Besides refusing reserved values and free format, this keeps the table lookups below in range:
  // bitrate index 15, rate index 3 and layer bits 0 have no entry.
  if (v == 1 || l == 0 || bi == 0 || bi == 15 || ri == 3 || (h[3] & 3) == 2) return false;
  FrameHeader f;
  f.version = v == 3 ? 10 : v == 2 ? 20 : 25;
  f.layer = 4 - l;
  f.bitrate = kBitrates[v == 3 ? 0 : 1][f.layer - 1][bi] * 1000;
  f.sampleRate = kRates[v == 3 ? 0 : v == 2 ? 1 : 2][ri];
  f.channels = (h[3] >> 6) == 3 ? 1 : 2;
  if (f.layer == 1) {
    // Layer 1 counts its length in four-byte slots, so the division is rounded down before the
    // multiplication and padding adds four bytes.
    f.length = (12 * f.bitrate / f.sampleRate + pad) * 4;
    f.samples = 384;
  } else if (f.layer == 2 || f.version == 10) {
    // 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with the padding bit set.
    f.length = 144 * f.bitrate / f.sampleRate + pad;
    f.samples = 1152;
  } else {
    f.length = 72 * f.bitrate / f.sampleRate + pad;
    f.samples = 576;
  }
  if (f.length < kHeaderBytes + 1) return false;
  *out = f;
  return true;
}

int xingBitrate(const uint8_t* frame, size_t length, const FrameHeader& h) {
  if (h.layer != 3) return 0;
  // The Xing block sits behind the layer 3 side information, whose size depends on version and
  // channel count.
  size_t side = h.version == 10 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
  size_t at = kHeaderBytes + side;
  if (length < at + 16) return 0;
  const uint8_t* x = frame + at;
  if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0) return 0;
  uint32_t flags = be32(x + 4);
  // Both the frame count and the byte count must be present; only then do they lie at offsets 8
  // and 12.
  if ((flags & 3) != 3) return 0;
  uint64_t frames = be32(x + 8), bytes = be32(x + 12);
  if (frames == 0 || bytes == 0) return 0;
  // 500000 bytes in 1000 frames of 1152 samples at 44100 Hz give 153125 bit/s. The product needs
  // 64 bits.
  uint64_t bps = bytes * 8u * static_cast<uint64_t>(h.sampleRate) /
                 (frames * static_cast<uint64_t>(h.samples));
  return bps > 0 && bps < 10'000'000 ? static_cast<int>(bps) : 0;
}

int64_t id3v2Size(const uint8_t* h) {
  if (std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF) return -1;
  // Size bytes never have the top bit set, which helps tell a real tag from a chance "ID3".
  if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return -1;
  int64_t size = kId3HeaderBytes + syncsafe(h + 6);
  if (h[3] == 4 && (h[5] & 0x10)) size += kId3HeaderBytes;  // footer
  return size;
}

Id3Text parseId3v2(const uint8_t* tag, size_t count) {
  Id3Text text;
  if (count < kId3HeaderBytes || id3v2Size(tag) < 0) return text;
  int major = tag[3], flags = tag[5];
  // A tag cut short is read as far as its bytes go.
  size_t bodySize = std::min<size_t>(count - kId3HeaderBytes, syncsafe(tag + 6));
  const uint8_t* body = tag + kId3HeaderBytes;
  // Before version 4 the scheme covers the whole body, frame headers included, so it must be
  // undone before any frame size is read. Version 4 applies it frame by frame, below.
  std::vector<uint8_t> data = major < 4 && (flags & 0x80) ? resync(body, bodySize)
                                                          : std::vector<uint8_t>(body, body + bodySize);
  size_t pos = 0;
  if (flags & 0x40) {
    if (major == 2) return text;  // compressed tag: not read
    if (data.size() < 4) return text;
    // The version 3 size leaves out its own four bytes; the version 4 size includes them.
    pos = major == 3 ? 4 + be32(data.data()) : syncsafe(data.data());
  }
  const size_t headerSize = major == 2 ? 6 : 10;
  while (pos + headerSize <= data.size()) {
    const uint8_t* f = data.data() + pos;
    if (f[0] == 0) break;  // padding
    char id[5] = {};
    size_t size;
    unsigned frameFlags = 0;
    if (major == 2) {
      std::memcpy(id, f, 3);
      size = size_t{f[3]} << 16 | size_t{f[4]} << 8 | f[5];
    } else {
      std::memcpy(id, f, 4);
      size = major == 4 ? syncsafe(f + 4) : be32(f + 4);
      frameFlags = unsigned{f[8]} << 8 | f[9];
    }
    // The loop condition keeps this subtraction from wrapping. An oversized frame ends the parse,
    // and texts already found are kept.
    if (size > data.size() - pos - headerSize) break;
    const uint8_t* payload = f + headerSize;
    // Advancing here lets each later continue move on to the next frame.
    pos += headerSize + size;
    std::u16string* target = nullptr;
    // If a frame is repeated, the last readable one wins.
    if (!std::strcmp(id, "TIT2") || !std::strcmp(id, "TT2")) target = &text.title;
    else if (!std::strcmp(id, "TPE1") || !std::strcmp(id, "TP1")) target = &text.artist;
    else if (!std::strcmp(id, "TALB") || !std::strcmp(id, "TAL")) target = &text.album;
    if (target == nullptr) continue;
    size_t skip = 0;
    bool unsync = false;
    if (major == 3) {
      if (frameFlags & 0x00C0) continue;  // compressed or encrypted
      if (frameFlags & 0x0020) skip += 1;  // group id
    } else if (major == 4) {
      if (frameFlags & 0x000C) continue;
      if (frameFlags & 0x0040) skip += 1;
      if (frameFlags & 0x0001) skip += 4;  // data length indicator
      unsync = (frameFlags & 0x0002) || (flags & 0x80);
    }
    // Also keeps size - skip from wrapping below.
    if (skip >= size) continue;
    std::vector<uint8_t> content = unsync ? resync(payload + skip, size - skip)
                                          : std::vector<uint8_t>(payload + skip, payload + size);
    *target = frameText(content.data(), content.size());
  }
  return text;
}

bool isId3v1(const uint8_t* h) { return h[0] == 'T' && h[1] == 'A' && h[2] == 'G'; }

namespace {

// Lead and continuation bytes in order; finer faults become U+FFFD when decoded.
bool validUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    size_t extra;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if ((c & 0xF0) == 0xE0) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    // A sequence cut off by the field's end fails, and the whole field is then read as Latin-1.
    if (extra > n - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::u16string id3v1Field(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  if (n == 0) return {};
  return lvxaudio::decodeText(field, n, validUtf8(field, n) ? lvxaudio::TextEncoding::Utf8
                                                            : lvxaudio::TextEncoding::Latin1);
}

}  // namespace

// Checks neither length nor "TAG"; the caller must have done both.
Id3Text parseId3v1(const uint8_t* tag) {
  Id3Text text;
  text.title = id3v1Field(tag + 3, 30);
  text.artist = id3v1Field(tag + 33, 30);
  text.album = id3v1Field(tag + 63, 30);
  return text;
}

}  // namespace mpegaudio
