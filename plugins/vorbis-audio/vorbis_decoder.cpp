// Ogg Vorbis over libvorbis and libogg, fed the reader's bytes of an Ogg
// file as they come (format tag 26447).
//
// The header query reads the three Vorbis header packets (title, artist and
// album come from the comment packet) and ends with the input at the first
// audio page. The header packets are kept while the same stream continues,
// so that the refused-format retry and the end of fast forward, which start
// a clean session in the middle of the stream, can still decode it.
//
// Mono and stereo streams at their own rate are converted to 16-bit the way
// libvorbisfile converts them (the oggdec tool's output); more channels
// are mixed down to stereo and other rates resampled through libswresample.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "codecs/audio_plugin/audio_plugin.h"
#include "codecs/audio_plugin/pcm_convert.h"
#include "codecs/audio_plugin/tag_text.h"

namespace {

using Packet = std::vector<uint8_t>;

// Vorbis channel order to the order of the usual channel masks, by count.
struct Layout {
  uint64_t mask;
  int order[8];
};
constexpr Layout kLayouts[9] = {
    {0, {}},
    {0x4, {0}},
    {0x3, {0, 1}},
    {0x7, {0, 2, 1}},
    {0x33, {0, 1, 2, 3}},
    {0x37, {0, 2, 1, 3, 4}},
    {0x3F, {0, 2, 1, 5, 3, 4}},
    {0x70F, {0, 2, 1, 6, 5, 3, 4}},
    {0x63F, {0, 2, 1, 7, 5, 6, 3, 4}},
};

ogg_packet asPacket(Packet& p, int64_t number) {
  ogg_packet op{};
  op.packet = p.data();
  op.bytes = static_cast<long>(p.size());
  op.b_o_s = number == 0;
  op.packetno = number;
  op.granulepos = -1;
  return op;
}

// The three header packets checked by libvorbis; fills info and comment.
bool readHeaders(std::vector<Packet>& packets, vorbis_info* vi, vorbis_comment* vc) {
  if (packets.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    ogg_packet op = asPacket(packets[static_cast<size_t>(i)], i);
    if (vorbis_synthesis_headerin(vi, vc, &op) != 0) return false;
  }
  return vi->channels > 0 && vi->rate > 0;
}

std::u16string comment(vorbis_comment* vc, const char* name) {
  const char* v = vorbis_comment_query(vc, name, 0);
  if (v == nullptr) return {};
  return lvxaudio::decodeText(reinterpret_cast<const uint8_t*>(v), std::strlen(v),
                              lvxaudio::TextEncoding::Utf8);
}

// Appends bytes to a sync state; false when it cannot take them (libogg
// gives no buffer once an allocation has failed).
bool append(ogg_sync_state* sync, const uint8_t* in, int32_t length) {
  char* buffer = ogg_sync_buffer(sync, length);
  if (buffer == nullptr) return false;
  std::memcpy(buffer, in, static_cast<size_t>(length));
  return ogg_sync_wrote(sync, length) == 0;
}

// The first packet of a beginning-of-stream page, when it opens a Vorbis stream.
bool opensVorbis(ogg_page* page, Packet* first) {
  if (!ogg_page_bos(page)) return false;
  ogg_stream_state s;
  ogg_stream_init(&s, ogg_page_serialno(page));
  ogg_packet op;
  bool ok = ogg_stream_pagein(&s, page) == 0 && ogg_stream_packetout(&s, &op) == 1 &&
            vorbis_synthesis_idheader(&op);
  if (ok) first->assign(op.packet, op.packet + op.bytes);
  ogg_stream_clear(&s);
  return ok;
}

class VorbisDecoder final : public lvxaudio::Decoder {
 public:
  VorbisDecoder() {
    ogg_sync_init(&probeSync_);
    ogg_sync_init(&sync_);
  }
  ~VorbisDecoder() override {
    close();
    ogg_sync_clear(&probeSync_);
    ogg_sync_clear(&sync_);
  }

