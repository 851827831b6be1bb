#pragma once
// An audio decoder plug-in for the engine's tests ("TestAudio.dll", format
// tag 85): it reports a stream rate of the test's choice and, asked for
// another rate after a refused format, delivers that one (as a resampling
// decoder does). Each input call consumes everything and produces one block
// of a known pattern at once, so the queue fills without a drain. A second
// library, "HalfAudio.dll" (tag 86), has only Init and Exit.
#include <atomic>
#include <cstdint>

namespace fakedecoder {

constexpr int32_t kTag = 85;
constexpr int32_t kHalfTag = 86;
constexpr int32_t kBlockBytes = 4608;

struct Counters {
  std::atomic<int32_t> inits{0};
  std::atomic<int32_t> exits{0};
  std::atomic<int32_t> seekStarts{0};
  std::atomic<int32_t> seekEnds{0};
  std::atomic<int32_t> headerCalls{0};
  std::atomic<int32_t> lastHeaderLength{0};
  std::atomic<int32_t> streamRate{48000};
  std::atomic<int32_t> bitrate{128000};
  // Set by keepInputAtTheNextSeek: the next input call waits until a seek
  // has begun (waiting is set meanwhile), then says it kept the last 1000
  // bytes of its input for the next call.
  std::atomic<bool> keepArmed{false};
  std::atomic<bool> keepWaiting{false};
  // The first input byte handed over after the first SeekEnd (-1: none yet).
  std::atomic<int32_t> firstByteAfterSeek{-1};
};
Counters& counters();

void keepInputAtTheNextSeek();

// Registers both libraries and their registry values; resets the counters.
void install();
void uninstall();

}  // namespace fakedecoder
