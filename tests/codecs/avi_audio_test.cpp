// Real AVI files made by ffmpeg with 5.1 extensible PCM and with raw AAC,
// read through the built-in AVI reader and decoded through the bundled
// plug-ins the way the audio thread drives them: the sound equals ffmpeg's
// own decode of the same file (same libraries), the decoder's positions end
// at the reader's audio length, and a seek by percent goes on with the
// right samples.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/text.h"
#include "tests/codecs/audio_plugin_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string tones(int rate, const char* layout) {
  std::string six = std::string(layout) == "5.1" ? "|0.2*sin(2*PI*880*t)|0.1*sin(2*PI*110*t)|0.2*sin(2*PI*330*t)|0.2*sin(2*PI*550*t)" : "";
  return "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)" + six +
         ":s=" + std::to_string(rate) + ":d=3:c=" + layout + "' ";
}
const char kPicture[] = "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 ";

class AviAudio : public lvxtest::AudioPluginTest {
 protected:
  AviAudio() { media::initializeAviReader(&ops); }
  ~AviAudio() override { ops.Close(); }

  std::string make(const char* name, const std::string& args) {
    std::string path = media.make(name, args);
    EXPECT_FALSE(path.empty()) << name;
    return path;
  }
  bool open(const std::string& path) {
    info = nullptr;
    return ops.Open(plat::fromUtf8(path).c_str(), 0, 1 << 20, &info) == 1;
  }
  // The rest of the audio, in the audio thread's 4096-byte reads.
  Bytes readRest() {
    Bytes out, buffer(4096);
    for (int32_t n; (n = ops.ReadAudio(buffer.data(), 4096)) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
  }
  int32_t audioPosition() const {
    return media::avi::reader.audioIndex[info->audioChunk].startByte + info->audioChunkOffset;
  }
  Bytes ffmpegDecode(const std::string& path) {
    return toolOutput("ffmpeg -nostdin -v error -i '" + path + "' -ac 2 -f s16le -");
  }

  ReaderOps ops{};
  MediaInfo* info = nullptr;
};

TEST_F(AviAudio, SurroundPcmPlaysMixedDownLikeFfmpeg) {
  struct Clip {
    const char* name;
    std::string args;
    int rate;
    int channels;
  } clips[] = {
      {"51s16.avi", kPicture + tones(44100, "5.1") + "-c:v mpeg4 -c:a pcm_s16le", 44100, 6},
      {"51s24.avi", tones(48000, "5.1") + "-c:a pcm_s24le", 48000, 6},
  };
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.name);
    const std::string path = make(c.name, c.args);
    ASSERT_TRUE(open(path));
    EXPECT_EQ(info->audioFormatTag, 65534);
    EXPECT_EQ(info->audioChannels, c.channels);
    const Bytes stream = readRest();
    ASSERT_EQ(static_cast<int32_t>(stream.size()), info->audioBytes);
    ASSERT_EQ(std::string(stream.begin(), stream.begin() + 4), "fmt ");
    lvxtest::WholeFile w;
    w.rate = c.rate;
    w.channels = 2;
    w.maxDifference = 1;
    lvxtest::expectWholeFile(bind(65534), stream, ffmpegDecode(path), w);
  }
}

