/*
 * Holds the single instances of the shared state; the present mode is passed through to the
 * engine's counter.
 */
#include "app/app_state.h"

#include <cstring>

#include "engine/state.h"

namespace app {

Settings settings{};
StartState start;
WindowState window;

void setPresentMode(int32_t mode) {
  engine::playback.counters.presentMode.store(mode, std::memory_order_release);
}

int32_t presentMode() {
  return engine::playback.counters.presentMode.load(std::memory_order_acquire);
}

// presentMode lives in the engine and keeps its value here.
void resetAppState() {
  std::memset(&settings, 0, sizeof settings);
  start = StartState{};
  window = WindowState{};
}

}  // namespace app
