#pragma once
// Test helpers for the audio decoder plug-ins: binds the plug-in the program
// folder's default.reg names for a format tag, the way the player binds it,
// and measures decoded PCM.
#include <algorithm>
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

// What a run over a whole file must show, whatever the piece sizes.
struct WholeFile {
  int32_t rate = 0;
  int32_t channels = 0;
  int maxDifference = 0;  // 0: the PCM is bit-exact
  // The last position lies at the end of the file, or (when nonzero) at most
  // this many bytes before it.
  int32_t endShortBy = 0;
  bool checkTags = false;
  std::u16string title, artist, album;
};

inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Drives e over file once for each piece size and checks every run against
// the expected PCM and w.
inline void expectWholeFile(const codecs::AudioEntries& e, const std::vector<uint8_t>& file,
                            const std::vector<uint8_t>& expected, const WholeFile& w,
                            const std::vector<Pieces>& pieces = awkwardPieces()) {
  const auto end = static_cast<int32_t>(file.size());
  for (const Pieces& p : pieces) {
    SCOPED_TRACE(p.name);
    DriveOptions o;
    o.piece = p.piece;
    DriveResult r = driveAudio(e, file, o);
    ASSERT_TRUE(r.headerFound);
    EXPECT_EQ(r.sampleRate, w.rate);
    EXPECT_EQ(r.channels, w.channels);
    EXPECT_GT(r.bitrate, 0);
    EXPECT_FALSE(r.outputTooLarge);
    EXPECT_FALSE(r.endedByLimit);
    ASSERT_EQ(r.pcm.size(), expected.size());
    if (w.maxDifference == 0)
      EXPECT_TRUE(r.pcm == expected) << "largest difference " << maxDifference(r.pcm, expected);
    else
      EXPECT_LE(maxDifference(r.pcm, expected), w.maxDifference);
    // Positions grow with the input and end at (or near) its end.
    EXPECT_TRUE(std::is_sorted(r.positions.begin(), r.positions.end()));
    EXPECT_GT(r.positions.front(), 0);
    if (w.endShortBy == 0) {
      EXPECT_EQ(r.positions.back(), end);
    } else {
      EXPECT_LE(r.positions.back(), end);
      EXPECT_GT(r.positions.back(), end - w.endShortBy);
    }
    if (w.checkTags) {
      EXPECT_EQ(r.title, w.title);
      EXPECT_EQ(r.artist, w.artist);
      EXPECT_EQ(r.album, w.album);
    }
  }
}

// What a session gives after a seek into the middle of a file.
struct SeekRun {
  std::vector<uint8_t> pcm;
  std::vector<int32_t> positions;  // one per block handed out
  bool everyPieceUsedUp = true;    // each piece's drain ended with all input used
};

// Decodes the 4096-byte block at head and drains it, seeks (SeekStart,
// SeekEnd), then feeds file from `from` to its end in pieces of 1000 bytes,
// draining each, the way the audio thread goes on after a seek.
inline SeekRun decodeAfterSeek(const codecs::AudioEntries& e, const uint8_t* head,
                               const std::vector<uint8_t>& file, size_t from) {
  std::vector<uint8_t> out(4800);
  int32_t produced = 0, position = 0;
  e.DecompressAudio(head, 4096, out.data(), 4800, &produced, &position);
  while (e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position) == 0) {}
  e.SeekStart();
  e.SeekEnd();
  SeekRun run;
  for (size_t at = from; at < file.size(); at += 1000) {
    const auto n = static_cast<int32_t>(std::min<size_t>(1000, file.size() - at));
    int32_t rc = e.DecompressAudio(file.data() + at, n, out.data(), 4800, &produced, &position);
    for (;;) {
      if (produced) {
        run.pcm.insert(run.pcm.end(), out.begin(), out.begin() + produced);
        run.positions.push_back(position);
      }
      if (rc != 0) break;
      rc = e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position);
    }
    if (rc != kAudioAllInputUsed) run.everyPieceUsedUp = false;
  }
  return run;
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
