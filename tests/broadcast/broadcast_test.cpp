// The broadcast receiver against ffmpeg sending an MPEG transport stream over
// UDP on the loopback: the playback tool receives it as the Receive command
// does ("Broadcast"), and the engine stops it.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/text.h"
#include "tests/avistream/stream_fixture.h"
#include "tests/engine/harness.h"

// POSIX leaves this declaration to the program; posix_spawnp below needs it to hand the child this
// process's environment.
extern char** environ;

namespace {

// Used both for the tone ffmpeg generates and for the frequency expected in the recording, so the
// two cannot drift apart.
constexpr int kToneHz = 1000;

int freeUdpPort() { return streamtest::loopbackPort(SOCK_DGRAM); }

// The name labels failures; the two lists are appended to ffmpeg's output options as they stand,
// one argument per element.
struct Coding {
  const char* name;
  std::vector<std::string> video;
  std::vector<std::string> audio;
};

// What a broadcaster sends: key frames every second with the stream's
// headers in front of each, so a receiver can join at any time.
const Coding kMpeg4Mp3{"MPEG-4 video with MP3 sound",
                       {"-c:v", "mpeg4", "-q:v", "4", "-g", "25", "-flags", "+global_header", "-bsf:v", "dump_extra"},
                       {"-c:a", "libmp3lame", "-b:a", "128k"}};
// No dump_extra here: without the global header flag x264 itself repeats its parameter sets at the
// key frames. At 25 frames a second, "-g 25" again gives at least one key frame a second.
const Coding kH264Aac{"H.264 video with AAC sound",
                      {"-c:v", "libx264", "-preset", "veryfast", "-g", "25"},
                      {"-c:a", "aac", "-b:a", "128k"}};

// ffmpeg sending the test picture and a tone at real speed for `seconds`.
class Sender {
 public:
  // The order of the arguments counts: options in front of an "-i" belong to that input, those
  // after the last input to the output. So "-re" paces the picture source, while "-t" and the
  // codings apply to what is sent.
  Sender(int port, const Coding& coding, int seconds) {
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-nostdin", "-re", "-f", "lavfi", "-i",
                                  "testsrc=size=176x144:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=" + std::to_string(kToneHz) + ":sample_rate=44100", "-t",
                                  std::to_string(seconds), "-ac", "2"};
    args.insert(args.end(), coding.video.begin(), coding.video.end());
    args.insert(args.end(), coding.audio.begin(), coding.audio.end());
    // 1316 bytes are seven transport stream packets of 188 bytes, which fit into one
    // Ethernet-sized datagram without splitting a packet.
    args.insert(args.end(), {"-f", "mpegts", "udp://127.0.0.1:" + std::to_string(port) + "?pkt_size=1316"});
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so that list must not change from here until
    // the child is started.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  // Ends ffmpeg also when a failed ASSERT leaves the test early.
  ~Sender() { stop(); }
  bool started() const { return pid_ > 0; }
  void stop() {
    // More than a shortcut: kill with the pid -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting collects the child, so no zombie is left. It also works if ffmpeg has already ended
    // by itself.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The registry of a first run, with the broadcast address set to `address`.
std::string registryWithAddress(const std::string& address) {
  const char* program = std::getenv("LVX_PROGRAM_DIR");
  if (program == nullptr) return "";
  std::vector<uint8_t> bytes = streamtest::readAll(std::string(program) + "/default.reg");
  std::string text(bytes.begin(), bytes.end());
  const std::string key = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\broadcast]";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  // The search starts at the section's key, so an "Address" value in an earlier section is not
  // taken.
  const size_t line = text.find("\"Address\"=", at);
  // If `line` was not found this search finds nothing either, so one check after both is enough.
  const size_t end = text.find('\n', line);
  if (line == std::string::npos || end == std::string::npos) return "";
  // Only the text up to the line break is replaced, and the break itself stays. The address goes
  // in unescaped, so it must contain no quote or backslash.
  return text.substr(0, line) + "\"Address\"=\"" + address + "\"" + text.substr(end);
}

// The frequency of the left channel of a 16-bit stereo WAV, from its zero
// crossings over the middle half.
double toneFrequency(const std::string& wav, int sampleRate) {
  const std::vector<uint8_t> data = streamtest::wavData(wav);
  std::vector<int16_t> left;
  // Each stereo sample takes four bytes, the left channel first, low byte before high byte; an
  // incomplete sample at the end is dropped.
  for (size_t i = 0; i + 3 < data.size(); i += 4) left.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
  // Returns 0 for a missing or nearly empty recording, which avoids a division by zero below and
  // lies far outside the expected range.
  if (left.size() < 4) return 0;
  const size_t from = left.size() / 4, to = 3 * left.size() / 4;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  // A tone crosses zero twice per cycle. Six seconds at 44100 Hz leave a middle half of three
  // seconds; about 6000 crossings there make 3000 cycles, or 1000 Hz.
  return crossings / 2.0 / (static_cast<double>(to - from) / sampleRate);
}

class Broadcast : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = streamtest::tempFolder();
    std::filesystem::create_directories(dir + "/config");
    std::filesystem::create_directories(dir + "/shots");
  }
  void TearDown() override {
    // With an error code a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A failed ASSERT in here returns only from this helper; the test is marked as failed but goes
  // on.
  void setAddress(const std::string& address) {
    const std::string registry = registryWithAddress(address);
    ASSERT_FALSE(registry.empty()) << "default.reg has no broadcast address";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool starts.
    std::ofstream(dir + "/config/registry.reg") << registry;
  }
  std::string dir;
};

TEST_F(Broadcast, ReceivesTheMovingPictureAndTheToneUntilTheSenderStops) {
  for (const Coding& coding : {kMpeg4Mp3, kH264Aac}) {
    SCOPED_TRACE(coding.name);
    const int port = freeUdpPort();
    setAddress("udp://127.0.0.1:" + std::to_string(port));
    Sender sender(port, coding, 6);
    ASSERT_TRUE(sender.started());
    // Emptied for each coding, so that a picture left from the first pass cannot stand in for a
    // missing one in the second.
    std::filesystem::remove_all(dir + "/shots");
    std::filesystem::create_directories(dir + "/shots");
    const streamtest::ToolRun run = streamtest::runTool(
        dir, "Broadcast", "--ao-pcm-file=" + dir + "/out.wav --screenshot-every=25 --screenshot-dir=" + dir + "/shots");
    // The item ended by itself once the sender had stopped.
    EXPECT_EQ(run.exitCode, 1) << run.json << run.log;
    EXPECT_NE(run.json.find("\"opened\": true"), std::string::npos) << run.json;
    EXPECT_EQ(run.log.find("[MessageBox]"), std::string::npos) << run.log;
    // Two pictures a second apart: the test picture moves.
    const std::vector<uint8_t> first = streamtest::readAll(dir + "/shots/frame-00024.png");
    // The number is 25 frames after the first picture's, one second at the source's 25 frames a
    // second.
    const std::vector<uint8_t> second = streamtest::readAll(dir + "/shots/frame-00049.png");
    ASSERT_FALSE(first.empty()) << run.json;
    ASSERT_FALSE(second.empty()) << run.json;
    EXPECT_NE(first, second);
    // Two percent allow 980 to 1020 Hz.
    EXPECT_NEAR(toneFrequency(dir + "/out.wav", 44100), kToneHz, kToneHz * 0.02);
  }
}

TEST_F(Broadcast, NoSenderAtAllSaysSo) {
  const int port = freeUdpPort();
  const std::string address = "udp://127.0.0.1:" + std::to_string(port);
  setAddress(address);
  const streamtest::ToolRun run = streamtest::runTool(dir, "Broadcast", "");
  // The exit code 2 marks an item that could not be opened, unlike the 1 of an item that opened
  // and ended.
  EXPECT_EQ(run.exitCode, 2) << run.json;
  EXPECT_NE(run.log.find("[MessageBox] Load Error: Nothing was received from " + address + " within 5 seconds."),
            std::string::npos)
      << run.log;
}

TEST_F(Broadcast, AnAddressThatIsNotUdpIsNotReceived) {
  // An address that ffmpeg's own protocols could open as a local file; it has to be refused for
  // its scheme, with a message that names it.
  setAddress("file:///etc/passwd");
  const streamtest::ToolRun run = streamtest::runTool(dir, "Broadcast", "");
  EXPECT_EQ(run.exitCode, 2) << run.json;
  EXPECT_NE(run.log.find("[MessageBox] Load Error: The broadcast address file:///etc/passwd is not a udp:// address."),
            std::string::npos)
      << run.log;
}

}  // namespace

