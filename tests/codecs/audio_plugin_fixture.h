#pragma once
// Test helpers for the audio decoder plug-ins: binds the plug-in the program
// folder's default.reg names for a format tag, the way the player binds it,
// and measures decoded PCM.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/binding.h"
#include "platform/msgbox.h"
#include "tests/codecs/audio_driver.h"
#include "tests/codecs/media_files.h"
#include "tests/codecs/temp_registry.h"

namespace lvxtest {

class AudioPluginTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.loadDefaults(); }
  void TearDown() override { codecs::releaseDecoders(); }

  // The six entries of the decoder registered for tag.
  codecs::AudioEntries bind(int32_t tag) {
    MediaInfo info;
    std::memset(&info, 0, sizeof info);
    info.audioFormatTag = tag;
    info.audioBytes = 1 << 20;
    codecs::AudioEntries e;
    EXPECT_EQ(codecs::bindDecoders(info, nullptr), 0);
    EXPECT_TRUE(boxes.calls().empty()) << "tag " << tag;
    EXPECT_NE(codecs::decoders.audioDecoder, nullptr) << "tag " << tag;
    EXPECT_TRUE(codecs::bindAudioEntries(&e));
    return e;
  }

  // Output of a shell command run on a file (a library's own decoding tool).
  std::vector<uint8_t> toolOutput(const std::string& command) {
    std::string out = media.path() + "/tool.out";
    EXPECT_EQ(media.run(command + " > '" + out + "'"), 0) << command;
    return readFile(out);
  }

  TempRegistry registry;
  plat::MessageBoxRecorder boxes;
  MediaDir media;
};

// The piece sizes a reader may deliver, by name for the trace.
struct Pieces {
  const char* name;
  std::function<int32_t(int32_t)> piece;
};
inline std::vector<Pieces> awkwardPieces() {
  auto rng = std::make_shared<std::mt19937>(7);
  return {{"whole", [](int32_t asked) { return asked; }},
          {"4095", [](int32_t) { return 4095; }},
          {"4096", [](int32_t) { return 4096; }},
          {"1", [](int32_t) { return 1; }},
          {"random", [rng](int32_t) { return static_cast<int32_t>((*rng)() % 3000 + 1); }}};
}

inline std::vector<int16_t> samples(const std::vector<uint8_t>& pcm) {
  std::vector<int16_t> s(pcm.size() / 2);
  std::memcpy(s.data(), pcm.data(), s.size() * 2);
  return s;
}

// Root mean square of one channel of interleaved PCM.
inline double rms(const std::vector<uint8_t>& pcm, int channels, int channel) {
  auto s = samples(pcm);
  double sum = 0;
  size_t n = 0;
  for (size_t i = static_cast<size_t>(channel); i < s.size(); i += static_cast<size_t>(channels)) {
    sum += double(s[i]) * s[i];
    ++n;
  }
  return n ? std::sqrt(sum / double(n)) : 0;
}

// Dominant frequency of one channel, from its rising zero crossings (with
// hysteresis, so coding noise around zero does not count).
inline double toneHz(const std::vector<uint8_t>& pcm, int channels, int channel, int rate) {
  auto s = samples(pcm);
  size_t frames = s.size() / static_cast<size_t>(channels);
  int crossings = 0;
  bool low = false;
  for (size_t f = 0; f < frames; ++f) {
    int v = s[f * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    if (v < -1000) low = true;
    else if (v > 1000 && low) {
      low = false;
      ++crossings;
    }
  }
  return frames ? crossings * double(rate) / double(frames) : 0;
}

// Largest difference between two PCM buffers over their common length.
inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  auto x = samples(a), y = samples(b);
  int worst = 0;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
  return worst;
}

}  // namespace lvxtest
