// The built-in AVI reader on any bytes, served from memory: Open, then every
// frame, all the sound and seeks of each kind. Nothing may crash, hang, read
// outside a buffer or deliver a frame longer than the frame buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/reader.h"
#include "media/testing/memory_input.h"

namespace {

// Enough for any sound a small input can describe several times over, and a
// bound on the work one input can ask for.
constexpr int64_t kMaxAudioBytes = 8 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static media::testing::MemoryInput input;
  static ReaderOps ops = [] {
    ReaderOps table{};
    media::initializeAviReader(&table);
    return table;
  }();
  // The last byte chooses the input layer, as the cache setting would.
  const int32_t useCache = size > 0 ? data[size - 1] & 1 : 0;
  input.setBytes(std::vector<uint8_t>(data, data + size));
  MediaInfo* info = nullptr;
  if (ops.Open(u"/fuzz/input.avi", useCache, 65536, &info) == 1) {
    if (info == nullptr) std::abort();
    for (int32_t frame = 0;; ++frame) {
      const int32_t length = ops.ReadVideoFrame(media::compressedFrameBuffer, frame % 3 == 2);
      if (length < 0) break;
      if (length > kCompressedFrameBufferSize) std::abort();
      ops.IsKeyFrame(frame);
      if (frame > 1 << 20) std::abort();  // more frames than the index can hold
    }
    static uint8_t audio[9000];
    int64_t total = 0;
    for (int32_t n; total < kMaxAudioBytes && (n = ops.ReadAudio(audio, sizeof audio)) > 0;) {
      if (n > static_cast<int32_t>(sizeof audio)) std::abort();
      total += n;
    }
    for (int32_t percent : {0, 37, 99}) {
      if (ops.Seek(percent, 0) < 0) std::abort();
      ops.GetPositionPercent();
      ops.ReadVideoFrame(media::compressedFrameBuffer, 0);
      ops.ReadAudio(audio, sizeof audio);
    }
    for (int32_t frame : {-5, 1, 1000000, INT32_MAX}) {
      ops.Seek(frame, 1);
      ops.SyncAudioToVideo();
      ops.ReadVideoFrame(media::compressedFrameBuffer, 1);
    }
    ops.IsKeyFrame(-1);
    ops.IsKeyFrame(INT32_MAX);
  }
  ops.Close();
  return 0;
}
