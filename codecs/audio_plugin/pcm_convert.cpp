/*
 * Converts decoded audio to interleaved 16-bit samples and appends them to a PcmQueue, either by a
 * plain copy or through libswresample. configure picks the path and must succeed before push
 * delivers anything. The resampler keeps samples between pushes, so configure leaves it alone
 * while the parameters stay the same and rebuilds it when one differs.
 */
#include "codecs/audio_plugin/pcm_convert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace lvxaudio {

PcmConverter::~PcmConverter() { swr_free(&swr_); }

void PcmConverter::reset() {
  swr_free(&swr_);
  direct_ = false;
  inFormat_ = -1;
  inRate_ = inChannels_ = outRate_ = outChannels_ = 0;
  inMask_ = 0;
}

bool PcmConverter::configure(int inFormat, int inRate, int inChannels, uint64_t inMask,
                             int outRate, int outChannels) {
  if (inRate <= 0 || inChannels <= 0 || inChannels > 64 || outRate <= 0 || outChannels < 1 ||
      outChannels > 2)
    return false;
  // Rebuilding here would lose the samples the resampler still holds, so a repeated call with
  // equal parameters must end early.
  if (inFormat == inFormat_ && inRate == inRate_ && inChannels == inChannels_ &&
      inMask == inMask_ && outRate == outRate_ && outChannels == outChannels_)
    return true;
  reset();
  if (inFormat == AV_SAMPLE_FMT_S16 && inRate == outRate && inChannels == outChannels) {
    direct_ = true;
  } else {
    AVChannelLayout in{}, out{};
    // A mask is used only if it names as many channels as the stream has: a six-bit mask on a
    // stereo stream falls back to the default stereo layout.
    if (inMask != 0 && av_popcount64(inMask) == inChannels)
      av_channel_layout_from_mask(&in, inMask);
    else
      av_channel_layout_default(&in, inChannels);
    av_channel_layout_default(&out, outChannels);
    int rc = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, outRate, &in,
                                 static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
  }
  // Recorded only after success. A failed setup leaves inRate_ at 0, so configured() is false and
  // push refuses data.
  inFormat_ = inFormat;
  inRate_ = inRate;
  inChannels_ = inChannels;
  inMask_ = inMask;
  outRate_ = outRate;
  outChannels_ = outChannels;
  return true;
}

bool PcmConverter::push(const uint8_t* const* data, int samples, int64_t position,
                        PcmQueue& queue) {
  if (!configured() || samples <= 0) return configured();
  if (direct_) {
    queue.append(data[0], static_cast<size_t>(samples) * 2u * static_cast<size_t>(outChannels_),
                 position);
    return true;
  }
  // An upper bound that includes samples held from earlier pushes; the call may yield fewer, so
  // only got frames are queued.
  int room = swr_get_out_samples(swr_, samples);
  if (room <= 0) return true;
  out_.resize(static_cast<size_t>(room) * 2u * static_cast<size_t>(outChannels_));
  uint8_t* outPlanes[1] = {out_.data()};
  int got = swr_convert(swr_, outPlanes, room, const_cast<const uint8_t**>(data), samples);
  if (got < 0) return false;
  queue.append(out_.data(), static_cast<size_t>(got) * 2u * static_cast<size_t>(outChannels_),
               position);
  return true;
}

}  // namespace lvxaudio