// After a seek the decoder has no format in front of it: the reader resumes
// on a whole sample frame past the format, and the samples from there on are
// ffmpeg's from the same frame.
TEST_F(AviAudio, SurroundPcmSeekGoesOnWithTheSameSamples) {
  const std::string path = make("seek51.avi", kPicture + tones(44100, "5.1") + "-c:v mpeg4 -g 10 -c:a pcm_s16le");
  const Bytes expected = ffmpegDecode(path);
  ASSERT_TRUE(open(path));
  const Bytes stream = readRest();
  const int32_t preamble = media::avi::reader.audioIndex[0].prefix;
  ASSERT_GT(preamble, 40);
  auto e = bind(65534);
  for (int percent : {0, 37, 50, 90}) {
    SCOPED_TRACE(percent);
    e.Init(0, nullptr);
    int32_t rate = 0, channels = 0, bitrate = 0;
    ASSERT_GT(e.GetHeaderInfo(stream.data(), 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr), 0);
    ops.Seek(percent, 0);
    const int32_t from = audioPosition();
    ASSERT_GE(from, preamble);
    ASSERT_EQ((from - preamble) % 12, 0);
    EXPECT_EQ(readRest(), Bytes(stream.begin() + from, stream.end()));
    const lvxtest::SeekRun run = lvxtest::decodeAfterSeek(e, stream.data() + preamble, stream, static_cast<size_t>(from));
    e.Exit();
    const size_t skip = static_cast<size_t>(from - preamble) / 12 * 4;
    ASSERT_EQ(run.pcm.size(), expected.size() - skip);
    EXPECT_LE(lvxtest::maxDifference(run.pcm, Bytes(expected.begin() + static_cast<long>(skip), expected.end())), 1);
    ASSERT_FALSE(run.positions.empty());
    EXPECT_EQ(run.positions.back(), static_cast<int32_t>(stream.size()) - from);
  }
}

TEST_F(AviAudio, RawAacPlaysLikeFfmpeg) {
  struct Clip {
    const char* name;
    std::string args;
    int rate;
  } clips[] = {
      {"aac.avi", kPicture + tones(44100, "stereo") + "-c:v mpeg4 -c:a aac -b:a 128k", 44100},
      // More than two channels: ffmpeg writes the extensible form with an
      // AAC sub-format.
      {"aac51.avi", tones(48000, "5.1") + "-c:a aac -b:a 256k", 48000},
  };
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.name);
    const std::string path = make(c.name, c.args);
    ASSERT_TRUE(open(path));
    EXPECT_EQ(info->audioFormatTag, 255);
    const Bytes stream = readRest();
    ASSERT_EQ(static_cast<int32_t>(stream.size()), info->audioBytes);
    // Every chunk is one ADTS frame now.
    EXPECT_EQ(info->audioBytes, media::avi::reader.audioIndex[info->audioChunkCount - 1].startByte +
                                    media::avi::reader.audioIndex[info->audioChunkCount - 1].size);
    for (int32_t i = 0; i < info->audioChunkCount; ++i) ASSERT_EQ(media::avi::reader.audioIndex[i].prefix, 7) << i;
    lvxtest::WholeFile w;
    w.rate = c.rate;
    w.channels = 2;
    lvxtest::expectWholeFile(bind(255), stream, ffmpegDecode(path), w);
  }
}

// 5.1 AC3 is written in the extensible form with an AC3 sub-format; its
// frames carry their own headers and play through the AC3 decoder.
TEST_F(AviAudio, SurroundAc3InTheExtensibleFormPlaysLikeFfmpeg) {
  const std::string path = make("ac351.avi", kPicture + tones(48000, "5.1") + "-c:v mpeg4 -c:a ac3 -b:a 384k");
  ASSERT_TRUE(open(path));
  EXPECT_EQ(info->audioFormatTag, 8192);
  const Bytes stream = readRest();
  ASSERT_EQ(static_cast<int32_t>(stream.size()), info->audioBytes);
  EXPECT_EQ(media::avi::reader.audioIndex[0].prefix, 0);
  lvxtest::WholeFile w;
  w.rate = 48000;
  w.channels = 2;
  w.maxDifference = 1;
  lvxtest::expectWholeFile(bind(8192), stream, ffmpegDecode(path), w, {lvxtest::awkwardPieces()[0]});
}

