#pragma once
// The play position of an ideal device: written frames are consumed at the
// sample rate, measured on plat::clock (so a scaled headless clock plays N
// times faster). Time in which nothing is waiting to be played, or the
// output is paused, is not banked. Untimed, everything written counts as
// played at once.
#include <cstdint>

namespace plat::audio {

class Pace {
 public:
  Pace(uint32_t rate, uint16_t blockAlign, bool untimed);

  void write(uint64_t bytes);
  // Bytes played so far (whole frames), advanced to now.
  uint64_t played();
  void setPaused(bool paused);
  // Everything written counts as played.
  void flush();
  uint64_t written() const { return written_; }

 private:
  void advance();

  uint32_t rate_;
  uint16_t blockAlign_;
  bool untimed_;
  bool paused_ = false;
  uint32_t lastTick_;
  uint64_t credit_ = 0;  // elapsed clock ms x rate not yet turned into frames
  uint64_t written_ = 0;
  uint64_t played_ = 0;
};

}  // namespace plat::audio
