#pragma once
// Turns decoded audio of any sample format, layout and rate into what the
// player plays: interleaved signed 16-bit, at most two channels (more are
// mixed down to stereo), at the output rate. Plain 16-bit input that already
// fits is queued as it is.
#include <cstdint>
#include <vector>

#include "codecs/audio_plugin/pcm_queue.h"

struct SwrContext;

namespace lvxaudio {

// Channels the player gets for a stream of this many.
inline int outputChannelsFor(int streamChannels) { return streamChannels >= 2 ? 2 : 1; }

class PcmConverter {
 public:
  PcmConverter() = default;
  ~PcmConverter();
  PcmConverter(const PcmConverter&) = delete;
  PcmConverter& operator=(const PcmConverter&) = delete;

  // inFormat is an AVSampleFormat; inMask a channel mask (0 = the usual
  // layout for inChannels). Keeps its state when nothing changed.
  bool configure(int inFormat, int inRate, int inChannels, uint64_t inMask, int outRate,
                 int outChannels);
  bool configured() const { return inRate_ > 0; }
  int outChannels() const { return outChannels_; }
  int outRate() const { return outRate_; }
  // data: one pointer per plane (planar formats) or one interleaved buffer.
  bool push(const uint8_t* const* data, int samples, int64_t position, PcmQueue& queue);
  // Forgets the samples the resampler holds (after a seek) and the format.
  void reset();

 private:
  SwrContext* swr_ = nullptr;
  bool direct_ = false;
  int inFormat_ = -1, inRate_ = 0, inChannels_ = 0, outRate_ = 0, outChannels_ = 0;
  uint64_t inMask_ = 0;
  std::vector<uint8_t> out_;
};

}  // namespace lvxaudio
