/*
 * Serves one byte vector through free functions with the input layer's signatures, registered
 * under two library names. Those functions take no object, so the medium, the position and the
 * counters sit in one file-wide state that they share with the MemoryInput methods under a single
 * mutex. A successful open must come before reads and seeks deliver anything, and it rewinds to
 * the start. Opens, reads and closes are counted even when they fail.
 */
#include "media/testing/memory_input.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/library.h"
#include "platform/text.h"

namespace media::testing {

namespace {

struct State {
  std::mutex lock;
  std::vector<uint8_t> bytes;
  int64_t position = 0;
  bool open = false;
  bool openFails = false;
  MemoryInputStats stats;
};
State state;

constexpr const char16_t* kNames[] = {u"InputMedia.dll", u"InputMediaCache.dll"};

// The signature carries no library name, so each name gets its own instantiation, with Which as
// the index into kNames; the other entry points are shared by both.
template <int Which>
int32_t inputOpen(const char16_t* path, int32_t, int32_t, int32_t a, int32_t b) {
  std::lock_guard guard(state.lock);
  if (++state.stats.opens == 1) {
    state.stats.firstOpenArgs[0] = a;
    state.stats.firstOpenArgs[1] = b;
  }
  state.stats.openArgs[0] = a;
  state.stats.openArgs[1] = b;
  state.stats.path = path != nullptr ? path : u"";
  state.stats.library = kNames[Which];
  // An empty medium is refused too: the result is the size, and 0 already means not opened.
  if (state.openFails || state.bytes.empty()) return 0;
  state.open = true;
  state.position = 0;
  return static_cast<int32_t>(std::min<size_t>(state.bytes.size(), INT32_MAX));
}

int32_t inputRead(void* buffer, int32_t count) {
  std::lock_guard guard(state.lock);
  ++state.stats.reads;
  if (count == 0) ++state.stats.emptyReads;
  if (!state.open || count <= 0 || state.position >= static_cast<int64_t>(state.bytes.size())) return 0;
  // Clips at the end: with 10 bytes and position 8, a read of 5 delivers 2 and the next one 0.
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(state.bytes.size()) - state.position);
  std::memcpy(buffer, state.bytes.data() + state.position, static_cast<size_t>(n));
  state.position += n;
  return static_cast<int32_t>(n);
}

// Like a file: origin 0 from the start, 1 from the current position; a
// position before the start is refused (-1) and changes nothing.
int32_t inputSeek(int32_t offset, int32_t origin) {
  std::lock_guard guard(state.lock);
  // The sum is 64-bit, so it cannot wrap. A target beyond the medium is accepted up to INT32_MAX;
  // the next read there delivers 0.
  const int64_t target = (origin == 1 ? state.position : 0) + offset;
  if (!state.open || target < 0 || target > INT32_MAX) return -1;
  state.position = target;
  return static_cast<int32_t>(target);
}

void inputClose() {
  std::lock_guard guard(state.lock);
  ++state.stats.closes;
  state.open = false;
}

template <int Which>
void registerAs() {
  plat::registerInProcessLibrary(kNames[Which], {{"InputMediaOpen", reinterpret_cast<void*>(&inputOpen<Which>)},
                                                 {"InputMediaRead", reinterpret_cast<void*>(&inputRead)},
                                                 {"InputMediaSeek", reinterpret_cast<void*>(&inputSeek)},
                                                 {"InputMediaClose", reinterpret_cast<void*>(&inputClose)}});
}

}  // namespace

MemoryInput::MemoryInput(std::vector<uint8_t> bytes) {
  setBytes(std::move(bytes));
  resetStats();
  registerAs<0>();
  registerAs<1>();
}

MemoryInput::~MemoryInput() {
  for (const char16_t* name : kNames) plat::unregisterInProcessLibrary(name);
  std::lock_guard guard(state.lock);
  state.bytes.clear();
  state.open = false;
  state.openFails = false;
}

void MemoryInput::setBytes(std::vector<uint8_t> bytes) {
  std::lock_guard guard(state.lock);
  state.bytes = std::move(bytes);
}

void MemoryInput::setOpenFails(bool fails) {
  std::lock_guard guard(state.lock);
  state.openFails = fails;
}

MemoryInputStats MemoryInput::stats() const {
  std::lock_guard guard(state.lock);
  MemoryInputStats out = state.stats;
  // The live position is kept outside the counters, so it is copied in here and resetStats leaves
  // it alone.
  out.position = state.position;
  return out;
}

void MemoryInput::resetStats() {
  std::lock_guard guard(state.lock);
  state.stats = MemoryInputStats{};
}

}  // namespace media::testing
