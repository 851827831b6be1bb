// Audio-only files played by the engine as the player plays them: the format
// key picks the audio-file reader, the audio key the bundled decoder, and the
// audio thread queues the sound on the pcm wave-out device. What reaches the
// WAV file is what the decoder library's own tool decodes from the file,
// less the one block the audio thread drops at the start of playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/state.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/engine/harness.h"
#include "tests/support/wav_file.h"

namespace {

using lvx::test::wavData;

class PlayerAudio : public enginetest::EngineTest {
 protected:
  // The bench starts from an empty registry; the player starts from the
  // bundled defaults, which register the readers and decoders.
  void SetUp() override {
    EngineTest::SetUp();
    plat::registry::reload();
  }
  std::string make(const std::string& name, const std::string& args) {
    const std::string out = tempDir.string() + "/" + name;
    const std::string command = "ffmpeg -nostdin -y -v error " + args + " '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }
  // Plays path to the end into a WAV file (untimed: blocks come back as soon
  // as written; timed: at the real-time pace of the sample rate); its samples.
  std::vector<uint8_t> play(const std::string& path, bool untimed) {
    const std::string wav = path + ".played.wav";
    usePcmAudio(wav, untimed);
    openPath(plat::fromUtf8(path));
    const bool ended = waitForEnd(30000);
    EXPECT_TRUE(ended) << path << " did not play to its end";
    if (!ended) {
      for (const plat::MessageBoxCall& b : boxes.calls())
        ADD_FAILURE() << "message box " << plat::toUtf8(b.caption) << ": " << plat::toUtf8(b.text);
    }
    return wavData(wav);
  }
  // A 3 s stereo 330 Hz tone encoded with `codec`, and in *reference its
  // decode by a reference decoder: `decodeTo` is that decoder's command up to
  // the output file's name, which ends in `suffix`.
  std::string toneWithReference(const std::string& name, const std::string& codec, const std::string& decodeTo,
                                const std::string& suffix, std::string* reference) {
    const std::string file = make(name, "-f lavfi -i sine=frequency=330:duration=3 -ac 2 -ar 44100 " + codec);
    *reference = file + suffix;
    EXPECT_EQ(std::system((decodeTo + " '" + *reference + "' '" + file + "'").c_str()), 0);
    return file;
  }
  std::string toneMp3(std::string* reference) {
    return toneWithReference("tone.mp3", "-c:a libmp3lame -b:a 128k", "mpg123 -q -w", ".mpg123.wav", reference);
  }
  std::string toneOgg(std::string* reference) {
    return toneWithReference("tone.ogg", "-c:a libvorbis -q:a 4", "oggdec -Q -o", ".oggdec.wav", reference);
  }
};

constexpr size_t kDroppedBlock = 4800;  // the first drained block, dropped at the start

// played = the reference without its first 4800 bytes (the decoders hand out
// their samples only through the drain, so the block the audio thread drops
// at the start is the stream's head), in order and unchanged, to its end when
// `toTheEnd`, else at least to its middle.
void expectReference(const std::vector<uint8_t>& played, const std::vector<uint8_t>& reference,
                     bool toTheEnd) {
  ASSERT_GT(reference.size(), 2 * kDroppedBlock);
  ASSERT_GE(played.size(), kDroppedBlock);
  ASSERT_LE(played.size(), reference.size() - kDroppedBlock);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), reference.begin() + long(kDroppedBlock)))
      << "after the dropped block the sound differs from the reference";
  if (toTheEnd) {
    EXPECT_EQ(played.size(), reference.size() - kDroppedBlock)
        << (reference.size() - kDroppedBlock - played.size()) << " bytes missing at the end";
  } else {
    EXPECT_GE(played.size(), reference.size() / 2);
  }
}

TEST_F(PlayerAudio, Mp3PlaysWhatMpg123Decodes) {
  std::string reference;
  const std::string mp3 = toneMp3(&reference);
  expectReference(play(mp3, true), wavData(reference), false);
}

