// The built-in AVI reader's entry points on writer-made files: frame and
// audio reads, seeks, the audio re-alignment, the position and Close.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/media/reader_fixture.h"

namespace {

using namespace avi_writer;

Bytes readFrame(const ReaderOps& ops, int32_t mayDrop, int32_t* length) {
  *length = ops.ReadVideoFrame(media::compressedFrameBuffer, mayDrop);
  if (*length <= 0) return {};
  return Bytes(media::compressedFrameBuffer, media::compressedFrameBuffer + *length);
}

// Frames of distinct contents; `keys` lists the key frames.
File framesFile(int frames, const std::vector<int>& keys, size_t frameBytes = 16) {
  File f;
  f.streams = {video(176, 144, frames)};
  for (int i = 0; i < frames; ++i) {
    const bool key = std::find(keys.begin(), keys.end(), i) != keys.end();
    f.chunks.push_back({"00dc", pattern(frameBytes + i % 3, static_cast<uint8_t>(i)), key ? 0x10u : 0u});
  }
  return f;
}

// Video frames interleaved with audio chunks of the given sizes (stream 1).
File avFile(int frames, const std::vector<size_t>& audioSizes, int keyEvery = 1) {
  File f;
  f.streams = {video(176, 144, frames), audio(0)};
  const size_t n = std::max<size_t>(frames, audioSizes.size());
  for (size_t i = 0; i < n; ++i) {
    if (i < static_cast<size_t>(frames)) {
      f.chunks.push_back({"00dc", pattern(8, static_cast<uint8_t>(i)), i % keyEvery == 0 ? 0x10u : 0u});
    }
    if (i < audioSizes.size()) f.chunks.push_back({"01wb", pattern(audioSizes[i], static_cast<uint8_t>(100 + i))});
  }
  return f;
}

// The concatenated audio of a file, as the reader should deliver it.
Bytes audioOf(const File& f, const std::string& id = "01wb") {
  Bytes all;
  for (const Chunk& c : f.chunks) {
    if (c.id == id) append(all, c.data);
  }
  return all;
}

TEST_F(AviReaderTest, ReadVideoFrameDeliversEachFrameInTurnThenTheEnd) {
  const File f = framesFile(4, {0, 2});
  ASSERT_EQ(open(f), 1);
  for (int i = 0; i < 4; ++i) {
    int32_t length = 0;
    EXPECT_EQ(readFrame(ops, 0, &length), f.chunks[i].data) << i;
    EXPECT_EQ(info->currentFrame, i + 1);
  }
  // At or past the index: the end of the video, nothing read, no move.
  const int64_t reads = input.stats().reads;
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 1), 0);
  EXPECT_EQ(input.stats().reads, reads);
  EXPECT_EQ(info->currentFrame, 4);
}

TEST_F(AviReaderTest, FrameCountBeyondATruncatedIndexEndsTheVideo) {
  File f = framesFile(3, {0});
  f.streams[0].length = 100;  // the header promises more frames than there are
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->frameCount, 100);
  int32_t length = 0;
  for (int i = 0; i < 3; ++i) readFrame(ops, 0, &length);
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
}

// A file cut short loses its index chunk at the end: the frames found in its
// movie data are all the item has, whatever its header promised.
TEST_F(AviReaderTest, FileWithoutItsIndexChunkIsAsLongAsTheFramesItHolds) {
  File f = framesFile(3, {0});
  f.streams[0].length = 100;
  f.index = Index::Missing;
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->frameCount, 3);
  int32_t length = 0;
  for (int i = 0; i < 3; ++i) readFrame(ops, 0, &length);
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
  // More frames in the data than the header counts: the header's count holds.
  f.streams[0].length = 2;
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(info->frameCount, 2);
}

TEST_F(AviReaderTest, MayDropSkipsAFrameOnlyWhenAKeyFrameFollows) {
  const File f = framesFile(4, {0, 2});
  ASSERT_EQ(open(f), 1);
  int32_t length = 0;
  // Frame 0 is followed by frame 1, not a key frame: read normally.
  EXPECT_EQ(readFrame(ops, 1, &length), f.chunks[0].data);
  // Frame 1 is followed by key frame 2: dropped without a read.
  const int64_t reads = input.stats().reads;
  EXPECT_EQ(ops.ReadVideoFrame(media::compressedFrameBuffer, 1), 0);
  EXPECT_EQ(input.stats().reads, reads);
  EXPECT_EQ(info->currentFrame, 2);
  EXPECT_EQ(readFrame(ops, 1, &length), f.chunks[2].data);
  // The last frame has nothing after it to look at: it is read.
  EXPECT_EQ(readFrame(ops, 1, &length), f.chunks[3].data);
}

