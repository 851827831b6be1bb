// Files that real muxers write and that break playback when read naively,
// and broken files: each opens with what is sound or fails the open, and
// never reads outside a buffer.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/media/reader_fixture.h"

namespace {

using namespace avi_writer;

File interleaved(int frames, size_t audioChunk, const std::string& audioId = "01wb") {
  File f;
  f.streams = {video(176, 144, frames), audio(0)};
  for (int i = 0; i < frames; ++i) {
    f.chunks.push_back({"00dc", pattern(20 + i, static_cast<uint8_t>(i)), i % 5 == 0 ? 0x10u : 0u});
    f.chunks.push_back({audioId, pattern(audioChunk, static_cast<uint8_t>(50 + i))});
  }
  return f;
}

Bytes concat(const File& f, const std::string& id) {
  Bytes all;
  for (const Chunk& c : f.chunks) {
    if (c.id == id) append(all, c.data);
  }
  return all;
}

Bytes frame(const ReaderOps& ops) {
  const int32_t n = ops.ReadVideoFrame(media::compressedFrameBuffer, 0);
  return n > 0 ? Bytes(media::compressedFrameBuffer, media::compressedFrameBuffer + n) : Bytes{};
}

Bytes allAudio(const ReaderOps& ops) {
  Bytes out;
  uint8_t buffer[777];
  for (int32_t n; (n = ops.ReadAudio(buffer, sizeof buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
  return out;
}

// Every frame and all the sound come out as written, whatever the index's base.
TEST_F(AviReaderTest, IndexOffsetsFromTheStartOfTheFileAreRecognised) {
  for (Index kind : {Index::Relative, Index::Absolute}) {
    File f = interleaved(12, 300);
    f.index = kind;
    ASSERT_EQ(open(f), 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(frame(ops), f.chunks[2 * i].data) << i;
    EXPECT_EQ(allAudio(ops), concat(f, "01wb"));
    EXPECT_EQ(ops.IsKeyFrame(5), 1);
    EXPECT_EQ(ops.IsKeyFrame(6), 0);
  }
}

TEST_F(AviReaderTest, WithoutAnIndexTheMovieChunksAreWalked) {
  File f = interleaved(7, 123);  // odd sizes: padded chunks
  f.index = Index::Missing;
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->indexEntryCount[0], 0);
  EXPECT_EQ(info->frameCount, 7);
  ASSERT_EQ(reader().videoIndexCount, 7);
  EXPECT_EQ(info->audioChunkCount, 7);
  EXPECT_EQ(info->audioBytes, 7 * 123);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(frame(ops), f.chunks[2 * i].data) << i;
  EXPECT_EQ(allAudio(ops), concat(f, "01wb"));
  // Chunk headers carry no key-frame flags: every frame is a seek point.
  EXPECT_EQ(ops.IsKeyFrame(3), 1);
}

TEST_F(AviReaderTest, WithoutAnIndexRecordListsAndOtherChunksAreWalkedThrough) {
  const File f = interleaved(2, 10);
  Bytes movi;
  append(movi, chunk("JUNK", pattern(5, 0)));
  append(movi, list("rec ", chunk("00dc", f.chunks[0].data)));
  append(movi, chunk("01wb", f.chunks[1].data));
  append(movi, chunk("00dc", f.chunks[2].data));
  Bytes body = headerList(f.streams);
  append(body, list("movi", movi));
  ASSERT_EQ(open(riff(body)), 1);
  ASSERT_EQ(reader().videoIndexCount, 2);
  EXPECT_EQ(frame(ops), f.chunks[0].data);
  EXPECT_EQ(frame(ops), f.chunks[2].data);
  EXPECT_EQ(allAudio(ops), f.chunks[1].data);
}

TEST_F(AviReaderTest, AnUnfinishedRecordingWithAMovieSizeOfZeroStillPlays) {
  const File f = interleaved(3, 40);
  Bytes movi;
  for (const Chunk& c : f.chunks) append(movi, chunk(c.id, c.data));
  Bytes body = headerList(f.streams);
  append(body, list("movi", movi, 0));
  ASSERT_EQ(open(riff(body)), 1);
  ASSERT_EQ(reader().videoIndexCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(ops), f.chunks[2 * i].data);
  EXPECT_EQ(allAudio(ops), concat(f, "01wb"));
}

// An extended file: further RIFF chunks after the first are walked past, and
// the walk goes on to the end of the input.
TEST_F(AviReaderTest, FurtherRiffChunksAreSkipped) {
  const File f = interleaved(3, 40);
  const Written w = avi_writer::write(f);
  Bytes bytes = w.bytes;
  append(bytes, riff(list("movi", chunk("00dc", pattern(500, 9))), "AVIX"));
  append(bytes, chunk("JUNK", pattern(33, 1)));
  ASSERT_EQ(open(bytes), 1);
  EXPECT_EQ(info->moviPosition, w.moviPosition);
  ASSERT_EQ(reader().videoIndexCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(ops), f.chunks[2 * i].data);
  EXPECT_EQ(allAudio(ops), concat(f, "01wb"));
}

TEST_F(AviReaderTest, AnAudioStreamThatIsStreamZeroCountsForSeeking) {
  File f;
  f.streams = {audio(0), video(176, 144, 10)};
  for (int i = 0; i < 10; ++i) {
    f.chunks.push_back({"00wb", pattern(2000, static_cast<uint8_t>(i))});
    f.chunks.push_back({"01dc", pattern(30, static_cast<uint8_t>(100 + i))});
  }
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->audioStream, 0);
  EXPECT_EQ(info->videoStream, 1);
  EXPECT_EQ(std::string(info->audioChunkId, 4), "00wb");
  EXPECT_EQ(std::string(info->videoChunkId, 4), "01db");
  ASSERT_EQ(info->audioBytes, 20000);
  // Half way: 10000 bytes of sound are left, not the no-audio answer 1.
  EXPECT_EQ(ops.Seek(50, 0), 10000);
  EXPECT_EQ(info->audioChunk, 5);
  EXPECT_EQ(frame(ops), f.chunks[11].data);
  EXPECT_EQ(ops.SyncAudioToVideo(), 20000 - 12000);
}

TEST_F(AviReaderTest, OnlyTheChosenAudioStreamIsIndexed) {
  File f;
  f.streams = {video(176, 144, 4), audio(0), audio(0)};
  for (int i = 0; i < 4; ++i) {
    f.chunks.push_back({"00dc", pattern(10, static_cast<uint8_t>(i))});
    f.chunks.push_back({"01wb", pattern(100, static_cast<uint8_t>(10 + i))});
    f.chunks.push_back({"02wb", pattern(80, static_cast<uint8_t>(20 + i))});
  }
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->audioStream, 1);
  EXPECT_EQ(info->audioChunkCount, 4);
  EXPECT_EQ(info->audioBytes, 400);
  const int32_t starts[] = {0, 100, 200, 300};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reader().audioIndex[i].startByte, starts[i]);
  EXPECT_EQ(allAudio(ops), concat(f, "01wb"));
}

// A file whose chunk numbers do not match its headers keeps every chunk.
TEST_F(AviReaderTest, AChosenStreamWithoutChunksFallsBackToEveryChunkOfItsKind) {
  File f;
  f.streams = {video(176, 144, 3), audio(0)};
  for (int i = 0; i < 3; ++i) {
    f.chunks.push_back({"02dc", pattern(10, static_cast<uint8_t>(i))});
    f.chunks.push_back({"03wb", pattern(50, static_cast<uint8_t>(10 + i))});
    f.chunks.push_back({"04wb", pattern(60, static_cast<uint8_t>(20 + i))});
  }
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(reader().videoIndexCount, 3);
  EXPECT_EQ(info->audioChunkCount, 6);
  EXPECT_EQ(info->audioBytes, 330);
  EXPECT_EQ(reader().audioIndex[5].startByte, 270);
}

TEST_F(AviReaderTest, AStreamHeaderThatClaimsAudioWithoutChunksHasNoAudio) {
  File f = interleaved(5, 0);
  f.chunks.erase(std::remove_if(f.chunks.begin(), f.chunks.end(), [](const Chunk& c) { return c.id == "01wb"; }),
                 f.chunks.end());
  f.streams[1].length = 999999;
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->audioBytes, 0);
  EXPECT_EQ(info->audioChunkCount, 0);
  EXPECT_EQ(reader().audioIndex, nullptr);
  uint8_t b[8];
  EXPECT_EQ(ops.ReadAudio(b, 8), 0);
  EXPECT_EQ(ops.Seek(40, 0), 1);
  EXPECT_EQ(info->currentFrame, 0);  // key frames every 5: 40 % of 5 = frame 2 -> 0
  EXPECT_EQ(ops.SyncAudioToVideo(), 0);
}