TEST_F(PlayerAudio, OggVorbisPlaysWhatOggdecDecodes) {
  std::string reference;
  const std::string ogg = toneOgg(&reference);
  expectReference(play(ogg, true), wavData(reference), false);
}

// Every block drained from the last input carries the same position, so the
// play-out at the end must wait for every queued block, not for the last
// position to come back; otherwise the end of the track is lost (about a
// second of this Ogg file, a few milliseconds of the MP3).
TEST_F(PlayerAudio, TheLastSecondIsPlayedToo) {
  std::string mp3Reference, oggReference;
  const std::string mp3 = toneMp3(&mp3Reference);
  const std::string ogg = toneOgg(&oggReference);
  expectReference(play(mp3, false), wavData(mp3Reference), true);
  stopAndSettle();
  expectReference(play(ogg, false), wavData(oggReference), true);
}

// AVI files whose decoders need the reader's help: 5.1 extensible PCM (its
// wave format in front) and raw AAC (an ADTS header per chunk). Played by the
// engine through the built-in AVI reader to their end, they give ffmpeg's own
// decode of the file, mixed down to stereo, less the dropped first block.
TEST_F(PlayerAudio, SurroundPcmAndRawAacInAviPlayWhatFfmpegDecodes) {
  const std::string tones =
      "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t)|0.2*sin(2*PI*880*t)|"
      "0.1*sin(2*PI*110*t)|0.2*sin(2*PI*330*t)|0.2*sin(2*PI*550*t):s=44100:d=2:c=5.1' ";
  struct Clip {
    const char* name;
    const char* codec;
    int maxDifference;
  } clips[] = {{"pcm51.avi", "-c:a pcm_s16le", 1}, {"aac.avi", "-ac 2 -c:a aac -b:a 128k", 0}};
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.name);
    const std::string avi = make(c.name, tones + c.codec);
    const std::string reference = avi + ".ffmpeg.raw";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -y -v error -i '" + avi + "' -ac 2 -f s16le '" + reference + "'").c_str()), 0);
    const std::vector<uint8_t> expected = lvx::test::readBytes(reference);
    const std::vector<uint8_t> played = play(avi, true);
    ASSERT_GT(expected.size(), 2 * kDroppedBlock);
    // The dropped block is the first one drained: at most 4800 bytes (the
    // PCM decoder's first is what the header query left of its input).
    ASSERT_LT(played.size(), expected.size());
    ASSERT_GE(played.size(), expected.size() - kDroppedBlock) << "the sound did not play to its end";
    const size_t skipped = expected.size() - played.size();
    int worst = 0;
    for (size_t i = 0; i + 1 < played.size(); i += 2) {
      const int a = int16_t(played[i] | played[i + 1] << 8);
      const int b = int16_t(expected[skipped + i] | expected[skipped + i + 1] << 8);
      worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, c.maxDifference);
    stopAndSettle();
  }
}

}  // namespace

