#pragma once
// An input layer that serves one medium from memory, for tests and fuzzers.
// While a MemoryInput lives it is registered in the in-process library table
// as "InputMedia.dll" and "InputMediaCache.dll", so the built-in AVI reader's
// real loading path runs against it. One instance at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace media::testing {

struct MemoryInputStats {
  int64_t opens = 0;  // 64-bit: a long fuzzing run never wraps them
  int64_t closes = 0;
  int64_t reads = 0;
  int64_t emptyReads = 0;  // reads asking for 0 bytes
  int32_t openArgs[2] = {};  // the last two numbers given to InputMediaOpen
  int32_t firstOpenArgs[2] = {};  // the same for the first open since the reset
  int64_t position = 0;      // where the next read starts
  std::u16string path;       // the last path opened
  std::u16string library;    // "InputMedia.dll" or "InputMediaCache.dll", the last opened through
};

class MemoryInput {
 public:
  explicit MemoryInput(std::vector<uint8_t> bytes = {});
  ~MemoryInput();
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  // Replaces the medium (takes effect at the next open).
  void setBytes(std::vector<uint8_t> bytes);
  // While set, InputMediaOpen reports that the medium cannot be opened.
  void setOpenFails(bool fails);
  MemoryInputStats stats() const;
  void resetStats();
};

}  // namespace media::testing
