// The http AVI reader on any bytes a server could send: served from memory
// either in order only (the progressive reader) or with jumps (the built-in
// reader's parse over the source), and cut off at a point the input
// chooses. Open, then every frame and all the sound; nothing may crash,
// hang, read outside a buffer or deliver a frame longer than the buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugins/avistream/source.h"
#include "plugins/avistream/stream_reader.h"

namespace {

constexpr int64_t kMaxAudioBytes = 8 << 20;
constexpr int32_t kMaxFrames = 1 << 20;

class MemorySource final : public avistream::Source {
 public:
  MemorySource(std::vector<uint8_t> bytes, int64_t cut, bool randomAccess)
      : bytes_(std::move(bytes)), cut_(cut), randomAccess_(randomAccess) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  int32_t readAt(int64_t position, void* buffer, int32_t count) override {
    if (position < 0 || count <= 0 || position >= cut_) return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, cut_ - position));
    std::memcpy(buffer, bytes_.data() + position, static_cast<size_t>(n));
    return n;
  }
  bool randomAccess() const override { return randomAccess_; }
  void allowJumps(bool) override {}
  bool jumpRefused() const override { return false; }
  void setPatience(int32_t) override {}
  void stop() override { cut_ = 0; }
  plat::WString failure() const override {
    return cut_ < static_cast<int64_t>(bytes_.size()) ? u"cut" : u"";
  }

 private:
  std::vector<uint8_t> bytes_;
  int64_t cut_;
  bool randomAccess_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReaderOps ops = [] {
    ReaderOps table{};
    avistream::fillReaderOps(&table);
    return table;
  }();
  // The last byte: bit 0 chooses jumps, the others where the bytes stop
  // (127: never).
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  const int64_t whole = static_cast<int64_t>(size);
  const int64_t cut = (choice >> 1) == 127 ? whole : whole * (choice >> 1) / 127;
  auto* source = new MemorySource(std::vector<uint8_t>(data, data + size), cut, (choice & 1) != 0);
  static uint8_t frame[kCompressedFrameBufferSize];
  MediaInfo* info = nullptr;
  if (avistream::openFrom(source, u"http://fuzz/input.avi", 0, 0, &info) == 1) {
    if (info == nullptr) std::abort();
    for (int32_t n = 0;; ++n) {
      const int32_t length = ops.ReadVideoFrame(frame, n % 3 == 2);
      if (length < 0) break;
      if (length > kCompressedFrameBufferSize) std::abort();
      ops.IsKeyFrame(n);
      ops.GetPositionPercent();
      if (n > kMaxFrames) std::abort();
    }
    static uint8_t audio[9000];
    int64_t total = 0;
    for (int32_t n; total < kMaxAudioBytes && (n = ops.ReadAudio(audio, sizeof audio)) > 0;) {
      if (n > static_cast<int32_t>(sizeof audio)) std::abort();
      total += n;
    }
    ops.Seek(50, 0);
    ops.SyncAudioToVideo();
    ops.Stop();
    ops.ReadVideoFrame(frame, 0);
    ops.ReadAudio(audio, sizeof audio);
  } else if (avistream::loadErrorText()[0] == 0) {
    std::abort();  // a failed open always says why
  }
  ops.Close();
  return 0;
}
