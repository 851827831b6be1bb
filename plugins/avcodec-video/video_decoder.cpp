// A video decoder plug-in over libavcodec: "DecodeInit" opens and closes the
// decoder, "DecodeFrame" decodes one compressed frame into planar 4:2:0
// planes. The codec is fixed when the plug-in is built (kCodecFamily); a
// stream format handed in front of a frame gives the decoder its
// configuration (see video_format.h).
#include <cstring>
#include <mutex>
#include <vector>

#include "codecs/decoder_api.h"
#include "plugins/avcodec-video/picture_store.h"
#include "plugins/avcodec-video/video_format.h"
#include "plugins/plugin_export.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

extern const char kCodecFamily[];  // from the plug-in's own one-line source

namespace {

constexpr int kMaxSide = 4096;                 // larger pictures are refused at open
constexpr int32_t kMaxFrameBytes = 16 << 20;  // no compressed frame is larger

struct Decoder {
  std::mutex lock;  // DecodeInit and DecodeFrame may come from different threads
  AVCodecContext* ctx = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<uint8_t> input;  // the frame with the zero padding libavcodec reads past the end
  PictureStore pictures;
  PictureDesc desc{};
  bool active = false;  // between an open with a usable size and the close
  std::vector<uint8_t> format;  // the stream format the decoder was opened with, if any

  void close() {
    avcodec_free_context(&ctx);
    av_packet_free(&packet);
    av_frame_free(&frame);
    pictures.reset(0, 0);
  }

  bool open(const PictureDesc& d) {
    close();
    desc = d;
    if (desc.width <= 0 || desc.height <= 0 || desc.width > kMaxSide || desc.height > kMaxSide)
      return false;
    const AVCodecDescriptor* family = avcodec_descriptor_get_by_name(kCodecFamily);
    const AVCodec* codec = family ? avcodec_find_decoder(family->id) : nullptr;
    if (codec == nullptr) return false;
    ctx = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!ctx || !packet || !frame) return close(), false;
    // Streams without headers (MS-MPEG-4) take their size from the container.
    ctx->width = ctx->coded_width = desc.width;
    ctx->height = ctx->coded_height = desc.height;
    if (format.size() >= avcvideo::kBitmapHeaderBytes) {
      // What the container's format says: the coding's own tag and bit
      // depth (raw and screen codings read them) and the decoder data.
      ctx->codec_tag = avcvideo::compression(format);
      ctx->bits_per_coded_sample = avcvideo::bitCount(format);
      const size_t extra = format.size() - avcvideo::kBitmapHeaderBytes;
      if (extra > 0) {
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
        if (ctx->extradata == nullptr) return close(), false;
        std::memcpy(ctx->extradata, format.data() + avcvideo::kBitmapHeaderBytes, extra);
        ctx->extradata_size = static_cast<int>(extra);
      }
    }
    // Slice threads only: one frame in, its picture out, with no added delay.
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->thread_count = 0;
    if (avcodec_open2(ctx, codec, nullptr) < 0) return close(), false;
    pictures.reset(desc.width, desc.height);
    return true;
  }

  // Feeds one frame and collects every picture it yields; the last becomes
  // current unless none is wanted.
  bool decode(const uint8_t* data, int32_t size, int32_t mode) {
    std::vector<uint8_t> seen;
    const size_t skip = avcvideo::takeVideoFormat(data, static_cast<size_t>(size), &seen);
    if (skip > 0) {
      // A new stream format reopens the decoder with it.
      if (seen != format) {
        format = std::move(seen);
        if (!open(desc)) return false;
      }
      data += skip;
      size -= static_cast<int32_t>(skip);
      if (size <= 0) return false;
    }
    // Some decoders open only with the stream format (HuffYUV's tables).
    if (ctx == nullptr) return false;
    // Mode 0 needs no picture: frames nothing refers to may be skipped. A late
    // frame (mode 1) may skip the loop filter except on key frames.
    ctx->skip_frame = mode == kDecodeOnly ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    ctx->skip_loop_filter = mode == kDecodeLate ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
    input.assign(data, data + size);
    input.resize(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = input.data();
    packet->size = size;
    int rc = avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    if (rc < 0 && rc != AVERROR(EAGAIN)) {
      drain(mode);  // pictures from earlier frames may still be waiting
      return false;
    }
    return drain(mode);
  }

  bool drain(int32_t mode) {
    bool got = false;
    while (avcodec_receive_frame(ctx, frame) == 0) {
      if (mode != kDecodeOnly && !(frame->flags & AV_FRAME_FLAG_CORRUPT) && pictures.push(frame))
        got = true;
      av_frame_unref(frame);
    }
    return got;
  }
};

Decoder decoder;

}  // namespace

// flags 0x8000: open for the picture desc describes; 0x10000: close.
LVX_EXPORT int32_t DecodeInit(int32_t, int32_t flags, PictureDesc* desc, int32_t) {
  std::lock_guard guard(decoder.lock);
  if (flags == kDecodeOpen) {
    av_log_set_level(AV_LOG_QUIET);  // broken frames are expected; there is no log to show
    decoder.format.clear();  // a new stream: its format, if any, comes with its frames
    decoder.active = desc != nullptr && desc->width > 0 && desc->height > 0 && desc->width <= kMaxSide &&
                     desc->height <= kMaxSide;
    if (!decoder.active || !decoder.open(*desc)) decoder.close();
  } else if (flags == kDecodeClose) {
    decoder.active = false;
    decoder.close();
  }
  return 0;
}

// Nonzero when a picture is in the record. Broken data gives 0.
LVX_EXPORT int32_t DecodeFrame(const uint8_t* frame, int32_t size, PictureRecord* record,
                               int32_t mode) {
  std::lock_guard guard(decoder.lock);
  // A dropped frame has length 0; an empty packet would start a flush.
  if (!decoder.active || frame == nullptr || record == nullptr || size <= 0 ||
      size > kMaxFrameBytes)
    return 0;
  if (!decoder.decode(frame, size, mode) || mode == kDecodeOnly) return 0;
  decoder.pictures.fill(record);
  return 1;
}
