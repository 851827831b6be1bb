// Any sound coding of libavcodec that comes in a wave stream (format tags
// such as 2 MS ADPCM, 17 IMA ADPCM, 49 GSM 6.10, 352/353 WMA, 8193 DTS):
// the stream begins with its wave format as a "fmt " chunk followed by a
// "data" chunk header (the AVI reader hands it so in front of the first
// chunk, the way a wave file begins). The format's tag names the decoder
// through libavformat's RIFF table; its channels, rate, block size and
// extra bytes configure it.
//
// The audio file reader's streams (see wave_header.h) name their coding and
// come as packets. Otherwise the samples are cut into the decoder's packets
// by the coding's parser where the frames vary (DTS, FLAC), else into blocks
// of the format's block size (ADPCM, GSM, WMA; a run of whole blocks for
// A-law, mu-law and float PCM). At the end of the data (or the packets' end
// mark) the decoder hands out what it still holds.
//
// The format is kept for later sessions, so that a stream resumed or sought
// without its header still plays with the last format seen.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "codecs/audio_plugin/audio_plugin.h"
#include "codecs/audio_plugin/pcm_convert.h"
#include "codecs/audio_plugin/tag_text.h"
#include "plugins/avcodec-audio/wave_header.h"

namespace {

constexpr size_t kHeaderLimit = 1 << 20;  // a header that has not ended by then is not one
constexpr size_t kWaveFormatBytes = 16;   // tag .. bits per sample
constexpr size_t kPcmRunBytes = 4096;     // about this much PCM goes to the decoder at once
constexpr int kMaxHeldFrames = 64;        // more than any parser holds back
constexpr size_t kPacketHeader = 12;      // a packet's length and its samples to drop, in front of it
constexpr size_t kMaxPacket = 1 << 20;    // no packet is larger

// A stream format that libavcodec can decode.
struct Format {
  AVCodecID codec = AV_CODEC_ID_NONE;
  int channels = 0;
  int rate = 0;
  int64_t byteRate = 0;
  int blockAlign = 0;
  int bits = 0;
  std::vector<uint8_t> extra;  // the format's extra bytes: the decoder's configuration
  bool packets = false;        // the samples come as length-prefixed packets
  bool valid() const { return codec != AV_CODEC_ID_NONE; }
};

// The coding: named by libavcodec's name where the header has one, else by
// the wave format tag through libavformat's RIFF table.
AVCodecID codingOf(const lvxaudio::WaveHeader& h) {
  if (!h.codec.empty()) {
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(h.codec.c_str());
    return d != nullptr && d->type == AVMEDIA_TYPE_AUDIO ? d->id : AV_CODEC_ID_NONE;
  }
  const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
  return av_codec_get_id(tables, lvxaudio::le16(h.format.data()));
}

bool parseFormat(const lvxaudio::WaveHeader& h, Format* out) {
  const std::vector<uint8_t>& b = h.format;
  if (b.size() < kWaveFormatBytes) return false;
  Format f;
  f.codec = codingOf(h);
  f.packets = h.packets;
  f.channels = lvxaudio::le16(b.data() + 2);
  f.rate = static_cast<int>(lvxaudio::le32(b.data() + 4));
  f.byteRate = lvxaudio::le32(b.data() + 8);
  f.blockAlign = lvxaudio::le16(b.data() + 12);
  f.bits = lvxaudio::le16(b.data() + 14);
  if (b.size() >= kWaveFormatBytes + 2) {
    const size_t extra = std::min<size_t>(lvxaudio::le16(b.data() + 16), b.size() - kWaveFormatBytes - 2);
    f.extra.assign(b.begin() + kWaveFormatBytes + 2, b.begin() + long(kWaveFormatBytes + 2 + extra));
  }
  if (f.codec == AV_CODEC_ID_NONE || avcodec_find_decoder(f.codec) == nullptr || f.channels < 1 ||
      f.channels > 32 || f.rate < 1000 || f.rate > 768000)
    return false;
  *out = f;
  return true;
}

Format lastFormat;  // the last format seen, for streams that start without one

class WaveDecoder final : public lvxaudio::Decoder {
 public:
  WaveDecoder() {
    av_log_set_level(AV_LOG_QUIET);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~WaveDecoder() override {
    close();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
  }

  void open(bool) override {
    close();
    header_.clear();
    ready_ = probed_ = false;
    dataLeft_ = -1;
    skipFirst_ = 0;
    lost_ = false;
    fed_ = 0;
  }
  void close() override {
    av_parser_close(parser_);
    parser_ = nullptr;
    avcodec_free_context(&ctx_);
    conv_.reset();
    pending_.clear();
  }
  void restart() override {
    // The parser holds bytes of the old place: a fresh one.
    if (ctx_) {
      avcodec_flush_buffers(ctx_);
      if (parser_ != nullptr) {
        av_parser_close(parser_);
        parser_ = av_parser_init(format_.codec);
      }
    }
    conv_.reset();
    pending_.clear();
    skipFirst_ = 0;
    lost_ = false;
    dataLeft_ = -1;  // the end of the data is no longer known
    fed_ = 0;
  }

  int32_t probe(const uint8_t* in, int32_t length, int32_t requestedRate, lvxaudio::Header* header,
                const lvxaudio::TagOut& tags, int32_t* skipped) override {
    const bool first = !probed_;
    probed_ = true;
    if (!ready_) {
      const size_t start = header_.size();
      header_.insert(header_.end(), in, in + length);
      size_t dataStart = 0;
      lvxaudio::WaveHeader wave;
      int found = lvxaudio::findWaveData(header_, &dataStart, &wave);
      if (found > 0 && !parseFormat(wave, &format_)) found = -1;
      if (found < 0 && first && lastFormat.valid()) {
        // No header in front: the samples go on in the last format seen.
        format_ = lastFormat;
        header_.clear();
        if (!openCodec()) return *skipped = length, kAudioAllInputUsed;
        ready_ = true;
      } else if (found <= 0 || header_.size() > kHeaderLimit) {
        if (found < 0 || header_.size() > kHeaderLimit) header_.clear();  // not a header: give up on it
        *skipped = length;
        return kAudioAllInputUsed;
      } else {
        if (!openCodec()) {
          header_.clear();
          *skipped = length;
          return kAudioAllInputUsed;
        }
        lastFormat = format_;
        ready_ = true;
        dataLeft_ = wave.dataBytes;
        auto tag = [](char16_t* out, const std::string& utf8) {
          lvxaudio::writeTag(out, lvxaudio::decodeText(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(),
                                                       lvxaudio::TextEncoding::Utf8));
        };
        tag(tags.title, wave.title);
        tag(tags.artist, wave.artist);
        tag(tags.album, wave.album);
        // The player hands this input to the first decode call again: the
        // header bytes in it are passed over there (and counted), so that a
        // stream shorter than one input still plays.
        skipFirst_ = dataStart > start ? dataStart - start : 0;
        header_.clear();
      }
    }
    outRate_ = requestedRate > 0 ? requestedRate : format_.rate;
    header->sampleRate = outRate_;
    header->channels = lvxaudio::outputChannelsFor(format_.channels);
    header->bitrate = static_cast<int32_t>(std::min<int64_t>(format_.byteRate * 8, 1 << 30));
    return 0;
  }

  bool feed(const uint8_t* in, int32_t length, lvxaudio::PcmQueue& queue) override {
    if (ctx_ == nullptr) {
      if (!lastFormat.valid()) return false;
      format_ = lastFormat;
      if (!openCodec()) return false;
    }
    if (outRate_ <= 0) outRate_ = format_.rate;
    fed_ += length;
    const size_t header = std::min(skipFirst_, static_cast<size_t>(length));
    skipFirst_ = 0;
    in += header;
    length -= static_cast<int32_t>(header);
    // Past the end of the data chunk (the player pads a short stream's first
    // input with zeros) nothing is sound.
    bool last = false;
    if (dataLeft_ >= 0) {
      length = static_cast<int32_t>(std::min<int64_t>(length, dataLeft_));
      dataLeft_ -= length;
      last = dataLeft_ == 0;
      if (last) dataLeft_ = -2;  // ended: the end is flushed once
    } else if (dataLeft_ == -2) {
      return true;
    }
    if (lost_) return true;
    if (parser_ != nullptr) {
      const uint8_t* at = in;
      int left = length;
      while (left > 0) {
        uint8_t* data = nullptr;
        int size = 0;
        const int used = av_parser_parse2(parser_, ctx_, &data, &size, at, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0) break;
        at += used;
        left -= used;
        if (size > 0) decodePacket(data, size, fed_ - left, queue);
        if (used == 0 && size == 0) break;
      }
      if (last) flushParser(queue);  // the last frames wait for no successor
      if (last) drainDecoder(queue);
      return true;
    }
    pending_.insert(pending_.end(), in, in + length);
    size_t at = 0;
    while (format_.packets && pending_.size() - at >= kPacketHeader) {
      const uint8_t* head = pending_.data() + at;
      const size_t size = lvxaudio::le32(head);
      if (size == 0) {
        // The end of the track (the stream may go on with nothing after it).
        drainDecoder(queue);
        pending_.clear();
        lost_ = true;
        return true;
      }
      if (size > kMaxPacket) {
        // Not a packet length: the stream is lost until the next seek.
        lost_ = true;
        pending_.clear();
        return true;
      }
      if (pending_.size() - at - kPacketHeader < size) break;
      const int64_t end = fed_ - static_cast<int64_t>(pending_.size() - at - kPacketHeader - size);
      decodePacket(pending_.data() + at + kPacketHeader, static_cast<int>(size), end, queue,
                   lvxaudio::le32(head + 4), lvxaudio::le32(head + 8));
      at += kPacketHeader + size;
    }
    while (!format_.packets && pending_.size() - at >= blockBytes_) {
      // A run of whole blocks (one for block codings), as many as there are.
      const size_t blocks = (pending_.size() - at) / blockBytes_;
      const size_t take = std::min(blocks, runBlocks_) * blockBytes_;
      const int64_t end = fed_ - static_cast<int64_t>(pending_.size() - at - take);
      decodePacket(pending_.data() + at, static_cast<int>(take), end, queue);
      at += take;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    if (last) drainDecoder(queue);
    return true;
  }

  int32_t outputRate() const override { return outRate_; }
  int32_t frameBytes() const override {
    return format_.valid() ? 2 * lvxaudio::outputChannelsFor(format_.channels) : 0;
  }

 private:
  // A coded stream whose block size is no more than one sample frame of
  // 32-bit samples (DTS and FLAC formats state the size of their PCM) has
  // frames of varying size, which its parser finds.
  bool framesVary() const {
    return av_get_bits_per_sample(format_.codec) == 0 && format_.blockAlign <= 4 * format_.channels;
  }

  bool openCodec() {
    close();
    const AVCodec* codec = avcodec_find_decoder(format_.codec);
    if (codec == nullptr) return false;
    ctx_ = avcodec_alloc_context3(codec);
    if (ctx_ == nullptr) return false;
    av_channel_layout_default(&ctx_->ch_layout, format_.channels);
    ctx_->sample_rate = format_.rate;
    ctx_->block_align = format_.blockAlign;
    ctx_->bit_rate = format_.byteRate * 8;
    ctx_->bits_per_coded_sample = format_.bits;
    if (!format_.extra.empty()) {
      ctx_->extradata = static_cast<uint8_t*>(av_mallocz(format_.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (ctx_->extradata == nullptr) return close(), false;
      std::memcpy(ctx_->extradata, format_.extra.data(), format_.extra.size());
      ctx_->extradata_size = static_cast<int>(format_.extra.size());
    }
    if (avcodec_open2(ctx_, codec, nullptr) < 0) return close(), false;
    if (format_.packets) return true;  // the packets are the decoder's
    if (framesVary()) parser_ = av_parser_init(format_.codec);
    if (parser_ == nullptr) {
      // Without a parser the stream goes in whole blocks; sample codings in
      // runs of them.
      if (format_.blockAlign <= 0) return close(), false;
      blockBytes_ = static_cast<size_t>(format_.blockAlign);
      runBlocks_ = av_get_bits_per_sample(format_.codec) > 0 ? std::max<size_t>(1, kPcmRunBytes / blockBytes_) : 1;
    }
    return true;
  }

  void flushParser(lvxaudio::PcmQueue& queue) {
    // Each call hands out one of the frames the parser still holds.
    for (int frames = 0; frames < kMaxHeldFrames; ++frames) {
      uint8_t* data = nullptr;
      int size = 0;
      av_parser_parse2(parser_, ctx_, &data, &size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (size <= 0) break;
      decodePacket(data, size, fed_, queue);
    }
  }

  // At the end of the data: what the decoder still holds (WMA keeps a frame back).
  void drainDecoder(lvxaudio::PcmQueue& queue) {
    if (avcodec_send_packet(ctx_, nullptr) == 0) receiveFrames(fed_, queue);
  }

  // skipStart, skipEnd: samples the decoder drops at the packet's start and end.
  void decodePacket(const uint8_t* data, int size, int64_t end, lvxaudio::PcmQueue& queue, uint32_t skipStart = 0,
                    uint32_t skipEnd = 0) {
    padded_.assign(data, data + size);
    padded_.resize(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = padded_.data();
    packet_->size = size;
    if (skipStart != 0 || skipEnd != 0) {
      uint8_t* side = av_packet_new_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, 10);
      if (side != nullptr) {
        std::memset(side, 0, 10);
        for (int b = 0; b < 4; ++b) {
          side[b] = static_cast<uint8_t>(skipStart >> (8 * b));
          side[4 + b] = static_cast<uint8_t>(skipEnd >> (8 * b));
        }
      }
    }
    const int sent = avcodec_send_packet(ctx_, packet_);
    av_packet_free_side_data(packet_);
    if (sent < 0) return;  // a broken packet is skipped
    receiveFrames(end, queue);
  }

  void receiveFrames(int64_t end, lvxaudio::PcmQueue& queue) {
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
      const int channels = frame_->ch_layout.nb_channels;
      const uint64_t mask = frame_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame_->ch_layout.u.mask : 0;
      if (conv_.configure(frame_->format, frame_->sample_rate, channels, mask, outRate_,
                          lvxaudio::outputChannelsFor(format_.channels)))
        conv_.push(frame_->extended_data, frame_->nb_samples, end, queue);
      av_frame_unref(frame_);
    }
  }

  std::vector<uint8_t> header_;  // the header query's bytes so far
  bool ready_ = false, probed_ = false;
  Format format_;
  AVCodecContext* ctx_ = nullptr;
  AVCodecParserContext* parser_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  size_t blockBytes_ = 0;  // without a parser: the block size, and how many blocks go at once
  size_t runBlocks_ = 1;
  std::vector<uint8_t> pending_;  // bytes of an unfinished block
  std::vector<uint8_t> padded_;   // a packet with the zero padding libavcodec reads past the end
  lvxaudio::PcmConverter conv_;
  int outRate_ = 0;
  int64_t fed_ = 0;       // bytes since open or restart
  int64_t dataLeft_ = -1;  // bytes of the data chunk still to come; -1 = unknown, -2 = all came
  size_t skipFirst_ = 0;   // header bytes at the start of the next input
  bool lost_ = false;      // a packet length made no sense: nothing until a seek
};

}  // namespace

std::unique_ptr<lvxaudio::Decoder> lvxaudio::makeDecoder() {
  return std::make_unique<WaveDecoder>();
}