TEST_F(AviReaderTest, AFrameLongerThanTheBufferIsDroppedAndCounted) {
  File f = framesFile(3, {0});
  f.chunks[1].data = pattern(kCompressedFrameBufferSize + 1, 3);
  f.chunks[2].data = pattern(kCompressedFrameBufferSize, 4);
  ASSERT_EQ(open(f), 1);
  // A guard byte past the buffer would show a write past its end under ASan
  // only; here the frame must simply not be copied.
  std::memset(media::compressedFrameBuffer, 0xAB, kCompressedFrameBufferSize);
  int32_t length = 0;
  readFrame(ops, 0, &length);
  const int64_t reads = input.stats().reads;
  EXPECT_EQ(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
  EXPECT_EQ(input.stats().reads, reads);
  EXPECT_EQ(media::avi::droppedOversizeFrames(), 1);
  EXPECT_EQ(info->currentFrame, 2);
  // A frame that fills the buffer exactly is delivered whole.
  EXPECT_EQ(readFrame(ops, 0, &length), f.chunks[2].data);
  EXPECT_EQ(media::avi::droppedOversizeFrames(), 1);
  // A new Open starts counting again.
  ASSERT_EQ(open(f), 1);
  EXPECT_EQ(media::avi::droppedOversizeFrames(), 0);
}

TEST_F(AviReaderTest, ReadAudioRunsAcrossChunksAndStopsAtTheEnd) {
  const File f = avFile(3, {100, 60, 7});
  ASSERT_EQ(open(f), 1);
  const Bytes all = audioOf(f);
  std::vector<uint8_t> buffer(400, 0);
  EXPECT_EQ(ops.ReadAudio(buffer.data(), 0), 0);
  EXPECT_EQ(ops.ReadAudio(buffer.data(), -5), 0);
  // 90 from the first chunk, then 30 spanning the first and second.
  ASSERT_EQ(ops.ReadAudio(buffer.data(), 90), 90);
  ASSERT_EQ(ops.ReadAudio(buffer.data() + 90, 30), 30);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 120), Bytes(all.begin(), all.begin() + 120));
  // The rest: fewer bytes than asked, then none.
  ASSERT_EQ(ops.ReadAudio(buffer.data() + 120, 200), 47);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 167), all);
  EXPECT_EQ(ops.ReadAudio(buffer.data(), 10), 0);
}

TEST_F(AviReaderTest, SeekByPercentLandsOnTheKeyFrameAtOrBefore) {
  struct Case {
    std::vector<int> keys;
    int32_t percent;
    int32_t frame;
  };
  std::vector<int> every100, every130;
  for (int i = 0; i < 1000; i += 100) every100.push_back(i);
  for (int i = 0; i < 1000; i += 130) every130.push_back(i);
  const Case cases[] = {
      {every100, 50, 500}, {every130, 50, 390}, {every100, 99, 900},
      {every100, 0, 0},    {{50}, 3, 0},  // frame 0 ends the search even unflagged
  };
  for (const Case& c : cases) {
    ASSERT_EQ(open(framesFile(1000, c.keys, 1)), 1);
    EXPECT_EQ(ops.Seek(c.percent, 0), 1) << c.percent;  // no audio stream
    EXPECT_EQ(info->currentFrame, c.frame) << c.percent;
    EXPECT_DOUBLE_EQ(ops.GetPositionPercent(), c.frame / 10.0);
  }
}

TEST_F(AviReaderTest, SeekByFrameNumberAndTheNextRead) {
  const File f = framesFile(10, {0, 4, 8});
  ASSERT_EQ(open(f), 1);
  ops.Seek(7, 1);
  EXPECT_EQ(info->currentFrame, 4);
  int32_t length = 0;
  EXPECT_EQ(readFrame(ops, 0, &length), f.chunks[4].data);
  // Beyond the index: the last frame's key frame.
  ops.Seek(5000, 1);
  EXPECT_EQ(info->currentFrame, 8);
}

