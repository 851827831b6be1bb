// AVI files over 1 GiB: OpenDML files (a super index a stream, standard
// indexes in every RIFF list, "AVIX" lists after the first) written by the
// project's writer as sparse files, read through the real input layers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/library.h"
#include "platform/text.h"
#include "tests/support/avi_writer.h"
#include "tests/support/temp_home.h"

namespace {

using avi_writer::OpenDml;
using media::avi::reader;

class BigFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/lvx-big-avi-XXXXXX";
    folder = mkdtemp(pattern);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void SetUp() override { media::initializeAviReader(&ops); }
  void TearDown() override { ops.Close(); }

  // Writes (once per name) and opens an OpenDML file; 1 when opened.
  int32_t open(const std::string& name, const OpenDml& layout, int32_t useCache = 0) {
    const std::string path = folder + "/" + name;
    if (!std::filesystem::exists(path)) {
      written = avi_writer::writeOpenDml(path, layout);
      EXPECT_TRUE(written.ok);
    }
    const std::u16string wide = plat::fromUtf8(path);
    return ops.Open(wide.c_str(), useCache, 1 << 20, &info);
  }

  // Reads frames from the current one to the end; false at the first whose
  // bytes are not the writer's.
  bool readToEnd(int32_t* count) {
    static uint8_t frame[kCompressedFrameBufferSize];
    *count = 0;
    for (;;) {
      const int32_t n = info->currentFrame;
      const int32_t length = ops.ReadVideoFrame(frame, 0);
      if (length < 0) return true;
      const avi_writer::Bytes expected = avi_writer::openDmlVideo(n);
      if (length != static_cast<int32_t>(expected.size()) || !std::equal(expected.begin(), expected.end(), frame)) {
        ADD_FAILURE() << "frame " << n << " is not the one written";
        return false;
      }
      ++*count;
    }
  }

  static std::string folder;
  static avi_writer::OpenDmlWritten written;
  lvx::test::TempHome home;
  ReaderOps ops{};
  MediaInfo* info = nullptr;
};
std::string BigFiles::folder;
avi_writer::OpenDmlWritten BigFiles::written;

// 50 frames 48 MiB apart: 2.4 GB in three RIFF lists, of which a few
// hundred kilobytes are on the disk.
const OpenDml kBig{};

TEST_F(BigFiles, ASparseFileOverTwoGigabytesOpensWithItsWholeLength) {
  for (int32_t useCache : {0, 1}) {
    SCOPED_TRACE(useCache ? "InputMediaCache.dll" : "InputMedia.dll");
    ASSERT_EQ(open("big.avi", kBig, useCache), 1);
    EXPECT_GT(std::filesystem::file_size(folder + "/big.avi"), uint64_t{2} << 30);
    struct stat on{};
    ASSERT_EQ(stat((folder + "/big.avi").c_str(), &on), 0);
    EXPECT_LT(on.st_blocks * 512, 16 << 20) << "the padding should be holes";
    EXPECT_EQ(info->frameCount, kBig.frames);
    EXPECT_EQ(reader.videoIndexCount, kBig.frames);
    EXPECT_EQ(info->audioBytes, kBig.frames * kBig.audioBytesPerFrame);
    EXPECT_EQ(info->audioChunkCount, kBig.frames);
    EXPECT_GT(reader.videoIndex[kBig.frames - 1].position, int64_t{INT32_MAX});
    ops.Close();
  }
}

TEST_F(BigFiles, ItsLastFramesPlayAndItSeeksTo99Percent) {
  ASSERT_EQ(open("big.avi", kBig), 1);
  ASSERT_GE(written.riffLists, 3);
  // 99 percent of 50 frames is frame 49; the key frame before it is 40.
  EXPECT_EQ(ops.Seek(99, 0), (kBig.frames - 40) * kBig.audioBytesPerFrame);
  EXPECT_EQ(info->currentFrame, 40);
  EXPECT_EQ(ops.IsKeyFrame(40), 1);
  EXPECT_EQ(ops.IsKeyFrame(41), 0);
  int32_t count = 0;
  ASSERT_TRUE(readToEnd(&count));
  EXPECT_EQ(count, 10);
  EXPECT_DOUBLE_EQ(ops.GetPositionPercent(), 100.0);
  // The sound from frame 40 on is the chunks written there, in order.
  ops.Seek(40, 1);
  std::vector<uint8_t> sound(static_cast<size_t>(10 * kBig.audioBytesPerFrame) + 100);
  ASSERT_EQ(ops.ReadAudio(sound.data(), static_cast<int32_t>(sound.size())), 10 * kBig.audioBytesPerFrame);
  for (int32_t n = 40; n < kBig.frames; ++n) {
    const avi_writer::Bytes expected = avi_writer::openDmlAudio(n, kBig);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sound.begin() + (n - 40) * kBig.audioBytesPerFrame))
        << "audio of frame " << n;
  }
}

