#include "plugins/audio-file-reader/stream_probe.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace audioreader {

namespace {

// ---- MPEG audio -----------------------------------------------------------

struct FrameHeader {
  int version;  // 1 = MPEG-1, 2 = MPEG-2, 25 = MPEG-2.5
  int layer;    // 1, 2 or 3
  int bitrateKbps;
  int sampleRate;
  int channels;
  int64_t length;  // bytes of the whole frame, header included
  int samplesPerFrame;
};

constexpr int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer 3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers 2, 3
};
constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Free-format streams (bitrate index 0) are not recognised: their frame
// length cannot be told from the header.
std::optional<FrameHeader> parseFrameHeader(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = (h[1] >> 3) & 3;
  const int layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
      rateIndex == 3 || (h[3] & 3) == 2)
    return std::nullopt;
  FrameHeader f{};
  f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  f.layer = 4 - layerBits;
  const int table = f.version == 1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
  f.bitrateKbps = kBitrates[table][bitrateIndex];
  f.sampleRate = kRates[f.version == 1 ? 0 : f.version == 2 ? 1 : 2][rateIndex];
  f.channels = (h[3] >> 6) == 3 ? 1 : 2;
  const int padding = (h[2] >> 1) & 1;
  const int64_t bitsPerSecond = int64_t{f.bitrateKbps} * 1000;
  if (f.layer == 1) {
    f.length = (12 * bitsPerSecond / f.sampleRate + padding) * 4;
    f.samplesPerFrame = 384;
  } else if (f.layer == 2 || f.version == 1) {
    f.length = 144 * bitsPerSecond / f.sampleRate + padding;
    f.samplesPerFrame = 1152;
  } else {
    f.length = 72 * bitsPerSecond / f.sampleRate + padding;
    f.samplesPerFrame = 576;
  }
  return f;
}

bool sameStream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The bytes of all ID3v2 tags at the start of the file (0 when none). A tag
// that claims to run past the end of the file leaves nothing to play.
std::optional<int64_t> skipId3v2(const ReadAt& read, int64_t fileSize) {
  int64_t at = 0;
  for (int tags = 0; tags < 16; ++tags) {
    uint8_t h[10];
    if (read(at, h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0) break;
    if (h[3] == 0xFF || h[4] == 0xFF || (h[6] | h[7] | h[8] | h[9]) & 0x80) break;
    const int64_t size = int64_t(h[6]) << 21 | int64_t(h[7]) << 14 | int64_t(h[8]) << 7 | h[9];
    const bool footer = h[5] & 0x10;
    at += 10 + size + (footer ? 10 : 0);
    if (at > fileSize) return std::nullopt;
  }
  return at;
}

// How far after the tags the first frame may start: encoders and editors
// leave some padding or junk, but a file whose first frame is further in is
// not taken for MPEG audio.
constexpr size_t kSearchWindow = 64 * 1024;
// Frames that must follow one another, each where the one before says the
// next starts, before the stream is believed (fewer when the file ends).
constexpr int kFramesInARow = 3;

// The average bitrate a Xing / Info frame states, or 0.
int32_t xingBitrate(const uint8_t* frame, size_t available, const FrameHeader& f,
                    int64_t streamBytes) {
  const size_t limit = std::min<size_t>(available, 64);
  for (size_t i = 4; i + 16 <= limit; ++i) {
    if (std::memcmp(frame + i, "Xing", 4) != 0 && std::memcmp(frame + i, "Info", 4) != 0) continue;
    const uint32_t flags = be32(frame + i + 4);
    if (!(flags & 1)) return 0;
    const uint32_t frames = be32(frame + i + 8);
    const int64_t bytes = (flags & 2) ? int64_t(be32(frame + i + 12)) : streamBytes;
    if (frames == 0 || bytes <= 0) return 0;
    const double seconds = double(frames) * f.samplesPerFrame / f.sampleRate;
    const double bitrate = double(bytes) * 8 / seconds;
    return bitrate > 0 && bitrate < 1e7 ? int32_t(bitrate) : 0;
  }
  return 0;
}

// ---- Ogg Vorbis -----------------------------------------------------------

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<StreamFacts> vorbisIdentification(const uint8_t* p, long bytes) {
  if (bytes < 30 || p[0] != 1 || std::memcmp(p + 1, "vorbis", 6) != 0) return std::nullopt;
  const uint32_t version = le32(p + 7);
  const int channels = p[11];
  const uint32_t rate = le32(p + 12);
  const int32_t maximum = int32_t(le32(p + 16));
  const int32_t nominal = int32_t(le32(p + 20));
  const int32_t minimum = int32_t(le32(p + 24));
  const int small = p[28] & 15, large = p[28] >> 4;
  if (version != 0 || channels == 0 || rate == 0 || rate > 0x7FFFFFFF || small < 6 ||
      large > 13 || small > large || !(p[29] & 1))
    return std::nullopt;
  StreamFacts facts;
  facts.formatTag = kTagOggVorbis;
  facts.channels = channels;
  facts.sampleRate = int32_t(rate);
  if (nominal > 0)
    facts.bitrate = nominal;
  else if (maximum > 0 && minimum > 0)
    facts.bitrate = int32_t((int64_t{maximum} + minimum) / 2);
  return facts;
}

// The granule position (samples from the start) of the stream's last page:
// the last "OggS" page header of the serial in the file's final 64 KiB.
int64_t lastGranule(const ReadAt& read, int64_t fileSize, uint32_t serial) {
  constexpr int64_t kTail = 65536;
  const int64_t from = std::max<int64_t>(0, fileSize - kTail);
  std::vector<uint8_t> tail(size_t(fileSize - from));
  tail.resize(read(from, tail.data(), tail.size()));
  for (size_t i = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; i-- > 0;) {
    const uint8_t* p = &tail[i];
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0 || le32(p + 14) != serial) continue;
    const int64_t granule = int64_t(uint64_t(le32(p + 6)) | uint64_t(le32(p + 10)) << 32);
    if (granule > 0) return granule;
  }
  return 0;
}