  void open(bool continuing) override {
    close();
    if (!continuing) {
      headers_.clear();
      serial_ = -1;
      outRate_ = outChannels_ = bitrate_ = 0;
    }
    ogg_sync_reset(&probeSync_);
    probeStreamOn_ = false;
    probePackets_.clear();
    probeFed_ = probeUsed_ = 0;
    probed_ = false;
    ready_ = false;
    restart();
  }

  void close() override {
    stopSynthesis();
    if (probeStreamOn_) ogg_stream_clear(&probeStream_);
    probeStreamOn_ = false;
    if (streamOn_) ogg_stream_clear(&stream_);
    streamOn_ = false;
    conv_.reset();
  }

  void restart() override {
    ogg_sync_reset(&sync_);
    if (streamOn_) ogg_stream_clear(&stream_);
    streamOn_ = false;
    link_.clear();
    collecting_ = false;
    if (synthOn_) vorbis_synthesis_restart(&vd_);
    conv_.reset();
    fed_ = used_ = 0;
  }

  int32_t probe(const uint8_t* in, int32_t length, int32_t requestedRate,
                lvxaudio::Header* header, const lvxaudio::TagOut& tags,
                int32_t* skipped) override {
    // A continuing session starts in the middle: the kept headers serve,
    // unless the input opens a stream of its own.
    if (!probed_ && !ready_ && !headers_.empty() && !startsStream(in, length)) ready_ = true;
    probed_ = true;
    if (ready_) return finish(requestedRate, header, tags);
    const int64_t start = probeFed_;
    if (!append(&probeSync_, in, length)) {
      *skipped = length;
      return kAudioAllInputUsed;
    }
    probeFed_ += length;
    ogg_page page;
    for (;;) {
      long n = ogg_sync_pageseek(&probeSync_, &page);
      if (n == 0) break;
      probeUsed_ += n < 0 ? -n : n;
      if (n < 0 || !probePage(&page)) continue;
      // All three headers are in: the next call starts at the page after them.
      ready_ = true;
      ogg_sync_reset(&probeSync_);
      *skipped = static_cast<int32_t>(probeUsed_ - start);
      int64_t keep = probeFed_ - probeUsed_;
      return keep > 0 ? static_cast<int32_t>(keep) : kAudioAllInputUsed;
    }
    *skipped = length;
    return kAudioAllInputUsed;
  }

  bool feed(const uint8_t* in, int32_t length, lvxaudio::PcmQueue& queue) override {
    if (!synthOn_ && !headers_.empty()) startSynthesis();
    if (!append(&sync_, in, length)) return false;
    fed_ += length;
    ogg_page page;
    for (;;) {
      long n = ogg_sync_pageseek(&sync_, &page);
      if (n == 0) break;
      used_ += n < 0 ? -n : n;
      if (n > 0) decodePage(&page, queue);
    }
    return true;
  }

  int32_t frameBytes() const override { return 2 * outChannels_; }
  int32_t outputRate() const override { return outRate_; }

 private:
  bool startsStream(const uint8_t* in, int32_t length) {
    ogg_sync_state s;
    ogg_sync_init(&s);
    ogg_page page;
    Packet first;
    bool opens = append(&s, in, length) && ogg_sync_pageout(&s, &page) == 1 &&
                 opensVorbis(&page, &first);
    ogg_sync_clear(&s);
    return opens;
  }

