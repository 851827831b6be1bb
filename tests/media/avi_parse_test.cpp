// The built-in AVI reader's parse: header check, top-level walk, the index
// build, stream headers and the derived fields, on writer-made files.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/media/reader_fixture.h"

namespace {

using namespace avi_writer;

// A small file: one video stream of `frames` frames, key frames every `keyEvery`.
File videoFile(int frames, int keyEvery = 1, size_t frameBytes = 32) {
  File f;
  f.streams = {video(176, 144, frames)};
  // Frame 0 is a key frame whatever `keyEvery` is: with 7, frames 0, 7 and 14 carry the flag. The
  // pattern seed wraps after 256 frames, so long files are better told apart by position than by
  // contents.
  for (int i = 0; i < frames; ++i) {
    f.chunks.push_back({"00dc", pattern(frameBytes, static_cast<uint8_t>(i)),
                        static_cast<uint32_t>(i % keyEvery == 0 ? 0x10 : 0)});
  }
  return f;
}

TEST_F(AviReaderTest, HeaderCheckAcceptsRiffAviOfAnySize) {
  struct Case {
    const char* name;
    std::string first12;
    int32_t opens;
  };
  // The literals are split before the form type because a hex escape takes in all the hex digits
  // that follow, and would swallow the A of "AVI ". The explicit length of 12 keeps the embedded
  // zero bytes.
  const Case cases[] = {
      {"riff avi", std::string("RIFF\x00\x00\x00\x00" "AVI ", 12), 1},
      {"riff avi, any size", std::string("RIFF\xff\xff\xff\xff" "AVI ", 12), 1},
      {"other id", std::string("RIFX\x00\x00\x00\x00" "AVI ", 12), 0},
      {"other form", std::string("RIFF\x00\x00\x00\x00" "WAVE", 12), 0},
      {"form without blank", std::string("RIFF\x00\x00\x00\x00" "AVIX", 12), 0},
  };
  for (const Case& c : cases) {
    Bytes bytes(c.first12.begin(), c.first12.end());
    // No movie list or index follows, so an open that returns 1 here needs neither.
    append(bytes, headerList({video(64, 48, 3)}));
    EXPECT_EQ(open(bytes), c.opens) << c.name;
  }
  // Fewer than 12 bytes: not an AVI file.
  EXPECT_EQ(open(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I'}), 0);
}

// When the form type is wrong, Open returns 0 but the caller's pointer is still set to the
// reader's own record.
TEST_F(AviReaderTest, FailedOpenStillHandsOutTheRecord) {
  Bytes bytes = riff({}, "WAVE");
  ASSERT_EQ(open(bytes), 0);
  EXPECT_EQ(info, &reader().info);
}

// The parse opens the input once and closes it; the second open, for playing, stays open, hence
// two opens and one close. Only the second open receives the caller's buffer number, here 123456.
TEST_F(AviReaderTest, OpensTheInputTwiceWithTheParseAndPlayNumbers) {
  ASSERT_EQ(open(avi_writer::write(videoFile(3)).bytes, 0, 123456), 1);
  const auto stats = input.stats();
  EXPECT_EQ(stats.opens, 2);
  EXPECT_EQ(stats.closes, 1);
  EXPECT_EQ(stats.firstOpenArgs[0], -1);
  EXPECT_EQ(stats.firstOpenArgs[1], 1000000);
  EXPECT_EQ(stats.openArgs[0], 4000000);
  EXPECT_EQ(stats.openArgs[1], 123456);
  EXPECT_EQ(stats.path, u"/test/movie.avi");
}

// Index sizes around the 1000-entry block: every entry is read, including
// when the last block is empty.
TEST_F(AviReaderTest, IndexBlocksOfAThousandKeepEveryEntry) {
  // 1000 and 2000 fill their blocks exactly, 999 and 1001 fall one entry to either side, and 2500
  // ends in a half-full block. Checking the last entry's position also catches an earlier block
  // that was lost or read twice.
  for (int frames : {1, 999, 1000, 1001, 2000, 2500}) {
    const Written w = avi_writer::write(videoFile(frames, 1, 2));
    ASSERT_EQ(open(w.bytes), 1) << frames;
    EXPECT_EQ(info->indexEntryCount[0], frames);
    EXPECT_EQ(info->indexEntryCount[1], frames);
    ASSERT_EQ(reader().videoIndexCount, frames);
    EXPECT_EQ(reader().videoIndex[frames - 1].position, w.dataPositions[frames - 1]) << frames;
    EXPECT_EQ(reader().videoIndex[frames - 1].size, 2);
  }
}

TEST_F(AviReaderTest, IndexGrowsPastFifteenThousandAndEndsAtItsExactSize) {
  const int frames = media::avi::kIndexGrowth + 1;
  // Empty frames keep the file small, yet their positions still differ by the chunk headers. Entry
  // 14999 is checked as well as the last one, because entries stored before the array grows must
  // survive the move.
  const Written w = avi_writer::write(videoFile(frames, 7, 0));
  ASSERT_EQ(open(w.bytes), 1);
  ASSERT_EQ(reader().videoIndexCount, frames);
  EXPECT_EQ(reader().videoIndex[frames - 1].position, w.dataPositions[frames - 1]);
  EXPECT_EQ(reader().videoIndex[frames - 1].keyFrame, (frames - 1) % 7 == 0 ? 1 : 0);
  EXPECT_EQ(reader().videoIndex[15000 - 1].position, w.dataPositions[15000 - 1]);
}

TEST_F(AviReaderTest, DbAndDcAreBothVideoAndAudioStartBytesRunOn) {
  File f;
  f.streams = {video(64, 48, 3), audio(0)};
  // The "00db" frame is given flags of 0, while the last "00dc" takes the default flags and is
  // expected to be a key frame.
  f.chunks = {{"00dc", pattern(10, 1)}, {"01wb", pattern(100, 2)}, {"00db", pattern(12, 3), 0},
              {"01wb", pattern(60, 4)}, {"00dc", pattern(14, 5)}, {"01wb", pattern(7, 6)}};
  const Written w = avi_writer::write(f);
  ASSERT_EQ(open(w.bytes), 1);
  ASSERT_EQ(reader().videoIndexCount, 3);
  EXPECT_EQ(reader().videoIndex[1].size, 12);
  EXPECT_EQ(reader().videoIndex[1].keyFrame, 0);
  EXPECT_EQ(reader().videoIndex[2].keyFrame, 1);
  ASSERT_EQ(info->audioChunkCount, 3);
  // Each start is the sum of the sizes before it: 0, then 100, then 100 + 60 = 160. The last 7
  // bytes bring the total to 167; the padding of an odd chunk is not counted.
  const int32_t starts[] = {0, 100, 160};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader().audioIndex[i].startByte, starts[i]);
    EXPECT_EQ(reader().audioIndex[i].position, w.dataPositions[1 + 2 * i]);
  }
  EXPECT_EQ(info->audioBytes, 167);
}

TEST_F(AviReaderTest, OtherIndexEntriesAreIgnored) {
  File f = videoFile(2);
  // Both inserts go to place 1, so the order becomes 00dc, ix00, 00pc, 00dc. "00pc" bears the
  // video stream's number, but only the dc and db endings make a frame.
  f.chunks.insert(f.chunks.begin() + 1, {"00pc", pattern(4, 9)});
  f.chunks.insert(f.chunks.begin() + 1, {"ix00", pattern(4, 9)});
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(reader().videoIndexCount, 2);
  EXPECT_EQ(info->audioChunkCount, 0);
}

TEST_F(AviReaderTest, StreamHeadersFillTheRecord) {
  File f;
  f.streams = {video(320, 240, 250, 30000, 1001, "DX50"), audio(0, 0x55)};
  f.chunks = {{"00dc", pattern(10, 1)}, {"01wb", pattern(100, 2)}};
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->width, 320);
  EXPECT_EQ(info->height, 240);
  EXPECT_DOUBLE_EQ(info->framesPerSecond, 30000.0 / 1001.0);
  EXPECT_STREQ(info->videoFourCC, "DX50");
  // The count comes from the stream header: the file holds a single frame chunk, and its index
  // does not lower the 250.
  EXPECT_EQ(info->frameCount, 250);
  EXPECT_EQ(info->videoStream, 0);
  EXPECT_EQ(info->audioStream, 1);
  EXPECT_EQ(info->audioFormatTag, 0x55);
  // The recorded id ends in "db" even though this file's chunk is "00dc", so it cannot be compared
  // whole with the ids in the file.
  EXPECT_EQ(std::string(info->videoChunkId, 4), "00db");
  EXPECT_EQ(std::string(info->audioChunkId, 4), "01wb");
  EXPECT_EQ(info->currentFrame, 0);
  // The wave format's channels, rate and byte rate (as bits a second): the
  // built-in PCM path reports them as the stream's header.
  EXPECT_EQ(info->audioChannels, 2);
  EXPECT_EQ(info->audioSampleRate, 44100);
  EXPECT_EQ(info->audioBitrate, 44100 * 4 * 8);
  EXPECT_EQ(info->moviPosition, avi_writer::write(f).moviPosition);
}

