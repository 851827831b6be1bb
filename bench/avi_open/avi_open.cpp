// Opening a one-hour AVI file: 90 000 video frames at 25 per second and
// 110 000 audio chunks, about 200 000 index entries. The built-in reader's
// Open (header walk and index build, through the plain input layer from
// disk) is timed beside libavformat opening the same file in the same process
// (avformat_open_input, which reads the header and the whole index), batches
// of opens (about 20 ms) of each in alternating rounds; the last line is the
// median of the rounds' speed ratios (libavformat's time over ours) with its
// spread, and an argument sets the number of rounds (default 61).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bench/support/rounds.h"
#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/text.h"
#include "tests/support/avi_writer.h"

namespace {

constexpr int kFrames = 90000;        // one hour at 25 frames per second
constexpr int kAudioChunks = 110000;  // interleaved audio, slightly more often than frames

std::string filePath;
ReaderOps ops{};

std::string makeFile(const std::string& folder) {
  using namespace avi_writer;
  File f;
  f.streams = {video(320, 240, kFrames, 25, 1, "XVID"), audio(kAudioChunks * 16)};
  f.chunks.reserve(kFrames + kAudioChunks);
  for (int i = 0, a = 0; i < kFrames; ++i) {
    f.chunks.push_back({"00dc", pattern(16, static_cast<uint8_t>(i)), i % 250 == 0 ? 0x10u : 0u});
    // 11 audio chunks for every 9 frames.
    while (a < kAudioChunks && static_cast<int64_t>(a) * kFrames < static_cast<int64_t>(i + 1) * kAudioChunks) {
      f.chunks.push_back({"01wb", pattern(16, static_cast<uint8_t>(a)), 0x10});
      ++a;
    }
  }
  const Bytes bytes = write(f).bytes;
  const std::string path = folder + "/one-hour.avi";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

bool openOnce() {
  MediaInfo* info = nullptr;
  const bool opened = ops.Open(plat::fromUtf8(filePath).c_str(), 0, 1 << 20, &info) == 1 &&
                      media::avi::reader.videoIndexCount == kFrames && info->audioChunkCount == kAudioChunks;
  ops.Close();
  return opened;
}

}  // namespace

int main(int argc, char** argv) {
  // The plug-ins come from the build's program folder; the registry and
  // other state from a private folder, never the user's.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lvx-bench-avi-open";
  std::filesystem::create_directories(folder);
  setenv("LUMIVEXOR_PROGRAM_DIR", LVX_PROGRAM_DIR_BUILD, 0);
  setenv("LUMIVEXOR_CONFIG_DIR", (folder / "config").c_str(), 1);
  setenv("LUMIVEXOR_STATE_DIR", (folder / "state").c_str(), 1);
  setenv("LUMIVEXOR_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  media::initializeAviReader(&ops);
  filePath = makeFile(folder.string());

  int rounds = 61;
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  // A sample of each side is a batch of opens of about 20 ms: one open is
  // short enough for the machine's moments to decide it.
  auto peerOnce = [] {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, filePath.c_str(), nullptr, nullptr) < 0) return false;
    avformat_close_input(&fmt);
    return true;
  };
  constexpr double kBatchSeconds = 0.02;
  const int oursOpens = lvx::bench::repetitionsFor([] { openOnce(); }, kBatchSeconds);
  const int peerOpens = lvx::bench::repetitionsFor([&] { peerOnce(); }, kBatchSeconds);
  auto batchOf = [](int opens, auto once) {
    return [opens, once] {
      for (int i = 0; i < opens; ++i)
        if (!once()) return -1.0;
      return static_cast<double>(opens);
    };
  };
  const lvx::bench::Comparison c =
      lvx::bench::compare(batchOf(oursOpens, openOnce), batchOf(peerOpens, peerOnce), rounds);
  if (std::getenv("LVX_BENCH_KEEP") == nullptr) std::filesystem::remove_all(folder);
  if (!c.ok) {
    std::fprintf(stderr, "avi_open: the reader's open or libavformat's failed\n");
    return 1;
  }
  std::printf("index entries: %d\n", kFrames + kAudioChunks);
  std::printf("lumivexor open: %.2f ms; libavformat open: %.2f ms\n", 1000 / c.oursRate, 1000 / c.peerRate);
  std::printf("speed ratio lumivexor / libavformat: %s\n", lvx::bench::spread(c).c_str());
  return 0;
}
