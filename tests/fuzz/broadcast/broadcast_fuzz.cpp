// The broadcast receiver on any bytes a sender could send, fed to its
// demultiplexing from memory: Open, then every frame and all the sound until
// the input ends. Nothing may crash, hang, read outside a buffer or deliver a
// frame longer than the frame buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "plugins/BroadcastReader/broadcast_reader.h"

namespace {

constexpr int kBufferBytes = 4096;
constexpr int32_t kMaxFrames = 1 << 20;
constexpr int64_t kMaxAudioBytes = 64 << 20;

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int readPacket(void* opaque, uint8_t* buffer, int count) {
  auto* input = static_cast<Input*>(opaque);
  if (input->at >= input->size) return AVERROR_EOF;
  const size_t n = std::min(static_cast<size_t>(count), input->size - input->at);
  std::memcpy(buffer, input->data + input->at, n);
  input->at += n;
  return static_cast<int>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReaderOps ops = [] {
    av_log_set_level(AV_LOG_QUIET);
    ReaderOps table{};
    broadcast::fillReaderOps(&table);
    return table;
  }();
  static uint8_t frame[kCompressedFrameBufferSize];
  Input input{data, size, 0};
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, 0, &input, readPacket, nullptr, nullptr);
  if (io == nullptr) std::abort();
  MediaInfo* info = nullptr;
  if (broadcast::openFromIo(io, &info) == 1) {
    if (info == nullptr || info->selfPaced == 0) std::abort();
    for (int32_t n = 0;; ++n) {
      const int32_t length = ops.ReadVideoFrame(frame, 0);
      if (length < 0) break;
      if (length > kCompressedFrameBufferSize) std::abort();
      ops.IsKeyFrame(n);
      if (n > kMaxFrames) std::abort();
    }
    static uint8_t sound[4096];
    int64_t total = 0;
    for (int32_t n; total < kMaxAudioBytes && (n = ops.ReadAudio(sound, sizeof sound)) > 0;) {
      if (n > static_cast<int32_t>(sizeof sound)) std::abort();
      total += n;
    }
    ops.GetPositionPercent();
    ops.Seek(50, 0);
    ops.Stop();
  } else if (broadcast::loadErrorText()[0] == 0) {
    std::abort();  // a failed open always says why
  }
  ops.Close();
  av_freep(&io->buffer);
  avio_context_free(&io);
  return 0;
}
