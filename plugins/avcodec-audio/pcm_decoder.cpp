// Extensible PCM (format tag 65534): integer PCM of 8, 16, 24 or 32 bits or
// float PCM of 32 or 64 bits, any number of channels, mixed down to stereo.
//
// Raw PCM bytes do not say how they are laid out, so the stream must begin
// with its format: a RIFF "WAVE" file, or the format block itself as a
// "fmt " chunk, followed by the "data" chunk. (A reader hands the format
// block of its container in front of the samples.) The format is kept for
// later sessions, so that a stream resumed or sought without its header
// still plays with the last format seen.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "codecs/audio_plugin/audio_plugin.h"
#include "codecs/audio_plugin/pcm_convert.h"
#include "plugins/avcodec-audio/wave_header.h"

namespace {

constexpr size_t kHeaderLimit = 1 << 20;  // a header that has not ended by then is not one

using lvxaudio::le16;
using lvxaudio::le32;

struct Format {
  int channels = 0;
  int rate = 0;
  int bits = 0;         // container bits per sample
  bool isFloat = false;
  uint64_t mask = 0;    // speaker positions, 0 = the usual layout
  int blockAlign = 0;
  bool valid() const { return channels > 0; }
};

// The format block ("fmt " chunk payload); false when it is not usable PCM.
bool parseFormat(const uint8_t* p, size_t n, Format* out) {
  if (n < 16) return false;
  Format f;
  int tag = le16(p);
  f.channels = le16(p + 2);
  f.rate = static_cast<int>(le32(p + 4));
  f.blockAlign = le16(p + 12);
  f.bits = le16(p + 14);
  if (tag == 0xFFFE) {
    if (n < 40) return false;
    f.mask = le32(p + 20);
    tag = le16(p + 24);  // the sub-format's first field: 1 PCM, 3 float
  }
  if (tag == 3) f.isFloat = true;
  else if (tag != 1) return false;
  bool bitsOk = f.isFloat ? (f.bits == 32 || f.bits == 64)
                          : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  if (!bitsOk || f.channels < 1 || f.channels > 32 || f.rate < 1000 || f.rate > 768000 ||
      f.blockAlign != f.channels * f.bits / 8)
    return false;
  if (__builtin_popcountll(f.mask) != f.channels) f.mask = 0;
  *out = f;
  return true;
}

Format lastFormat;  // the last format seen, for streams that start without one

class PcmDecoder final : public lvxaudio::Decoder {
 public:
  void open(bool) override {
    close();
    header_.clear();
    ready_ = false;
    probed_ = false;
    fed_ = 0;
  }
  void close() override {
    conv_.reset();
    partial_.clear();
  }
  void restart() override {
    conv_.reset();
    partial_.clear();
    fed_ = 0;
  }

  int32_t probe(const uint8_t* in, int32_t length, int32_t requestedRate,
                lvxaudio::Header* header, const lvxaudio::TagOut&, int32_t* skipped) override {
    bool first = !probed_;
    probed_ = true;
    if (!ready_) {
      const size_t start = header_.size();
      header_.insert(header_.end(), in, in + length);
      size_t dataStart = 0;
      int found = findData(&dataStart);
      if (found < 0 && first && lastFormat.valid()) {
        // No header in front: the samples go on in the last format seen.
        format_ = lastFormat;
        header_.clear();
        ready_ = true;
      } else if (found <= 0 || header_.size() > kHeaderLimit) {
        if (found < 0 || header_.size() > kHeaderLimit) header_.clear();  // not a header: give up on it
        *skipped = length;
        return kAudioAllInputUsed;
      } else {
        lastFormat = format_;
        ready_ = true;
        *skipped = static_cast<int32_t>(dataStart - start);
        size_t keep = header_.size() - dataStart;
        header_.clear();
        if (dataStart > start) return keep > 0 ? static_cast<int32_t>(keep) : kAudioAllInputUsed;
      }
    }
    outRate_ = requestedRate > 0 ? requestedRate : format_.rate;
    header->sampleRate = outRate_;
    header->channels = lvxaudio::outputChannelsFor(format_.channels);
    header->bitrate = static_cast<int32_t>(
        std::min<int64_t>(int64_t{format_.rate} * format_.blockAlign * 8, 1 << 30));
    return 0;
  }

  bool feed(const uint8_t* in, int32_t length, lvxaudio::PcmQueue& queue) override {
    if (!format_.valid()) {
      if (!lastFormat.valid()) return false;
      format_ = lastFormat;
    }
    if (outRate_ <= 0) outRate_ = format_.rate;
    fed_ += length;
    const size_t align = static_cast<size_t>(format_.blockAlign);
    partial_.insert(partial_.end(), in, in + length);
    size_t frames = partial_.size() / align;
    if (frames == 0) return true;
    int outChannels = lvxaudio::outputChannelsFor(format_.channels);
    int fmt;
    const uint8_t* data = partial_.data();
    if (format_.isFloat) {
      fmt = format_.bits == 32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_DBL;
    } else if (format_.bits == 24) {
      // Widened to 32 bits, which the converter takes.
      wide_.resize(frames * static_cast<size_t>(format_.channels));
      for (size_t i = 0; i < wide_.size(); ++i) {
        const uint8_t* s = data + 3 * i;
        wide_[i] = static_cast<int32_t>(uint32_t{s[0]} << 8 | uint32_t{s[1]} << 16 | uint32_t{s[2]} << 24);
      }
      data = reinterpret_cast<const uint8_t*>(wide_.data());
      fmt = AV_SAMPLE_FMT_S32;
    } else {
      fmt = format_.bits == 8 ? AV_SAMPLE_FMT_U8 : format_.bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
    }
    if (conv_.configure(fmt, format_.rate, format_.channels, format_.mask, outRate_, outChannels)) {
      const uint8_t* planes[1] = {data};
      conv_.push(planes, static_cast<int>(frames), fed_ - static_cast<int64_t>(partial_.size() - frames * align), queue);
    }
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(frames * align));
    return true;
  }

  int32_t outputRate() const override { return outRate_; }
  int32_t frameBytes() const override {
    return format_.valid() ? 2 * lvxaudio::outputChannelsFor(format_.channels) : 0;
  }

 private:
  // 1 = the "data" chunk starts at *dataStart (format_ read); 0 = more
  // bytes needed; -1 = not a header of PCM.
  int findData(size_t* dataStart) {
    lvxaudio::WaveHeader wave;
    const int found = lvxaudio::findWaveData(header_, dataStart, &wave);
    if (found <= 0) return found;
    Format f;
    if (wave.packets || !parseFormat(wave.format.data(), wave.format.size(), &f)) return -1;
    format_ = f;
    return 1;
  }

  std::vector<uint8_t> header_;  // the header query's bytes so far
  bool ready_ = false, probed_ = false;
  Format format_;
  int outRate_ = 0;
  int64_t fed_ = 0;
  std::vector<uint8_t> partial_;  // bytes of an unfinished sample frame
  std::vector<int32_t> wide_;
  lvxaudio::PcmConverter conv_;
};

}  // namespace

std::unique_ptr<lvxaudio::Decoder> lvxaudio::makeDecoder() {
  return std::make_unique<PcmDecoder>();
}