// The audio byte for the new frame, pushed off its 4-byte boundary by its own
// remainder, and the 1000-byte chunk rule.
TEST_F(AviReaderTest, SeekMovesTheAudioToTheMatchingByte) {
  struct Case {
    size_t chunkBytes;
    int32_t percent;
  };
  for (const Case c : {Case{1000, 50}, Case{1001, 50}, Case{1333, 30}, Case{4001, 70}}) {
    const File f = avFile(100, std::vector<size_t>(100, c.chunkBytes));
    ASSERT_EQ(open(f), 1);
    const int32_t total = info->audioBytes;
    ASSERT_EQ(total, static_cast<int32_t>(100 * c.chunkBytes));
    const int32_t frame = c.percent;  // 100 frames, all key frames
    int64_t byte = static_cast<int64_t>(static_cast<double>(frame) / 100 * total);
    byte += byte % 4;
    EXPECT_EQ(ops.Seek(c.percent, 0), total - byte) << c.chunkBytes;
    const int32_t chunk = static_cast<int32_t>(byte / static_cast<int64_t>(c.chunkBytes));
    EXPECT_EQ(info->audioChunk, chunk);
    const int32_t offset = c.chunkBytes > 1000 ? static_cast<int32_t>(byte - chunk * c.chunkBytes) : 0;
    EXPECT_EQ(info->audioChunkOffset, offset) << c.chunkBytes;
    // The next read starts there.
    const Bytes all = audioOf(f);
    uint8_t got[16];
    ASSERT_EQ(ops.ReadAudio(got, 16), 16);
    const size_t from = chunk * c.chunkBytes + offset;
    EXPECT_EQ(Bytes(got, got + 16), Bytes(all.begin() + from, all.begin() + from + 16));
  }
}

// A seek leaves the input layer where the next read of either stream
// starts: at the earlier of the audio chunk (with its offset) and the target
// key frame, whichever of the two the file stores first.
TEST_F(AviReaderTest, SeekLeavesTheInputAtTheEarlierOfTheSoundAndThePicture) {
  for (bool soundFirst : {true, false}) {
    SCOPED_TRACE(soundFirst ? "sound stored first" : "picture stored first");
    File f;
    f.streams = {video(176, 144, 100), audio(0)};
    std::vector<Chunk> frames, sound;
    for (int i = 0; i < 100; ++i) {
      frames.push_back({"00dc", pattern(8, static_cast<uint8_t>(i)), 0x10u});
      sound.push_back({"01wb", pattern(2001, static_cast<uint8_t>(100 + i))});
    }
    for (const std::vector<Chunk>* part : soundFirst ? std::vector{&sound, &frames}
                                                     : std::vector{&frames, &sound}) {
      f.chunks.insert(f.chunks.end(), part->begin(), part->end());
    }
    const Written w = write(f);
    ASSERT_EQ(open(w.bytes), 1);
    ops.Seek(30, 0);
    ASSERT_EQ(info->currentFrame, 30);
    ASSERT_GT(info->audioChunkOffset, 0);  // inside its chunk
    const size_t firstSound = soundFirst ? 0 : 100, firstFrame = soundFirst ? 100 : 0;
    const int64_t soundAt = w.dataPositions[firstSound + info->audioChunk] + info->audioChunkOffset;
    const int64_t pictureAt = w.dataPositions[firstFrame + 30];
    EXPECT_EQ(input.stats().position, soundFirst ? soundAt : pictureAt);
  }
}

TEST_F(AviReaderTest, SeekWithoutAnAudioStreamLeavesTheAudioAlone) {
  ASSERT_EQ(open(framesFile(20, {0, 10})), 1);
  EXPECT_EQ(ops.Seek(60, 0), 1);
  EXPECT_EQ(info->currentFrame, 10);
  EXPECT_EQ(info->audioChunk, 0);
  EXPECT_EQ(info->audioChunkOffset, 0);
  EXPECT_EQ(ops.SyncAudioToVideo(), 0);
}

TEST_F(AviReaderTest, SyncAudioToVideoFollowsTheCurrentFrame) {
  const File f = avFile(10, std::vector<size_t>(10, 2000));
  ASSERT_EQ(open(f), 1);
  int32_t length = 0;
  for (int i = 0; i < 6; ++i) readFrame(ops, 0, &length);
  // 6 / 10 of 20000 = 12000, a multiple of 4.
  EXPECT_EQ(ops.SyncAudioToVideo(), 8000);
  EXPECT_EQ(info->audioChunk, 6);
  EXPECT_EQ(info->audioChunkOffset, 0);
}

TEST_F(AviReaderTest, PositionPercentOfAnAudioOnlyFileFollowsTheSound) {
  File f;
  f.streams = {audio(0)};
  for (int i = 0; i < 4; ++i) f.chunks.push_back({"00wb", pattern(2500, static_cast<uint8_t>(i))});
  ASSERT_EQ(open(f), 1);
  ASSERT_EQ(info->frameCount, 0);
  EXPECT_DOUBLE_EQ(ops.GetPositionPercent(), 0.0);
  uint8_t buffer[2500];
  ASSERT_EQ(ops.ReadAudio(buffer, 2500), 2500);
  ASSERT_EQ(ops.ReadAudio(buffer, 2500), 2500);
  EXPECT_DOUBLE_EQ(ops.GetPositionPercent(), 50.0);
  // A seek by percent moves the sound: 25 % of 10000 bytes.
  EXPECT_EQ(ops.Seek(25, 0), 7500);
  EXPECT_DOUBLE_EQ(ops.GetPositionPercent(), 25.0);
  EXPECT_EQ(ops.SyncAudioToVideo(), 7500);
}