TEST_F(AviAudio, RawAacSeekResyncsOnTheNextFrame) {
  const std::string path = make("seekaac.avi", tones(44100, "stereo") + "-c:a aac -b:a 128k");
  const Bytes expected = ffmpegDecode(path);
  ASSERT_TRUE(open(path));
  const Bytes stream = readRest();
  auto e = bind(255);
  e.Init(0, nullptr);
  int32_t rate = 0, channels = 0, bitrate = 0;
  ASSERT_EQ(e.GetHeaderInfo(stream.data(), 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr), 0);
  const int32_t left = ops.Seek(50, 0);
  const int32_t from = audioPosition();
  // Chunks under 1000 bytes restart at their header.
  EXPECT_EQ(info->audioChunkOffset, 0);
  EXPECT_LE(from, info->audioBytes - left);
  const lvxtest::SeekRun run = lvxtest::decodeAfterSeek(e, stream.data(), stream, static_cast<size_t>(from));
  e.Exit();
  ASSERT_FALSE(run.positions.empty());
  EXPECT_EQ(run.positions.back(), static_cast<int32_t>(stream.size()) - from);
  ASSERT_GT(run.pcm.size(), 100000u);
  // Once the decoder has overlapped a frame, the samples are ffmpeg's but
  // for the decoder's noise bands, whose random sequence a seek does not
  // repeat; a frame out of step differs by thousands.
  Bytes a(run.pcm.end() - 80000, run.pcm.end()), b(expected.end() - 80000, expected.end());
  EXPECT_LE(lvxtest::maxDifference(a, b), 64);
}

}  // namespace

namespace {

// IMA ADPCM, a coding of independent blocks: its wave format comes in front
// of the first chunk, and a seek by percent lands on a block's start, from
// which the wave decoder gives ffmpeg's samples to the end.
TEST_F(AviAudio, AdpcmGetsItsFormatAndSeeksLandOnBlocks) {
  const std::string path = make("ima.avi", kPicture + tones(22050, "stereo") + "-c:v mpeg4 -g 10 -c:a adpcm_ima_wav");
  const Bytes expected = ffmpegDecode(path);
  ASSERT_TRUE(open(path));
  EXPECT_EQ(info->audioFormatTag, 17);
  const Bytes stream = readRest();
  const int32_t preamble = media::avi::reader.audioIndex[0].prefix;
  ASSERT_GT(preamble, 20);
  ASSERT_EQ(Bytes(stream.begin(), stream.begin() + 4), Bytes({'f', 'm', 't', ' '}));
  const int32_t block = media::avi::reader.audioPrefix.blockAlign;
  ASSERT_GT(block, 4);
  auto e = bind(17);
  for (int percent : {37, 50, 90}) {
    SCOPED_TRACE(percent);
    e.Init(0, nullptr);
    int32_t rate = 0, channels = 0, bitrate = 0;
    ASSERT_EQ(e.GetHeaderInfo(stream.data(), 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rate, 22050);
    ops.Seek(percent, 0);
    const int32_t from = audioPosition();
    ASSERT_EQ((from - preamble) % block, 0);
    const lvxtest::SeekRun run = lvxtest::decodeAfterSeek(e, stream.data(), stream, static_cast<size_t>(from));
    e.Exit();
    ASSERT_GT(run.pcm.size(), 4800u);
    ASSERT_LE(run.pcm.size(), expected.size());
    EXPECT_LE(lvxtest::maxDifference(run.pcm, Bytes(expected.end() - static_cast<long>(run.pcm.size()), expected.end())), 1);
  }
}

// A video format longer than the bitmap header (WMV2's configuration) comes
// in front of the key frames, and only of those.
TEST_F(AviAudio, AVideoFormatWithDecoderDataComesInFrontOfKeyFrames) {
  const std::string path = make("wmv2.avi", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v wmv2 -g 5");
  ASSERT_TRUE(open(path));
  const int32_t prefix = media::avi::reader.videoPrefix.size;
  ASSERT_GT(prefix, 8 + 40);
  Bytes buffer(kCompressedFrameBufferSize);
  int keyFrames = 0;
  for (int32_t frame = 0; frame < info->frameCount; ++frame) {
    SCOPED_TRACE(frame);
    const bool key = ops.IsKeyFrame(frame) != 0;
    const int32_t n = ops.ReadVideoFrame(buffer.data(), 0);
    const int32_t chunk = media::avi::reader.videoIndex[frame].size;
    ASSERT_EQ(n, chunk + (key ? prefix : 0));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4) == "strf", key);
    keyFrames += key;
  }
  EXPECT_EQ(keyFrames, 5);
}

}  // namespace
