// The equaliser of the plug-ins whose libraries have none (Vorbis, AC3,
// AAC, PCM): flat settings change nothing, a cut band lowers a tone inside
// it and leaves one far from it alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/codecs/audio_plugin_fixture.h"

namespace {

using lvxtest::AudioPluginTest;

TEST_F(AudioPluginTest, EqualiserOnTheOutputOfEveryOtherDecoder) {
  // 500 Hz on the left (band 4's centre), 8 kHz on the right (band 8's).
  const std::string src =
      "-f lavfi -i 'aevalsrc=0.4*sin(2*PI*500*t)|0.4*sin(2*PI*8000*t):s=44100:d=2' ";
  struct Case {
    const char* name;
    int32_t tag;
    const char* args;
  } cases[] = {{"e.ogg", 26447, "-c:a libvorbis -q:a 6"},
               {"e.ac3", 8192, "-ar 48000 -c:a ac3 -b:a 256k -f ac3"},
               {"e.aac", 255, "-c:a aac -b:a 192k -f adts"},
               {"e.wav", 65534, "-c:a pcm_s24le"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = lvxtest::readFile(media.make(c.name, src + c.args));
    auto e = bind(c.tag);
    auto flat = lvxtest::driveAudio(e, file);
    ASSERT_TRUE(flat.headerFound);
    uint8_t bands[11] = {};
    lvxtest::DriveOptions o;
    o.equalizerOn = true;
    o.bands = bands;
    EXPECT_TRUE(lvxtest::driveAudio(e, file, o).pcm == flat.pcm);
    bands[4] = static_cast<uint8_t>(-12);
    auto cut = lvxtest::driveAudio(e, file, o);
    ASSERT_EQ(cut.pcm.size(), flat.pcm.size());
    EXPECT_NEAR(lvxtest::rms(cut.pcm, 2, 0) / lvxtest::rms(flat.pcm, 2, 0), 0.25, 0.05);
    EXPECT_NEAR(lvxtest::rms(cut.pcm, 2, 1) / lvxtest::rms(flat.pcm, 2, 1), 1.0, 0.05);
    o.equalizerOn = false;
    EXPECT_TRUE(lvxtest::driveAudio(e, file, o).pcm == flat.pcm);
  }
}

}  // namespace