TEST_F(AviReaderTest, AnIndexWithoutVideoEntriesHasNoFrames) {
  File f = interleaved(3, 20);
  for (Chunk& c : f.chunks) c.indexed = c.id != "00dc";
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(reader().videoIndexCount, 0);
  EXPECT_EQ(info->audioChunkCount, 3);
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 1), 0);
  EXPECT_EQ(ops.IsKeyFrame(0), 0);
  ops.Seek(50, 0);
  EXPECT_EQ(info->currentFrame, 0);
}

TEST_F(AviReaderTest, IndexEntriesOutsideTheMovieDataDeliverNothing) {
  File f = interleaved(3, 20);
  const Written w = avi_writer::write(f);
  const uint32_t past = static_cast<uint32_t>(w.bytes.size() + 1000);
  f.extraEntries = {
      {"00dc", 0x10, past, 10},                 // past the end of the file
      {"00dc", 0x10, 0xFFFFFFF0u, 10},          // "before" the movie list: into the header
      {"00dc", 0x10, 4, 0x7FFFFFFF},            // a length past the end
      {"00dc", 0x10, 4, 0x80000000u},           // a negative length
      {"01wb", 0x00, past, 50},                 // sound from nowhere
  };
  const size_t fileSize = avi_writer::write(f).bytes.size();
  ASSERT_EQ(open(f), 1);
  ASSERT_EQ(reader().videoIndexCount, 7);
  for (int i = 0; i < 3; ++i) frame(ops);
  // Past the end, into the header, negative: no data. Running past the end:
  // the part that is in the file.
  const int32_t sizes[] = {0, 0, static_cast<int32_t>(fileSize) - (w.moviPosition + 8), 0};
  for (int i = 3; i < 7; ++i) {
    EXPECT_EQ(reader().videoIndex[i].size, sizes[i - 3]) << i;
    EXPECT_EQ(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), sizes[i - 3]) << i;
  }
  // The sound from nowhere adds no bytes.
  EXPECT_EQ(info->audioBytes, 60);
  EXPECT_EQ(allAudio(ops), concat(f, "01wb"));
}

