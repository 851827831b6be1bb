// The video plug-in's decode rate through the decoder contract
// ("DecodeInit", "DecodeFrame" with the picture record) beside a bare
// libavcodec decode loop over the same packets of the same MPEG-4 AVI, made
// with ffmpeg at start-up, the two timed in alternating rounds of 250 frames
// each. The last line is the plug-in's frame rate over the bare loop's, the
// median of the rounds with its spread (1 = the contract costs nothing). An
// argument sets the number of rounds (default 40).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bench/support/bare_mpeg4.h"
#include "bench/support/rounds.h"
#include "codecs/decoder_api.h"
#include "platform/library.h"

namespace {

struct Clip {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> packets;
};
Clip clip;

bool makeClip(const std::string& dir) {
  std::string path = dir + "/bench.avi";
  std::string cmd = "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 10 "
                    "-c:v mpeg4 -vtag XVID -g 50 -bf 0 -q:v 4 '" + path + "'";
  if (std::system(cmd.c_str()) != 0) return false;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(fmt, nullptr);
  int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    clip.width = fmt->streams[index]->codecpar->width;
    clip.height = fmt->streams[index]->codecpar->height;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == index) clip.packets.emplace_back(pkt->data, pkt->data + pkt->size);
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
  }
  avformat_close_input(&fmt);
  return !clip.packets.empty();
}

constexpr size_t kBatchPackets = 250;  // the whole clip (five groups of pictures): a sample of each side

// The plug-in through its contract, started once, fed the whole clip in
// every sample.
struct Plugin {
  plat::HMODULE lib = nullptr;
  DecodeInitFn init = nullptr;
  DecodeFrameFn decode = nullptr;
  size_t at = 0;
  bool open() {
    lib = plat::LoadLibrary(u"avcvideo-mpeg4.dll");
    init = lib ? reinterpret_cast<DecodeInitFn>(plat::GetProcAddress(lib, "DecodeInit")) : nullptr;
    decode = lib ? reinterpret_cast<DecodeFrameFn>(plat::GetProcAddress(lib, "DecodeFrame")) : nullptr;
    if (!init || !decode) return false;
    PictureDesc desc{clip.width, clip.height, 0, 5, 0};
    init(0, kDecodeOpen, &desc, 0);
    return true;
  }
  void close() {
    if (init) init(0, kDecodeClose, nullptr, 0);
    if (lib) plat::FreeLibrary(lib);
  }
  double batch() {
    int32_t pictures = 0;
    for (size_t n = 0; n < kBatchPackets; ++n, at = (at + 1) % clip.packets.size()) {
      const auto& p = clip.packets[at];
      PictureRecord record{};
      pictures += decode(p.data(), static_cast<int32_t>(p.size()), &record, kDecodeShow);
      benchmark::DoNotOptimize(record.word[kLuma]);
    }
    return pictures;
  }
};

// The same decoder with the plug-in's settings, fed the same padded packets.
struct Bare {
  lvx::bench::BareMpeg4 decoder;
  std::vector<uint8_t> padded;
  size_t at = 0;
  bool open() { return decoder.open(clip.width, clip.height); }
  void close() { decoder.close(); }
  double batch() {
    int32_t pictures = 0;
    for (size_t n = 0; n < kBatchPackets; ++n, at = (at + 1) % clip.packets.size()) {
      const auto& p = clip.packets[at];
      padded.assign(p.begin(), p.end());
      padded.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
      decoder.pkt->data = padded.data();
      decoder.pkt->size = static_cast<int>(p.size());
      pictures += decoder.decode();
    }
    return pictures;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The plug-ins load from the program folder, as the player loads them.
  if (!std::getenv("LUMIVEXOR_PROGRAM_DIR")) setenv("LUMIVEXOR_PROGRAM_DIR", LVX_PROGRAM_DIR_BUILD, 1);
  char pattern[] = "/tmp/lvx-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  bool made = makeClip(dir);
  std::filesystem::remove_all(dir);
  if (!made) {
    std::fprintf(stderr, "video_decode: ffmpeg could not make the clip\n");
    return 1;
  }
  Plugin plugin;
  Bare bare;
  if (!plugin.open() || !bare.open()) {
    std::fprintf(stderr, "video_decode: %s\n", plugin.decode ? "libavcodec did not open" : "avcvideo-mpeg4.dll not loaded");
    return 1;
  }
  int rounds = 40;
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  const lvx::bench::Comparison c =
      lvx::bench::compare([&plugin] { return plugin.batch(); }, [&bare] { return bare.batch(); }, rounds);
  plugin.close();
  bare.close();
  if (!c.ok) return 1;
  std::printf("%zu frames of %dx%d MPEG-4, %zu a sample: plug-in %.1f fps, bare libavcodec %.1f fps\n",
              clip.packets.size(), clip.width, clip.height, kBatchPackets, c.oursRate, c.peerRate);
  std::printf("speed ratio plug-in / bare libavcodec: %s\n", lvx::bench::spread(c).c_str());
  return 0;
}
