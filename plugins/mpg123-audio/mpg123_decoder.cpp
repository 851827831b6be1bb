// MPEG audio layers 1, 2 and 3 over libmpg123, fed the reader's bytes as
// they come (format tags 80 and 85).
//
// The header query skips an ID3v2 tag (reading title, artist and album from
// it), an ID3v1 tag that the file reader moved in front of the stream (read
// when there is no ID3v2 text) and whatever junk precedes the audio, and ends with the first frame at
// the start of the input, confirmed by the frame header that follows it, so
// that libmpg123 sees the stream from its first frame (a Xing/LAME frame
// there gives gapless playback, as the mpg123 tool plays it).
//
// Equaliser: libmpg123 scales its 32 polyphase sub-bands, each a 32nd of
// the spectrum up to half the sample rate (about 690 Hz wide at 44.1 kHz).
// The 11 bands take these sub-bands, lowest first, roughly an octave-ish
// split that widens upwards: 0 | 1 | 2 | 3 | 4-5 | 6-7 | 8-10 | 11-14 |
// 15-19 | 20-25 | 26-31. A band byte is a signed gain in dB (-12..+12, 0 flat).
#include <cmath>
#include <cstring>
#include <vector>

#include <mpg123.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "codecs/audio_plugin/audio_plugin.h"
#include "codecs/audio_plugin/pcm_convert.h"
#include "codecs/audio_plugin/tag_text.h"
#include "plugins/mpg123-audio/mpeg_frame.h"

namespace {

using namespace mpegaudio;

constexpr int kFirstSubband[lvxaudio::kBands + 1] = {0, 1, 2, 3, 4, 6, 8, 11, 15, 20, 26, 32};
constexpr size_t kTagLimit = 1 << 20;  // text frames sit early; pictures behind them are dropped
constexpr int kSearch = kId3HeaderBytes;  // bytes needed to recognise a tag or a frame header

class Mpg123Decoder final : public lvxaudio::Decoder {
 public:
  ~Mpg123Decoder() override { close(); }

  void open(bool continuing) override {
    close();
    if (!continuing) {
      outRate_ = outChannels_ = 0;
    }
    tagLeft_ = 0;
    tag_.clear();
    text_ = {};
    fed_ = 0;
    int err = 0;
    mh_ = mpg123_new(nullptr, &err);
    if (mh_ == nullptr) return;
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // 16-bit output at the stream's own rate and channels; rate changes are
    // the converter's job.
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    startFeed();
    applyEqualiser();
  }

  void close() override {
    if (mh_ != nullptr) {
      mpg123_close(mh_);
      mpg123_delete(mh_);
      mh_ = nullptr;
    }
    conv_.reset();
  }

  void restart() override {
    if (mh_ == nullptr) return;
    fed_ = 0;
    startFeed();
    conv_.reset();
  }

  bool setEqualiser(const lvxaudio::Equaliser& eq) override {
    eq_ = eq;
    applyEqualiser();
    return true;
  }

  int32_t probe(const uint8_t* in, int32_t length, int32_t requestedRate,
                lvxaudio::Header* header, const lvxaudio::TagOut& tags,
                int32_t* skipped) override {
    const size_t len = static_cast<size_t>(length);
    // The refused-format retry asks once and decodes whatever the answer.
    if (requestedRate > 0) outRate_ = requestedRate;
    size_t p = 0;
    if (tagLeft_ > 0) p = takeTag(in, len);
    while (p + kSearch <= len) {
      int64_t tagSize = id3v2Size(in + p);
      if (tagSize > 0) {
        tag_.clear();
        tagLeft_ = tagSize;
        p += takeTag(in + p, len - p);
        continue;
      }
      if (isId3v1(in + p)) {
        if (len - p < static_cast<size_t>(kId3v1Bytes)) break;  // look again with the whole tag
        // An ID3v2 tag's texts win over the older tag's.
        if (text_.title.empty() && text_.artist.empty() && text_.album.empty()) text_ = parseId3v1(in + p);
        p += kId3v1Bytes;
        continue;
      }
      FrameHeader h;
      if (!parseHeader(in + p, &h)) {
        ++p;
        continue;
      }
      size_t end = p + static_cast<size_t>(h.length);
      if (end + kHeaderBytes <= len) {
        FrameHeader next;
        if (!parseHeader(in + end, &next) || !next.sameStream(h)) {
          ++p;
          continue;
        }
      }
      if (p > 0) {
        // Start the next call at this frame (and see the frame after it).
        *skipped = static_cast<int32_t>(p);
        return static_cast<int32_t>(len - p);
      }
      outRate_ = requestedRate > 0 ? requestedRate : h.sampleRate;
      outChannels_ = h.channels;
      header->sampleRate = outRate_;
      header->channels = outChannels_;
      int xing = xingBitrate(in, std::min(len, static_cast<size_t>(h.length)), h);
      header->bitrate = xing > 0 ? xing : h.bitrate;
      lvxaudio::writeTag(tags.title, text_.title);
      lvxaudio::writeTag(tags.artist, text_.artist);
      lvxaudio::writeTag(tags.album, text_.album);
      return 0;
    }
    if (p >= len) {
      *skipped = static_cast<int32_t>(len);
      return kAudioAllInputUsed;
    }
    // Too little left to recognise anything: look again with more behind it.
    *skipped = static_cast<int32_t>(p);
    return static_cast<int32_t>(len - p);
  }

