#include "codecs/audio_plugin/pcm_queue.h"

#include <algorithm>
#include <cstring>

namespace lvxaudio {

void PcmQueue::clear() {
  bytes_.clear();
  read_ = 0;
  marks_.clear();
}

void PcmQueue::append(const uint8_t* pcm, size_t count, int64_t position) {
  if (count == 0) return;
  // Compact once the consumed front outweighs what is left, so the buffer
  // stays near the size of one decode.
  if (read_ > 0 && read_ >= bytes_.size() - read_) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(read_));
    for (Mark& m : marks_) m.end -= read_;
    read_ = 0;
  }
  bytes_.insert(bytes_.end(), pcm, pcm + count);
  marks_.push_back({bytes_.size(), position});
}

int32_t PcmQueue::take(uint8_t* out, int32_t capacity, int32_t frameBytes, int64_t* position) {
  if (frameBytes <= 0 || capacity < frameBytes || empty()) return 0;
  size_t n = std::min(size(), static_cast<size_t>(capacity));
  n -= n % static_cast<size_t>(frameBytes);
  if (n == 0) return 0;
  std::memcpy(out, bytes_.data() + read_, n);
  read_ += n;
  // The piece holding the last byte moved gives the position.
  for (const Mark& m : marks_) {
    if (m.end >= read_) {
      *position = m.position;
      break;
    }
  }
  while (!marks_.empty() && marks_.front().end <= read_) marks_.pop_front();
  if (empty()) clear();
  return static_cast<int32_t>(n);
}

}  // namespace lvxaudio
