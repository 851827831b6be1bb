#pragma once
// An 11-band equaliser on the 16-bit output, for decoders whose library has
// none of its own: one peaking filter per band, centred on 31, 62, 125,
// 250, 500 Hz, 1, 2, 4, 8, 11.3 and 16 kHz (bands beyond the output's
// bandwidth are left out). Flat settings leave the samples untouched.
#include <cstdint>

#include "codecs/audio_plugin/audio_plugin.h"

namespace lvxaudio {

class PcmEqualiser {
 public:
  void configure(const Equaliser& eq, int rate, int channels);
  void reset();  // forgets the filters' history (a seek)
  // pcm: interleaved native 16-bit samples at any alignment.
  void apply(uint8_t* pcm, int frames);

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  Biquad bands_[kBands];
  int active_[kBands] = {};
  int count_ = 0;  // active bands
  int channels_ = 0;
  int rate_ = 0;
  Equaliser eq_;
  double state_[2][kBands][2] = {};  // per channel and band: the filter's two delays
};

}  // namespace lvxaudio