// The stream's real average: the file's bits over its running time. The
// nominal rate an encoder writes can be far off it (a quality-based encode
// of a simple sound), and the running time is reckoned from the average.
int32_t averageBitrate(const ReadAt& read, int64_t fileSize, uint32_t serial, int32_t rate) {
  const int64_t samples = lastGranule(read, fileSize, serial);
  if (samples <= 0 || rate <= 0) return 0;
  const double bitrate = double(fileSize) * 8.0 * rate / double(samples);
  return bitrate >= 1 && bitrate < 1e7 ? int32_t(bitrate) : 0;
}

}  // namespace

std::optional<StreamFacts> probeMpegAudio(const ReadAt& read, int64_t fileSize) {
  const std::optional<int64_t> start = skipId3v2(read, fileSize);
  if (!start) return std::nullopt;
  std::vector<uint8_t> window(kSearchWindow + 4);
  window.resize(read(*start, window.data(), window.size()));
  for (size_t i = 0; i + 4 <= window.size(); ++i) {
    const std::optional<FrameHeader> first = parseFrameHeader(&window[i]);
    if (!first) continue;
    const int64_t firstAt = *start + int64_t(i);
    if (firstAt + first->length > fileSize) continue;  // not one whole frame
    // Follow the chain of frames from here.
    bool believed = true;
    int64_t next = firstAt + first->length;
    for (int n = 1; n < kFramesInARow; ++n) {
      uint8_t h[4];
      const size_t got = read(next, h, 4);
      if (next == fileSize || (got >= 3 && std::memcmp(h, "TAG", 3) == 0)) break;  // the end
      const std::optional<FrameHeader> following = got == 4 ? parseFrameHeader(h) : std::nullopt;
      if (!following || !sameStream(*first, *following)) {
        believed = false;
        break;
      }
      next += following->length;
      if (next > fileSize) break;  // the file is cut inside this frame
    }
    if (!believed) continue;
    StreamFacts facts;
    facts.formatTag = first->layer == 3 ? kTagMpegLayer3 : kTagMpeg;
    facts.channels = first->channels;
    facts.sampleRate = first->sampleRate;
    facts.bitrate = xingBitrate(&window[i], window.size() - i, *first, fileSize - firstAt);
    if (facts.bitrate == 0) facts.bitrate = first->bitrateKbps * 1000;
    return facts;
  }
  return std::nullopt;
}

std::optional<StreamFacts> probeOggVorbis(const ReadAt& read, int64_t fileSize) {
  // The first page holds the identification header alone; a page is at most
  // 27 + 255 + 255 x 255 bytes.
  constexpr size_t kMaxPage = 27 + 255 + 255 * 255;
  const size_t want = size_t(std::min<int64_t>(fileSize, int64_t{kMaxPage}));
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  std::optional<StreamFacts> facts;
  char* buffer = ogg_sync_buffer(&sync, long(want));
  const size_t got = buffer ? read(0, reinterpret_cast<uint8_t*>(buffer), want) : 0;
  ogg_page page;
  // The page must start the file and pass its checksum (pageseek checks it).
  if (got > 0 && ogg_sync_wrote(&sync, long(got)) == 0 && ogg_sync_pageseek(&sync, &page) > 0 &&
      ogg_page_version(&page) == 0 && ogg_page_bos(&page)) {
    ogg_stream_state stream;
    if (ogg_stream_init(&stream, ogg_page_serialno(&page)) == 0) {
      ogg_packet packet;
      if (ogg_stream_pagein(&stream, &page) == 0 && ogg_stream_packetout(&stream, &packet) == 1)
        facts = vorbisIdentification(packet.packet, packet.bytes);
      ogg_stream_clear(&stream);
      const uint32_t serial = uint32_t(ogg_page_serialno(&page));
      if (facts) {
        const int32_t average = averageBitrate(read, fileSize, serial, facts->sampleRate);
        if (average > 0) facts->bitrate = average;
      }
    }
  }
  ogg_sync_clear(&sync);
  return facts;
}

std::optional<StreamFacts> probeAudioFile(const ReadAt& read, int64_t fileSize) {
  uint8_t magic[4] = {};
  if (fileSize < 4 || read(0, magic, 4) != 4) return std::nullopt;
  if (std::memcmp(magic, "OggS", 4) == 0) return probeOggVorbis(read, fileSize);
  return probeMpegAudio(read, fileSize);
}

}  // namespace audioreader