namespace enginetest {
namespace {

class BroadcastStop : public EngineTest {};

TEST_F(BroadcastStop, StopReturnsWithinASecond) {
  const char* program = std::getenv("LVX_PROGRAM_DIR");
  ASSERT_NE(program, nullptr) << "run through ctest, which names the program folder";
  const int port = freeUdpPort();
  const std::string registry = registryWithAddress("udp://127.0.0.1:" + std::to_string(port));
  ASSERT_FALSE(registry.empty());
  ASSERT_TRUE(plat::registry::importText(registry));
  // Sixty seconds outlast the test, so playback ends through the stop and not because the stream
  // ran out.
  Sender sender(port, kMpeg4Mp3, 60);
  ASSERT_TRUE(sender.started());
  useNullAudio();
  openPath(u"Broadcast");
  ASSERT_TRUE(engine::playing());
  // Waits until pictures are really being shown, so the stop meets a running receiver and not one
  // that is still opening.
  ASSERT_TRUE(pumpUntil([] { return engine::playback.framesPresented.load() > 10; }));
  const auto start = std::chrono::steady_clock::now();
  engine::stopOrStart(window);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(engine::playing());
  // playing() turns false before the threads are required to be gone, so their end is awaited
  // separately.
  ASSERT_TRUE(pumpUntil([] { return engine::activeThreads() == 0; }));
  EXPECT_TRUE(boxes.calls().empty());
}

}  // namespace
}  // namespace enginetest
