// AC3 and AAC over libavcodec, fed the reader's bytes as they come (format
// tags 8192 and 255). The plug-in is built once per codec (LVX_AUDIO_CODEC:
// "ac3" or "aac"), since nothing in the calls names the format.
//
// The stream must carry its own frame headers: AC3 and E-AC3 frames as AVI
// stores them, AAC in ADTS framing. (Raw AAC frames need the decoder
// configuration from the container's format block, which the calls do not
// carry; such a stream finds no header.)
// The plug-in cuts the bytes into frames by their headers, so every frame's
// position is exact and the last frame plays as soon as it is complete; the
// header query ends with the input at the first frame.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "codecs/audio_plugin/audio_plugin.h"
#include "codecs/audio_plugin/pcm_convert.h"

namespace {

AVCodecID codecId() {
  const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(LVX_AUDIO_CODEC);
  return d ? d->id : AV_CODEC_ID_NONE;
}
const bool kAc3 = std::strcmp(LVX_AUDIO_CODEC, "ac3") == 0;

// Bytes needed to read a frame header.
constexpr size_t kHeaderBytes = 7;

// The length of the frame whose header is at p (kHeaderBytes readable), or
// 0 when there is none.
size_t frameLength(const uint8_t* p) {
  if (kAc3) {
    if (p[0] != 0x0B || p[1] != 0x77) return 0;
    int bsid = p[5] >> 3;
    if (bsid > 16) return 0;
    if (bsid > 10) return ((size_t{p[2] & 7u} << 8 | p[3]) + 1) * 2;  // E-AC3
    int fscod = p[4] >> 6, code = p[4] & 0x3F;
    if (fscod == 3 || code > 37) return 0;
    static constexpr int kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                      192, 224, 256, 320, 384, 448, 512, 576, 640};
    int kbps = kKbps[code / 2];
    int words = fscod == 0 ? 2 * kbps : fscod == 2 ? 3 * kbps : kbps * 320 / 147 + (code & 1);
    return static_cast<size_t>(words) * 2;
  }
  // ADTS
  if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0 || ((p[2] >> 2) & 0xF) > 12) return 0;
  size_t length = size_t{p[3] & 3u} << 11 | size_t{p[4]} << 3 | p[5] >> 5;
  return length >= kHeaderBytes ? length : 0;
}

// Cuts a byte stream into whole frames. A frame counts once the frame
// after it starts where it ends, or once it follows such a frame directly;
// a lone sync pattern in other data is passed over.
class Framer {
 public:
  void clear() {
    bytes_.clear();
    taken_ = 0;  // the next call must not drop a frame that is gone
    locked_ = false;
  }
  void add(const uint8_t* in, size_t n) { bytes_.insert(bytes_.end(), in, in + n); }
  // The next frame: true with *frame/*length (valid until the next call),
  // false when more input is needed. *skipped grows by the bytes dropped.
  bool next(const uint8_t** frame, size_t* length, size_t* skipped) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    size_t pos = 0;
    for (; pos + kHeaderBytes <= bytes_.size(); ++pos, locked_ = false) {
      size_t len = frameLength(bytes_.data() + pos);
      if (len == 0) continue;
      if (pos + len + kHeaderBytes <= bytes_.size()) {
        if (frameLength(bytes_.data() + pos + len) == 0) continue;
      } else if (!(locked_ && pos == 0)) {
        break;  // wait for the frame after it
      }
      if (pos + len > bytes_.size()) break;
      *skipped += pos;
      *frame = bytes_.data() + pos;
      *length = len;
      taken_ = pos + len;
      locked_ = true;
      return true;
    }
    // Keep what may still start a frame.
    *skipped += pos;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos));
    return false;
  }
  size_t buffered() const { return bytes_.size() - taken_; }  // behind the last frame

 private:
  std::vector<uint8_t> bytes_;
  size_t taken_ = 0;     // bytes of the frame handed out last
  bool locked_ = false;  // the front of bytes_ follows a frame directly
};

struct Codec {
  AVCodecContext* ctx = nullptr;
  bool open() {
    avcodec_free_context(&ctx);
    const AVCodec* codec = avcodec_find_decoder(codecId());
    if (codec == nullptr) return false;
    ctx = avcodec_alloc_context3(codec);
    if (ctx == nullptr || avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return false;
    }
    return true;
  }
  void close() { avcodec_free_context(&ctx); }
};

