// The http AVI reader as a user meets it: the playback tool plays addresses
// served by a loopback http(s) server and is compared with the same file
// played from disk by the built-in reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "tests/avistream/stream_fixture.h"

namespace streamtest {
namespace {

// The value of a number field of the tool's JSON ("" when missing).
std::string field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return json.substr(start, json.find_first_of(",}", start) - start);
}

class StreamPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(media().empty()) << "ffmpeg or openssl could not make the test files";
    dir = tempFolder();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Plays `item` at eight times real time into dir/NAME.wav.
  ToolRun play(const std::string& item, const std::string& name, const std::string& more = "") {
    return runTool(dir, item, "--time-scale=8 --ao-pcm-file=" + dir + "/" + name + ".wav " + more,
                   trustingTestCertificate());
  }

  // The same clip from disk, read by the built-in reader.
  struct Reference {
    ToolRun run;
    std::vector<uint8_t> wav;
  };
  const Reference& fromDisk(const std::string& clip) {
    static std::map<std::string, Reference> made;
    auto found = made.find(clip);
    if (found != made.end()) return found->second;
    Reference r{play(media() + "/" + clip, "disk-" + clip), {}};
    r.wav = wavData(dir + "/disk-" + clip + ".wav");
    return made[clip] = r;
  }

  void expectSameAsDisk(const ToolRun& run, const std::string& name, const std::string& clip = "clip.avi") {
    const Reference& disk = fromDisk(clip);
    ASSERT_EQ(disk.run.exitCode, 0) << disk.run.json;
    EXPECT_EQ(run.exitCode, 0) << run.json << run.log;
    EXPECT_EQ(field(run.json, "endReached"), "true") << run.json;
    for (const char* n : {"frameCount", "audioBytesWritten"}) {
      EXPECT_EQ(field(run.json, n), field(disk.run.json, n)) << n << ": " << run.json;
    }
    // How many pictures are shown on time depends on how busy the machine
    // is, for the stream as for the file on disk: every frame is read once,
    // and some are shown.
    const long frames = std::atol(field(run.json, "frameCount").c_str());
    const long shown = std::atol(field(run.json, "framesPresented").c_str());
    const long dropped = std::atol(field(run.json, "framesDropped").c_str());
    EXPECT_GT(shown, 0) << run.json;
    EXPECT_GE(dropped, 0) << run.json;
    EXPECT_LE(shown + dropped, frames) << run.json;
    const std::vector<uint8_t> wav = wavData(dir + "/" + name + ".wav");
    EXPECT_GT(wav.size(), 100000u);
    EXPECT_TRUE(wav == disk.wav) << "the sound differs from the file played from disk";
    EXPECT_EQ(run.log.find("[MessageBox]"), std::string::npos) << run.log;
  }

  std::string dir;
};

struct PlayCase {
  const char* name;
  ServerOptions server;
  const char* clip;
};

// Slow: the body comes in 25 pieces 40 ms apart, a second in all, while the
// four-second clip plays in half a second at eight times real time.
const PlayCase kPlayCases[] = {
    {"in order", {}, "clip.avi"},
    {"after a redirect", {}, "redirect/clip.avi"},
    {"with range requests", {.ranges = true}, "clip.avi"},
    {"pcm sound in order", {}, "pcm.avi"},
    {"pcm sound with range requests", {.ranges = true}, "pcm.avi"},
    {"over https", {.tls = true}, "clip.avi"},
    {"over https with range requests", {.ranges = true, .tls = true}, "clip.avi"},
    {"slower than real time", {.pieces = 25, .pauseMs = 40}, "clip.avi"},
    {"slower than real time with range requests", {.ranges = true, .pieces = 25, .pauseMs = 40}, "clip.avi"},
};

TEST_F(StreamPlayback, PlaysToItsEndWithTheFramesAndSoundOfTheFileOnDisk) {
  int n = 0;
  for (const PlayCase& c : kPlayCases) {
    SCOPED_TRACE(c.name);
    Server server(c.server);
    ASSERT_GT(server.port(), 0);
    const std::string name = "case" + std::to_string(n++);
    const std::string clip = std::filesystem::path(c.clip).filename();
    expectSameAsDisk(play(server.url(c.clip), name), name, clip);
  }
}

