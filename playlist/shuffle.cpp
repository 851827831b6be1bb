// ShuffleEntries: a new random order, drawn without repeats from a generator
// of 0 to 32767 seeded from the tick count at each shuffle.
#include <cstring>
#include <memory>
#include <new>

#include "platform/threads.h"
#include "platform/window.h"
#include "playlist/playlist.h"

namespace playlist {

namespace {

RandomSource testSource = nullptr;

// A linear congruential generator yielding 15 bits, like the C library's
// rand() on the device.
struct Generator {
  uint32_t seed;
  int32_t next() {
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
  }
};

constexpr double kInverse32767 = 1 / 32767.0;

}  // namespace

void setRandomSourceForTests(RandomSource source) { testSource = source; }

void ShuffleEntries() {
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  int32_t last = state.last.load(std::memory_order_acquire);
  if (!state.entries || last < 0 || last >= state.capacity) return;  // nothing to reorder
  auto count = static_cast<size_t>(last) + 1;
  for (size_t i = 0; i < count; ++i) state.entries[i].taken = 0;
  // The scratch keeps a whole entry but `taken`, so an over-long entry's
  // start travels with it.
  std::unique_ptr<PlaylistEntry[]> scratch(new (std::nothrow) PlaylistEntry[count]);
  if (!scratch) return;
  Generator generator{plat::GetTickCount()};
  auto draw = [&] { return testSource ? testSource() : generator.next(); };
  // A draw of 0 to 32767 reaches every entry of up to 32767; a longer
  // playlist (Play ALL over a large collection) takes two draws as one of
  // 30 bits, or its later entries could never be drawn and the loop below
  // would never end.
  bool wide = last + 1 > 32767;
  auto drawIndex = [&] {
    if (!wide) return static_cast<int32_t>((last + 1.0) * (draw() * kInverse32767));
    double r = draw() * 32768.0 + draw();
    return static_cast<int32_t>((last + 1.0) * (r / 1073741823.0));
  };
  int32_t start = state.startIndex.load(std::memory_order_acquire);
  for (int32_t i = 0; i <= last; ++i) {
    int32_t k;
    do {
      k = drawIndex();
    } while (k > last || k < 0 || state.entries[k].taken == 1);
    if (start != 0 && k == start - 1) state.index.store(i, std::memory_order_release);
    scratch[static_cast<size_t>(i)] = state.entries[k];
    state.entries[k].taken = 1;
  }
  // The refill is posted: the window performs it once the copy below is done
  // (the lock held here keeps it from reading the entries meanwhile).
  if (playlistLink().mainWindow) plat::PostMessage(playlistLink().mainWindow, kMsgRefreshPlaylist, 0, 0);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(state.entries[i].path, scratch[i].path, sizeof scratch[i].path);
    std::memcpy(state.entries[i].overlongStart, scratch[i].overlongStart,
                sizeof scratch[i].overlongStart);
  }
}

}  // namespace playlist
