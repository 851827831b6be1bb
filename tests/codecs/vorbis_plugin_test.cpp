// The libvorbis plug-in driven exactly as the audio thread drives it, over
// Ogg Vorbis files made with ffmpeg: the PCM must equal what oggdec (the
// library's own tool) decodes from the same file, whatever piece sizes the
// reader delivers.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/codecs/audio_plugin_fixture.h"

namespace {

using lvxtest::AudioPluginTest;
using lvxtest::driveAudio;
using lvxtest::DriveOptions;

constexpr int32_t kVorbisTag = 26447;

std::string tones(int rate, double seconds = 3) {
  return "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=" + std::to_string(rate) +
         ":d=" + std::to_string(seconds) + "' ";
}
const std::string kTags =
    "-metadata title='Grüße ☃' -metadata artist='Ärtist 𝄞' -metadata album='Album' ";

class VorbisPlugin : public AudioPluginTest {
 protected:
  std::vector<uint8_t> oggdec(const std::string& path) {
    return toolOutput("oggdec -Q -R -o - '" + path + "'");
  }
};

TEST_F(VorbisPlugin, PcmEqualsOggdecInEveryPieceSize) {
  struct Clip {
    const char* name;
    std::string args;
    int rate, channels;
  } clips[] = {
      {"stereo.ogg", tones(44100) + kTags + "-c:a libvorbis -q:a 4", 44100, 2},
      {"mono.ogg", tones(22050) + kTags + "-ac 1 -c:a libvorbis -q:a 2", 22050, 1},
  };
  for (const Clip& clip : clips) {
    SCOPED_TRACE(clip.name);
    std::string path = media.make(clip.name, clip.args);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> file = lvxtest::readFile(path);
    std::vector<uint8_t> expected = oggdec(path);
    ASSERT_GT(expected.size(), 100000u);
    lvxtest::WholeFile w;
    w.rate = clip.rate;
    w.channels = clip.channels;
    w.checkTags = true;
    w.title = u"Grüße ☃";
    w.artist = u"Ärtist 𝄞";
    w.album = u"Album";
    lvxtest::expectWholeFile(bind(kVorbisTag), file, expected, w);
  }
}

// Two files back to back make a chained stream: the second link's headers
// replace the first's, as oggdec plays it.
TEST_F(VorbisPlugin, ChainedStreamsPlayThrough) {
  std::string a = media.make("a.ogg", tones(44100, 1.5) + "-c:a libvorbis -q:a 3");
  std::string b = media.make("b.ogg", tones(44100, 1) + "-c:a libvorbis -q:a 5");
  std::string chain = media.path() + "/chain.ogg";
  ASSERT_EQ(media.run("cat '" + a + "' '" + b + "' > '" + chain + "'"), 0);
  std::vector<uint8_t> expected = oggdec(chain);
  auto e = bind(kVorbisTag);
  auto r = driveAudio(e, lvxtest::readFile(chain));
  ASSERT_TRUE(r.headerFound);
  EXPECT_TRUE(r.pcm == expected) << r.pcm.size() << " vs " << expected.size();
}

// The device refuses 48000 Hz: the retry session starts in the middle of the
// stream, with only audio pages in front of it, and still decodes at 44100.
TEST_F(VorbisPlugin, RefusedRateIsResampledFromTheKeptHeaders) {
  std::string path = media.make("48k.ogg", tones(48000) + "-c:a libvorbis -q:a 4");
  std::vector<uint8_t> file = lvxtest::readFile(path);
  std::vector<uint8_t> native = oggdec(path);
  auto e = bind(kVorbisTag);
  DriveOptions o;
  o.refuseFormat = true;
  auto r = driveAudio(e, file, o);
  ASSERT_TRUE(r.headerFound);
  EXPECT_EQ(r.sampleRate, 44100);
  EXPECT_EQ(r.channels, 2);
  double expectedBytes = double(native.size()) * 44100 / 48000;
  EXPECT_NEAR(double(r.pcm.size()), expectedBytes, expectedBytes * 0.01);
  EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 0, 44100), 440, 5);
  EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 1, 44100), 660, 5);
}

