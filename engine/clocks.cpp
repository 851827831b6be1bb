/*
 * Converts elapsed milliseconds or a played audio position into a due frame by linear proportion,
 * reduces its distance from the loop's frame to a signed lag, and sorts that lag into a pace.
 */
#include "engine/clocks.h"

#include <cmath>

#include "platform/text.h"

namespace engine {

int32_t clockSpanFor(int32_t frames, double fps) {
  // The negated test also catches NaN, for which every ordered comparison is false.
  if (!(fps > 0.0) || !std::isfinite(fps)) return 0;
  double span = static_cast<double>(frames) * 1000.0 / fps;
  if (!(span > -2147483648.0)) return INT32_MIN;
  if (!(span < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(span);
}

int32_t tickDueFrame(uint32_t elapsedMs, int32_t clockFrames, int32_t spanMs, int32_t nextFrame) {
  if (spanMs <= 0) return nextFrame;
  // Widened before multiplying so the product cannot overflow; 500 ms of a 10000 ms span with 250
  // frames gives 12 + 1 = 13.
  int64_t due = static_cast<int64_t>(elapsedMs) * clockFrames / spanMs + 1;
  return static_cast<int32_t>(static_cast<uint32_t>(due));
}

bool audioDueFrame(uint32_t position, int32_t clockFrames, int64_t spanBytes, int32_t* due) {
  if (spanBytes <= 0) return false;
  int64_t frame = static_cast<int64_t>(clockFrames) * position / spanBytes + 1;
  *due = static_cast<int32_t>(static_cast<uint32_t>(frame));
  return true;
}

int16_t lagOf(int32_t dueFrame, int32_t nextFrame) {
  // Unsigned subtraction wraps instead of overflowing; only the low 16 bits survive, so a lead of
  // 40000 reads as -25536.
  uint32_t difference = static_cast<uint32_t>(dueFrame) - static_cast<uint32_t>(nextFrame);
  return static_cast<int16_t>(static_cast<uint16_t>(difference));
}

Pace paceFor(int16_t lag, int32_t maxLag) {
  // With maxLag 5, lags -1 to 4 are on time, 5 is late and -2 early.
  if (lag > -2 && lag < maxLag) return Pace::OnTime;
  if (lag > 0) return Pace::Late;
  return Pace::Early;
}

double averageFps(int32_t dropped, int32_t played, double fps) {
  // Adding one to both terms avoids 0/0 before anything has played.
  float ratio = static_cast<float>(played - dropped + 1) / static_cast<float>(played + 1);
  return fps * static_cast<double>(ratio);
}

void statisticsText(char16_t* out, int capacity, int32_t dropped, int32_t played, int32_t total,
                    double fps) {
  plat::wformat(out, static_cast<size_t>(capacity),
                u"Dropped: %d\r\nPlayed: %d\r\nTotal: %d\r\nAvg FPS: %.2f", dropped, played, total,
                averageFps(dropped, played, fps));
}

}  // namespace engine
