#include "plugins/avcodec-video/picture_store.h"

#include <utility>

#include "codecs/decoder_api.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

PictureStore::~PictureStore() {
  av_frame_free(&current_);
  av_frame_free(&previous_);
  sws_freeContext(sws_);
}

void PictureStore::reset(int width, int height) {
  width_ = width;
  height_ = height;
  av_frame_free(&current_);
  av_frame_free(&previous_);
}

// The converter reads width x height luma samples and half of that (rounded
// up) in each chroma plane, with one stride for both chroma planes.
bool PictureStore::fitsAsIs(const AVFrame* f) const {
  bool planar420 = f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P;
  return planar420 && f->width >= width_ && f->height >= height_ && f->linesize[0] > 0 &&
         f->linesize[1] > 0 && f->linesize[1] == f->linesize[2] && f->data[0] && f->data[1] &&
         f->data[2];
}

bool PictureStore::convert(const AVFrame* from, AVFrame* to) {
  to->format = AV_PIX_FMT_YUV420P;
  to->width = width_;
  to->height = height_;
  if (av_frame_get_buffer(to, 0) < 0) return false;
  sws_ = sws_getCachedContext(sws_, from->width, from->height,
                              static_cast<AVPixelFormat>(from->format), width_, height_,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (sws_ == nullptr) return false;
  return sws_scale(sws_, from->data, from->linesize, 0, from->height, to->data, to->linesize) > 0;
}

bool PictureStore::push(const AVFrame* decoded) {
  if (decoded->width <= 0 || decoded->height <= 0) return false;
  AVFrame* next = av_frame_alloc();
  if (next == nullptr) return false;
  bool ok = fitsAsIs(decoded) ? av_frame_ref(next, decoded) == 0 : convert(decoded, next);
  if (!ok) {
    av_frame_free(&next);
    return false;
  }
  av_frame_free(&previous_);
  previous_ = std::exchange(current_, next);
  return true;
}

void PictureStore::fill(PictureRecord* record) const {
  const AVFrame* cur = current_;
  // The record has one pair of strides, so the previous planes are read with
  // the current picture's. A previous picture laid out otherwise (the stream
  // changed size, and one of the two was converted) would be read past its
  // end: the current picture stands in for it, which turns off comparing.
  const bool sameStrides = previous_ && previous_->linesize[0] == cur->linesize[0] &&
                           previous_->linesize[1] == cur->linesize[1] &&
                           previous_->linesize[2] == cur->linesize[2];
  const AVFrame* prev = sameStrides ? previous_ : current_;
  auto word = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
  // Word 1 is the red-difference plane (V, data[2]); word 2 the blue (U).
  record->word[kLuma] = word(cur->data[0]);
  record->word[kCr] = word(cur->data[2]);
  record->word[kCb] = word(cur->data[1]);
  record->word[kLumaStride] = static_cast<uintptr_t>(cur->linesize[0]);
  record->word[kChromaStride] = static_cast<uintptr_t>(cur->linesize[1]);
  record->word[kPrevLuma] = word(prev->data[0]);
  record->word[kPrevCr] = word(prev->data[2]);
  record->word[kPrevCb] = word(prev->data[1]);
}
