// Real files made with ffmpeg, played through the engine with the real
// reader, decoder binding, video decoder plug-in and presentation, on the
// headless platform with the pcm (WAV) and null wave-out devices.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/engine/harness.h"
#include "tests/support/wav_file.h"

namespace enginetest {
namespace {

using engine::playback;

std::string media;  // folder with the test files, made once

using lvx::test::wavData;
std::vector<uint8_t> readAll(const std::string& path) { return lvx::test::readBytes(path); }

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::mutex presentedLock;
std::vector<int32_t> presentedFrames;
void framePresented(int32_t frame) {
  std::lock_guard<std::mutex> hold(presentedLock);
  presentedFrames.push_back(frame);
}
std::vector<int32_t> presented() {
  std::lock_guard<std::mutex> hold(presentedLock);
  return presentedFrames;
}

class Files : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/lvx-engine-media-XXXXXX";
    media = mkdtemp(pattern);
    const std::string video = "-f lavfi -i testsrc=size=320x240:rate=25:duration=10 ";
    const std::string sound = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 ";
    const std::string ff = "ffmpeg -v error -y ";
    ok_ = run(ff + video + sound + "-ac 2 -c:v mpeg4 -vtag DIVX -q:v 4 -c:a pcm_s16le " + media +
              "/av.avi") &&
          run(ff + video + "-an -c:v mpeg4 -vtag DIVX -q:v 4 " + media + "/video.avi") &&
          run(ff + "-f lavfi -i testsrc=size=640x480:rate=25:duration=20 -an -c:v mpeg4 -vtag DIVX "
                   "-q:v 4 " + media + "/vga.avi") &&
          run(ff + sound + "-ac 2 -c:a pcm_s16le " + media + "/audio.avi") &&
          run(ff + "-i " + media + "/av.avi -map 0:a -f s16le -c:a pcm_s16le " + media + "/av.pcm") &&
          run(ff + "-i " + media + "/audio.avi -map 0:a -f s16le -c:a pcm_s16le " + media +
              "/audio.pcm");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(media, ec);
  }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(ok_) << "ffmpeg could not make the test files";
    // The bundled plug-ins, registered as a first run registers them.
    const char* program = std::getenv("LVX_PROGRAM_DIR");
    ASSERT_NE(program, nullptr) << "run through ctest, which names the program folder";
    std::vector<uint8_t> defaults = readAll(std::string(program) + "/default.reg");
    ASSERT_FALSE(defaults.empty());
    ASSERT_TRUE(plat::registry::importText(std::string(defaults.begin(), defaults.end())));
    testreader::install();
    // A picture wider than the screen is shown from its top-left corner.
    ui().pictureTop = 0;
    engine::EngineLink l = engine::link();
    l.framePresented = framePresented;
    engine::setEngineLink(l);
    std::lock_guard<std::mutex> hold(presentedLock);
    presentedFrames.clear();
  }
  void play(const std::string& name) {
    std::string path = media + "/" + name;
    openPath(std::u16string(path.begin(), path.end()));
    std::string shown;
    for (const plat::MessageBoxCall& b : boxes.calls()) shown += " [" + plat::toUtf8(b.text) + "]";
    ASSERT_TRUE(engine::playing()) << name << shown;
  }
  static std::vector<int32_t> allFrames(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(i);
    return v;
  }
  static bool ok_;
};
bool Files::ok_ = false;

TEST_F(Files, TenSecondsOfVideoAndSoundAtRealTime) {
  const std::string wav = tempDir.string() + "/out.wav";
  usePcmAudio(wav);
  play("av.avi");
  ASSERT_TRUE(waitForEnd(40000));
  EXPECT_EQ(playback.clock.load(), engine::Clock::Audio);
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_EQ(playback.droppedAtEnd.load(), 0);
  EXPECT_EQ(presented(), allFrames(250));
  EXPECT_TRUE(boxes.calls().empty());
  bool ended = false;
  for (const WindowMessage& m : messages()) {
    if (m.message == engine::kMsgPlaybackEnded) ended = m.lParam == 0;
  }
  EXPECT_TRUE(ended);

  std::vector<uint8_t> track = readAll(media + "/av.pcm");
  ASSERT_GT(track.size(), 8192u);
  std::vector<uint8_t> expected(track.begin() + 8192, track.end());
  std::vector<uint8_t> written = wavData(wav);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the WAV differs from the track after byte 8192";
}

TEST_F(Files, VideoOnlyFilePlaysOnTheTickClock) {
  plat::clock::setScale(4);
  play("video.avi");
  ASSERT_TRUE(waitForEnd(40000));
  EXPECT_EQ(playback.clock.load(), engine::Clock::Tick);
  EXPECT_EQ(playback.endReached.load(), 1);
  EXPECT_EQ(presented(), allFrames(250));
}

// The still picture of every pause reads and decodes the next frame on this
// thread while the playback thread may be in the middle of a frame of its
// own: the two never share the compressed-frame buffer or the decoder at once
// (the thread sanitizer preset sees any overlap), and playback goes on to the
// end with every frame handed over in order.
TEST_F(Files, PausingAndResumingSixtyTimesKeepsTheStillPictureApartFromTheLoop) {
  plat::clock::setScale(2);
  play("vga.avi");
  int rounds = 0;
  for (; rounds < 60 && engine::playing(); ++rounds) {
    const int i = rounds;
    size_t before = presented().size();
    // Each pause comes while frames are being shown.
    ASSERT_TRUE(pumpUntil([before] { return presented().size() > before; })) << "round " << i;
    engine::togglePause();
    EXPECT_NE(video::presentation.stillPicture, nullptr) << "round " << i;
    engine::togglePause();
  }
  EXPECT_EQ(rounds, 60);
  plat::clock::setScale(20);
  ASSERT_TRUE(waitForEnd(60000));
  std::vector<int32_t> frames = presented();
  for (size_t i = 1; i < frames.size(); ++i) {
    ASSERT_LT(frames[i - 1], frames[i]) << "frame " << i << " of the shown frames";
  }
}

TEST_F(Files, AudioOnlyFilePlaysOnTheAudioClockToItsEnd) {
  const std::string wav = tempDir.string() + "/audio.wav";
  usePcmAudio(wav);
  plat::clock::setScale(4);
  play("audio.avi");
  ASSERT_TRUE(waitForEnd(40000));
  EXPECT_EQ(playback.clock.load(), engine::Clock::Audio);
  EXPECT_EQ(playback.endReached.load(), 1);
  std::vector<uint8_t> track = readAll(media + "/audio.pcm");
  ASSERT_GT(track.size(), 8192u);
  std::vector<uint8_t> written = wavData(wav);
  EXPECT_EQ(written.size(), track.size() - 8192);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), track.begin() + 8192));
}

}  // namespace
}  // namespace enginetest