TEST_F(AviReaderTest, IsKeyFrameInsideAndOutsideTheIndex) {
  ASSERT_EQ(open(framesFile(5, {0, 3})), 1);
  const int32_t expected[] = {1, 0, 0, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ops.IsKeyFrame(i), expected[i]) << i;
  EXPECT_EQ(ops.IsKeyFrame(5), 0);
  EXPECT_EQ(ops.IsKeyFrame(-1), 0);
  EXPECT_EQ(ops.IsKeyFrame(INT32_MAX), 0);
}

TEST_F(AviReaderTest, OpenChoosesTheInputLayerByUseCache) {
  const Bytes bytes = avi_writer::write(framesFile(2, {0})).bytes;
  ASSERT_EQ(open(bytes, 1), 1);
  EXPECT_EQ(input.stats().library, u"InputMediaCache.dll");
  EXPECT_EQ(info->useCache, 1);
  ASSERT_EQ(open(bytes, 0), 1);
  EXPECT_EQ(input.stats().library, u"InputMedia.dll");
  EXPECT_EQ(info->useCache, 0);
}

TEST_F(AviReaderTest, AnInputThatCannotOpenFailsWithoutTouchingTheCallersPointer) {
  input.setOpenFails(true);
  MediaInfo* mine = reinterpret_cast<MediaInfo*>(0x1);
  input.setBytes(avi_writer::write(framesFile(2, {0})).bytes);
  EXPECT_EQ(ops.Open(u"/test/movie.avi", 0, 65536, &mine), 0);
  EXPECT_EQ(mine, reinterpret_cast<MediaInfo*>(0x1));
  EXPECT_EQ(reader().input, nullptr);
  EXPECT_EQ(ops.Close(), 1);
  EXPECT_EQ(input.stats().closes, 0);
}

TEST_F(AviReaderTest, APathTooLongForTheRecordIsNotOpened) {
  input.setBytes(avi_writer::write(framesFile(2, {0})).bytes);
  std::u16string path(199, u'a');
  MediaInfo* got = nullptr;
  EXPECT_EQ(ops.Open(path.c_str(), 0, 65536, &got), 1);
  EXPECT_EQ(input.stats().path, path);
  ops.Close();
  path.push_back(u'b');
  got = nullptr;
  EXPECT_EQ(ops.Open(path.c_str(), 0, 65536, &got), 0);
  EXPECT_EQ(got, nullptr);
}

TEST_F(AviReaderTest, CloseReleasesEverythingAndMayBeRepeated) {
  ASSERT_EQ(open(avFile(3, {10, 10})), 1);
  EXPECT_EQ(ops.Close(), 1);
  EXPECT_EQ(reader().videoIndex, nullptr);
  EXPECT_EQ(reader().audioIndex, nullptr);
  EXPECT_EQ(reader().input, nullptr);
  EXPECT_EQ(input.stats().closes, 2);
  EXPECT_EQ(ops.Close(), 1);
  EXPECT_EQ(input.stats().closes, 2);
  // The record keeps its values after Close.
  EXPECT_EQ(info->frameCount, 3);
  // Nothing is read from a closed reader.
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
  uint8_t b[4];
  EXPECT_EQ(ops.ReadAudio(b, 4), 0);
}

TEST(AviReaderTable, FillsSlotsZeroToSevenOnly) {
  ReaderOps ops{};
  ops.Stop = reinterpret_cast<int32_t (*)()>(0x1);
  media::initializeAviReader(&ops);
  EXPECT_NE(ops.Open, nullptr);
  EXPECT_NE(ops.ReadAudio, nullptr);
  EXPECT_NE(ops.ReadVideoFrame, nullptr);
  EXPECT_NE(ops.Seek, nullptr);
  EXPECT_NE(ops.SyncAudioToVideo, nullptr);
  EXPECT_NE(ops.GetPositionPercent, nullptr);
  EXPECT_NE(ops.Close, nullptr);
  EXPECT_NE(ops.IsKeyFrame, nullptr);
  EXPECT_EQ(ops.SeekChapter, nullptr);
  EXPECT_EQ(ops.SeekWhilePlaying, nullptr);
}

}  // namespace
