// Stop while the http AVI reader waits for data that does not come: the
// engine's stop returns at once, the item ends as a stream that broke off.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/avistream/stream_fixture.h"
#include "tests/engine/harness.h"

namespace enginetest {
namespace {

class StreamStop : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_FALSE(streamtest::media().empty()) << "ffmpeg or openssl could not make the test files";
    setenv("NO_PROXY", "127.0.0.1", 1);
    const char* program = std::getenv("LVX_PROGRAM_DIR");
    ASSERT_NE(program, nullptr) << "run through ctest, which names the program folder";
    std::vector<uint8_t> defaults = streamtest::readAll(std::string(program) + "/default.reg");
    ASSERT_TRUE(plat::registry::importText(std::string(defaults.begin(), defaults.end())));
  }
  void TearDown() override {
    engine::session.isStream = 0;
    EngineTest::TearDown();
  }

  // Where frame `n` of a file ends its first half, from the built-in reader's index.
  static int64_t middleOfFrame(const std::string& clip, int32_t n) {
    ReaderOps ops{};
    media::initializeAviReader(&ops);
    const std::u16string path = plat::fromUtf8(streamtest::media() + "/" + clip);
    MediaInfo* info = nullptr;
    int64_t at = -1;
    if (ops.Open(path.c_str(), 0, 0, &info) == 1 && n < media::avi::reader.videoIndexCount) {
      const media::avi::VideoIndexEntry& e = media::avi::reader.videoIndex[n];
      at = e.position + e.size / 2;
    }
    ops.Close();
    return at;
  }
};

TEST_F(StreamStop, StopDuringAStalledReadReturnsWithinASecond) {
  for (bool ranges : {false, true}) {
    SCOPED_TRACE(ranges ? "with range requests" : "in order");
    constexpr int32_t kStalledFrame = 50;
    const int64_t hold = middleOfFrame("video.avi", kStalledFrame);
    ASSERT_GT(hold, 0);
    // Held for good: the server keeps the connection open and sends nothing more.
    streamtest::Server server({.ranges = ranges, .holdAt = hold});
    ASSERT_GT(server.port(), 0);
    plat::clock::setScale(4);
    engine::session.isStream = 1;
    clearMessages();
    const std::string url = server.url("video.avi");
    openPath(plat::fromUtf8(url));
    ASSERT_TRUE(engine::playing()) << url;
    MediaInfo* info = engine::playback.mediaInfo.load();
    ASSERT_NE(info, nullptr);
    // The reader counts a frame as it starts reading it: frame 50 is being
    // read, and its second half never comes.
    ASSERT_TRUE(pumpUntil([&] { return std::atomic_ref<int32_t>(info->currentFrame).load() > kStalledFrame; }));
    EXPECT_EQ(std::atomic_ref<int32_t>(info->currentFrame).load(), kStalledFrame + 1);
    const auto start = std::chrono::steady_clock::now();
    engine::stopOrStart(window);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(engine::playing());
    // The end message is posted just after the stop is answered.
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(pumpUntil([] { return engine::activeThreads() == 0; }));
    EXPECT_EQ(engine::playback.endReached.load(), 0);
    bool brokeOff = false;
    for (const WindowMessage& m : messages()) {
      if (m.message == engine::kMsgPlaybackEnded) brokeOff = m.lParam == static_cast<plat::LPARAM>(-1);
    }
    EXPECT_TRUE(brokeOff) << "a stream that was stopped ends with the code -1";
    EXPECT_TRUE(boxes.calls().empty());
    if (media::readerOps.Close) media::readerOps.Close();
  }
}

// With the setting on, a local AVI file is read by the plug-in and plays to
// its end as it does with the built-in reader.
TEST_F(StreamStop, TheSettingSendsALocalFileThroughThePlugIn) {
  settings.useAviStream = 1;
  plat::clock::setScale(4);
  const std::string path = streamtest::media() + "/video.avi";
  openPath(plat::fromUtf8(path));
  ASSERT_TRUE(engine::playing()) << path;
  EXPECT_NE(media::readerOps.Stop, nullptr) << "the built-in reader has no Stop entry; the plug-in has";
  ASSERT_TRUE(waitForEnd(60000));
  EXPECT_EQ(engine::playback.endReached.load(), 1);
  EXPECT_EQ(engine::playback.framesPresented.load(), 250);
  EXPECT_TRUE(boxes.calls().empty());
  settings.useAviStream = 0;
}

}  // namespace
}  // namespace enginetest