TEST_F(AviReaderTest, ScaleZeroLeavesTheFrameRateAtZero) {
  File f = videoFile(3);
  // Rate divided by scale would be a division by zero. Without a frame rate there is no running
  // time either, so the size limit falls back to its maximum.
  f.streams[0].scale = 0;
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->framesPerSecond, 0.0);
  EXPECT_EQ(info->keyFrameSizeLimit, INT32_MAX);
}

TEST_F(AviReaderTest, ASecondVideoStreamChangesNothingAndIsNotIndexed) {
  File f = videoFile(2);
  // Size, codec and length all differ from the first stream's, so a value taken from the wrong
  // header would show.
  f.streams.push_back(video(640, 480, 99, 25, 1, "MJPG"));
  f.chunks.push_back({"01dc", pattern(50, 7)});
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->width, 176);
  EXPECT_EQ(info->height, 144);
  EXPECT_STREQ(info->videoFourCC, "XVID");
  EXPECT_EQ(info->frameCount, 2);
  // Only the chosen video stream's chunks are frames of the picture.
  EXPECT_EQ(reader().videoIndexCount, 2);
}

TEST_F(AviReaderTest, TheLastHeaderListCounts) {
  File f = videoFile(2);
  // A second "hdrl" with other streams, placed before the movi list.
  Bytes body = headerList({video(64, 48, 2)});
  append(body, headerList({video(320, 240, 2, 25, 1, "MP42")}));
  Bytes movi;
  for (const Chunk& c : f.chunks) append(movi, chunk(c.id, c.data));
  append(body, list("movi", movi));
  std::vector<IndexEntry> entries;
  // Index offsets count from the list's "movi" type id, so the first chunk header is at 4. With
  // 32-byte frames the second is at 4 + 8 + 32 = 44. The even size matters, as this sum adds no
  // padding byte.
  uint32_t offset = 4;
  for (const Chunk& c : f.chunks) {
    entries.push_back({c.id, 0x10, offset, static_cast<uint32_t>(c.data.size())});
    offset += 8 + static_cast<uint32_t>(c.data.size());
  }
  append(body, chunk("idx1", idx1Data(entries)));
  ASSERT_EQ(open(riff(body)), 1);
  EXPECT_EQ(info->width, 320);
  EXPECT_STREQ(info->videoFourCC, "MP42");
  ASSERT_EQ(reader().videoIndexCount, 2);
}