namespace {

// Audio files that libavformat demuxes, made with tags: the format key picks
// the avformat reader and the audio key the wave decoder for its stream.
class AudioFiles : public PlayerAudio {
 protected:
  struct Kind {
    const char* name;
    const char* codec;
  };
  static constexpr Kind kKinds[] = {{"tone.wav", "-c:a pcm_s16le"},
                                    {"tone.flac", "-c:a flac"},
                                    {"tone.m4a", "-c:a aac -b:a 128k"},
                                    {"tone.opus", "-c:a libopus -b:a 96k"},
                                    {"tone.wma", "-c:a wmav2 -b:a 128k"}};
  static constexpr int kSeconds = 3;
  std::string tagged(const Kind& k) {
    return make(k.name, "-f lavfi -i sine=frequency=330:duration=3 -ac 2 -metadata title='A Tone' "
                        "-metadata artist='The Tester' -metadata album='Sines' " +
                            std::string(k.codec));
  }
  // ffmpeg's decode of the file as 16-bit samples of its own rate and channels.
  std::vector<uint8_t> reference(const std::string& file) {
    const std::string raw = file + ".ffmpeg.raw";
    EXPECT_EQ(std::system(("ffmpeg -nostdin -y -v error -i '" + file + "' -f s16le '" + raw + "'").c_str()), 0);
    return lvx::test::readBytes(raw);
  }
};

// The largest difference between the played samples and the reference's
// last samples of the same count.
int worstTailDifference(const std::vector<uint8_t>& played, const std::vector<uint8_t>& reference, size_t bytes) {
  bytes = std::min({bytes, played.size(), reference.size()}) & ~size_t{1};
  int worst = 0;
  for (size_t i = 0; i < bytes; i += 2) {
    const size_t p = played.size() - bytes + i, r = reference.size() - bytes + i;
    const int a = int16_t(played[p] | played[p + 1] << 8);
    const int b = int16_t(reference[r] | reference[r + 1] << 8);
    worst = std::max(worst, std::abs(a - b));
  }
  return worst;
}

TEST_F(AudioFiles, PlayToTheEndAsFfmpegDecodesThemWithTheirTagsAndRunningTime) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string file = tagged(k);
    const std::vector<uint8_t> expected = reference(file);
    const std::vector<uint8_t> played = play(file, true);
    // At most the first drained block is not played.
    ASSERT_GT(expected.size(), 2 * kDroppedBlock);
    ASSERT_LE(played.size(), expected.size());
    ASSERT_GE(played.size() + kDroppedBlock, expected.size()) << "the sound did not play to its end";
    EXPECT_LE(worstTailDifference(played, expected, played.size()), 1);
    EXPECT_EQ(plat::toUtf8(plat::WView(engine::audio.tagTitle)), "A Tone");
    EXPECT_EQ(plat::toUtf8(plat::WView(engine::audio.tagArtist)), "The Tester");
    EXPECT_EQ(plat::toUtf8(plat::WView(engine::audio.tagAlbum)), "Sines");
    // The running time the title shows: audio bytes over the decoder's byte rate.
    const MediaInfo* info = engine::playback.mediaInfo.load();
    ASSERT_NE(info, nullptr);
    const int32_t bitrate = engine::audio.decoderBitrate.load();
    ASSERT_GT(bitrate, 0);
    EXPECT_EQ(info->audioBytes / (bitrate / 8), kSeconds);
    stopAndSettle();
  }
}

TEST_F(AudioFiles, ASeekToHalfWayPlaysFromTheMiddle) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string file = tagged(k);
    const std::vector<uint8_t> expected = reference(file);
    const std::string wav = file + ".sought.wav";
    usePcmAudio(wav, false);  // at the pace of the sound, so that the seek comes mid-way
    openPath(plat::fromUtf8(file));
    // Once the decoder has read the header (its bit rate is 0 until then)
    // and sound is playing: a seek to 50 %.
    ASSERT_TRUE(pumpUntil([] { return engine::audio.decoderBitrate.load() != 0 && engine::audio.bytesWritten.load() > 0; }));
    engine::seekTo(50, false, false);
    // The reader stands within a second of the middle.
    const double seconds = double(kSeconds) * std::abs(engine::positionPercent() - 50.0) / 100.0;
    EXPECT_LE(seconds, 1.0) << engine::positionPercent() << " %";
    ASSERT_TRUE(waitForEnd(30000));
    // From there the sound goes on to the end as the reference does.
    const std::vector<uint8_t> played = wavData(wav);
    const size_t second = size_t(engine::audio.sampleRate.load()) * size_t(engine::audio.channels.load()) * 2;
    ASSERT_GT(second, 0u);
    ASSERT_GT(played.size(), second);
    EXPECT_LE(worstTailDifference(played, expected, second), 1);
    stopAndSettle();
  }
}

}  // namespace