  // One page of the header query; true once the three headers are read.
  bool probePage(ogg_page* page) {
    Packet first;
    if (opensVorbis(page, &first) && probeStreamOn_) {
      ogg_stream_clear(&probeStream_);  // a new stream begins before the last one's headers ended
      probeStreamOn_ = false;
    }
    if (!probeStreamOn_) {
      if (!ogg_page_bos(page) || first.empty()) return false;
      ogg_stream_init(&probeStream_, ogg_page_serialno(page));
      probeStreamOn_ = true;
      probePackets_.clear();
    } else if (ogg_page_serialno(page) != probeStream_.serialno) {
      return false;  // another stream of a multiplexed file
    }
    ogg_stream_pagein(&probeStream_, page);
    ogg_packet op;
    int r;
    while (probePackets_.size() < 3 && (r = ogg_stream_packetout(&probeStream_, &op)) != 0) {
      if (r == 1) probePackets_.emplace_back(op.packet, op.packet + op.bytes);
    }
    if (probePackets_.size() < 3) return false;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    bool ok = readHeaders(probePackets_, &vi, &vc);
    if (ok) {
      headers_ = probePackets_;
      serial_ = probeStream_.serialno;
      streamRate_ = static_cast<int>(vi.rate);
      streamChannels_ = vi.channels;
      bitrate_ = vi.bitrate_nominal > 0 ? static_cast<int>(vi.bitrate_nominal)
                 : vi.bitrate_upper > 0 && vi.bitrate_lower > 0
                     ? static_cast<int>((vi.bitrate_upper + vi.bitrate_lower) / 2)
                     : 0;
      title_ = comment(&vc, "TITLE");
      artist_ = comment(&vc, "ARTIST");
      album_ = comment(&vc, "ALBUM");
    }
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ogg_stream_clear(&probeStream_);
    probeStreamOn_ = false;
    probePackets_.clear();
    return ok;  // a stream with broken headers is passed over
  }

  int32_t finish(int32_t requestedRate, lvxaudio::Header* header, const lvxaudio::TagOut& tags) {
    if (requestedRate > 0) outRate_ = requestedRate;
    if (outRate_ <= 0) outRate_ = streamRate_;
    if (outChannels_ <= 0) outChannels_ = lvxaudio::outputChannelsFor(streamChannels_);
    header->sampleRate = outRate_;
    header->channels = outChannels_;
    header->bitrate = bitrate_;
    lvxaudio::writeTag(tags.title, title_);
    lvxaudio::writeTag(tags.artist, artist_);
    lvxaudio::writeTag(tags.album, album_);
    stopSynthesis();
    startSynthesis();
    return 0;
  }

  bool startSynthesis() {
    stopSynthesis();
    vorbis_info_init(&vi_);
    vorbis_comment_init(&vc_);
    infoOn_ = true;
    if (!readHeaders(headers_, &vi_, &vc_) || vorbis_synthesis_init(&vd_, &vi_) != 0) {
      stopSynthesis();
      return false;
    }
    vorbis_block_init(&vd_, &vb_);
    synthOn_ = true;
    if (outRate_ <= 0) outRate_ = static_cast<int>(vi_.rate);
    if (outChannels_ <= 0) outChannels_ = lvxaudio::outputChannelsFor(vi_.channels);
    conv_.reset();
    return true;
  }

  void stopSynthesis() {
    if (synthOn_) {
      vorbis_block_clear(&vb_);
      vorbis_dsp_clear(&vd_);
      synthOn_ = false;
    }
    if (infoOn_) {
      vorbis_comment_clear(&vc_);
      vorbis_info_clear(&vi_);
      infoOn_ = false;
    }
  }

