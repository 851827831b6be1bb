// The player's pipeline for one item's pictures: the built-in AVI reader
// (through the input layer), the playback loop's frame read, the video
// decoder plug-in and the converter into the frame buffer, run as fast as it
// goes over a 640 x 480 MPEG-4 AVI made with ffmpeg at start-up. Beside it a
// bare libavformat + libavcodec read and decode of the same file. The last
// line is the pipeline's frame rate over the bare decoder's (goal: 0.95 or
// more, so the player adds almost nothing beyond the decoder).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "codecs/binding.h"
#include "engine/engine.h"
#include "engine/internal.h"
#include "media/reader.h"
#include "platform/gx.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/settings.h"
#include "video/presentation.h"

namespace {

std::string clipPath;
int32_t clipFrames = 0;
Settings settings{};
plat::CRITICAL_SECTION frameLock;
plat::HWND window = nullptr;
MediaInfo* info = nullptr;

bool makeClip(const std::string& dir) {
  clipPath = dir + "/pipeline.avi";
  std::string cmd = "ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size=640x480:rate=25,noise=alls=20:allf=t -t 10 "
                    "-c:v mpeg4 -vtag DIVX -g 50 -bf 0 -q:v 4 '" + clipPath + "'";
  return std::system(cmd.c_str()) == 0;
}

plat::LRESULT quietWindow(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  return plat::DefWindowProc(w, msg, wp, lp);
}

// Opens the clip the way openAndStart does, up to the converter choice.
bool openClip() {
  plat::WNDCLASS c{0, quietWindow, u"PipelineBench"};
  plat::RegisterClass(&c);
  window = plat::CreateWindowEx(0, u"PipelineBench", u"Lumivexor", 0, 0, 0, 176, 220, nullptr, 0,
                                nullptr);
  plat::GXOpenDisplay(window, plat::GX_FULLSCREEN);
  plat::InitializeCriticalSection(&frameLock);
  engine::EngineLink link;
  link.settings = &settings;
  link.mainWindow = window;
  link.frameLock = &frameLock;
  engine::setEngineLink(link);  // layout: the picture from the screen's top-left corner

  plat::WString path = plat::fromUtf8(clipPath);
  if (media::selectReader(path.c_str(), false, false, window) != 0) return false;
  if ((media::readerOps.Open(path.c_str(), 0, 1 << 20, &info) & 0xFFFF) == 0 || !info) return false;
  engine::playback.mediaInfo.store(info);
  if (codecs::bindDecoders(*info, window) != 0 || info->frameCount == 0) return false;
  clipFrames = info->frameCount;
  video::presentation.pictureWidth = info->width;
  video::presentation.pictureHeight = info->height;
  video::presentation.pictureBuffer = new uint16_t[static_cast<size_t>(info->width) * info->height]();
  engine::playback.counters.clockFrames.store(info->frameCount);
  engine::playback.counters.presentMode.store(2);
  video::chooseConverter(0);
  return true;
}

void PlayerPipeline(benchmark::State& state) {
  int64_t pictures = 0;
  for (auto _ : state) {
    media::readerOps.Seek(0, 1);
    for (int32_t n = 0; n < clipFrames; ++n) {
      int32_t size = 0, key = 0;
      const uint8_t* frame = engine::readNextFrame(0, &size, &key);
      if (!frame) continue;
      auto* screen = static_cast<uint16_t*>(plat::GXBeginDraw());
      pictures += video::presentFrame(frame, size, screen, 2, 0, key) != 0 ? 1 : 0;
      plat::GXEndDraw();
    }
  }
  state.SetItemsProcessed(pictures);
}

// libavformat reads the same file and libavcodec decodes every packet with
// the plug-in's settings (slice threads); nothing else.
void BareDecode(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int64_t pictures = 0;
  for (auto _ : state) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, clipPath.c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("cannot open the clip");
      break;
    }
    int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = fmt->streams[index]->codecpar->width;
    ctx->height = fmt->streams[index]->codecpar->height;
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->thread_count = 0;
    avcodec_open2(ctx, codec, nullptr);
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == index) {
        avcodec_send_packet(ctx, pkt);
        while (avcodec_receive_frame(ctx, frame) == 0) {
          ++pictures;
          benchmark::DoNotOptimize(frame->data[0]);
          av_frame_unref(frame);
        }
      }
      av_packet_unref(pkt);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
  state.SetItemsProcessed(pictures);
  av_frame_free(&frame);
  av_packet_free(&pkt);
}

BENCHMARK(PlayerPipeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BareDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each run's frame rate beside the usual console output.
class Recorder : public benchmark::ConsoleReporter {
 public:
  Recorder() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto items = r.counters.find("items_per_second");
      if (!r.error_occurred && items != r.counters.end()) fps[r.run_name.function_name] = items->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> fps;
};

}  // namespace

int main(int argc, char** argv) {
  // The plug-ins load from the program folder, and the registry is a fresh
  // one seeded from its default.reg, as at a first run.
  if (!std::getenv("LUMIVEXOR_PROGRAM_DIR")) setenv("LUMIVEXOR_PROGRAM_DIR", LVX_PROGRAM_DIR_BUILD, 1);
  char pattern[] = "/tmp/lvx-bench-pipeline-XXXXXX";
  std::string dir = mkdtemp(pattern);
  setenv("LUMIVEXOR_CONFIG_DIR", (dir + "/config").c_str(), 1);
  plat::registry::reload();
  if (!makeClip(dir) || !openClip()) {
    std::fprintf(stderr, "pipeline: the clip could not be made or opened\n");
    std::filesystem::remove_all(dir);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  video::endVideoDecoder();
  if (media::readerOps.Close) media::readerOps.Close();
  codecs::releaseDecoders();
  std::filesystem::remove_all(dir);
  auto player = recorder.fps.find("PlayerPipeline"), bare = recorder.fps.find("BareDecode");
  if (player == recorder.fps.end() || bare == recorder.fps.end() || bare->second <= 0) return 1;
  std::printf("%d frames of 640x480 MPEG-4: player pipeline %.1f fps, bare libavcodec %.1f fps\n",
              clipFrames, player->second, bare->second);
  std::printf("ratio player pipeline / bare libavcodec:\n%.3f\n", player->second / bare->second);
  return 0;
}
