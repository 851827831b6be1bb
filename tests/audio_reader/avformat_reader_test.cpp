// The avformat reader, loaded the way the player loads it (the registry's
// format key names it for ".wav", ".flac", ".m4a", ".aac", ".opus" and
// ".wma"), over real files made by ffmpeg at test time: the stream it hands
// out is the wave decoder's packet stream, whole after every seek.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/reader.h"
#include "platform/text.h"
#include "tests/audio_reader/ffmpeg_file.h"
#include "tests/support/temp_home.h"

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct Kind {
  const char* name;
  const char* codec;
  const char* coding;  // what the "codc" chunk names
};
const Kind kKinds[] = {{"t.wav", "-c:a pcm_s16le", "pcm_s16le"}, {"t.flac", "-c:a flac", "flac"},
                       {"t.m4a", "-c:a aac", "aac"},            {"t.aac", "-c:a aac", "aac"},
                       {"t.opus", "-c:a libopus", "opus"},      {"t.wma", "-c:a wmav2", "wmav2"}};

class AvformatReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (media::readerOps.Close) media::readerOps.Close();
  }
  MediaInfo* open(const std::string& path) {
    wpath = plat::fromUtf8(path);
    EXPECT_EQ(media::selectReader(wpath.c_str(), false, false, nullptr), 0) << path;
    if (!media::readerOps.Open) return nullptr;
    MediaInfo* info = nullptr;
    return media::readerOps.Open(wpath.c_str(), 0, 0, &info) ? info : nullptr;
  }
  std::vector<uint8_t> readToEnd() {
    std::vector<uint8_t> all, buffer(4096);
    for (int32_t got; (got = media::readerOps.ReadAudio(buffer.data(), 4096)) > 0;)
      all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    return all;
  }
  lvx::test::TempHome home;
  plat::WString wpath;
};

// Walks packet headers from `from` to the end mark, which must end `bytes`:
// the number of packets, or -1 when a length runs past the end or the mark
// is missing or early.
int packetsIn(const std::vector<uint8_t>& bytes, size_t from) {
  int n = 0;
  size_t at = from;
  while (at < bytes.size()) {
    if (bytes.size() - at < 12) return -1;
    const uint32_t size = le32(&bytes[at]);
    if (size == 0) return at + 12 == bytes.size() ? n : -1;  // the end mark, last
    if (size > bytes.size() - at - 12) return -1;
    at += 12 + size;
    ++n;
  }
  return -1;
}

TEST_F(AvformatReaderTest, HandsOutThePacketStreamWholeFromTheStartAndAfterEverySeek) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string path = lvxtest::ffmpegFile(
        home.path(), k.name,
        "-f lavfi -i sine=frequency=440:duration=3 -ac 2 -metadata title=Sine -metadata artist=Someone " +
            std::string(k.codec));
    MediaInfo* info = open(path);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->audioFormatTag, 65535);
    EXPECT_EQ(info->frameCount, 0);
    EXPECT_EQ(info->audioChannels, 2);
    const std::vector<uint8_t> all = readToEnd();
    ASSERT_EQ(all.size(), size_t(info->audioBytes));
    ASSERT_GE(all.size(), 12u);
    ASSERT_EQ(std::memcmp(all.data(), "fmt ", 4), 0);
    const std::string text(all.begin(), all.begin() + 300);
    EXPECT_NE(text.find(std::string("codc")), std::string::npos);
    EXPECT_NE(text.find(k.coding), std::string::npos);
    if (std::string(k.name) != "t.aac") {  // an ADTS stream carries no tags
      EXPECT_NE(text.find("INAM"), std::string::npos);
      EXPECT_NE(text.find("Sine"), std::string::npos);
    }
    const size_t pkts = text.find("pkts");
    ASSERT_NE(pkts, std::string::npos);
    EXPECT_EQ(le32(&all[pkts + 4]), all.size() - pkts - 8);
    const int packets = packetsIn(all, pkts + 8);
    ASSERT_GT(packets, 10);
    for (int32_t percent : {50, 10, 90, 0, 99, 50}) {
      SCOPED_TRACE(percent);
      const int32_t left = media::readerOps.Seek(percent, 0);
      const std::vector<uint8_t> rest = readToEnd();
      ASSERT_EQ(rest.size(), size_t(left));
      // The rest is the stream's tail from a packet's start.
      ASSERT_LE(rest.size(), all.size());
      EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.end() - long(rest.size())));
      EXPECT_GT(packetsIn(rest, 0), 0);
      const double at = 100.0 * double(all.size() - rest.size()) / double(all.size());
      EXPECT_NEAR(at, percent, 10.0);
    }
    EXPECT_EQ(media::readerOps.Seek(100, 0), 0);
    media::readerOps.Close();
  }
}

TEST_F(AvformatReaderTest, RefusesWhatItCannotPlay) {
  // No audio track; not a container it reads; no file at all.
  const std::string video = lvxtest::ffmpegFile(home.path(), "v.m4a", "-f lavfi -i testsrc=duration=1 -c:v mpeg4 -f mp4");
  EXPECT_EQ(open(video), nullptr);
  const std::string mp3 = lvxtest::ffmpegFile(home.path(), "x.wav", "-f lavfi -i sine=duration=1 -c:a libmp3lame -f mp3");
  EXPECT_EQ(open(mp3), nullptr);
  EXPECT_EQ(open(home.path() + "/missing.flac"), nullptr);
}

}  // namespace
