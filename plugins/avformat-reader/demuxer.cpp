/*
 * Runs libavformat over a plat::File through two callbacks and hands out the packets of one audio
 * stream. A successful open builds the file, I/O context, format context and packet together and
 * fills in the track's facts; next and seek then work on that state. All packets pass through the
 * one packet_, and close releases everything and resets the fields, so the same object can be
 * opened again and a failed open leaves it closed.
 */
#include "plugins/avformat-reader/demuxer.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace avreader {

namespace {

// The containers of the file types the reader is registered for: WAV,
// FLAC, M4A (MP4), ADTS AAC, Ogg (Opus) and ASF (WMA).
constexpr const char* kFormats = "wav,flac,mov,mp4,m4a,3gp,3g2,mj2,aac,ogg,asf";
constexpr int kIoBuffer = 1 << 16;

// libavformat expects AVERROR_EOF at the end, not a count of 0, so a read that yields nothing is
// turned into it.
int readFile(void* opaque, uint8_t* buffer, int size) {
  const size_t got = static_cast<plat::File*>(opaque)->read(buffer, static_cast<size_t>(size));
  return got > 0 ? static_cast<int>(got) : AVERROR_EOF;
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<plat::File*>(opaque);
  // AVSEEK_SIZE asks for the length and must not move the file. AVSEEK_FORCE is only a hint,
  // masked out below before the origin is compared.
  if (whence & AVSEEK_SIZE) return file->size();
  const int origin = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? 1 : (whence & ~AVSEEK_FORCE) == SEEK_END ? 2 : 0;
  return file->seek(offset, origin);
}

// A container may name further files (MP4 data references): none is opened.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// The first dictionary wins: a title on the container hides one on the stream. A key found in
// neither gives an empty string.
std::string tag(const AVDictionary* a, const AVDictionary* b, const char* key) {
  const AVDictionaryEntry* e = av_dict_get(a, key, nullptr, 0);
  if (e == nullptr) e = av_dict_get(b, key, nullptr, 0);
  return e != nullptr && e->value != nullptr ? e->value : "";
}

}  // namespace

Demuxer::~Demuxer() { close(); }

void Demuxer::close() {
  if (format_ != nullptr) avformat_close_input(&format_);
  // With custom I/O, avformat_close_input leaves the I/O context to its owner. The buffer is taken
  // from io_ because libavformat may have replaced the one open allocated. The file closes after
  // both, since the callbacks read through it.
  if (io_ != nullptr) av_freep(&io_->buffer);
  avio_context_free(&io_);
  av_packet_free(&packet_);
  file_.close();
  stream_ = -1;
  track_ = Track{};
  seconds_ = 0;
}

bool Demuxer::open(plat::WView path) {
  close();
  av_log_set_level(AV_LOG_QUIET);
  if (!file_.open(path)) return false;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
  io_ = buffer ? avio_alloc_context(buffer, kIoBuffer, 0, &file_, readFile, nullptr, seekFile) : nullptr;
  format_ = avformat_alloc_context();
  packet_ = av_packet_alloc();
  if (io_ == nullptr || format_ == nullptr || packet_ == nullptr) {
    // Until the I/O context exists nothing else owns the buffer, so close could not free it.
    if (io_ == nullptr) av_free(buffer);
    close();
    return false;
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->io_open = refuseOpen;
  // The context frees its whitelist strings, so it needs copies from libavutil's allocator.
  format_->format_whitelist = av_strdup(kFormats);
  format_->protocol_whitelist = av_strdup("");
  if (avformat_open_input(&format_, "", nullptr, nullptr) < 0) {
    format_ = nullptr;  // freed by the failed open
    close();
    return false;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0) return close(), false;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream_ < 0) return close(), false;
  const AVStream* s = format_->streams[stream_];
  const AVCodecParameters* par = s->codecpar;
  const AVCodecDescriptor* coding = avcodec_descriptor_get(par->codec_id);
  // These bounds also make the narrowing of the channel count and rate below exact.
  if (coding == nullptr || avcodec_find_decoder(par->codec_id) == nullptr || par->ch_layout.nb_channels < 1 ||
      par->ch_layout.nb_channels > 32 || par->sample_rate < 1000 || par->sample_rate > 768000)
    return close(), false;
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
  const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
  // A coding missing from the RIFF table gives 0, which is stored as 0xFFFF; MP3's 0x55 is kept as
  // it is.
  const unsigned wave = av_codec_get_tag(tables, par->codec_id);
  track_.codec = coding->name;
  track_.tag = wave > 0 && wave < 0xFFFF ? static_cast<uint16_t>(wave) : 0xFFFF;
  track_.channels = static_cast<uint16_t>(par->ch_layout.nb_channels);
  track_.rate = static_cast<uint32_t>(par->sample_rate);
  // Clamped before narrowing: 70000 becomes 65535 instead of wrapping to 4464.
  track_.blockAlign = static_cast<uint16_t>(std::clamp(par->block_align, 0, 0xFFFF));
  track_.bits = static_cast<uint16_t>(std::clamp(par->bits_per_coded_sample, 0, 0xFFFF));
  if (par->extradata != nullptr && par->extradata_size > 0)
    track_.extra.assign(par->extradata, par->extradata + par->extradata_size);
  track_.title = tag(format_->metadata, s->metadata, "title");
  track_.artist = tag(format_->metadata, s->metadata, "artist");
  track_.album = tag(format_->metadata, s->metadata, "album");
  // The container's duration is in microseconds, so 90500000 gives 90.5; the stream's is in its
  // own time base. An unknown duration is negative and fails both tests, leaving 0.
  if (format_->duration > 0) seconds_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
  else if (s->duration > 0) seconds_ = static_cast<double>(s->duration) * av_q2d(s->time_base);
  return true;
}

bool Demuxer::next(AVPacket** packet) {
  if (format_ == nullptr) return false;
  for (;;) {
    // Drops the previous packet's data, which is why a caller must copy what it wants to keep.
    av_packet_unref(packet_);
    if (av_read_frame(format_, packet_) < 0) return false;
    if (packet_->stream_index != stream_) continue;
    *packet = packet_;
    return true;
  }
}

// pts is in the stream's time base. Reading may resume before it, so the caller has to read on to
// the packet it wants.
bool Demuxer::seek(int64_t pts) {
  return format_ != nullptr && av_seek_frame(format_, stream_, pts, AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace avreader
