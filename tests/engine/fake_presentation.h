#pragma once
// A recording stand-in for the video output (presentation), linked into the
// engine's tests in place of the real one: it sees exactly which frames the
// playback loop hands over, with which mode, and when the still picture and
// the fast-forward step are asked for.
#include <cstdint>
#include <mutex>
#include <vector>

namespace fakevideo {

struct Presented {
  int32_t frame;        // the frame number the test reader wrote into the frame
  int32_t size;
  int32_t mode;         // 0 decode only, 1 late, 2 shown
  bool toScreen;        // a destination was given
  int32_t rowGap;
  int32_t keyFrame;
};

struct StillPicture {
  int32_t nextFrame;    // the loop's counters when the still picture was taken
  int32_t dueFrame;
  bool paused;
};

struct Record {
  std::vector<Presented> presented;
  std::vector<StillPicture> stills;
  std::vector<int32_t> converterForms;
  int32_t fastForwardSteps = 0;
  int32_t decoderEnds = 0;
  int32_t stillsDiscarded = 0;
};

// A copy of everything recorded so far.
Record snapshot();
// Frames handed over with a nonzero mode (put on the screen), in order.
std::vector<int32_t> shownFrames();
int32_t presentedCount();
void reset();

// The frame number a test frame carries in its first four bytes; -1 for
// frames that are not the test reader's.
int32_t frameNumberOf(const uint8_t* frame, int32_t size);

}  // namespace fakevideo