class AvcodecDecoder final : public lvxaudio::Decoder {
 public:
  AvcodecDecoder() {
    av_log_set_level(AV_LOG_QUIET);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~AvcodecDecoder() override {
    close();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
  }

  void open(bool continuing) override {
    close();
    if (!continuing) outRate_ = outChannels_ = 0;
    ready_ = false;
    codec_.open();
    restart();
  }

  void close() override {
    codec_.close();
    conv_.reset();
    framer_.clear();
  }

  void restart() override {
    if (codec_.ctx) avcodec_flush_buffers(codec_.ctx);
    framer_.clear();
    conv_.reset();
    fed_ = 0;
  }

  int32_t probe(const uint8_t* in, int32_t length, int32_t requestedRate,
                lvxaudio::Header* header, const lvxaudio::TagOut&, int32_t* skipped) override {
    // The refused-format retry asks once and decodes whatever the answer.
    if (requestedRate > 0) outRate_ = requestedRate;
    if (!ready_) {
      const size_t len = static_cast<size_t>(length);
      size_t p = 0;
      for (; p + kHeaderBytes <= len; ++p) {
        size_t flen = frameLength(in + p);
        if (flen == 0) continue;
        if (p + flen + kHeaderBytes <= len) {
          if (frameLength(in + p + flen) == 0) continue;
        } else if (p > 0) {
          break;  // look again with this frame at the start
        }
        if (p > 0) break;
        if (!learnFormat(in, std::min(flen, len))) continue;
        ready_ = true;
        break;
      }
      if (!ready_) {
        if (p == 0 || p >= len) {
          *skipped = length;
          return kAudioAllInputUsed;
        }
        *skipped = static_cast<int32_t>(p);
        return static_cast<int32_t>(len - p);
      }
    }
    if (requestedRate > 0) outRate_ = requestedRate;
    if (outRate_ <= 0) outRate_ = streamRate_;
    if (outChannels_ <= 0) outChannels_ = lvxaudio::outputChannelsFor(streamChannels_);
    header->sampleRate = outRate_;
    header->channels = outChannels_;
    header->bitrate = bitrate_;
    return 0;
  }

  bool feed(const uint8_t* in, int32_t length, lvxaudio::PcmQueue& queue) override {
    if (codec_.ctx == nullptr) return false;
    framer_.add(in, static_cast<size_t>(length));
    fed_ += length;
    const uint8_t* frame = nullptr;
    size_t size = 0, skipped = 0;
    while (framer_.next(&frame, &size, &skipped)) {
      // The stream bytes up to this frame's end.
      int64_t end = fed_ - static_cast<int64_t>(framer_.buffered());
      decodeFrame(frame, size, end, queue);
    }
    return true;
  }

  int32_t frameBytes() const override { return 2 * outChannels_; }
  int32_t outputRate() const override { return outRate_; }

 private:
  // Sends one frame to ctx, copied with the zero padding libavcodec reads
  // past its end.
  int send(AVCodecContext* ctx, const uint8_t* data, size_t size) {
    padded_.assign(data, data + size);
    padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(size);
    return avcodec_send_packet(ctx, packet_);
  }

  // Decodes one frame on a scratch decoder to learn the stream's format.
  bool learnFormat(const uint8_t* frame, size_t size) {
    Codec scratch;
    if (!scratch.open()) return false;
    bool ok = send(scratch.ctx, frame, size) >= 0 &&
              avcodec_receive_frame(scratch.ctx, frame_) == 0 && frame_->sample_rate > 0 &&
              frame_->ch_layout.nb_channels > 0 && frame_->nb_samples > 0;
    if (ok) {
      streamRate_ = frame_->sample_rate;
      streamChannels_ = frame_->ch_layout.nb_channels;
      bitrate_ = static_cast<int>(std::min<int64_t>(
          int64_t{8} * static_cast<int64_t>(size) * streamRate_ / frame_->nb_samples, 1 << 30));
    }
    av_frame_unref(frame_);
    scratch.close();
    return ok;
  }

  void decodeFrame(const uint8_t* data, size_t size, int64_t end, lvxaudio::PcmQueue& queue) {
    if (send(codec_.ctx, data, size) < 0) return;  // a broken frame is skipped
    while (avcodec_receive_frame(codec_.ctx, frame_) == 0) {
      int channels = frame_->ch_layout.nb_channels;
      if (outRate_ <= 0) outRate_ = frame_->sample_rate;
      if (outChannels_ <= 0) outChannels_ = lvxaudio::outputChannelsFor(channels);
      uint64_t mask =
          frame_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame_->ch_layout.u.mask : 0;
      if (conv_.configure(frame_->format, frame_->sample_rate, channels, mask, outRate_,
                          outChannels_))
        conv_.push(frame_->extended_data, frame_->nb_samples, end, queue);
      av_frame_unref(frame_);
    }
  }

  Codec codec_;
  Framer framer_;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::vector<uint8_t> padded_;  // a frame with the zero padding libavcodec reads past the end
  lvxaudio::PcmConverter conv_;
  bool ready_ = false;
  int64_t fed_ = 0;  // bytes since open or restart
  int streamRate_ = 0, streamChannels_ = 0, bitrate_ = 0;
  int outRate_ = 0, outChannels_ = 0;  // kept while the same stream continues
};

}  // namespace

std::unique_ptr<lvxaudio::Decoder> lvxaudio::makeDecoder() {
  return std::make_unique<AvcodecDecoder>();
}
