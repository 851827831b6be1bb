// tools/lumivexor-playback on a file made with ffmpeg: it plays the item to
// its end on the headless host and reports it as JSON.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string runTool(const std::string& arguments, int* status) {
  std::string command = std::string(LVX_PLAYBACK_TOOL) + " " + arguments + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    *status = pclose(pipe);
  }
  return out;
}

class PlaybackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lvx-playback-tool-XXXXXX";
    dir = mkdtemp(pattern);
    // The tool keeps its registry in a config folder of its own.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("LUMIVEXOR_CONFIG_DIR", (dir + "/config").c_str(), 1);
    std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25:duration=4 "
                       "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 -ac 2 "
                       "-c:v mpeg4 -vtag DIVX -q:v 4 -c:a pcm_s16le " + dir + "/clip.avi >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

// The number of a field in the tool's JSON, or -1.
long field(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const size_t at = json.find(key);
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + key.size(), nullptr, 10);
}

// The sound is written whole however busy the machine is; how many of the
// pictures are shown on time is the machine's business, but every frame the
// report counts was read once, and the screenshots listed (one after every
// 50th frame, when it was shown) are the ones written.
TEST_F(PlaybackTool, PlaysAFileToItsEndAndReportsIt) {
  int status = -1;
  std::string json = runTool(dir + "/clip.avi --time-scale=8 --ao-pcm-file=" + dir +
                                 "/out.wav --screenshot-every=50 --screenshot-dir=" + dir,
                             &status);
  EXPECT_EQ(status, 0) << json;
  EXPECT_NE(json.find("\"endReached\": true"), std::string::npos) << json;
  EXPECT_EQ(field(json, "frameCount"), 100) << json;
  const long shown = field(json, "framesPresented"), dropped = field(json, "framesDropped");
  EXPECT_GT(shown, 0) << json;
  EXPECT_GE(dropped, 0) << json;
  EXPECT_LE(shown + dropped, 100) << json;
  // Four seconds of 44100 Hz stereo, less the 8192 bytes the PCM path skips.
  EXPECT_EQ(field(json, "audioBytesWritten"), 4 * 44100 * 4 - 8192) << json;
  EXPECT_EQ(std::filesystem::file_size(dir + "/out.wav"), 44u + 4 * 44100 * 4 - 8192);
  for (const char* shot : {"frame-00049.png", "frame-00099.png"}) {
    const bool listed = json.find(shot) != std::string::npos;
    EXPECT_EQ(std::filesystem::exists(dir + "/" + shot), listed) << shot;
  }
}

TEST_F(PlaybackTool, MissingFileIsReportedWithItsExitCode) {
  int status = -1;
  std::string json = runTool(dir + "/none.avi", &status);
  EXPECT_EQ(WEXITSTATUS(status), 2) << json;
  EXPECT_NE(json.find("\"opened\": false"), std::string::npos) << json;
}

}  // namespace
