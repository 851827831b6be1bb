// The player's pipeline for one item's pictures: the built-in AVI reader
// (through the input layer), the playback loop's frame read, the video
// decoder plug-in and the converter into the frame buffer, run as fast as it
// goes over a 640 x 480 MPEG-4 AVI made with ffmpeg at start-up. Beside it a
// bare libavformat + libavcodec read and decode of the same file, the two
// timed in alternating rounds of 50 frames each. The last line is the
// pipeline's frame rate over the bare decoder's, the median of the rounds
// with its spread (goal: 0.95 or more, so the player adds almost nothing
// beyond the decoder). An argument sets the number of rounds (default 30).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bench/support/bare_mpeg4.h"
#include "bench/support/rounds.h"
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

constexpr int32_t kBatchFrames = 50;  // one group of pictures (-g 50): a sample of each side

// The player's side: the next 50 frames read by the playback loop's frame
// read and presented into the frame buffer, from the start again after the
// last frame.
int32_t playerAt = 0;
double playerBatch() {
  int32_t pictures = 0;
  for (int32_t n = 0; n < kBatchFrames; ++n) {
    if (playerAt == clipFrames) {
      media::readerOps.Seek(0, 1);
      playerAt = 0;
    }
    ++playerAt;
    int32_t size = 0, key = 0;
    const uint8_t* frame = engine::readNextFrame(0, &size, &key);
    if (!frame) continue;
    auto* screen = static_cast<uint16_t*>(plat::GXBeginDraw());
    pictures += video::presentFrame(frame, size, screen, 2, 0, key) != 0 ? 1 : 0;
    plat::GXEndDraw();
  }
  return pictures;
}

// The peer: libavformat reads the same file and libavcodec decodes its next
// 50 frames with the plug-in's settings (slice threads); nothing else.
struct Bare {
  AVFormatContext* fmt = nullptr;
  lvx::bench::BareMpeg4 decoder;
  int index = -1;
  bool open() {
    if (avformat_open_input(&fmt, clipPath.c_str(), nullptr, nullptr) < 0) return false;
    index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return false;
    return decoder.open(fmt->streams[index]->codecpar->width, fmt->streams[index]->codecpar->height);
  }
  void close() {
    decoder.close();
    avformat_close_input(&fmt);
  }
  double batch() {
    int32_t pictures = 0, packets = 0;
    while (packets < kBatchFrames) {
      if (av_read_frame(fmt, decoder.pkt) < 0) {
        av_seek_frame(fmt, index, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder.ctx);
        continue;
      }
      if (decoder.pkt->stream_index == index) {
        ++packets;
        pictures += decoder.decode();
      }
      av_packet_unref(decoder.pkt);
    }
    return pictures;
  }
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
  Bare bare;
  if (!bare.open()) {
    std::fprintf(stderr, "pipeline: libavformat could not open the clip\n");
    std::filesystem::remove_all(dir);
    return 1;
  }
  int rounds = 30;
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  const lvx::bench::Comparison c =
      lvx::bench::compare(playerBatch, [&bare] { return bare.batch(); }, rounds);
  bare.close();
  video::endVideoDecoder();
  if (media::readerOps.Close) media::readerOps.Close();
  codecs::releaseDecoders();
  std::filesystem::remove_all(dir);
  if (!c.ok) return 1;
  std::printf("%d frames of 640x480 MPEG-4, %d a sample: player pipeline %.1f fps, bare libavcodec %.1f fps\n",
              clipFrames, kBatchFrames, c.oursRate, c.peerRate);
  std::printf("speed ratio player pipeline / bare libavcodec: %s\n", lvx::bench::spread(c).c_str());
  return 0;
}