// The legacy index covers the first RIFF list only; without the super
// indexes that is all there is, as before.
TEST_F(BigFiles, WithoutSuperIndexesTheLegacyIndexIsReadAsBefore) {
  OpenDml layout = kBig;
  layout.superIndex = false;
  ASSERT_EQ(open("idx1-only.avi", layout), 1);
  EXPECT_EQ(info->frameCount, kBig.frames);
  EXPECT_EQ(reader.videoIndexCount, written.framesInFirstList);
  EXPECT_LT(written.framesInFirstList, kBig.frames);
  EXPECT_EQ(info->audioBytes, written.framesInFirstList * kBig.audioBytesPerFrame);
  int32_t count = 0;
  ASSERT_TRUE(readToEnd(&count));
  EXPECT_EQ(count, written.framesInFirstList);
}

// A small OpenDML file (one RIFF list) is read by its OpenDML index too,
// which tells key frames as "idx1" does.
TEST_F(BigFiles, ASmallOpenDmlFileReadsTheSameByEitherIndex) {
  OpenDml small = kBig;
  small.padding = 4096;
  ASSERT_EQ(open("small.avi", small), 1);
  ASSERT_EQ(written.riffLists, 1);
  EXPECT_EQ(reader.videoIndexCount, small.frames);
  std::vector<media::avi::VideoIndexEntry> odml(reader.videoIndex, reader.videoIndex + reader.videoIndexCount);
  // Without the super indexes the header list is shorter: positions count from the movie data.
  for (media::avi::VideoIndexEntry& e : odml) e.position -= reader.moviStart;
  ops.Close();
  small.superIndex = false;
  ASSERT_EQ(open("small-idx1.avi", small), 1);
  ASSERT_EQ(reader.videoIndexCount, small.frames);
  for (int32_t n = 0; n < small.frames; ++n) {
    EXPECT_EQ(reader.videoIndex[n].position - reader.moviStart, odml[n].position) << n;
    EXPECT_EQ(reader.videoIndex[n].size, odml[n].size) << n;
    EXPECT_EQ(reader.videoIndex[n].keyFrame, odml[n].keyFrame) << n;
  }
}

// An input layer with only the four 32-bit exports cannot reach past 2 GiB:
// the file is refused with the reason, not played in part.
TEST_F(BigFiles, AnInputLayerWithoutSixtyFourBitSeeksRefusesTheFileAndSaysWhy) {
  plat::HMODULE real = plat::LoadLibrary(u"InputMedia.dll");
  ASSERT_NE(real, nullptr);
  plat::registerInProcessLibrary(u"InputMedia.dll",
                                 {{"InputMediaOpen", plat::GetProcAddress(real, "InputMediaOpen")},
                                  {"InputMediaRead", plat::GetProcAddress(real, "InputMediaRead")},
                                  {"InputMediaSeek", plat::GetProcAddress(real, "InputMediaSeek")},
                                  {"InputMediaClose", plat::GetProcAddress(real, "InputMediaClose")}});
  EXPECT_EQ(open("big.avi", kBig), 0);
  ASSERT_NE(media::avi::loadErrorText(), nullptr);
  EXPECT_NE(plat::WString(media::avi::loadErrorText()).find(u"larger than 2 GB"), plat::WString::npos);
  ops.Close();
  // The same layer still reads the files it can reach.
  OpenDml small = kBig;
  small.padding = 4096;
  EXPECT_EQ(open("small.avi", small), 1);
  EXPECT_EQ(media::avi::loadErrorText(), nullptr);
  EXPECT_EQ(reader.videoIndexCount, small.frames);
  ops.Close();
  plat::unregisterInProcessLibrary(u"InputMedia.dll");
  plat::FreeLibrary(real);
}

}  // namespace