// The server sends half the file and then nothing until the test has seen
// the tenth frame on the screen: playback started without the whole file.
TEST_F(StreamPlayback, StartsBeforeTheDownloadEndsAndWaitsForTheRest) {
  const int64_t half = static_cast<int64_t>(std::filesystem::file_size(media() + "/clip.avi") / 2);
  for (bool ranges : {false, true}) {
    SCOPED_TRACE(ranges ? "with range requests" : "in order");
    const std::string release = dir + (ranges ? "/release-ranges" : "/release");
    const std::string shots = dir + (ranges ? "/shots-ranges" : "/shots");
    std::filesystem::create_directories(shots);
    Server server({.ranges = ranges, .holdAt = half, .releaseFile = release});
    ASSERT_GT(server.port(), 0);
    const std::string name = ranges ? "held-ranges" : "held";
    auto run = std::async(std::launch::async, [&] {
      return play(server.url("clip.avi"), name, "--screenshot-every=10 --screenshot-dir=" + shots);
    });
    // Until the tenth frame is on the screen, or the tool has ended without it.
    const std::string tenth = shots + "/frame-00009.png";
    while (!std::filesystem::exists(tenth) &&
           run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    const bool shownEarly = std::filesystem::exists(tenth);
    std::ofstream(release) << "go\n";
    const ToolRun result = run.get();
    EXPECT_TRUE(shownEarly) << "no frame was shown while the file was half there: " << result.json;
    expectSameAsDisk(result, name);
  }
}

struct ErrorCase {
  const char* name;
  ServerOptions server;
  const char* item;  // a file of the server, or a whole address
  const char* message;
};

const ErrorCase kErrorCases[] = {
    {"no such file", {}, "missing.avi", "[MessageBox] Load Error: The server answered with the error 404."},
    {"not an AVI file", {}, "text.avi", "[MessageBox] Load Error: This is not an AVI file."},
    {"not an AVI file, with range requests", {.ranges = true}, "text.avi",
     "[MessageBox] Load Error: This is not an AVI file."},
    {"untrusted certificate", {.untrusted = true}, "clip.avi",
     "[MessageBox] Load Error: The server's certificate could not be verified."},
    {"refused connection", {}, "refused", "[MessageBox] Load Error: The server refused the connection."},
    {"endless redirects", {}, "loop.avi", "[MessageBox] Load Error: The server redirected the address too often."},
};

TEST_F(StreamPlayback, AnAddressThatCannotBePlayedSaysWhyAtOpen) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.name);
    Server server(c.server);
    ASSERT_GT(server.port(), 0);
    const std::string item = std::string(c.item) == "refused"
                                 ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/clip.avi"
                                 : server.url(c.item);
    const ToolRun run = play(item, "error");
    EXPECT_EQ(run.exitCode, 2) << run.json;
    EXPECT_NE(run.log.find(c.message), std::string::npos) << run.log;
  }
}

// Cut halfway: the part that came plays, then the item ends cleanly.
TEST_F(StreamPlayback, AConnectionCutHalfwayEndsTheItemCleanly) {
  const int64_t half = static_cast<int64_t>(std::filesystem::file_size(media() + "/clip.avi") / 2);
  for (bool ranges : {false, true}) {
    SCOPED_TRACE(ranges ? "with range requests" : "in order");
    Server server({.ranges = ranges, .cutAt = half});
    ASSERT_GT(server.port(), 0);
    const ToolRun run = play(server.url("clip.avi"), "cut");
    EXPECT_EQ(run.exitCode, 1) << run.json << run.log;
    EXPECT_EQ(field(run.json, "opened"), "true");
    EXPECT_EQ(field(run.json, "endReached"), "false");
    const int shown = std::atoi(field(run.json, "framesPresented").c_str());
    EXPECT_GT(shown, 20) << run.json;
    EXPECT_LT(shown, 80) << run.json;
    EXPECT_EQ(run.log.find("[MessageBox]"), std::string::npos) << run.log;
  }
}

}  // namespace
}  // namespace streamtest
