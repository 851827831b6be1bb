// Audio-only files played by the engine as the player plays them: the format
// key picks the audio-file reader, the audio key the bundled decoder, and the
// audio thread queues the sound on the pcm wave-out device. What reaches the
// WAV file is what the decoder library's own tool decodes from the file,
// less the one block the audio thread drops at the start of playback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/engine/harness.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a WAV file: the bytes of its "data" chunk.
std::vector<uint8_t> wavData(const std::string& path) {
  const std::vector<uint8_t> b = readFile(path);
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = uint32_t(b[at + 4]) | uint32_t(b[at + 5]) << 8 |
                          uint32_t(b[at + 6]) << 16 | uint32_t(b[at + 7]) << 24;
    if (std::memcmp(&b[at], "data", 4) == 0) {
      const size_t end = std::min(b.size(), at + 8 + size_t(size));
      return {b.begin() + long(at + 8), b.begin() + long(end)};
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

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
  // Plays path to the end into a WAV file; its samples.
  std::vector<uint8_t> play(const std::string& path) {
    const std::string wav = path + ".played.wav";
    usePcmAudio(wav, true);
    openPath(plat::fromUtf8(path));
    const bool ended = waitForEnd(20000);
    EXPECT_TRUE(ended) << path << " did not play to its end";
    if (!ended) {
      for (const plat::MessageBoxCall& b : boxes.calls())
        ADD_FAILURE() << "message box " << plat::toUtf8(b.caption) << ": " << plat::toUtf8(b.text);
      for (const std::string& call : enginetest::ui().all()) ADD_FAILURE() << "ui " << call;
    }
    return wavData(wav);
  }
};

// played = reference with one block of at most 4800 bytes cut out near the
// start (the block the audio thread drops), and nothing else changed.
void expectReferenceLessOneBlock(const std::vector<uint8_t>& played,
                                 const std::vector<uint8_t>& reference) {
  ASSERT_FALSE(reference.empty());
  ASSERT_LE(played.size(), reference.size());
  const size_t cut = reference.size() - played.size();
  EXPECT_LE(cut, 4800u);
  size_t same = 0;
  while (same < played.size() && played[same] == reference[same]) ++same;
  EXPECT_LT(same, size_t(44100 * 4)) << "the cut is not near the start";
  EXPECT_TRUE(std::equal(played.begin() + long(same), played.end(),
                         reference.begin() + long(same + cut)))
      << "beyond the dropped block the sound differs from the reference";
}

TEST_F(PlayerAudio, Mp3PlaysWhatMpg123Decodes) {
  const std::string mp3 = make("tone.mp3",
                               "-f lavfi -i sine=frequency=330:duration=3 -ac 2 -ar 44100 "
                               "-c:a libmp3lame -b:a 128k");
  const std::string reference = mp3 + ".mpg123.wav";
  ASSERT_EQ(std::system(("mpg123 -q -w '" + reference + "' '" + mp3 + "'").c_str()), 0);
  const std::vector<uint8_t> played = play(mp3);
  expectReferenceLessOneBlock(played, wavData(reference));
}

TEST_F(PlayerAudio, OggVorbisPlaysWhatOggdecDecodes) {
  const std::string ogg = make("tone.ogg",
                               "-f lavfi -i sine=frequency=330:duration=3 -ac 2 -ar 44100 "
                               "-c:a libvorbis -q:a 4");
  const std::string reference = ogg + ".oggdec.wav";
  ASSERT_EQ(std::system(("oggdec -Q -o '" + reference + "' '" + ogg + "'").c_str()), 0);
  const std::vector<uint8_t> played = play(ogg);
  expectReferenceLessOneBlock(played, wavData(reference));
}

}  // namespace
