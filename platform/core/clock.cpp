// The one clock behind GetTickCount, Sleep and every time-out. Clock time
// advances `scale` times faster than the host's steady clock.
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/core/clock_internal.h"
#include "platform/threads.h"

namespace plat {
namespace {

using Steady = std::chrono::steady_clock;

// Maps the host's steady clock to a scaled one: clock time is tickBase plus the real time since
// realBase, multiplied by scale. Readers and setters share this one state under its lock. Setting
// the scale or the start tick moves the base to the present. Waits go the other way and divide
// clock milliseconds by the scale to get a host deadline.
struct ClockState {
  std::mutex lock;
  Steady::time_point realBase = Steady::now();
  double tickBase = 0;  // clock milliseconds at realBase, unwrapped
  double scale = 1;
};

ClockState& state() {
  static ClockState s;
  return s;
}

double nowMs(ClockState& s) {
  std::chrono::duration<double, std::milli> real = Steady::now() - s.realBase;
  return s.tickBase + real.count() * s.scale;
}

}  // namespace

DWORD GetTickCount() {
  ClockState& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  double ms = nowMs(s);
  // Going through 64 bits makes the count wrap at 2^32: 4294967301 ms reads as 5.
  return static_cast<DWORD>(static_cast<uint64_t>(ms) & 0xFFFFFFFFu);
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_until(clock::deadline(milliseconds));
}

namespace clock {

void setScale(double newScale) {
  if (!(newScale > 0)) return;  // also refuses NaN
  ClockState& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  // Bank the time run at the old scale first, or the clock would jump: 1000 real ms at scale 2
  // leaves about 2000 here.
  s.tickBase = nowMs(s);
  s.realBase = Steady::now();
  s.scale = newScale;
}

double scale() {
  ClockState& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  return s.scale;
}

void setStartTick(DWORD tick) {
  ClockState& s = state();
  std::lock_guard<std::mutex> held(s.lock);
  s.realBase = Steady::now();
  s.tickBase = tick;
}

double toRealMs(double clockMs) { return clockMs / scale(); }

std::chrono::steady_clock::time_point deadline(DWORD clockMs) {
  auto real = std::chrono::duration<double, std::milli>(toRealMs(clockMs));
  // Fixed once computed; a later setScale does not move it. At scale 4, 100 clock ms become 25
  // real ms.
  return Steady::now() + std::chrono::duration_cast<Steady::duration>(real);
}

}  // namespace clock
}  // namespace plat
