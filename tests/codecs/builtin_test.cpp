// The built-in PCM path and the built-in video decoder.
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/binding.h"
#include "tests/codecs/audio_driver.h"

namespace {

// Raises the built-in PCM flag only around the bind. Lowering it before returning keeps the global
// setting from reaching later tests, and the returned entries are then used with the flag already
// off.
codecs::AudioEntries pcmEntries() {
  codecs::decoders.builtInPcm = true;
  codecs::AudioEntries e;
  EXPECT_TRUE(codecs::bindAudioEntries(&e));
  codecs::decoders.builtInPcm = false;
  return e;
}

// Describes 16-bit stereo: 22050 * 2 * 16 = 705600 bits per second. Zeroing first gives the fields
// not set here a known value.
MediaInfo pcmItem() {
  MediaInfo info;
  std::memset(&info, 0, sizeof info);
  info.audioSampleRate = 22050;
  info.audioChannels = 2;
  info.audioBitrate = 705600;
  return info;
}

TEST(BuiltInPcm, HeaderComesFromTheMediaInfoAndLeavesTagsAlone) {
  MediaInfo info = pcmItem();
  // Set back to null at the end of the test, because info is a local that later tests must not
  // reach.
  codecs::setBuiltInPcmSource(&info);
  auto e = pcmEntries();
  // 44100 differs from the item's 22050, so the check below proves the rate was overwritten.
  int32_t rate = 44100, channels = 0, bitrate = 0;
  char16_t title[kTagChars] = u"kept";
  uint8_t input[kAudioInputBytes] = {};
  EXPECT_EQ(e.GetHeaderInfo(input, 4096, &rate, &channels, &bitrate, title, nullptr, nullptr), 0);
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(bitrate, 705600);
  EXPECT_EQ(std::u16string(title), u"kept");
  codecs::setBuiltInPcmSource(nullptr);
}

TEST(BuiltInPcm, InputIsRememberedThenCopiedByTheDrain) {
  auto e = pcmEntries();
  e.Init(0, nullptr);
  std::vector<uint8_t> in(4096);
  // The values wrap at 256, so in[4095] is 0xFF and differs from the 0xEE that marks untouched
  // output.
  std::iota(in.begin(), in.end(), 0);
  std::vector<uint8_t> out(kAudioOutputCapacity, 0xEE);
  int32_t produced = -1, position = -1;
  // A call with input gives 0 bytes and returns 0; the call with null input then delivers them.
  EXPECT_EQ(e.DecompressAudio(in.data(), 4096, out.data(), 4800, &produced, &position), 0);
  EXPECT_EQ(produced, 0);
  EXPECT_EQ(e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position),
            kAudioAllInputUsed);
  EXPECT_EQ(produced, 4096);
  EXPECT_EQ(position, 4096);
  EXPECT_EQ(0, std::memcmp(out.data(), in.data(), 4096));
  EXPECT_EQ(out[4096], 0xEE);
  // The running total grows; a seek restarts it.
  e.DecompressAudio(in.data(), 100, out.data(), 4800, &produced, &position);
  e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position);
  EXPECT_EQ(position, 4196);
  e.SeekStart();
  e.SeekEnd();
  e.DecompressAudio(in.data(), 10, out.data(), 4800, &produced, &position);
  e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position);
  EXPECT_EQ(position, 10);
  // Init forgets the remembered input: a drain then gives nothing.
  e.Init(0, nullptr);
  EXPECT_EQ(e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position),
            kAudioAllInputUsed);
  EXPECT_EQ(produced, 0);
  EXPECT_EQ(position, 0);
}

// The drain copies no more than the output holds; a capacity of 0 or below
// copies nothing and leaves the position where it was.
TEST(BuiltInPcm, NeverWritesMoreThanTheCapacity) {
  struct Case {
    int32_t capacity;
    int32_t produced;
  };
  for (const Case c : {Case{100, 100}, Case{0, 0}, Case{-5, 0}, Case{INT32_MIN, 0}}) {
    SCOPED_TRACE(c.capacity);
    auto e = pcmEntries();
    e.Init(0, nullptr);
    std::vector<uint8_t> in(4096, 1), out(200, 0);
    int32_t produced = -1, position = -1;
    e.DecompressAudio(in.data(), 4096, out.data(), c.capacity, &produced, &position);
    e.DecompressAudio(nullptr, 0, out.data(), c.capacity, &produced, &position);
    EXPECT_EQ(produced, c.produced);
    EXPECT_EQ(position, c.produced);
    // Input is all ones and output all zeros, so the first byte past the copy must still be 0:
    // out[100] for a capacity of 100, out[0] for the other cases.
    EXPECT_EQ(out[c.produced], 0);
  }
}

TEST(BuiltInPcm, DrivenLikeTheAudioThreadPassesTheStreamThrough) {
  MediaInfo info = pcmItem();
  codecs::setBuiltInPcmSource(&info);
  std::vector<uint8_t> stream(50000);
  // i * 7 alone repeats every 256 bytes. Adding i >> 8 makes neighbouring blocks differ (byte 0 is
  // 0, byte 256 is 1), so a lost or repeated block shows up.
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  lvxtest::DriveOptions o;
  o.builtInPath = true;
  o.piece = [](int32_t asked) { return asked > 1000 ? 1000 : asked; };
  auto r = lvxtest::driveAudio(pcmEntries(), stream, o);
  ASSERT_TRUE(r.headerFound);
  EXPECT_EQ(r.sampleRate, 22050);
  // The probe's 4096 bytes are overwritten by the loop's first read, so the
  // loop starts again at the beginning of what the reader hands out next.
  std::vector<uint8_t> expected(stream.begin() + 4096, stream.end());
  EXPECT_EQ(r.pcm, expected);
  // 50000 - 4096 = 45904: the probe's bytes are not counted in the position.
  EXPECT_EQ(r.positions.back(), static_cast<int32_t>(expected.size()));
  codecs::setBuiltInPcmSource(nullptr);
}

TEST(BuiltInVideo, CopiesARecordOutOfTheFrameData) {
  PictureRecord source;
  for (int i = 0; i < 11; ++i) source.word[i] = 0x1000u + i;
  // Five bytes more than a record: a longer frame is accepted and its tail ignored.
  std::vector<uint8_t> frame(sizeof source + 5, 0xAB);
  std::memcpy(frame.data(), &source, sizeof source);
  PictureRecord out{};
  EXPECT_EQ(codecs::builtInDecodeInit(0, kDecodeOpen, nullptr, 0), 0);
  EXPECT_EQ(codecs::builtInDecodeFrame(frame.data(), static_cast<int32_t>(frame.size()), &out, 2),
            1);
  EXPECT_EQ(0, std::memcmp(&out, &source, sizeof out));
}

TEST(BuiltInVideo, ShortOrMissingFrameGivesNoPicture) {
  // One byte short of a record is the largest size that must be refused.
  std::vector<uint8_t> frame(sizeof(PictureRecord) - 1, 0xAB);
  PictureRecord out{};
  for (int32_t size : {0, -1, static_cast<int32_t>(frame.size())})
    EXPECT_EQ(codecs::builtInDecodeFrame(frame.data(), size, &out, 2), 0) << size;
  EXPECT_EQ(codecs::builtInDecodeFrame(nullptr, 100, &out, 2), 0);
  // The first word is still zero, so no 0xAB bytes reached it before the refusal.
  EXPECT_EQ(out.word[0], 0u);
}

}  // namespace
