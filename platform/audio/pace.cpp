/*
 * Works out a play position from GetTickCount alone: write(), played(), setPaused() and flush()
 * each run advance() first, which turns the time since the last call into frames played.
 */
#include "platform/audio/pace.h"

#include <algorithm>

#include "platform/threads.h"

namespace plat::audio {

Pace::Pace(uint32_t rate, uint16_t blockAlign, bool untimed)
    : rate_(rate), blockAlign_(blockAlign), untimed_(untimed), lastTick_(GetTickCount()) {}

void Pace::advance() {
  const uint32_t now = GetTickCount();
  const uint32_t elapsed = now - lastTick_;  // unsigned: correct across the 32-bit wrap
  lastTick_ = now;
  if (untimed_) {
    played_ = written_;
    return;
  }
  if (paused_ || played_ == written_) {
    credit_ = 0;
    return;
  }
  // At 44100 Hz, 1 ms adds 44100: 44 frames are played and 100 carries over, so frequent short
  // polls lose nothing.
  credit_ += uint64_t{elapsed} * rate_;
  const uint64_t frames = credit_ / 1000;
  credit_ %= 1000;
  played_ += std::min(frames * blockAlign_, written_ - played_);
  if (played_ == written_) credit_ = 0;  // an underrun: the device idles
}

void Pace::write(uint64_t bytes) {
  advance();  // idle time before this write is not banked
  written_ += bytes;
  if (untimed_) played_ = written_;
}

uint64_t Pace::played() {
  advance();
  return played_;
}

void Pace::setPaused(bool paused) {
  // Time up to now still counts under the old state.
  advance();
  paused_ = paused;
}

void Pace::flush() {
  advance();
  played_ = written_;
  credit_ = 0;
}

}  // namespace plat::audio
