// The http AVI reader's record: what its Open hands the player is what the
// built-in reader fills for the same file, read from disk or over http.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "media/reader.h"
#include "platform/library.h"
#include "platform/text.h"
#include "tests/avistream/stream_fixture.h"
#include "tests/support/avi_writer.h"
#include "tests/support/temp_home.h"

namespace streamtest {
namespace {

// The fields the player reads (title, time, Media Info, pacing, binding).
struct Seen {
  int32_t width, height;
  double framesPerSecond;
  std::string fourCC;
  int32_t frameCount, audioFormatTag, audioChannels, audioSampleRate, audioBitrate, audioBytes;
  int32_t keyFrameSizeLimit, selfPaced, chapterCount, currentFrame;
};

// The values are copied out, the four-character code into a string, so a comparison no longer
// needs the reader's record and fromBuiltIn can close its reader before it returns.
Seen seen(const MediaInfo& i) {
  return {i.width,          i.height,          i.framesPerSecond,        std::string(i.videoFourCC),
          i.frameCount,     i.audioFormatTag,  i.audioChannels,          i.audioSampleRate,
          i.audioBitrate,   i.audioBytes,      i.keyFrameSizeLimit,      static_cast<int32_t>(i.selfPaced),
          i.chapterCount,   i.currentFrame};
}

// `a` is the record under test and `b` the expected one. The order matters when exactAudioLength
// is false, since the tolerance is taken from `b`.
void expectSame(const Seen& a, const Seen& b, bool exactAudioLength = true) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.framesPerSecond, b.framesPerSecond);
  EXPECT_EQ(a.fourCC, b.fourCC);
  EXPECT_EQ(a.frameCount, b.frameCount);
  EXPECT_EQ(a.audioFormatTag, b.audioFormatTag);
  EXPECT_EQ(a.audioChannels, b.audioChannels);
  EXPECT_EQ(a.audioSampleRate, b.audioSampleRate);
  EXPECT_EQ(a.audioBitrate, b.audioBitrate);
  if (exactAudioLength) {
    EXPECT_EQ(a.audioBytes, b.audioBytes);
  } else {
    // One percent of the expected length: 400000 bytes allow a difference of 4000. A file without
    // sound allows none, so 0 must still be matched by 0.
    EXPECT_NEAR(a.audioBytes, b.audioBytes, b.audioBytes / 100.0);
  }
  EXPECT_EQ(a.keyFrameSizeLimit, b.keyFrameSizeLimit);
  EXPECT_EQ(a.selfPaced, b.selfPaced);
  EXPECT_EQ(a.chapterCount, b.chapterCount);
  EXPECT_EQ(a.currentFrame, b.currentFrame);
}

class StreamReader : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp early but TearDown still runs, so `library` and both tables start
  // out null and are checked there. NO_PROXY keeps the requests to the loopback server away from a
  // proxy named in the environment.
  void SetUp() override {
    ASSERT_FALSE(media().empty()) << "ffmpeg or openssl could not make the test files";
    setenv("NO_PROXY", "127.0.0.1", 1);
    library = plat::LoadLibrary(u"avistream.dll");
    ASSERT_NE(library, nullptr) << plat::toUtf8(plat::lastErrorText());
    auto init = reinterpret_cast<InitializeReaderFn>(plat::GetProcAddress(library, "InitializeReader"));
    ASSERT_NE(init, nullptr);
    init(&stream);
    media::initializeAviReader(&builtIn);
  }
  // The entries of `stream` point into the loaded library, so its Close has to run before
  // FreeLibrary. Close is also called when a test opened nothing or has closed already, and both
  // readers have to accept that.
  void TearDown() override {
    if (stream.Close) stream.Close();
    if (builtIn.Close) builtIn.Close();
    if (library) plat::FreeLibrary(library);
  }

  // Opens, copies and closes in one step, so the built-in reader holds no file between calls. A
  // failed Open is recorded as a test failure and gives an empty record instead of reading through
  // a null pointer.
  Seen fromBuiltIn(const std::string& clip) {
    const std::u16string path = plat::fromUtf8(media() + "/" + clip);
    MediaInfo* info = nullptr;
    EXPECT_EQ(builtIn.Open(path.c_str(), 0, 0, &info), 1) << clip;
    Seen s = info ? seen(*info) : Seen{};
    builtIn.Close();
    return s;
  }
  // Unlike fromBuiltIn this leaves the item open, because some tests go on to read frames and
  // sound from it. In the loops over several clips the next Open therefore follows without a Close
  // in between.
  Seen fromStream(const std::string& item) {
    const std::u16string path = plat::fromUtf8(item);
    MediaInfo* info = nullptr;
    EXPECT_EQ(stream.Open(path.c_str(), 0, 0, &info), 1) << item;
    return info ? seen(*info) : Seen{};
  }

  lvx::test::TempHome home;
  plat::HMODULE library = nullptr;
  ReaderOps stream{};
  ReaderOps builtIn{};
};

