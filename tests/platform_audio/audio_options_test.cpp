// The host's audio options and the environment that stands in for them.
#include <gtest/gtest.h>

#include "platform/audio_devices.h"

namespace {

using plat::AudioOption;
using plat::AudioOutputOptions;

// Feeds command-line arguments and environment values to the two parsers of audio output options
// and checks the resulting AudioOutputOptions. Arguments change an existing object one at a time,
// while the environment values are taken together and yield either a complete set of options or
// nothing.
TEST(AudioOptions, HostArgumentsBuildTheConfiguration) {
  AudioOutputOptions o;
  for (const char* argument : {"--ao=pcm", "--ao-pcm-file=/tmp/out file.wav", "--ao-untimed",
                               "--ao-refuse-rate=44100", "--ao-refuse-rate=48000,32000"})
    EXPECT_EQ(plat::applyAudioOutputOption(argument, &o), AudioOption::kApplied) << argument;
  EXPECT_EQ(o.driver, "pcm");
  EXPECT_EQ(o.pcmFile, "/tmp/out file.wav");
  EXPECT_TRUE(o.untimed);
  // Repeating the option adds to the list, in the order given, and does not replace it.
  EXPECT_EQ(o.refusedRates, (std::vector<uint32_t>{44100, 48000, 32000}));
}

TEST(AudioOptions, OtherAndBadArgumentsAreToldApart) {
  struct Case {
    const char* argument;
    AudioOption expected;
  };
  // A name that is not an exact match, or lacks its "=", is not an audio option at all; a known
  // name with a bad value is invalid. The last rate does not fit in 32 bits.
  const Case cases[] = {
      {"--headless", AudioOption::kNotAudio},   {"--aox=pcm", AudioOption::kNotAudio},
      {"--ao", AudioOption::kNotAudio},         {"--scale=4", AudioOption::kNotAudio},
      {"--ao=alsa", AudioOption::kInvalid},     {"--ao=", AudioOption::kInvalid},
      {"--ao-pcm-file=", AudioOption::kInvalid}, {"--ao-refuse-rate=", AudioOption::kInvalid},
      {"--ao-refuse-rate=44k", AudioOption::kInvalid},
      {"--ao-refuse-rate=44100,", AudioOption::kInvalid},
      {"--ao-refuse-rate=99999999999", AudioOption::kInvalid},
  };
  for (const Case& c : cases) {
    AudioOutputOptions o;
    EXPECT_EQ(plat::applyAudioOutputOption(c.argument, &o), c.expected) << c.argument;
    EXPECT_EQ(o.driver, "sdl") << c.argument << " changed the options";
    // "44100," starts with a good rate, but a rejected argument must leave nothing behind.
    EXPECT_TRUE(o.refusedRates.empty()) << c.argument << " changed the options";
  }
}

TEST(AudioOptions, Environment) {
  EXPECT_FALSE(plat::audioOutputFromEnvironment(nullptr, nullptr, nullptr));
  const auto pcm = plat::audioOutputFromEnvironment("pcm:/tmp/a.wav", "1", "22050");
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->driver, "pcm");
  EXPECT_EQ(pcm->pcmFile, "/tmp/a.wav");
  EXPECT_TRUE(pcm->untimed);
  EXPECT_EQ(pcm->refusedRates, (std::vector<uint32_t>{22050}));
  const auto untimedOnly = plat::audioOutputFromEnvironment(nullptr, "0", nullptr);
  ASSERT_TRUE(untimedOnly);
  EXPECT_EQ(untimedOnly->driver, "sdl");
  // A variable set to "0" still counts as given, so options come back, with the default driver.
  EXPECT_FALSE(untimedOnly->untimed);
  EXPECT_FALSE(plat::audioOutputFromEnvironment("pcm", nullptr, nullptr)) << "pcm without a file";
  EXPECT_FALSE(plat::audioOutputFromEnvironment("oss", nullptr, nullptr));
  // The driver is fine here, but one bad value rejects the whole set.
  EXPECT_FALSE(plat::audioOutputFromEnvironment("null", nullptr, "fast"));
}

}  // namespace
