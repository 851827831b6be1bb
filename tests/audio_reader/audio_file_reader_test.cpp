// The audio-file format reader, loaded the way the player loads it (the
// registry's format key names it for ".mp3" and ".ogg"), over real files made
// by ffmpeg at test time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "media/reader.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/audio_reader/ffmpeg_file.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

plat::WString wide(const std::string& s) { return plat::fromUtf8(s); }

class AudioFileReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (media::readerOps.Close) media::readerOps.Close();
  }

  // "ffmpeg <args> <home>/<name>"; the file's path.
  std::string make(const std::string& name, const std::string& args) {
    return lvxtest::ffmpegFile(home.path(), name, args);
  }
  std::string sineMp3() {
    return make("sine.mp3",
                "-f lavfi -i sine=frequency=440:duration=3 -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "
                "-metadata title=Sine");
  }
  std::string sineOgg() {
    return make("sine.ogg",
                "-f lavfi -i sine=frequency=440:duration=3 -ac 2 -ar 44100 -c:a libvorbis -q:a 3");
  }

  // Binds the reader for path as the player does, and opens it.
  MediaInfo* open(const std::string& path) {
    wpath = wide(path);
    EXPECT_EQ(media::selectReader(wpath.c_str(), false, false, nullptr), 0) << path;
    if (!media::readerOps.Open) {
      ADD_FAILURE() << "no reader bound for " << path;
      return nullptr;
    }
    MediaInfo* info = reinterpret_cast<MediaInfo*>(&info);  // must be overwritten
    const int32_t opened = media::readerOps.Open(wpath.c_str(), 0, 0, &info);
    if (!opened) {
      EXPECT_EQ(info, nullptr) << "a failed open handed out a record";
      return nullptr;
    }
    return info;
  }

  std::vector<uint8_t> readAll(const std::vector<int32_t>& sizes) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(8192);
    for (size_t i = 0;; ++i) {
      const int32_t want = sizes[i % sizes.size()];
      const int32_t got = media::readerOps.ReadAudio(buffer.data(), want);
      EXPECT_GE(got, 0);
      EXPECT_LE(got, want);
      if (want == 0) continue;  // asking for nothing gets nothing, and is not the end
      if (got <= 0) break;
      all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    }
    return all;
  }

  lvx::test::TempHome home;
  plat::WString wpath;
};

TEST_F(AudioFileReaderTest, RegistryNamesTheReaderAndTheDialogFilter) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0,
                               0, &key),
            0);
  for (const char16_t* name : {u"mp3", u"ogg", u"SupportedExtensions"}) {
    char16_t value[200] = {};
    plat::DWORD type = 0, bytes = sizeof value;
    EXPECT_EQ(plat::RegQueryValueEx(key, name, nullptr, &type, value, &bytes), 0)
        << plat::toUtf8(name);
    const plat::WString text(plat::wview(value));
    if (plat::WView(name) == u"SupportedExtensions") {
      EXPECT_EQ(text, u"*.divx,*.avi,*.mp3,*.ogg,*.wav,*.flac,*.m4a,*.aac,*.opus,*.wma");
    } else {
      EXPECT_EQ(text, u"audio-file-reader.dll");
    }
  }
  plat::RegCloseKey(key);
}

TEST_F(AudioFileReaderTest, Mp3OpensAsAudioOnly) {
  const std::string path = sineMp3();
  MediaInfo* info = open(path);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->frameCount, 0);
  EXPECT_EQ(info->videoFourCC[0], 0);
  EXPECT_EQ(info->chapterCount, 0);
  EXPECT_EQ(info->audioFormatTag, 85);
  EXPECT_EQ(info->audioChannels, 2);
  EXPECT_EQ(info->audioSampleRate, 44100);
  EXPECT_NEAR(info->audioBitrate, 128000, 12800);
  EXPECT_EQ(info->audioBytes, int32_t(fs::file_size(path)));
  EXPECT_EQ(media::readerOps.GetPositionPercent(), 0.0);
  uint8_t frame[16];
  EXPECT_LT(media::readerOps.ReadVideoFrame(frame, 0), 0) << "no video: it has always ended";
  ASSERT_NE(media::readerOps.IsKeyFrame, nullptr);
  ASSERT_NE(media::readerOps.SyncAudioToVideo, nullptr);
  EXPECT_EQ(media::readerOps.SyncAudioToVideo(), info->audioBytes);
}