TEST_F(AviReaderTest, AStreamNameBeforeTheFormatHidesTheFormat) {
  File f = videoFile(2);
  // The format is taken only when it directly follows the stream header, so the picture size stays
  // 0. The codec name survives because it comes from the stream header itself.
  f.streams[0].nameBetween = "Camera";
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->width, 0);
  EXPECT_EQ(info->height, 0);
  EXPECT_STREQ(info->videoFourCC, "XVID");
}

// Four times the video bytes per frame, after 4000 bytes per second for sound.
TEST_F(AviReaderTest, KeyFrameSizeLimit) {
  struct Case {
    int frames;
    int rate;
    int scale;
  };
  for (const Case c : {Case{50, 25, 1}, Case{300, 30000, 1001}, Case{100, 10, 1}}) {
    File f = videoFile(c.frames, 1, 400);
    f.streams[0].rate = c.rate;
    f.streams[0].scale = c.scale;
    const Bytes bytes = avi_writer::write(f).bytes;
    ASSERT_EQ(open(bytes), 1);
    const double spf = 1.0 / (static_cast<double>(c.rate) / c.scale);
    // The running time is cut to whole seconds before it is used: 300 frames at 30000/1001 last
    // 10.01 s and count as 10. The steps must round in the same order as the reader, or the limits
    // can differ slightly.
    const int32_t seconds = static_cast<int32_t>(c.frames * spf);
    // The whole file size counts, headers and index included, and the 4000 bytes a second are
    // taken off although this file has no sound.
    const int32_t perSecond = (static_cast<int32_t>(bytes.size()) - seconds * 32000 / 8) / seconds;
    EXPECT_EQ(info->keyFrameSizeLimit, static_cast<int32_t>(perSecond * spf * 4.0)) << c.frames;
  }
}

// Under a second of running time, or none known: no frame is a key frame by size.
TEST_F(AviReaderTest, KeyFrameSizeLimitWithoutARunningTime) {
  // Cut to whole seconds this is 0, which cannot serve as a divisor.
  File shortFile = videoFile(10);  // 0.4 s
  ASSERT_EQ(open(shortFile), 1);
  EXPECT_EQ(info->keyFrameSizeLimit, INT32_MAX);
  File audioOnly;
  audioOnly.streams = {audio(0)};
  audioOnly.chunks = {{"00wb", pattern(4000, 1)}};
  ASSERT_EQ(open(audioOnly), 1);
  EXPECT_EQ(info->frameCount, 0);
  EXPECT_EQ(info->keyFrameSizeLimit, INT32_MAX);
}

TEST_F(AviReaderTest, ASecondOpenForgetsTheFirstFilesAudio) {
  File withAudio;
  withAudio.streams = {video(64, 48, 1), audio(0, 0x55)};
  withAudio.chunks = {{"00dc", pattern(10, 1)}, {"01wb", pattern(100, 2)}};
  ASSERT_EQ(open(withAudio), 1);
  ASSERT_EQ(info->audioBytes, 100);
  // The same record is filled again with no Close by the test in between. A stale audio byte count
  // would make a silent file look as if it had sound, for instance to Seek.
  ASSERT_EQ(open(videoFile(2)), 1);
  EXPECT_EQ(info->audioBytes, 0);
  EXPECT_EQ(info->audioFormatTag, 0);
  EXPECT_EQ(info->audioChunkCount, 0);
  // 0 is also a valid stream number, so the absence of sound shows in the byte and chunk counts,
  // not here.
  EXPECT_EQ(info->audioStream, 0);
}

}  // namespace