TEST_F(StreamReader, FillsTheSlotsOfAStreamReader) {
  EXPECT_NE(stream.Open, nullptr);
  EXPECT_NE(stream.Stop, nullptr);
  // These two entries have to stay null: the reader offers neither chapters nor seeking during
  // playback.
  EXPECT_EQ(stream.SeekChapter, nullptr);
  EXPECT_EQ(stream.SeekWhilePlaying, nullptr);
}

TEST_F(StreamReader, ALocalFileGivesTheBuiltInReadersRecord) {
  for (const char* clip : {"clip.avi", "pcm.avi", "video.avi"}) {
    SCOPED_TRACE(clip);
    const Seen expected = fromBuiltIn(clip);
    // Two empty records would compare equal, so the expected one must first show that it describes
    // a real file.
    EXPECT_GT(expected.frameCount, 0);
    expectSame(fromStream(media() + "/" + clip), expected);
  }
}

TEST_F(StreamReader, AServerWithRangeRequestsGivesTheBuiltInReadersRecord) {
  Server server({.ranges = true});
  ASSERT_GT(server.port(), 0);
  for (const char* clip : {"clip.avi", "pcm.avi", "video.avi"}) {
    SCOPED_TRACE(clip);
    expectSame(fromStream(server.url(clip)), fromBuiltIn(clip));
  }
}

// Without range requests the index at the end is not read: the audio length
// comes from the stream header, the rest as before.
TEST_F(StreamReader, AServerWithoutRangeRequestsGivesTheSameRecordButForTheIndex) {
  Server server({});
  ASSERT_GT(server.port(), 0);
  for (const char* clip : {"clip.avi", "pcm.avi", "video.avi"}) {
    SCOPED_TRACE(clip);
    expectSame(fromStream(server.url(clip)), fromBuiltIn(clip), false);
  }
}

// An OpenDML file over 2 GiB (sparse) read from disk: the whole of it, as the
// built-in reader reads it.
TEST_F(StreamReader, ALocalFileOverTwoGigabytesGivesTheBuiltInReadersRecord) {
  const avi_writer::OpenDml layout{};
  ASSERT_TRUE(avi_writer::writeOpenDml(media() + "/big.avi", layout).ok);
  const Seen expected = fromBuiltIn("big.avi");
  // Checking the built-in reader against the layout first shows which side is wrong when the
  // comparison below fails.
  EXPECT_EQ(expected.frameCount, layout.frames);
  EXPECT_EQ(expected.audioBytes, layout.frames * layout.audioBytesPerFrame);
  expectSame(fromStream(media() + "/big.avi"), expected);
  static uint8_t frame[kCompressedFrameBufferSize];
  // With 1 as the second argument the first is a frame number. The seek lands on the key frame at
  // or before it, so asking for the last frame makes the next read deliver frame 40.
  stream.Seek(layout.frames - 1, 1);
  const avi_writer::Bytes last = avi_writer::openDmlVideo(40);  // the key frame before the last
  ASSERT_EQ(stream.ReadVideoFrame(frame, 0), static_cast<int32_t>(last.size()));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), frame));
  // The reader is closed before the file is removed, as it still has it open; the further Close in
  // TearDown then finds nothing to do.
  stream.Close();
  std::filesystem::remove(media() + "/big.avi");
}

