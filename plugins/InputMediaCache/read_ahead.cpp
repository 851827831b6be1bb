#include "plugins/InputMediaCache/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace inputcache {

namespace {
constexpr int64_t kStep = 64 << 10;  // bytes the fill thread reads at a time
}

int64_t ReadAhead::open(const std::string& hostPath, size_t capacity) {
  close();
  if (!file_.openHost(hostPath)) return -1;
  size_ = file_.size();
  if (size_ < 0) {
    file_.close();
    return -1;
  }
  capacity_ = static_cast<int64_t>(capacity);
  window_.assign(capacity, 0);
  base_ = filled_ = position_ = 0;
  stop_ = false;
  thread_ = std::thread([this] { fill(); });
  return size_;
}

void ReadAhead::close() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  wantMore_.notify_all();
  if (thread_.joinable()) thread_.join();
  file_.close();
  window_.clear();
  window_.shrink_to_fit();
}

void ReadAhead::fill() {
  std::vector<uint8_t> step(kStep);
  std::unique_lock guard(lock_);
  for (;;) {
    wantMore_.wait(guard, [this] { return stop_ || (filled_ < capacity_ && base_ + filled_ < size_); });
    if (stop_) return;
    const int64_t at = base_ + filled_;
    const int64_t want = std::min({kStep, capacity_ - filled_, size_ - at});
    guard.unlock();
    size_t got = 0;
    if (file_.seek(at, 0) == at) got = file_.read(step.data(), static_cast<size_t>(want));
    guard.lock();
    // The window may have moved meanwhile; the bytes still belong at its end
    // only if that end is where they were read from.
    if (base_ + filled_ == at && filled_ + static_cast<int64_t>(got) <= capacity_) {
      std::memcpy(window_.data() + filled_, step.data(), got);
      filled_ += static_cast<int64_t>(got);
    }
    // A file that ended early (shrunk, or a read error) ends where the data did.
    if (got == 0 && base_ + filled_ == at) size_ = at;
    arrived_.notify_all();
  }
}

// Keeps a quarter of the window behind the read position (for the short
// backward seeks between interleaved audio and video) and frees the rest.
void ReadAhead::slide() {
  if (position_ - base_ <= capacity_ / 2) return;
  const int64_t drop = position_ - base_ - capacity_ / 4;
  if (drop >= filled_) {
    base_ = position_;
    filled_ = 0;
    return;
  }
  std::memmove(window_.data(), window_.data() + drop, static_cast<size_t>(filled_ - drop));
  base_ += drop;
  filled_ -= drop;
}

int64_t ReadAhead::read(void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  std::unique_lock guard(lock_);
  while (done < count && position_ < size_ && !stop_) {
    // Far from the window: start a new one at the read position.
    if (position_ < base_ || position_ > base_ + filled_ + capacity_ / 4) {
      base_ = position_;
      filled_ = 0;
    }
    slide();
    if (position_ < base_ + filled_) {
      const int64_t n = std::min(count - done, base_ + filled_ - position_);
      std::memcpy(out + done, window_.data() + (position_ - base_), static_cast<size_t>(n));
      done += n;
      position_ += n;
      wantMore_.notify_one();
      continue;
    }
    wantMore_.notify_one();
    arrived_.wait(guard, [this] { return stop_ || position_ < base_ + filled_ || base_ + filled_ >= size_; });
  }
  return done;
}

int64_t ReadAhead::seek(int64_t offset, int origin) {
  std::lock_guard guard(lock_);
  if (origin != 0 && origin != 1) return -1;
  const int64_t target = (origin == 1 ? position_ : 0) + offset;
  if (target < 0) return -1;
  position_ = target;
  return target;
}

int64_t ReadAhead::size() {
  std::lock_guard guard(lock_);
  return file_.isOpen() ? size_ : 0;
}

}  // namespace inputcache
