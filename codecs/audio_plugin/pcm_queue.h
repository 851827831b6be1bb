#pragma once
// Decoded 16-bit PCM waiting to be handed out, each piece marked with the
// stream position reached once it was decoded.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace lvxaudio {

class PcmQueue {
 public:
  void clear();
  bool empty() const { return read_ == bytes_.size(); }
  size_t size() const { return bytes_.size() - read_; }
  void append(const uint8_t* pcm, size_t count, int64_t position);
  // Moves at most capacity bytes, whole frames of frameBytes, to out.
  // *position = the position of the last piece the bytes came from.
  // Returns the bytes moved.
  int32_t take(uint8_t* out, int32_t capacity, int32_t frameBytes, int64_t* position);

 private:
  struct Mark {
    size_t end;  // offset in bytes_ just past the piece
    int64_t position;
  };
  std::vector<uint8_t> bytes_;
  size_t read_ = 0;
  std::deque<Mark> marks_;
};

}  // namespace lvxaudio
