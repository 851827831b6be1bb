// The audio-file reader feeding the bundled decoders, bound the way the
// player binds them (reader from the format key, decoder from the audio key
// by the reader's format tag), driven with the audio thread's result codes:
// the header and title come out, the whole file decodes, and after a seek to
// the middle the decoder picks the stream up again and about half the sound
// is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/binding.h"
#include "media/reader.h"
#include "platform/text.h"
#include "tests/audio_reader/ffmpeg_file.h"
#include "tests/support/temp_home.h"

namespace {

// The audio thread's use of the decoder, step by step: the header probe over
// full 4096-byte inputs with its keep rule, then the main loop whose first
// input is the probe's buffer, the unconsumed bytes of each result carried in
// front of the next input, and pending output drained with null input. The
// input buffer and the carry live on across a seek, as in the thread.
class AudioThread {
 public:
  explicit AudioThread(const codecs::AudioEntries& e) : e_(e) {}

  // Init and the header probe; false when the header never comes.
  bool probe(int32_t* rate, int32_t* channels, std::u16string* title) {
    e_.Init(0, nullptr);
    readInto(0);
    for (int calls = 0; calls < 10000; ++calls) {
      int32_t bitrate = 0;
      char16_t t[kTagChars + 1] = {}, artist[kTagChars + 1] = {}, album[kTagChars + 1] = {};
      *rate = 0;
      const int32_t r = e_.GetHeaderInfo(input_, kAudioInputBytes, rate, channels, &bitrate, t,
                                         artist, album);
      if (r == 0) {
        *title = plat::WString(plat::wview(t));
        carry_ = kAudioNothingConsumed;  // the probe's buffer is the first input
        return true;
      }
      if (r != kAudioAllInputUsed && (r <= 0 || r >= kAudioInputBytes)) return false;
      const int32_t keep = r == kAudioAllInputUsed ? 0 : r;
      std::memmove(input_, input_ + (kAudioInputBytes - keep), size_t(keep));
      if (readInto(keep) == 0) return false;
    }
    return false;
  }

  // The main loop until the input ends, the decoder stops, or `stopAfter`
  // bytes have been read (then it can go on after a seek).
  void run(int64_t stopAfter = INT64_MAX) {
    int64_t read = 0;
    while (!ended && read < stopAfter) {
      const int32_t keep = carry_ == kAudioAllInputUsed ? 0 : carry_;
      if (keep > 0 && keep < kAudioInputBytes)
        std::memmove(input_, input_ + (kAudioInputBytes - keep), size_t(keep));
      int32_t fresh = 0;
      if (keep != kAudioInputBytes) {
        fresh = media::readerOps.ReadAudio(input_ + keep, kAudioInputBytes - keep);
        if (fresh == 0) {
          ended = true;
          break;
        }
        read += fresh;
      }
      carry_ = decompress(input_, keep + fresh);
      while (carry_ == 0) carry_ = decompress(nullptr, 0);
      if (carry_ < 0 || carry_ == kAudioNothingConsumed) ended = true;
    }
  }

  std::vector<uint8_t> pcm;
  int32_t lastPosition = 0;
  bool ended = false;
  bool outputTooLarge = false;

 private:
  int32_t readInto(int32_t keep) {
    int32_t total = 0;
    while (keep + total < kAudioInputBytes) {
      const int32_t got =
          media::readerOps.ReadAudio(input_ + keep + total, kAudioInputBytes - keep - total);
      if (got <= 0) break;
      total += got;
    }
    return total;
  }
  int32_t decompress(const uint8_t* in, int32_t length) {
    int32_t produced = 0, position = 0;
    const int32_t r =
        e_.DecompressAudio(in, length, output_, kAudioOutputCapacity, &produced, &position);
    if (produced > kAudioOutputCapacity) outputTooLarge = true;
    if (produced > 0) pcm.insert(pcm.end(), output_, output_ + std::min(produced, kAudioOutputCapacity));
    if (position > 0) lastPosition = position;
    if (++calls_ > 1000000) return kAudioNothingConsumed;  // a decoder that never stops
    return r;
  }