// Each kind of stream reports its own tag and format.
TEST_F(AudioFileReaderTest, StreamKindsAndFormats) {
  struct Case {
    const char* name;
    const char* args;
    int32_t tag, channels, rate;
  };
  const Case cases[] = {
      {"stereo.mp3", "-c:a libmp3lame -b:a 128k -ac 2 -ar 44100", 85, 2, 44100},
      {"mono-mpeg2.mp3", "-c:a libmp3lame -b:a 32k -ac 1 -ar 22050", 85, 1, 22050},
      {"mono-mpeg25.mp3", "-c:a libmp3lame -b:a 16k -ac 1 -ar 8000", 85, 1, 8000},
      {"no-tags.mp3", "-c:a libmp3lame -ac 2 -ar 48000 -id3v2_version 0 -write_xing 0", 85, 2, 48000},
      {"layer2.mp3", "-c:a mp2 -b:a 192k -ac 2 -ar 48000 -f mp2", 80, 2, 48000},
      {"stereo.ogg", "-c:a libvorbis -ac 2 -ar 44100", 26447, 2, 44100},
      {"mono.ogg", "-c:a libvorbis -ac 1 -ar 16000", 26447, 1, 16000},
  };
  for (const Case& c : cases) {
    const std::string path =
        make(c.name, std::string("-f lavfi -i sine=frequency=1000:duration=1 ") + c.args);
    MediaInfo* info = open(path);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->audioFormatTag, c.tag) << c.name;
    EXPECT_EQ(info->audioChannels, c.channels) << c.name;
    EXPECT_EQ(info->audioSampleRate, c.rate) << c.name;
    EXPECT_GT(info->audioBitrate, 0) << c.name;
    EXPECT_EQ(info->audioBytes, int32_t(fs::file_size(path))) << c.name;
  }
}

// A quality-based Ogg encode of a plain tone names a nominal rate far above
// what it takes: the reader states the real average (the file's bits over its
// running time), so the running time comes out as the file's four seconds.
TEST_F(AudioFileReaderTest, OggBitrateIsTheFilesRealAverage) {
  const std::string path =
      make("tone.ogg", "-f lavfi -i sine=frequency=880:sample_rate=44100 -t 4 -c:a libvorbis");
  MediaInfo* info = open(path);
  ASSERT_NE(info, nullptr);
  ASSERT_GT(info->audioBitrate, 0);
  const double seconds = double(info->audioBytes) * 8.0 / info->audioBitrate;
  EXPECT_NEAR(seconds, 4.0, 0.05);
}

// The audio is the whole file, in order, whatever the sizes asked for.
TEST_F(AudioFileReaderTest, ReadAudioDeliversTheFilesBytes) {
  for (const std::string& path : {sineMp3(), sineOgg()}) {
    const std::vector<uint8_t> file = readFile(path);
    std::mt19937 random(7);
    std::vector<int32_t> randomSizes;
    for (int i = 0; i < 50; ++i) randomSizes.push_back(int32_t(random() % 8192) + 1);
    for (const std::vector<int32_t>& sizes :
         {std::vector<int32_t>{4096}, std::vector<int32_t>{1, 4095, 4096, 0, 13}, randomSizes}) {
      ASSERT_NE(open(path), nullptr) << path;
      EXPECT_EQ(readAll(sizes), file) << path;
      EXPECT_DOUBLE_EQ(media::readerOps.GetPositionPercent(), 100.0);
      uint8_t more[16];
      EXPECT_EQ(media::readerOps.ReadAudio(more, 16), 0) << "read past the end";
      EXPECT_EQ(media::readerOps.SyncAudioToVideo(), 0);
    }
  }
}

TEST_F(AudioFileReaderTest, SeekByPercentReturnsTheBytesLeft) {
  for (const std::string& path : {sineMp3(), sineOgg()}) {
    const std::vector<uint8_t> file = readFile(path);
    const int64_t size = int64_t(file.size());
    ASSERT_NE(open(path), nullptr);
    for (int32_t percent : {37, 0, 1, 50, 99, 10}) {
      const int64_t at = size * percent / 100;
      EXPECT_EQ(media::readerOps.Seek(percent, 0), size - at) << path << " " << percent;
      EXPECT_NEAR(media::readerOps.GetPositionPercent(), double(at) * 100 / size, 1e-9);
      const int32_t chunk = int32_t(std::min<int64_t>(1000, size - at));
      std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
      ASSERT_EQ(media::readerOps.ReadAudio(buffer.data(), 1000), chunk);
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), file.begin() + at))
          << "the bytes after a seek to " << percent << " %";
      EXPECT_NEAR(media::readerOps.GetPositionPercent(), double(at + chunk) * 100 / size, 1e-9);
    }
    // Out of range: held to the ends of the file.
    EXPECT_EQ(media::readerOps.Seek(250, 0), 0);
    EXPECT_DOUBLE_EQ(media::readerOps.GetPositionPercent(), 100.0);
    EXPECT_EQ(media::readerOps.Seek(-3, 0), size);
    // A frame number means nothing without video: the position stays.
    EXPECT_EQ(media::readerOps.Seek(50, 0), size - size / 2);
    EXPECT_EQ(media::readerOps.Seek(5, 1), size - size / 2);
    EXPECT_EQ(media::readerOps.SyncAudioToVideo(), size - size / 2);
    // After a seek to the start everything comes again.
    EXPECT_EQ(media::readerOps.Seek(0, 0), size);
    EXPECT_EQ(readAll({4096}), file);
  }
}

