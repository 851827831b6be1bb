// The reader's prefixes for extensible PCM (the wave format in front of the
// first chunk) and raw AAC (an ADTS header in front of every chunk), on
// writer-made files: the bytes delivered, their count in the index, reads
// across the prefix, seeks, and stream formats that get no prefix.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/media/reader_fixture.h"

namespace {

using namespace avi_writer;

// A WAVE_FORMAT_EXTENSIBLE of 5.1 16-bit PCM at 44100 Hz (40 bytes).
Bytes extensibleFormat(uint16_t channels = 6, uint16_t bits = 16) {
  Bytes b = waveFormat(65534, channels, 44100, bits);
  put16(b, 22);    // extra bytes
  put16(b, bits);  // valid bits
  put32(b, 0x3F);  // channel mask
  const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  b.insert(b.end(), pcm, pcm + 16);
  return b;
}

// A WAVEFORMATEX of tag 255 with the given configuration as its extra bytes.
Bytes aacFormat(const Bytes& config) {
  Bytes b = waveFormat(255, 2, 48000, 16);
  put16(b, static_cast<uint16_t>(config.size()));
  append(b, config);
  return b;
}

// An audio-only file (stream 0) with the given format and chunk sizes.
File soundFile(const Bytes& format, const std::vector<size_t>& sizes) {
  File f;
  Stream s = audio(0, static_cast<uint16_t>(format[0] | format[1] << 8));
  s.format = format;
  f.streams = {s};
  for (size_t i = 0; i < sizes.size(); ++i) f.chunks.push_back({"00wb", pattern(sizes[i], static_cast<uint8_t>(i * 31))});
  return f;
}

// A video with audio as stream 1 of the given format.
File movieFile(const Bytes& format, int frames, const std::vector<size_t>& sizes) {
  File f;
  Stream s = audio(0, static_cast<uint16_t>(format[0] | format[1] << 8));
  s.format = format;
  f.streams = {video(176, 144, frames), s};
  for (size_t i = 0; i < std::max<size_t>(frames, sizes.size()); ++i) {
    if (i < static_cast<size_t>(frames)) f.chunks.push_back({"00dc", pattern(8, static_cast<uint8_t>(i))});
    if (i < sizes.size()) f.chunks.push_back({"01wb", pattern(sizes[i], static_cast<uint8_t>(i * 31))});
  }
  return f;
}

Bytes chunksOf(const File& f) {
  Bytes all;
  for (const Chunk& c : f.chunks) {
    if (c.id[2] == 'w') append(all, c.data);
  }
  return all;
}

Bytes wavePreamble(const Bytes& format, uint32_t dataBytes) {
  Bytes b;
  append(b, chunk("fmt ", format));
  putId(b, "data");
  put32(b, dataBytes);
  return b;
}

Bytes adtsHeader(uint8_t profile, uint8_t sampling, uint8_t channels, uint32_t frame) {
  return {0xFF,
          0xF1,
          static_cast<uint8_t>(profile << 6 | sampling << 2 | channels >> 2),
          static_cast<uint8_t>((channels & 3) << 6 | (frame >> 11 & 3)),
          static_cast<uint8_t>(frame >> 3),
          static_cast<uint8_t>((frame & 7) << 5 | 0x1F),
          0xFC};
}

// Every audio byte, asked for `piece` bytes at a time.
Bytes readAll(const ReaderOps& ops, int32_t piece) {
  Bytes out;
  Bytes buffer(static_cast<size_t>(piece));
  for (int32_t n; (n = ops.ReadAudio(buffer.data(), piece)) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  return out;
}

const Bytes kLcStereo48k = {0x11, 0x90};  // object type 2, index 3, 2 channels

TEST_F(AviReaderTest, ExtensiblePcmBeginsWithItsWaveFormat) {
  const Bytes format = extensibleFormat();
  const File f = movieFile(format, 4, {1200, 2400, 600});
  ASSERT_EQ(open(f), 1);
  const Bytes raw = chunksOf(f);
  Bytes expected = wavePreamble(format, static_cast<uint32_t>(raw.size()));
  ASSERT_EQ(expected.size(), 56u);
  append(expected, raw);
  EXPECT_EQ(info->audioFormatTag, 65534);
  EXPECT_EQ(info->audioBytes, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(reader().audioIndex[0].size, 1256);
  EXPECT_EQ(reader().audioIndex[1].startByte, 1256);
  EXPECT_EQ(reader().audioIndex[2].startByte, 1256 + 2400);
  EXPECT_EQ(reader().audioIndex[1].size, 2400);
  // Every piece size, so reads end inside the prefix, at its end and across it.
  for (int32_t piece : {1, 7, 56, 57, 1000, 8192}) {
    SCOPED_TRACE(piece);
    ASSERT_EQ(open(f), 1);
    EXPECT_EQ(readAll(ops, piece), expected);
  }
  // A seek to the start resumes after the format: the decoder has it already,
  // and would take it for samples.
  EXPECT_EQ(ops.Seek(0, 1), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(info->audioChunk, 0);
  EXPECT_EQ(info->audioChunkOffset, 56);
  EXPECT_EQ(readAll(ops, 4096), raw);
}

// The format goes only in front of the first chunk, also when that chunk
// is small; a seek into the data starts on a whole sample frame.
TEST_F(AviReaderTest, ExtensiblePcmSeeksLandOnSampleFrames) {
  const Bytes format = extensibleFormat();
  // 12-byte sample frames; the second chunk does not end on one.
  const File f = soundFile(format, {600, 1206, 2406});
  ASSERT_EQ(open(f), 1);
  const Bytes raw = chunksOf(f);
  ASSERT_EQ(info->audioBytes, static_cast<int32_t>(raw.size() + 56));
  EXPECT_EQ(reader().audioIndex[0].size, 656);  // up to 1000 bytes: restarts at its start
  for (int percent = 0; percent < 100; percent += 3) {
    SCOPED_TRACE(percent);
    const int32_t left = ops.Seek(percent, 0);
    const auto& entry = reader().audioIndex[info->audioChunk];
    const int64_t delivered = entry.startByte + info->audioChunkOffset;
    ASSERT_GE(delivered, 56);
    EXPECT_EQ((delivered - 56) % 12, 0) << "chunk " << info->audioChunk << " offset " << info->audioChunkOffset;
    // At or before the byte asked for, except that the format is passed over.
    EXPECT_LE(delivered, std::max<int64_t>(info->audioBytes - left, 56));
    const Bytes rest = readAll(ops, 999);
    EXPECT_EQ(rest, Bytes(raw.begin() + (delivered - 56), raw.end()));
  }
}

TEST_F(AviReaderTest, RawAacChunksGetAnAdtsHeaderEach) {
  const File f = movieFile(aacFormat(kLcStereo48k), 3, {300, 0, 8184, 8185, 1500});
  ASSERT_EQ(open(f), 1);
  Bytes expected;
  int32_t prefixed = 0;
  for (const Chunk& c : f.chunks) {
    if (c.id != "01wb") continue;
    // Empty chunks and those too long for the header's length field stay bare.
    if (!c.data.empty() && c.data.size() <= 8184) {
      append(expected, adtsHeader(1, 3, 2, static_cast<uint32_t>(c.data.size() + 7)));
      ++prefixed;
    }
    append(expected, c.data);
  }
  EXPECT_EQ(prefixed, 3);
  EXPECT_EQ(info->audioBytes, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(info->audioChunkCount, 5);
  EXPECT_EQ(reader().audioIndex[1].startByte, 307);
  EXPECT_EQ(reader().audioIndex[2].startByte, 307);
  EXPECT_EQ(reader().audioIndex[3].startByte, 307 + 8191);
  for (int32_t piece : {1, 3, 7, 8, 4096}) {
    SCOPED_TRACE(piece);
    ops.Seek(0, 0);
    EXPECT_EQ(info->audioChunkOffset, 0);
    EXPECT_EQ(readAll(ops, piece), expected);
  }
}

// A seek that lands inside a long chunk's header starts at the header, so
// the frame stays whole.
// A compressed stream in the extensible form reports its sub-format's tag;
// an AAC one takes its configuration from behind the extensible fields.
TEST_F(AviReaderTest, ExtensibleFormWithACompressedSubFormat) {
  auto extensible = [](uint16_t subFormat, const Bytes& config) {
    Bytes b = extensibleFormat();
    b[16] = static_cast<uint8_t>(22 + config.size());
    b[24] = static_cast<uint8_t>(subFormat);
    b[25] = static_cast<uint8_t>(subFormat >> 8);
    append(b, config);
    return b;
  };
  Bytes otherGuid = extensible(255, {0x12, 0x30});
  otherGuid[39] = 0x72;
  struct Case {
    const char* name;
    Bytes format;
    int32_t tag;
    bool adts;
  } cases[] = {
      {"AAC 5.1", extensible(255, {0x12, 0x30}), 255, true},
      {"AAC without a configuration", extensible(255, {}), 255, false},
      {"AC3", extensible(0x2000, {}), 8192, false},
      {"a GUID of another kind", otherGuid, 65534, false},
      {"sub-format 0", extensible(0, {}), 65534, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const File f = soundFile(c.format, {100, 200});
    ASSERT_EQ(open(f), 1);
    EXPECT_EQ(info->audioFormatTag, c.tag);
    Bytes expected;
    for (const Chunk& ch : f.chunks) {
      if (c.adts) append(expected, adtsHeader(1, 4, 6, static_cast<uint32_t>(ch.data.size() + 7)));
      append(expected, ch.data);
    }
    EXPECT_EQ(info->audioBytes, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(readAll(ops, 4096), expected);
  }
}

TEST_F(AviReaderTest, RawAacSeekIntoAHeaderStartsAtIt) {
  const File f = soundFile(aacFormat(kLcStereo48k), {1994, 2000});
  ASSERT_EQ(open(f), 1);
  ASSERT_EQ(info->audioBytes, 4008);
  // 50 percent is byte 2004, 3 bytes into the second chunk's header.
  EXPECT_EQ(ops.Seek(50, 0), 2004);
  EXPECT_EQ(info->audioChunk, 1);
  EXPECT_EQ(info->audioChunkOffset, 0);
  Bytes expected = adtsHeader(1, 3, 2, 2007);
  append(expected, f.chunks[1].data);
  EXPECT_EQ(readAll(ops, 100), expected);
}

TEST_F(AviReaderTest, AdtsConfigurations) {
  struct Case {
    const char* name;
    Bytes config;
    bool prefixed;
    uint8_t profile, sampling, channels;
  } cases[] = {
      {"LC stereo 48k", {0x11, 0x90}, true, 1, 3, 2},
      {"LC 5.1 44.1k", {0x12, 0x30}, true, 1, 4, 6},
      {"main mono 8k", {0x0D, 0x88}, true, 0, 11, 1},
      {"explicit 44100", {0x17, 0x80, 0x56, 0x22, 0x10}, true, 1, 4, 2},
      {"SBR on LC 24k", {0x2B, 0x11, 0x88}, true, 1, 6, 2},
      {"explicit 12345", {0x17, 0x80, 0x18, 0x1C, 0x90}, false, 0, 0, 0},
      {"program config channels", {0x11, 0x80}, false, 0, 0, 0},
      {"object type 31 escape", {0xF8, 0x26, 0x40}, false, 0, 0, 0},
      {"ER object type 23", {0xB9, 0x90}, false, 0, 0, 0},
      {"one byte", {0x11}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const File f = soundFile(aacFormat(c.config), {100, 200});
    ASSERT_EQ(open(f), 1);
    Bytes expected;
    for (const Chunk& ch : f.chunks) {
      if (c.prefixed) append(expected, adtsHeader(c.profile, c.sampling, c.channels, static_cast<uint32_t>(ch.data.size() + 7)));
      append(expected, ch.data);
    }
    EXPECT_EQ(info->audioBytes, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(readAll(ops, 4096), expected);
  }
}

// Stream formats the prefixes cannot be made from, and chunks that already
// carry their frame headers: the chunks are delivered as they are.
TEST_F(AviReaderTest, NoPrefixWithoutAUsableFormat) {
  Bytes shortExtensible = extensibleFormat();
  shortExtensible.resize(30);
  Bytes noExtra = waveFormat(65534, 6, 44100, 16);
  put16(noExtra, 0);
  Bytes claimsMore = aacFormat(kLcStereo48k);
  claimsMore[16] = 4;  // four extra bytes claimed, two present
  Bytes bareAac = waveFormat(255);
  put16(bareAac, 0);
  Bytes extensibleLong = extensibleFormat();
  extensibleLong[16] = 0xFF;  // more extra bytes than the format holds
  Bytes adtsChunk = adtsHeader(1, 3, 2, 100);
  append(adtsChunk, pattern(93, 5));
  struct Case {
    const char* name;
    Bytes format;
    std::vector<Bytes> chunks;
  } cases[] = {
      {"extensible cut short", shortExtensible, {pattern(120, 1)}},
      {"extensible without its extra bytes", noExtra, {pattern(120, 1)}},
      {"extensible claiming more than it holds", extensibleLong, {pattern(120, 1)}},
      {"AAC configuration cut short", claimsMore, {pattern(120, 1)}},
      {"AAC without a configuration", bareAac, {pattern(120, 1)}},
      {"AAC tag, 16-byte format", waveFormat(255), {pattern(120, 1)}},
      {"ADTS chunks with a configuration", aacFormat(kLcStereo48k), {Bytes{}, adtsChunk, adtsChunk}},
      {"PCM tag with an extensible layout", [] {
         Bytes b = extensibleFormat();
         b[0] = 1;
         b[1] = 0;
         return b;
       }(), {pattern(120, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f;
    Stream s = audio(0, static_cast<uint16_t>(c.format[0] | c.format[1] << 8));
    s.format = c.format;
    f.streams = {s};
    Bytes raw;
    for (const Bytes& data : c.chunks) {
      f.chunks.push_back({"00wb", data});
      append(raw, data);
    }
    ASSERT_EQ(open(f), 1);
    EXPECT_EQ(info->audioBytes, static_cast<int32_t>(raw.size()));
    EXPECT_EQ(readAll(ops, 4096), raw);
  }
}

}  // namespace
