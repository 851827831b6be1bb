#pragma once
// The peer of the decode benchmarks: libavcodec's MPEG-4 decoder with the
// plug-in's settings (slice threads) and nothing around it.
#include <benchmark/benchmark.h>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace lvx::bench {

struct BareMpeg4 {
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;

  bool open(int width, int height) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    ctx = avcodec_alloc_context3(codec);
    ctx->width = width;
    ctx->height = height;
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->thread_count = 0;
    pkt = av_packet_alloc();
    frame = av_frame_alloc();
    return avcodec_open2(ctx, codec, nullptr) == 0;
  }
  void close() {
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
  }
  // Decodes `pkt`; returns the pictures it gave back.
  int32_t decode() {
    int32_t pictures = 0;
    avcodec_send_packet(ctx, pkt);
    while (avcodec_receive_frame(ctx, frame) == 0) {
      ++pictures;
      benchmark::DoNotOptimize(frame->data[0]);
      av_frame_unref(frame);
    }
    return pictures;
  }
};

}  // namespace lvx::bench