TEST_F(AudioFileReaderTest, FilesThatAreNotAudioFailCleanly) {
  const std::vector<uint8_t> mp3 = readFile(sineMp3());
  const std::vector<uint8_t> ogg = readFile(sineOgg());
  std::mt19937 random(1234);
  std::vector<uint8_t> noise(65536);
  for (auto& b : noise) b = uint8_t(random());
  const std::string text = "#EXTM3U\nsong.mp3\n";
  // An ID3v2 tag of 0x1000 bytes with nothing behind it, and one that claims
  // far more than the file holds.
  std::vector<uint8_t> tagOnly = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x20, 0};
  tagOnly.resize(10 + 0x1000);
  std::vector<uint8_t> tagTooLong = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 1, 2, 3};
  std::vector<uint8_t> oggBadChecksum = ogg;
  oggBadChecksum[40] ^= 0x55;  // inside the first page's identification header
  // Where the first frame starts: the end of ffmpeg's ID3v2 tag.
  const size_t firstFrame =
      10 + (size_t(mp3[6]) << 21 | size_t(mp3[7]) << 14 | size_t(mp3[8]) << 7 | mp3[9]);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty.mp3", {}},
      {"three.mp3", {0xFF, 0xFB, 0x90}},
      {"noise.mp3", noise},
      {"noise.ogg", noise},
      {"text.mp3", std::vector<uint8_t>(text.begin(), text.end())},
      {"tag-only.mp3", tagOnly},
      {"tag-too-long.mp3", tagTooLong},
      {"cut-in-first-frame.mp3", std::vector<uint8_t>(mp3.begin(), mp3.begin() + long(firstFrame + 100))},
      {"cut-in-first-page.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 40)},
      {"bad-checksum.ogg", oggBadChecksum},
      {"just-capture.ogg", {'O', 'g', 'g', 'S'}},
  };
  for (const Case& c : cases) {
    const std::string path = home.path() + "/" + c.name;
    writeFile(path, c.bytes);
    EXPECT_EQ(open(path), nullptr) << c.name << " opened";
    // Nothing is open: every call answers "nothing".
    uint8_t buffer[64];
    EXPECT_EQ(media::readerOps.ReadAudio(buffer, 64), 0) << c.name;
    EXPECT_EQ(media::readerOps.Seek(50, 0), 0) << c.name;
    EXPECT_EQ(media::readerOps.GetPositionPercent(), 0.0) << c.name;
    EXPECT_EQ(media::readerOps.SyncAudioToVideo(), 0) << c.name;
  }
  EXPECT_EQ(open(home.path() + "/missing.mp3"), nullptr);
  // An Ogg file of another codec is not taken for Vorbis.
  EXPECT_EQ(open(make("speech.ogg", "-f lavfi -i sine=duration=1 -c:a libopus")), nullptr);
}

// Audio lengths are 32-bit: a file too long for them is refused, not
// described with a wrapped length. (A sparse file: the MP3's bytes, then a
// hole up to 2 GiB and a bit.)
TEST_F(AudioFileReaderTest, AFileTooLongForA32BitLengthIsRefused) {
  const std::string path = sineMp3();
  ASSERT_NE(open(path), nullptr);
  media::readerOps.Close();
  std::error_code error;
  fs::resize_file(path, (uint64_t{1} << 31) + 4096, error);
  if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
  EXPECT_EQ(open(path), nullptr);
  fs::resize_file(path, uint64_t{INT32_MAX}, error);
  MediaInfo* info = open(path);
  ASSERT_NE(info, nullptr) << "the longest file a 32-bit length describes";
  EXPECT_EQ(info->audioBytes, INT32_MAX);
  EXPECT_EQ(media::readerOps.Seek(99, 0), INT32_MAX - int32_t(int64_t{INT32_MAX} * 99 / 100));
  fs::remove(path);
}

// A file cut short after its first frames still plays what it has.
TEST_F(AudioFileReaderTest, TruncatedStreamsOpenAndDeliverWhatTheyHave) {
  for (const std::string& path : {sineMp3(), sineOgg()}) {
    std::vector<uint8_t> half = readFile(path);
    half.resize(half.size() / 2);
    const std::string cut = path + ".cut" + fs::path(path).extension().string();
    writeFile(cut, half);
    MediaInfo* info = open(cut);
    ASSERT_NE(info, nullptr) << cut;
    EXPECT_EQ(info->audioBytes, int32_t(half.size()));
    EXPECT_EQ(readAll({4096}), half);
  }
}