// Six channels come out as stereo: the front tones reach both sides.
TEST_F(VorbisPlugin, SurroundIsMixedDownToStereo) {
  std::string path = media.make(
      "51.ogg",
      "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)|0|0|0|0:s=44100:d=2:c=5.1' "
      "-c:a libvorbis -q:a 4");
  ASSERT_FALSE(path.empty());
  auto e = bind(kVorbisTag);
  auto r = driveAudio(e, lvxtest::readFile(path));
  ASSERT_TRUE(r.headerFound);
  EXPECT_EQ(r.channels, 2);
  EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 0, 44100), 440, 5);
  EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 1, 44100), 660, 5);
  EXPECT_GT(lvxtest::rms(r.pcm, 2, 0), 3000);
}

TEST_F(VorbisPlugin, SeekEndRestartsThePositionAndResyncs) {
  std::string path = media.make("seek.ogg", tones(44100) + "-c:a libvorbis -q:a 4");
  std::vector<uint8_t> file = lvxtest::readFile(path);
  std::vector<uint8_t> whole = oggdec(path);
  auto e = bind(kVorbisTag);
  // Probe and decode the start through the driver's protocol by hand.
  e.Init(0, nullptr);
  uint8_t input[4096];
  std::memcpy(input, file.data(), 4096);
  size_t at = 4096;
  int32_t rate = 0, channels = 0, bitrate = 0;
  int32_t rc;
  while ((rc = e.GetHeaderInfo(input, 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr)) != 0) {
    int32_t keep = rc == kAudioAllInputUsed ? 0 : rc;
    std::memmove(input, input + 4096 - keep, static_cast<size_t>(keep));
    std::memcpy(input + keep, file.data() + at, static_cast<size_t>(4096 - keep));
    at += static_cast<size_t>(4096 - keep);
  }
  const lvxtest::SeekRun run = lvxtest::decodeAfterSeek(e, input, file, file.size() / 2 + 321);
  e.Exit();
  EXPECT_TRUE(run.everyPieceUsedUp);
  const std::vector<uint8_t>& pcm = run.pcm;
  const std::vector<int32_t>& positions = run.positions;
  ASSERT_FALSE(positions.empty());
  EXPECT_LE(positions.front(), 10000);
  EXPECT_LE(positions.back(), static_cast<int32_t>(file.size() / 2));
  // From the next page on, the output is the stream's own.
  ASSERT_GT(pcm.size(), 100000u);
  EXPECT_TRUE(std::equal(pcm.end() - 80000, pcm.end(), whole.end() - 80000));
}

TEST_F(VorbisPlugin, BadInputGivesDefinedResults) {
  std::string path = media.make("bad.ogg", tones(44100) + "-metadata title= -c:a libvorbis -q:a 4");
  std::vector<uint8_t> file = lvxtest::readFile(path);
  auto e = bind(kVorbisTag);
  std::mt19937 rng(11);
  std::vector<uint8_t> garbage(50000);
  for (auto& b : garbage) b = static_cast<uint8_t>(rng());
  auto g = driveAudio(e, garbage);
  EXPECT_FALSE(g.headerFound);
  EXPECT_TRUE(g.pcm.empty());
  // Cut inside the headers: no header; cut in the audio: what is there plays.
  auto h = driveAudio(e, std::vector<uint8_t>(file.begin(), file.begin() + 3000));
  EXPECT_FALSE(h.headerFound);
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() * 2 / 3 + 77));
  auto c = driveAudio(e, cut);
  EXPECT_TRUE(c.headerFound);
  EXPECT_GT(c.pcm.size(), 0u);
  EXPECT_TRUE(c.title.empty());  // an empty comment leaves the text untouched
  // Corrupted pages fail their checksum and are skipped.
  std::vector<uint8_t> broken = file;
  for (size_t k = 8000; k < broken.size(); k += 211) broken[k] ^= static_cast<uint8_t>(rng() | 1);
  auto b = driveAudio(e, broken);
  EXPECT_TRUE(b.headerFound);
  EXPECT_FALSE(b.endedByLimit);
  EXPECT_FALSE(b.outputTooLarge);
}

}  // namespace