  void decodePage(ogg_page* page, lvxaudio::PcmQueue& queue) {
    Packet first;
    if (ogg_page_bos(page)) {
      // A new link of a chained file (or the stream's own start): its
      // headers follow and replace the current ones.
      if (!opensVorbis(page, &first)) return;
      if (streamOn_) ogg_stream_clear(&stream_);
      ogg_stream_init(&stream_, ogg_page_serialno(page));
      streamOn_ = true;
      serial_ = ogg_page_serialno(page);
      link_.clear();
      collecting_ = true;
    } else if (!streamOn_) {
      if (serial_ != -1 && ogg_page_serialno(page) != serial_) return;
      ogg_stream_init(&stream_, ogg_page_serialno(page));
      streamOn_ = true;
      serial_ = ogg_page_serialno(page);
    } else if (ogg_page_serialno(page) != stream_.serialno) {
      return;
    }
    if (ogg_stream_pagein(&stream_, page) != 0) return;
    ogg_packet op;
    int r;
    while ((r = ogg_stream_packetout(&stream_, &op)) != 0) {
      if (r < 0) continue;  // a gap in the stream
      if (collecting_) {
        link_.emplace_back(op.packet, op.packet + op.bytes);
        if (link_.size() == 3) {
          collecting_ = false;
          std::vector<Packet> old = headers_;
          headers_ = link_;
          if (!startSynthesis()) {
            headers_ = old;
            startSynthesis();
          }
        }
        continue;
      }
      if (!synthOn_ || (op.bytes > 0 && (op.packet[0] & 1))) continue;  // a stray header
      if (vorbis_synthesis(&vb_, &op) == 0) vorbis_synthesis_blockin(&vd_, &vb_);
      drain(queue);
    }
  }

  void drain(lvxaudio::PcmQueue& queue) {
    float** pcm = nullptr;
    int n;
    const int channels = vi_.channels;
    while ((n = vorbis_synthesis_pcmout(&vd_, &pcm)) > 0) {
      if (channels <= 2 && outRate_ == vi_.rate && outChannels_ == channels) {
        // Scaled and rounded to nearest as libvorbisfile does here, so the
        // PCM matches its tools.
        s16_.resize(static_cast<size_t>(n) * static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c) {
          for (int j = 0; j < n; ++j) {
            int v = static_cast<int>(std::lrint(static_cast<double>(pcm[c][j] * 32768.f)));
            s16_[static_cast<size_t>(j * channels + c)] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
          }
        }
        queue.append(reinterpret_cast<const uint8_t*>(s16_.data()), s16_.size() * 2, used_);
      } else if (channels <= 8) {
        const Layout& layout = kLayouts[channels];
        const uint8_t* planes[8];
        for (int c = 0; c < channels; ++c)
          planes[c] = reinterpret_cast<const uint8_t*>(pcm[layout.order[c]]);
        if (conv_.configure(AV_SAMPLE_FMT_FLTP, static_cast<int>(vi_.rate), channels, layout.mask,
                            outRate_, outChannels_))
          conv_.push(planes, n, used_, queue);
      }
      vorbis_synthesis_read(&vd_, n);
    }
  }

  // Kept while the same stream continues.
  std::vector<Packet> headers_;
  long serial_ = -1;
  int streamRate_ = 0, streamChannels_ = 0, bitrate_ = 0;
  int outRate_ = 0, outChannels_ = 0;
  std::u16string title_, artist_, album_;

  // The header query.
  ogg_sync_state probeSync_;
  ogg_stream_state probeStream_{};
  bool probeStreamOn_ = false;
  std::vector<Packet> probePackets_;
  int64_t probeFed_ = 0, probeUsed_ = 0;
  bool probed_ = false;  // a query was made in this session
  bool ready_ = false;   // the headers are known; the next query answers 0

  // Decoding.
  ogg_sync_state sync_;
  ogg_stream_state stream_{};
  bool streamOn_ = false;
  std::vector<Packet> link_;
  bool collecting_ = false;
  vorbis_info vi_{};
  vorbis_comment vc_{};
  vorbis_dsp_state vd_{};
  vorbis_block vb_{};
  bool infoOn_ = false, synthOn_ = false;
  int64_t fed_ = 0, used_ = 0;  // bytes since open or restart; used_ ends the last page read
  lvxaudio::PcmConverter conv_;
  std::vector<int16_t> s16_;
};

}  // namespace

std::unique_ptr<lvxaudio::Decoder> lvxaudio::makeDecoder() {
  return std::make_unique<VorbisDecoder>();
}
