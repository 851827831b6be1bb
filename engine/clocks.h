#pragma once
// The arithmetic of the playback clock and of frame pacing, as small pure
// functions so that each rule can be checked on its own.
#include <cstdint>

namespace engine {

// The span in milliseconds over which `frames` frames play at `fps`,
// truncated; 0 when the rate is not a positive finite number, and capped at
// the largest 32-bit value.
int32_t clockSpanFor(int32_t frames, double fps);

// Tick clock: the frame due `elapsedMs` after the clock's start. With a span
// of 0 nothing can be spread over it, so the frame the loop is at is due.
int32_t tickDueFrame(uint32_t elapsedMs, int32_t clockFrames, int32_t spanMs, int32_t nextFrame);

// Audio clock: the frame due when the block with `position` comes back;
// false (nothing to set) when the span is 0 or less.
bool audioDueFrame(uint32_t position, int32_t clockFrames, int64_t spanBytes, int32_t* due);

// How far the clock is ahead of the loop, in 16 bits, signed.
int16_t lagOf(int32_t dueFrame, int32_t nextFrame);

enum class Pace { OnTime, Late, Early };
Pace paceFor(int16_t lag, int32_t maxLag);

// The statistics box text.
void statisticsText(char16_t* out, int capacity, int32_t dropped, int32_t played, int32_t total,
                    double fps);
double averageFps(int32_t dropped, int32_t played, double fps);

}  // namespace engine
