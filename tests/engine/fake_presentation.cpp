/*
 * Defines the video output functions the engine links against so that each call leaves an entry in
 * one record instead of drawing. The engine's threads write the record and the test reads it, both
 * under the same mutex, and readers get copies. Setting the link starts a new record, so a test
 * reads what happened since its own setup.
 */
#include "tests/engine/fake_presentation.h"

#include <cstring>

#include "engine/state.h"
#include "platform/gx.h"
#include "video/presentation.h"

namespace fakevideo {
namespace {
std::mutex lock;
Record record;
video::PresentationLink current;
}  // namespace

Record snapshot() {
  std::lock_guard<std::mutex> hold(lock);
  return record;
}

std::vector<int32_t> shownFrames() {
  std::lock_guard<std::mutex> hold(lock);
  std::vector<int32_t> out;
  // Entries with mode 0 were decoded without being shown, so they are left out; the rest keep
  // their order.
  for (const Presented& p : record.presented) {
    if (p.mode != 0) out.push_back(p.frame);
  }
  return out;
}

int32_t presentedCount() {
  std::lock_guard<std::mutex> hold(lock);
  int32_t n = 0;
  for (const Presented& p : record.presented) n += p.mode != 0 ? 1 : 0;
  return n;
}

void reset() {
  std::lock_guard<std::mutex> hold(lock);
  record = Record{};
}

// The number sits in bytes 4 to 7, behind the four-byte tag, so at least 8 bytes are needed.
// Copying it out avoids an unaligned read.
int32_t frameNumberOf(const uint8_t* frame, int32_t size) {
  if (!frame || size < 8 || std::memcmp(frame, "TFRM", 4) != 0) return -1;
  int32_t n = 0;
  std::memcpy(&n, frame + 4, 4);
  return n;
}

}  // namespace fakevideo

namespace video {

PresentationState presentation;

void setPresentationLink(const PresentationLink& link) {
  // The engine hands its link over once per test: a fresh record.
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  fakevideo::current = link;
  fakevideo::record = fakevideo::Record{};
}

int32_t presentFrame(const uint8_t* frame, int32_t size, uint16_t* destination, int32_t mode,
                     int32_t rowGap, int32_t forceFull) {
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  fakevideo::record.presented.push_back(
      {fakevideo::frameNumberOf(frame, size), size, mode, destination != nullptr, rowGap, forceFull});
  // Reports the mode back when there was a target to draw on, otherwise 0: mode 2 without a
  // destination gives 0.
  return destination && mode != 0 ? mode : 0;
}

void chooseConverter(int32_t form) {
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  fakevideo::record.converterForms.push_back(form);
}

void showStillPicture() {
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  const engine::PlaybackState& p = engine::playback;
  // The counters are read at the moment of the call, which lets a test compare them with the
  // frames presented so far.
  fakevideo::record.stills.push_back({p.counters.nextFrame.load(), p.counters.dueFrame.load(),
                                      p.paused.load() != 0});
}

void fastForwardStep(uint16_t*, int32_t) {
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  ++fakevideo::record.fastForwardSteps;
}

// The recorded pictures have no size: every origin on the screen fits.
uint16_t* pictureTarget(uint16_t* screen, int64_t row, int64_t column, int32_t) {
  if (!screen || row < 0 || column < 0) return nullptr;
  // The offset counts 16-bit pixels, not bytes: row 2, column 3 lies 2 * kScreenWidth + 3 pixels
  // in.
  return screen + row * plat::kScreenWidth + column;
}

void endVideoDecoder() {
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  ++fakevideo::record.decoderEnds;
}

void discardStillPicture() {
  std::lock_guard<std::mutex> hold(fakevideo::lock);
  ++fakevideo::record.stillsDiscarded;
}

}  // namespace video