TEST_F(AviReaderTest, BrokenHeadersOpenWithWhatIsSound) {
  struct Case {
    const char* name;
    Stream stream;
    int32_t width;
    int32_t height;
    int32_t frames;
    double fps;
  };
  Stream shortFormat = video(176, 144, 50);
  shortFormat.format.resize(8);  // no height
  Stream huge = video(1 << 20, 1 << 20, 50);
  Stream negative = video(-5, 144, 50);
  Stream rateZero = video(176, 144, 50, 0, 1);
  Stream rateNegative = video(176, 144, 50, -25, 1);
  Stream lengthNegative = video(176, 144, -1);
  const Case cases[] = {
      {"strf shorter than the size fields", shortFormat, 0, 0, 50, 25.0},
      {"absurd picture size", huge, 0, 0, 0, 25.0},
      {"negative width", negative, 0, 0, 0, 25.0},
      {"rate zero", rateZero, 176, 144, 50, 0.0},
      {"negative rate", rateNegative, 176, 144, 50, 0.0},
      {"negative length", lengthNegative, 176, 144, 0, 25.0},
  };
  for (const Case& c : cases) {
    File f;
    f.streams = {c.stream};
    f.chunks = {{"00dc", pattern(10, 1)}};
    ASSERT_EQ(open(f), 1) << c.name;
    EXPECT_EQ(info->width, c.width) << c.name;
    EXPECT_EQ(info->height, c.height) << c.name;
    EXPECT_EQ(info->frameCount, c.frames) << c.name;
    EXPECT_DOUBLE_EQ(info->framesPerSecond, c.fps) << c.name;
    if (!(c.fps > 0) || c.frames == 0) {
      EXPECT_EQ(info->keyFrameSizeLimit, INT32_MAX) << c.name;
    }
    ops.Seek(50, 0);
    ops.GetPositionPercent();
  }
}