  const codecs::AudioEntries& e_;
  uint8_t input_[kAudioInputBytes] = {};
  uint8_t output_[kAudioOutputCapacity] = {};
  int32_t carry_ = kAudioNothingConsumed;
  int64_t calls_ = 0;
};

// Noise, so that the bytes of the file are spread evenly over its time.
constexpr double kSeconds = 10;
const std::string kSource = "-f lavfi -i anoisesrc=d=10:c=pink:a=0.3 -ac 2 -ar 44100 -metadata title=Noise ";

double seconds(const std::vector<uint8_t>& pcm) { return double(pcm.size()) / (44100 * 4); }

class ReaderDecoderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (entries.Exit) entries.Exit();
    codecs::releaseDecoders();
    if (media::readerOps.Close) media::readerOps.Close();
  }

  std::string make(const std::string& name, const std::string& args) {
    return lvxtest::ffmpegFile(home.path(), name, args);
  }

  // Reader and decoder for the file, bound as the player binds them.
  MediaInfo* bind(const std::string& path) {
    wpath = plat::fromUtf8(path);
    if (media::selectReader(wpath.c_str(), false, false, nullptr) != 0) return nullptr;
    MediaInfo* info = nullptr;
    if (!media::readerOps.Open(wpath.c_str(), 0, 0, &info) || !info) return nullptr;
    if (codecs::bindDecoders(*info, nullptr) != 0 || info->audioBytes == 0) return nullptr;
    if (!codecs::bindAudioEntries(&entries)) return nullptr;
    return info;
  }

  void playAndSeek(const std::string& path, int32_t expectedTag) {
    MediaInfo* info = bind(path);
    ASSERT_NE(info, nullptr) << path;
    EXPECT_EQ(info->audioFormatTag, expectedTag);
    int32_t rate = 0, channels = 0;
    std::u16string title;
    {
      AudioThread whole(entries);
      ASSERT_TRUE(whole.probe(&rate, &channels, &title)) << path;
      EXPECT_EQ(rate, 44100);
      EXPECT_EQ(channels, 2);
      EXPECT_EQ(title, u"Noise");
      whole.run();
      EXPECT_FALSE(whole.outputTooLarge);
      EXPECT_NEAR(seconds(whole.pcm), kSeconds, 0.1) << path << ": the whole file";
      EXPECT_NEAR(whole.lastPosition, info->audioBytes, kAudioInputBytes)
          << "positions count the reader's bytes";
      entries.Exit();
    }
    // Again from the start, seeking to the middle a quarter of the way in.
    ASSERT_EQ(media::readerOps.Seek(0, 0), info->audioBytes);
    AudioThread thread(entries);
    ASSERT_TRUE(thread.probe(&rate, &channels, &title));
    thread.run(info->audioBytes / 4);
    ASSERT_FALSE(thread.ended);
    const size_t beforeSeek = thread.pcm.size();
    EXPECT_NEAR(seconds(thread.pcm), kSeconds / 4, 0.6) << path << ": a quarter of the bytes";
    entries.SeekStart();
    const int32_t left = media::readerOps.Seek(50, 0);
    entries.SeekEnd();
    EXPECT_EQ(left, info->audioBytes - info->audioBytes / 2);
    thread.pcm.erase(thread.pcm.begin(), thread.pcm.begin() + long(beforeSeek));
    thread.lastPosition = 0;
    thread.run();
    EXPECT_NEAR(seconds(thread.pcm), kSeconds / 2, 0.6) << path << ": the sound after a seek to 50 %";
    // Positions count again from the seek and reach the bytes that were left
    // (and the few carried over from before it).
    EXPECT_GE(thread.lastPosition, left - kAudioInputBytes) << path;
    EXPECT_LE(thread.lastPosition, left + kAudioInputBytes) << path;
    entries.Exit();
    entries = {};
  }

  lvx::test::TempHome home;
  plat::WString wpath;
  codecs::AudioEntries entries;
};

TEST_F(ReaderDecoderTest, Mp3DecodesAndSeeks) {
  playAndSeek(make("noise.mp3", kSource + "-c:a libmp3lame -b:a 128k"), 85);
}

// Older collections: no ID3v2 tag, the title in the ID3v1 tag at the end.
TEST_F(ReaderDecoderTest, Mp3WithOnlyAnId3v1TagShowsItsTitleAndSeeks) {
  playAndSeek(lvxtest::mp3WithOnlyId3v1(home.path(), "noise-v1.mp3", kSource + "-c:a libmp3lame -b:a 128k"), 85);
}

TEST_F(ReaderDecoderTest, OggVorbisDecodesAndSeeks) {
  playAndSeek(make("noise.ogg", kSource + "-c:a libvorbis -q:a 3"), 26447);
}

}  // namespace
