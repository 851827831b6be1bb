#pragma once
// A read-ahead window over one file: a background thread keeps the bytes
// after the read position in memory, so a slow medium does not stall the
// reads. Reads return exactly the bytes a plain read at that position would.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace inputcache {

class ReadAhead {
 public:
  ReadAhead() = default;
  ~ReadAhead() { close(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Opens the file with a window of `capacity` bytes; returns its size, or
  // -1 when it cannot be opened.
  int64_t open(const std::string& hostPath, size_t capacity);
  // Bytes delivered from the current position, which advances by as many.
  int64_t read(void* buffer, int64_t count);
  // origin 0 from the start, 1 from the current position; -1 (unchanged)
  // for a position before the start.
  int64_t seek(int64_t offset, int origin);
  void close();
  // The open file's size (0 when none is open).
  int64_t size();

 private:
  void fill();
  void slide();

  plat::File file_;  // read by the fill thread only, once open
  std::vector<uint8_t> window_;
  int64_t capacity_ = 0;
  int64_t size_ = 0;
  int64_t base_ = 0;    // file offset of window_[0]
  int64_t filled_ = 0;  // valid bytes from base_
  int64_t position_ = 0;
  bool stop_ = false;
  std::mutex lock_;
  std::condition_variable wantMore_;
  std::condition_variable arrived_;
  std::thread thread_;
};

}  // namespace inputcache
