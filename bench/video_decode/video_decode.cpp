// The video plug-in's decode rate through the decoder contract
// ("DecodeInit", "DecodeFrame" with the picture record) beside a bare
// libavcodec decode loop over the same packets of the same MPEG-4 AVI, made
// with ffmpeg at start-up. The ratio of the two times (plug-in / bare) is the
// contract's overhead, printed on the last line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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

void PluginDecode(benchmark::State& state) {
  plat::HMODULE lib = plat::LoadLibrary(u"avcvideo-mpeg4.dll");
  auto init = lib ? reinterpret_cast<DecodeInitFn>(plat::GetProcAddress(lib, "DecodeInit")) : nullptr;
  auto decode = lib ? reinterpret_cast<DecodeFrameFn>(plat::GetProcAddress(lib, "DecodeFrame")) : nullptr;
  if (!init || !decode) {
    state.SkipWithError("avcvideo-mpeg4.dll not loaded");
    return;
  }
  int64_t pictures = 0;
  for (auto _ : state) {
    PictureDesc desc{clip.width, clip.height, 0, 5, 0};
    init(0, kDecodeOpen, &desc, 0);
    for (const auto& p : clip.packets) {
      PictureRecord record{};
      pictures += decode(p.data(), static_cast<int32_t>(p.size()), &record, kDecodeShow);
      benchmark::DoNotOptimize(record.word[kLuma]);
    }
    init(0, kDecodeClose, nullptr, 0);
  }
  state.SetItemsProcessed(pictures);
  plat::FreeLibrary(lib);
}

// The same decoder with the plug-in's settings (slice threads), fed the
// same padded packets, with nothing around it.
void BareDecode(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<uint8_t> padded;
  int64_t pictures = 0;
  for (auto _ : state) {
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = clip.width;
    ctx->height = clip.height;
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->thread_count = 0;
    avcodec_open2(ctx, codec, nullptr);
    for (const auto& p : clip.packets) {
      padded.assign(p.begin(), p.end());
      padded.resize(p.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
      pkt->data = padded.data();
      pkt->size = static_cast<int>(p.size());
      avcodec_send_packet(ctx, pkt);
      while (avcodec_receive_frame(ctx, frame) == 0) {
        ++pictures;
        benchmark::DoNotOptimize(frame->data[0]);
        av_frame_unref(frame);
      }
    }
    avcodec_free_context(&ctx);
  }
  state.SetItemsProcessed(pictures);
  av_frame_free(&frame);
  av_packet_free(&pkt);
}

BENCHMARK(PluginDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BareDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each run's time per iteration beside the usual console output.
class Recorder : public benchmark::ConsoleReporter {
 public:
  Recorder() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) seconds[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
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
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  auto plugin = recorder.seconds.find("PluginDecode"), bare = recorder.seconds.find("BareDecode");
  if (plugin == recorder.seconds.end() || bare == recorder.seconds.end()) return 1;
  std::printf("%zu frames of %dx%d MPEG-4; plug-in %.2f ms, bare libavcodec %.2f ms per pass\n",
              clip.packets.size(), clip.width, clip.height, plugin->second, bare->second);
  std::printf("ratio plug-in / bare libavcodec:\n%.3f\n", plugin->second / bare->second);
  return 0;
}