// Opening another item replaces the first; Close leaves nothing open.
TEST_F(AudioFileReaderTest, ReopenAndClose) {
  const std::string mp3 = sineMp3(), ogg = sineOgg();
  ASSERT_NE(open(mp3), nullptr);
  MediaInfo* info = open(ogg);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->audioFormatTag, 26447);
  EXPECT_EQ(readAll({4096}), readFile(ogg));
  media::readerOps.Close();
  uint8_t buffer[16];
  EXPECT_EQ(media::readerOps.ReadAudio(buffer, 16), 0);
  EXPECT_EQ(media::readerOps.GetPositionPercent(), 0.0);
}

// The audio thread reads while the window thread seeks and asks the
// position: every read is a run of the file's bytes from some position.
TEST_F(AudioFileReaderTest, ReadsAndSeeksFromTwoThreads) {
  const std::string path = sineMp3();
  const std::vector<uint8_t> file = readFile(path);
  ASSERT_NE(open(path), nullptr);
  std::atomic<bool> reading{true};
  std::thread window([&] {
    for (int i = 0; reading; ++i) {
      media::readerOps.Seek(i * 7 % 100, 0);
      const double p = media::readerOps.GetPositionPercent();
      EXPECT_GE(p, 0.0);
      EXPECT_LE(p, 100.0);
      std::this_thread::yield();
    }
  });
  std::vector<uint8_t> buffer(4096);
  for (int i = 0; i < 2000; ++i) {
    const int32_t got = media::readerOps.ReadAudio(buffer.data(), 4096);
    ASSERT_GE(got, 0);
    ASSERT_LE(got, 4096);
    if (got == 0) continue;
    // Find the run in the file: it starts where some seek or read left off.
    const auto at = std::search(file.begin(), file.end(), buffer.begin(), buffer.begin() + got);
    ASSERT_NE(at, file.end()) << "a read that is not a run of the file's bytes";
  }
  reading = false;
  window.join();
}

}  // namespace

namespace {

// An MP3 file that has only the older tag at its end hands that tag out
// first, so the decoder's header query sees it; the stream keeps the file's
// length and percentages. A file with an ID3v2 tag keeps its order.
TEST_F(AudioFileReaderTest, AnId3v1TagAtTheEndIsHandedOutFirst) {
  const std::string tone = "-f lavfi -i sine=frequency=440:duration=2 -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k ";
  const std::string onlyV1 = lvxtest::mp3WithOnlyId3v1(home.path(), "v1.mp3", tone + "-metadata title=Sine");
  const std::vector<uint8_t> file = readFile(onlyV1);
  ASSERT_GT(file.size(), 256u);
  ASSERT_EQ(std::string(file.end() - 128, file.end() - 125), "TAG");
  std::vector<uint8_t> expected(file.end() - 128, file.end());
  expected.insert(expected.end(), file.begin(), file.end() - 128);
  for (const std::vector<int32_t>& sizes : {std::vector<int32_t>{4096}, std::vector<int32_t>{1, 100, 27, 4096}}) {
    MediaInfo* info = open(onlyV1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->audioBytes, int32_t(file.size()));
    EXPECT_EQ(media::readerOps.SyncAudioToVideo(), int32_t(file.size()));
    EXPECT_EQ(readAll(sizes), expected);
    EXPECT_DOUBLE_EQ(media::readerOps.GetPositionPercent(), 100.0);
  }
  // Seeks land on the stream's offsets: the middle is the file's byte 128
  // before it; the start brings the tag again.
  const int64_t size = int64_t(file.size());
  EXPECT_EQ(media::readerOps.Seek(50, 0), size - size / 2);
  uint8_t buffer[64];
  ASSERT_EQ(media::readerOps.ReadAudio(buffer, 64), 64);
  EXPECT_TRUE(std::equal(buffer, buffer + 64, file.begin() + (size / 2 - 128)));
  EXPECT_EQ(media::readerOps.Seek(0, 0), size);
  EXPECT_EQ(readAll({4096}), expected);

  const std::string both = make("v1v2.mp3", tone + "-id3v2_version 3 -write_id3v1 1 -metadata title=Sine");
  ASSERT_NE(open(both), nullptr);
  EXPECT_EQ(readAll({4096}), readFile(both)) << "with an ID3v2 tag the file is handed out as it is";
  const std::string ogg = sineOgg();
  ASSERT_NE(open(ogg), nullptr);
  EXPECT_EQ(readAll({4096}), readFile(ogg));
}

}  // namespace
