// The libavcodec audio plug-ins (AC3, AAC in ADTS framing) and the
// extensible PCM plug-in, driven exactly as the audio thread drives them,
// over streams made with ffmpeg: the PCM must equal what ffmpeg itself
// decodes (same libraries), mixed down to stereo the same way.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/codecs/audio_plugin_fixture.h"

namespace {

using lvxtest::AudioPluginTest;
using lvxtest::driveAudio;
using lvxtest::DriveOptions;

std::string tones(int rate, const char* layout = "stereo") {
  std::string six = std::string(layout) == "5.1" ? "|0.2*sin(2*PI*880*t)|0.1*sin(2*PI*110*t)|0.2*sin(2*PI*330*t)|0.2*sin(2*PI*550*t)" : "";
  return "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)" + six +
         ":s=" + std::to_string(rate) + ":d=3:c=" + layout + "' ";
}

struct Clip {
  const char* name;
  int32_t tag;
  std::string args;
  int rate;
  int maxDifference;  // 0 = bit-exact
};

class AvcodecAudioPlugin : public AudioPluginTest {
 protected:
  std::vector<uint8_t> ffmpegDecode(const std::string& path) {
    return toolOutput("ffmpeg -nostdin -v error -i '" + path + "' -ac 2 -f s16le -");
  }
  void checkClip(const Clip& clip, bool everyPieceSize) {
    SCOPED_TRACE(clip.name);
    std::string path = media.make(clip.name, clip.args);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> file = lvxtest::readFile(path);
    std::vector<uint8_t> expected = ffmpegDecode(path);
    ASSERT_GT(expected.size(), 100000u);
    lvxtest::WholeFile w;
    w.rate = clip.rate;
    w.channels = 2;
    w.maxDifference = clip.maxDifference;
    auto pieces = lvxtest::awkwardPieces();
    if (!everyPieceSize) pieces.resize(1);
    lvxtest::expectWholeFile(bind(clip.tag), file, expected, w, pieces);
  }
};

TEST_F(AvcodecAudioPlugin, Ac3AndAacEqualFfmpegInEveryPieceSize) {
  const Clip clips[] = {
      {"stereo.ac3", 8192, tones(48000) + "-c:a ac3 -b:a 192k -f ac3", 48000, 0},
      {"stereo.aac", 255, tones(44100) + "-c:a aac -b:a 128k -f adts", 44100, 0},
  };
  for (const Clip& c : clips) checkClip(c, true);
}

TEST_F(AvcodecAudioPlugin, SurroundIsMixedDownLikeFfmpeg) {
  const Clip clips[] = {
      {"51.ac3", 8192, tones(48000, "5.1") + "-c:a ac3 -b:a 384k -f ac3", 48000, 1},
      {"51.aac", 255, tones(48000, "5.1") + "-c:a aac -b:a 256k -f adts", 48000, 1},
  };
  for (const Clip& c : clips) checkClip(c, false);
}

TEST_F(AvcodecAudioPlugin, ExtensiblePcmEqualsFfmpegInEveryPieceSize) {
  const Clip clips[] = {
      {"51s16.wav", 65534, tones(44100, "5.1") + "-c:a pcm_s16le", 44100, 1},
      {"s24.wav", 65534, tones(48000) + "-c:a pcm_s24le", 48000, 0},
      {"51f32.wav", 65534, tones(32000, "5.1") + "-c:a pcm_f32le", 32000, 1},
  };
  for (const Clip& c : clips) checkClip(c, true);
}

// A bare format block in front of the samples serves as well as a WAVE file,
// and later sessions that start in the middle use the last format seen.
TEST_F(AvcodecAudioPlugin, PcmFormatBlockAndLaterSessionsWithoutIt) {
  std::string path = media.make("fmt.wav", tones(44100, "5.1") + "-c:a pcm_s16le");
  std::vector<uint8_t> wav = lvxtest::readFile(path);
  ASSERT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  ASSERT_EQ(wav[20] | wav[21] << 8, 0xFFFE);  // the extensible form, as its tag says
  std::vector<uint8_t> bare(wav.begin() + 12, wav.end());
  std::vector<uint8_t> expected = ffmpegDecode(path);
  auto e = bind(65534);
  auto r = driveAudio(e, bare);
  ASSERT_TRUE(r.headerFound);
  EXPECT_LE(lvxtest::maxDifference(r.pcm, expected), 1);
  EXPECT_EQ(r.pcm.size(), expected.size());
  // Resumed 6000 sample frames in: the same samples from there on.
  size_t dataStart = wav.size() - expected.size() * 3;  // six 16-bit channels for two
  std::vector<uint8_t> tail(wav.begin() + static_cast<long>(dataStart + 6000 * 12), wav.end());
  uint8_t bands[11] = {};
  DriveOptions o;
  o.bands = bands;  // a new playback
  auto t = driveAudio(e, tail, o);
  ASSERT_TRUE(t.headerFound);
  EXPECT_EQ(t.channels, 2);
  ASSERT_EQ(t.pcm.size(), expected.size() - 6000 * 4);
  EXPECT_LE(lvxtest::maxDifference(t.pcm, std::vector<uint8_t>(expected.begin() + 6000 * 4, expected.end())), 1);
}

// A chunk whose size field is near 4 GiB is stepped over, not stepped on
// forever: the header query gives up on the stream and returns.
TEST_F(AvcodecAudioPlugin, PcmHeaderWithAHugeChunkSizeEnds) {
  for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFF7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> head = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'j', 'u', 'n', 'k'};
    for (int i = 0; i < 4; ++i) head.push_back(static_cast<uint8_t>(size >> (8 * i)));
    head.resize(4096, 0);
    auto e = bind(65534);
    e.Init(0, nullptr);
    int32_t rate = 0, channels = 0, bitrate = 0;
    EXPECT_EQ(e.GetHeaderInfo(head.data(), static_cast<int32_t>(head.size()), &rate, &channels,
                              &bitrate, nullptr, nullptr, nullptr),
              0x8000);
    e.Exit();
  }
}