TEST_F(AviReaderTest, AStreamHeaderTooShortForItsFieldsIsNotTaken) {
  Bytes header = strh("vids", "XVID", 1, 25, 50);
  header.resize(30);  // ends before the stream length
  Bytes strl = chunk("strh", header);
  append(strl, chunk("strf", bitmapFormat(176, 144)));
  Bytes body = list("hdrl", list("strl", strl));
  append(body, list("movi", chunk("00dc", pattern(10, 1))));
  ASSERT_EQ(open(riff(body)), 1);
  EXPECT_EQ(info->frameCount, 0);
  EXPECT_EQ(info->width, 0);
  EXPECT_STREQ(info->videoFourCC, "");
}

// Forged sizes in every place a size is read.
TEST_F(AviReaderTest, ForgedChunkSizesNeitherHangNorOverRead) {
  const File f = interleaved(4, 30);
  const Written w = avi_writer::write(f);
  const uint32_t forged[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u, 0, 1, 3};
  // Offsets of size fields: the RIFF size, the hdrl LIST, the first strh,
  // the movi LIST, the first movi chunk, the idx1 chunk.
  std::vector<size_t> at = {4, 16};
  const auto find = [&](const char* id, size_t from) {
    const auto it = std::search(w.bytes.begin() + from, w.bytes.end(), id, id + 4);
    return static_cast<size_t>(it - w.bytes.begin());
  };
  at.push_back(find("strh", 0) + 4);
  at.push_back(static_cast<size_t>(w.moviPosition) - 8);
  at.push_back(static_cast<size_t>(w.moviPosition) + 4);
  at.push_back(find("idx1", 0) + 4);
  for (size_t field : at) {
    for (uint32_t size : forged) {
      Bytes bytes = w.bytes;
      std::memcpy(bytes.data() + field, &size, 4);
      const int32_t opened = open(bytes);
      if (opened != 1) continue;
      // Whatever opened plays without reading outside the file's bytes.
      for (int i = 0; i < 10; ++i) ops.ReadVideoFrame(media::compressedFrameBuffer, i % 2);
      allAudio(ops);
      ops.Seek(50, 0);
      ops.Seek(3, 1);
      ops.SyncAudioToVideo();
      ops.GetPositionPercent();
    }
  }
  // An idx1 claiming 0x7fffffff bytes: the entries that are there count.
  Bytes bytes = w.bytes;
  const uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(bytes.data() + find("idx1", 0) + 4, &huge, 4);
  ASSERT_EQ(open(bytes), 1);
  EXPECT_EQ(reader().videoIndexCount, 4);
  EXPECT_EQ(info->audioBytes, 120);
}

TEST_F(AviReaderTest, AHeaderListLargerThanTheFileFailsTheOpen) {
  const Written w = avi_writer::write(interleaved(2, 10));
  Bytes bytes = w.bytes;
  const uint32_t huge = 0x40000000u;
  std::memcpy(bytes.data() + 16, &huge, 4);
  EXPECT_EQ(open(bytes), 0);
}

// Every prefix of a file opens or fails; whatever opens plays to its end.
TEST_F(AviReaderTest, TruncatedAnywhere) {
  File f = interleaved(3, 25);
  const Bytes whole = avi_writer::write(f).bytes;
  for (size_t length = 0; length <= whole.size(); ++length) {
    const int32_t opened = open(Bytes(whole.begin(), whole.begin() + length));
    if (length < 12) {
      EXPECT_EQ(opened, 0) << length;
    }
    if (opened != 1) continue;
    EXPECT_LE(reader().videoIndexCount, 3);
    for (int i = 0; i < 5; ++i) {
      const int32_t n = ops.ReadVideoFrame(media::compressedFrameBuffer, 0);
      EXPECT_LE(n, 22) << length;
    }
    EXPECT_LE(allAudio(ops).size(), 75u);
  }
  ASSERT_EQ(open(whole), 1);
  EXPECT_EQ(reader().videoIndexCount, 3);
}

}  // namespace
