/*
 * Equalises 16-bit PCM in place by running each sample through a chain of peaking filters.
 * configure computes coefficients and lists the bands that have an effect; apply walks that list
 * and carries each filter's delays from one block to the next. reset clears the delays when the
 * signal is no longer continuous.
 */
#include "codecs/audio_plugin/pcm_equaliser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lvxaudio {
namespace {
constexpr double kCentreHz[kBands] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 11300, 16000};
constexpr double kQ = 1.2;
}  // namespace

void PcmEqualiser::configure(const Equaliser& eq, int rate, int channels) {
  if (rate == rate_ && channels == channels_ && eq.on == eq_.on &&
      std::memcmp(eq.gainDb, eq_.gainDb, sizeof eq.gainDb) == 0)
    return;
  // New gains alone keep the delays, so the sound runs on; a new rate or channel count makes them
  // meaningless.
  if (rate != rate_ || channels != channels_) reset();
  eq_ = eq;
  rate_ = rate;
  channels_ = std::clamp(channels, 0, 2);
  count_ = 0;
  if (!eq.on || rate <= 0) return;
  for (int b = 0; b < kBands; ++b) {
    // At 22050 Hz the limit is 9922.5 Hz, so the 11300 and 16000 Hz bands are skipped.
    if (eq.gainDb[b] == 0 || kCentreHz[b] >= 0.45 * rate) continue;
    // A peaking filter (the audio-EQ cookbook form).
    double a = std::pow(10.0, eq.gainDb[b] / 40.0);
    // The gain at the centre is a squared: +12 dB gives a = 1.995 and a factor of about 3.98.
    double w = 2 * std::numbers::pi * kCentreHz[b] / rate;
    double alpha = std::sin(w) / (2 * kQ);
    double a0 = 1 + alpha / a;
    Biquad& f = bands_[b];
    f.b0 = (1 + alpha * a) / a0;
    f.b1 = -2 * std::cos(w) / a0;
    f.b2 = (1 - alpha * a) / a0;
    f.a1 = f.b1;
    f.a2 = (1 - alpha / a) / a0;
    active_[count_++] = b;
  }
}

void PcmEqualiser::reset() { std::memset(state_, 0, sizeof state_); }

void PcmEqualiser::apply(uint8_t* pcm, int frames) {
  if (count_ == 0) return;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels_; ++c) {
      uint8_t* at = pcm + 2 * (i * channels_ + c);
      int16_t sample;
      std::memcpy(&sample, at, 2);
      double x = sample;
      for (int k = 0; k < count_; ++k) {
        const Biquad& f = bands_[active_[k]];
        // Indexed by band, not by place in the active list, so a band keeps its own history when
        // others switch on or off.
        double* s = state_[c][active_[k]];
        // Transposed direct form II.
        double y = f.b0 * x + s[0];
        s[0] = f.b1 * x - f.a1 * y + s[1];
        s[1] = f.b2 * x - f.a2 * y;
        x = y;
      }
      // Clamped before narrowing, once after the whole chain: 40000 becomes 32767 instead of
      // wrapping to a negative sample.
      sample = static_cast<int16_t>(std::clamp(std::lrint(x), -32768L, 32767L));
      std::memcpy(at, &sample, 2);
    }
  }
}

}  // namespace lvxaudio
