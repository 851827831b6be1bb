// lumivexor-probe as a person uses it: JSON for a file that opens, the
// player's message and a non-zero status for one that does not.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

namespace {

// Runs the probe program through a shell and checks what a caller sees: its exit status and its
// combined output. The fixture's probe() builds the command line, collects the text and fills a
// ProbeRun, which both tests compare with expected fragments. A status of -1 means no normal exit
// was seen, including when LVX_PROGRAM_DIR is unset.
struct ProbeRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

class Probe : public ::testing::Test {
 protected:
  // The arguments go to the shell as they stand, so callers put single quotes around paths
  // themselves.
  ProbeRun probe(const std::string& args) {
    const char* programDir = std::getenv("LVX_PROGRAM_DIR");
    ProbeRun run;
    if (programDir == nullptr) return run;
    const std::string command = std::string(programDir) + "/lumivexor-probe " + args + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      // Reads to end of file before pclose, so a long output cannot fill the pipe and block the
      // child. The bytes have no terminator, hence the append with a length.
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
      const int raw = pclose(pipe);
      run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return run;
  }
  lvx::test::TempHome home;
};

TEST_F(Probe, PrintsWhatTheReaderFound) {
  const std::string path = home.path() + "/clip.avi";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                         "-f lavfi -i sine=sample_rate=22050:duration=2 -c:v mpeg4 -g 10 -bf 0 -c:a pcm_s16le '" +
                         path + "'")
                            .c_str()),
            0);
  for (const char* option : {"", "--cache "}) {
    const ProbeRun run = probe(option + std::string("'") + path + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // Two seconds at 25 frames give 50 frames; with -g 10 the key frames are 0, 10, 20, 30 and 40.
    // Mono 16-bit sound takes 22050 * 2 * 2 = 88200 bytes.
    for (const char* expected :
         {"\"reader\": \"built-in AVI\"", "\"width\": 320", "\"height\": 240", "\"framesPerSecond\": 25",
          "\"videoFourCC\": \"FMP4\"", "\"frameCount\": 50", "\"audioFormatTag\": 1", "\"audioBytes\": 88200",
          "\"videoIndexEntries\": 50", "\"keyFrames\": 5", "\"playable\": true"}) {
      EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
  }
}

TEST_F(Probe, ReportsThePlayersMessageWhenTheOpenFails) {
  std::ofstream(home.path() + "/broken.avi") << "RIFX not an AVI file at all";
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  // Only broken.avi is written. The unknown extension gives status 3 although notes.zzzq does not
  // exist either, so choosing a reader fails before opening is tried.
  const Case cases[] = {
      {"'" + home.path() + "/broken.avi'", 4, "Load Error: Failed to load file, Please check available memory."},
      {"'" + home.path() + "/missing.avi'", 4, "Load Error: Failed to load file, Please check available memory."},
      {"'" + home.path() + "/notes.zzzq'", 3, "Video Error: This file is of an unknown format"},
      {"", 2, "usage: lumivexor-probe"},
  };
  for (const Case& c : cases) {
    const ProbeRun run = probe(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    // A failure must print no JSON at all, not even an opening brace.
    EXPECT_EQ(run.output.find('{'), std::string::npos) << run.output;
  }
}

}  // namespace