  bool feed(const uint8_t* in, int32_t length, lvxaudio::PcmQueue& queue) override {
    if (mh_ == nullptr) return false;
    if (mpg123_feed(mh_, in, static_cast<size_t>(length)) != MPG123_OK) return false;
    fed_ += length;
    decodeAll(queue);
    return true;
  }

  int32_t frameBytes() const override { return 2 * conv_.outChannels(); }
  int32_t outputRate() const override { return conv_.outRate(); }

 private:
  void startFeed() {
    mpg123_close(mh_);
    mpg123_open_feed(mh_);
    feedStart_ = fed_;
  }

  // Takes the part of the tag that is in this input; returns the bytes used.
  size_t takeTag(const uint8_t* in, size_t len) {
    size_t n = static_cast<size_t>(std::min<int64_t>(tagLeft_, static_cast<int64_t>(len)));
    if (tag_.size() < kTagLimit) tag_.insert(tag_.end(), in, in + std::min(n, kTagLimit - tag_.size()));
    tagLeft_ -= static_cast<int64_t>(n);
    if (tagLeft_ == 0) {
      text_ = parseId3v2(tag_.data(), tag_.size());
      tag_.clear();
      tag_.shrink_to_fit();
    }
    return n;
  }

  void applyEqualiser() {
    if (mh_ == nullptr) return;
    mpg123_reset_eq(mh_);
    if (!eq_.on) return;
    for (int band = 0; band < lvxaudio::kBands; ++band) {
      double factor = std::pow(10.0, eq_.gainDb[band] / 20.0);
      for (int sb = kFirstSubband[band]; sb < kFirstSubband[band + 1]; ++sb)
        mpg123_eq(mh_, MPG123_LR, sb, factor);
    }
  }

  void formatChanged() {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh_, &rate, &channels, &encoding) != MPG123_OK) return;
    // The player's device was opened for the header's rate and channels;
    // a stream that changes later is converted to them.
    if (outRate_ <= 0) outRate_ = static_cast<int>(rate);
    if (outChannels_ <= 0) outChannels_ = lvxaudio::outputChannelsFor(channels);
    conv_.configure(AV_SAMPLE_FMT_S16, static_cast<int>(rate), channels, 0, outRate_,
                    outChannels_);
  }

  void decodeAll(lvxaudio::PcmQueue& queue) {
    for (int guard = 0; guard < 1 << 16; ++guard) {
      off_t frameNumber = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      int rc = mpg123_decode_frame(mh_, &frameNumber, &audio, &bytes);
      if (rc == MPG123_NEW_FORMAT) {
        formatChanged();
        continue;
      }
      if (rc == MPG123_OK) {
        // A fresh feed (after a seek) does not announce an unchanged format.
        if (!conv_.configured()) formatChanged();
        if (bytes > 0 && audio != nullptr && conv_.configured()) {
          const uint8_t* planes[1] = {audio};
          int samples = static_cast<int>(bytes / (2u * static_cast<unsigned>(channelsIn())));
          conv_.push(planes, samples, position(), queue);
        }
        continue;
      }
      if (rc == MPG123_ERR) {
        // A broken stream can leave the parser stuck: start a fresh one,
        // which resynchronises on the next input.
        startFeed();
        conv_.reset();
      }
      return;  // MPG123_NEED_MORE, MPG123_DONE, or the error above
    }
  }

  int channelsIn() const {
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(mh_, &rate, &channels, &encoding);
    return channels > 0 ? channels : 1;
  }

  // The stream bytes up to the end of the frame just decoded.
  int64_t position() const {
    mpg123_frameinfo2 info{};
    int64_t start = mpg123_framepos(mh_);
    int64_t size = mpg123_info2(mh_, &info) == MPG123_OK ? info.framesize : 0;
    if (start < 0) start = 0;
    return std::min<int64_t>(feedStart_ + start + size, fed_);
  }

  mpg123_handle* mh_ = nullptr;
  lvxaudio::PcmConverter conv_;
  lvxaudio::Equaliser eq_;
  int outRate_ = 0;      // kept while the same stream continues
  int outChannels_ = 0;
  int64_t fed_ = 0;        // bytes fed since open or restart
  int64_t feedStart_ = 0;  // fed_ when the current libmpg123 feed began
  int64_t tagLeft_ = 0;    // bytes of an ID3v2 tag still to come in the probe
  std::vector<uint8_t> tag_;
  Id3Text text_;
};

}  // namespace

std::unique_ptr<lvxaudio::Decoder> lvxaudio::makeDecoder() {
  return std::make_unique<Mpg123Decoder>();
}