// Several RIFF lists ("AVIX" after the first) read in order: every frame
// and all the sound, also those past the first list, which "idx1" misses.
TEST_F(StreamReader, AnOpenDmlFileInSeveralListsReadsToItsEndInOrder) {
  avi_writer::OpenDml layout{};
  // The padding makes the frames large and the low limit starts a new list early, so a small file
  // is split into several lists. At least three are required below, which gives more than one list
  // after the first.
  layout.padding = 2000;
  layout.riffLimit = 40000;
  const avi_writer::OpenDmlWritten written = avi_writer::writeOpenDml(media() + "/lists.avi", layout);
  ASSERT_TRUE(written.ok);
  ASSERT_GE(written.riffLists, 3);
  for (bool ranges : {false, true}) {
    SCOPED_TRACE(ranges ? "with range requests" : "in order");
    Server server({.ranges = ranges});
    ASSERT_GT(server.port(), 0);
    const Seen seenOver = fromStream(server.url("lists.avi"));
    EXPECT_EQ(seenOver.frameCount, layout.frames);
    EXPECT_EQ(seenOver.audioBytes, layout.frames * layout.audioBytesPerFrame);
    static uint8_t frame[kCompressedFrameBufferSize];
    // Size and bytes are compared frame by frame, so a frame that is skipped, repeated or out of
    // order at the border of two lists is reported with its number.
    for (int32_t n = 0; n < layout.frames; ++n) {
      const avi_writer::Bytes expected = avi_writer::openDmlVideo(n);
      ASSERT_EQ(stream.ReadVideoFrame(frame, 0), static_cast<int32_t>(expected.size())) << n;
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), frame)) << n;
    }
    // Past the last frame the result must be negative, not an empty frame of size 0.
    EXPECT_LT(stream.ReadVideoFrame(frame, 0), 0);
    // Ten bytes more than the file holds are asked for, so the returned count proves that the
    // sound ends where it should and was not merely cut off by the buffer.
    std::vector<uint8_t> sound(static_cast<size_t>(layout.frames * layout.audioBytesPerFrame) + 10);
    ASSERT_EQ(stream.ReadAudio(sound.data(), static_cast<int32_t>(sound.size())),
              layout.frames * layout.audioBytesPerFrame);
    const avi_writer::Bytes last = avi_writer::openDmlAudio(layout.frames - 1, layout);
    // The ten spare bytes at the end stay unfilled, so the last frame's sound ends ten bytes
    // before the end of the buffer.
    EXPECT_TRUE(std::equal(last.begin(), last.end(), sound.end() - 10 - last.size()));
    stream.Close();
  }
}

// Local files seek as with the built-in reader; the position follows the frames.
TEST_F(StreamReader, ALocalFileSeeksAndReportsItsPosition) {
  const std::u16string path = plat::fromUtf8(media() + "/video.avi");
  MediaInfo* info = nullptr;
  ASSERT_EQ(stream.Open(path.c_str(), 0, 0, &info), 1);
  static uint8_t frame[kCompressedFrameBufferSize];
  for (int i = 0; i < 25; ++i) ASSERT_GT(stream.ReadVideoFrame(frame, 0), 0);
  // The position counts the frames read so far: 25 frames of a clip with 250 give 10 percent.
  EXPECT_DOUBLE_EQ(stream.GetPositionPercent(), 25 * 100.0 / info->frameCount);
  // With 0 as the second argument the first is a percentage. The reader may go back to an earlier
  // key frame but not past the middle, and `info` must show the new position without another Open.
  stream.Seek(50, 0);
  EXPECT_LE(info->currentFrame, info->frameCount / 2);
  EXPECT_EQ(stream.IsKeyFrame(info->currentFrame), 1);
}

}  // namespace
}  // namespace streamtest
