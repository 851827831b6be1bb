#pragma once
// The pictures a video decoder hands out: the current one and the one before
// it, both kept alive until the next picture replaces them, always planar
// 4:2:0 with at least the picture size the player was given.
extern "C" {
#include <libavutil/frame.h>
}
struct SwsContext;
struct PictureRecord;

class PictureStore {
 public:
  PictureStore() = default;
  ~PictureStore();
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;

  void reset(int width, int height);  // forgets both pictures
  // Takes decoded as the new current picture (a reference when its layout
  // fits, else a converted copy). False when it cannot be used.
  bool push(const AVFrame* decoded);
  // Words 0-4 from the current picture, 7-9 from the previous one (or the
  // current one when there is none yet, or the two have different strides).
  void fill(PictureRecord* record) const;

 private:
  bool fitsAsIs(const AVFrame* f) const;
  bool convert(const AVFrame* from, AVFrame* to);

  int width_ = 0;
  int height_ = 0;
  AVFrame* current_ = nullptr;
  AVFrame* previous_ = nullptr;
  SwsContext* sws_ = nullptr;
};