TEST_F(AvcodecAudioPlugin, RefusedRatesAreResampled) {
  struct Case {
    const char* name;
    int32_t tag;
    std::string args;
    int rate, expectRate;
  } cases[] = {{"48.ac3", 8192, tones(48000) + "-c:a ac3 -f ac3", 48000, 44100},
               {"32.aac", 255, tones(32000) + "-c:a aac -f adts", 32000, 22050},
               {"48.wav", 65534, tones(48000) + "-c:a pcm_s24le", 48000, 44100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = media.make(c.name, c.args);
    std::vector<uint8_t> native = ffmpegDecode(path);
    auto e = bind(c.tag);
    DriveOptions o;
    o.refuseFormat = true;
    auto r = driveAudio(e, lvxtest::readFile(path), o);
    ASSERT_TRUE(r.headerFound);
    EXPECT_EQ(r.sampleRate, c.expectRate);
    double expectedBytes = double(native.size()) * c.expectRate / c.rate;
    EXPECT_NEAR(double(r.pcm.size()), expectedBytes, expectedBytes * 0.01);
    // The tones within the share of the stream that is encoder delay.
    EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 0, r.sampleRate), 440, 440 * 0.025);
    EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 1, r.sampleRate), 660, 660 * 0.025);
  }
}

TEST_F(AvcodecAudioPlugin, SeekEndResyncsOnTheNextFrame) {
  std::string path = media.make("seek.ac3", tones(48000) + "-c:a ac3 -f ac3");
  std::vector<uint8_t> file = lvxtest::readFile(path);
  std::vector<uint8_t> whole = ffmpegDecode(path);
  auto e = bind(8192);
  e.Init(0, nullptr);
  int32_t rate = 0, channels = 0, bitrate = 0;
  ASSERT_EQ(e.GetHeaderInfo(file.data(), 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr), 0);
  const lvxtest::SeekRun run = lvxtest::decodeAfterSeek(e, file.data(), file, file.size() / 2 + 99);
  e.Exit();
  const std::vector<uint8_t>& pcm = run.pcm;
  const std::vector<int32_t>& positions = run.positions;
  ASSERT_FALSE(positions.empty());
  EXPECT_LE(positions.front(), 2000);
  ASSERT_GT(pcm.size(), 100000u);
  // The decoder dithers with a random sequence that a seek does not repeat,
  // so the same frames come out nearly, not exactly, the same.
  std::vector<uint8_t> a(pcm.end() - 80000, pcm.end()), b(whole.end() - 80000, whole.end());
  EXPECT_LE(lvxtest::maxDifference(a, b), 64);  // a frame out of step differs by thousands
}

TEST_F(AvcodecAudioPlugin, BadInputGivesDefinedResults) {
  std::mt19937 rng(5);
  std::vector<uint8_t> garbage(60000);
  for (auto& b : garbage) b = static_cast<uint8_t>(rng());
  struct Case {
    const char* name;
    int32_t tag;
    std::string args;
  } cases[] = {{"b.ac3", 8192, tones(48000) + "-c:a ac3 -f ac3"},
               {"b.aac", 255, tones(44100) + "-c:a aac -f adts"},
               {"b.wav", 65534, tones(44100, "5.1") + "-c:a pcm_s16le"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = lvxtest::readFile(media.make(c.name, c.args));
    auto e = bind(c.tag);
    auto g = driveAudio(e, garbage);
    EXPECT_FALSE(g.outputTooLarge);
    EXPECT_FALSE(g.endedByLimit);
    if (c.tag == 65534) {
      EXPECT_TRUE(g.pcm.empty());  // no header, no format: nothing to play
    }
    std::vector<uint8_t> broken = file;
    for (size_t k = 3000; k < broken.size(); k += 53) broken[k] ^= static_cast<uint8_t>(rng() | 1);
    auto b = driveAudio(e, broken);
    EXPECT_TRUE(b.headerFound);
    EXPECT_FALSE(b.outputTooLarge);
    EXPECT_FALSE(b.endedByLimit);
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() / 2 + 33));
    auto t = driveAudio(e, cut);
    EXPECT_TRUE(t.headerFound);
    EXPECT_GT(t.pcm.size(), 0u);
  }
}

}  // namespace
