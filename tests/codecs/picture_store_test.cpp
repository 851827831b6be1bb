// The video plug-ins' store of the current and the previous picture, fed
// frames of different sizes as a stream that changes size mid-way gives them.
#include <algorithm>

#include <gtest/gtest.h>

#include "codecs/decoder_api.h"
#include "plugins/avcodec-video/picture_store.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

// A grey planar 4:2:0 frame of the given size, its buffers from libavutil.
AVFrame* greyFrame(int width, int height) {
  AVFrame* f = av_frame_alloc();
  f->format = AV_PIX_FMT_YUV420P;
  f->width = width;
  f->height = height;
  EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
  for (int p = 0; p < 3; ++p) {
    const int rows = p == 0 ? height : (height + 1) / 2;
    for (int r = 0; r < rows; ++r) std::fill_n(f->data[p] + r * f->linesize[p], f->linesize[p], 128);
  }
  return f;
}

constexpr int kWidth = 176, kHeight = 144;

TEST(PictureStore, PreviousPictureComesWithTheCurrentStrides) {
  PictureStore store;
  store.reset(kWidth, kHeight);
  AVFrame* small = greyFrame(64, 48);    // converted to the picture size
  AVFrame* large = greyFrame(640, 480);  // taken as it is, its strides wider
  AVFrame* large2 = greyFrame(640, 480);
  PictureRecord r{};

  ASSERT_TRUE(store.push(small));
  ASSERT_TRUE(store.push(large));
  store.fill(&r);
  EXPECT_EQ(r.word[kLuma], reinterpret_cast<uintptr_t>(large->data[0]));
  EXPECT_EQ(r.word[kLumaStride], static_cast<uintptr_t>(large->linesize[0]));
  // The converted picture's rows are narrower: read with these strides it
  // would be overrun, so it is not offered as the previous picture.
  EXPECT_EQ(r.word[kPrevLuma], r.word[kLuma]);
  EXPECT_EQ(r.word[kPrevCr], r.word[kCr]);
  EXPECT_EQ(r.word[kPrevCb], r.word[kCb]);

  // Two pictures of one layout: the previous one is offered.
  ASSERT_TRUE(store.push(large2));
  store.fill(&r);
  EXPECT_EQ(r.word[kLuma], reinterpret_cast<uintptr_t>(large2->data[0]));
  EXPECT_EQ(r.word[kPrevLuma], reinterpret_cast<uintptr_t>(large->data[0]));
  EXPECT_EQ(r.word[kPrevCr], reinterpret_cast<uintptr_t>(large->data[2]));
  EXPECT_EQ(r.word[kPrevCb], reinterpret_cast<uintptr_t>(large->data[1]));

  av_frame_free(&small);
  av_frame_free(&large);
  av_frame_free(&large2);
}

}  // namespace
