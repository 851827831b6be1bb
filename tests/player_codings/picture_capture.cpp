#include "tests/player_codings/picture_capture.h"

#include <mutex>

#include "codecs/binding.h"
#include "engine/state.h"
#include "platform/gx.h"
#include "video/presentation.h"

namespace capture {
namespace {
std::mutex lock;
std::vector<Picture> captured;
}  // namespace

Planes copyPlanes(const uint8_t* y, int ys, const uint8_t* cb, const uint8_t* cr, int cs, int w, int h) {
  Planes p;
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int r = 0; r < h; ++r) p.y.insert(p.y.end(), y + r * ys, y + r * ys + w);
  for (int r = 0; r < ch; ++r) {
    p.cb.insert(p.cb.end(), cb + r * cs, cb + r * cs + cw);
    p.cr.insert(p.cr.end(), cr + r * cs, cr + r * cs + cw);
  }
  return p;
}

std::vector<Picture> pictures() {
  std::lock_guard<std::mutex> hold(lock);
  return captured;
}

void reset() {
  std::lock_guard<std::mutex> hold(lock);
  captured.clear();
}

}  // namespace capture

namespace video {

PresentationState presentation;

void setPresentationLink(const PresentationLink&) {}

int32_t presentFrame(const uint8_t* frame, int32_t size, uint16_t* destination, int32_t mode, int32_t,
                     int32_t) {
  PictureRecord record{};
  if (!codecs::decoders.decodeFrame || !codecs::decoders.decodeFrame(frame, size, &record, mode) || mode == 0)
    return 0;
  auto plane = [&](int word) { return reinterpret_cast<const uint8_t*>(record.word[word]); };
  capture::Picture p{engine::playback.lastReadFrame.load(),
                     capture::copyPlanes(plane(kLuma), static_cast<int>(record.word[kLumaStride]), plane(kCb),
                                         plane(kCr), static_cast<int>(record.word[kChromaStride]),
                                         presentation.pictureWidth, presentation.pictureHeight)};
  std::lock_guard<std::mutex> hold(capture::lock);
  capture::captured.push_back(std::move(p));
  return destination ? mode : 0;
}

void chooseConverter(int32_t form) {
  presentation.pictureDesc = PictureDesc{presentation.pictureWidth, presentation.pictureHeight, 0, 5, 0};
  if (form == 0 && codecs::decoders.decodeInit)
    codecs::decoders.decodeInit(0, kDecodeOpen, &presentation.pictureDesc, 0);
}

void showStillPicture() {}
void fastForwardStep(uint16_t*, int32_t) {}
uint16_t* pictureTarget(uint16_t* screen, int64_t row, int64_t column, int32_t) {
  if (!screen || row < 0 || column < 0) return nullptr;
  return screen + row * plat::kScreenWidth + column;
}
void endVideoDecoder() {
  if (codecs::decoders.decodeInit) codecs::decoders.decodeInit(0, kDecodeClose, nullptr, 0);
}
void discardStillPicture() {}

}  // namespace video

// Under the thread sanitizer: libavcodec's slice threads hand work over with
// atomics the sanitizer does not see (the libraries are not instrumented),
// so the buffers its threads fill in turn look like races, and its thread
// pool's locks like misuse or a cycle against a caller's lock. Those reports
// from inside the libraries are left out; ours still come.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libavcodec.so\n"
         "called_from_lib:libavutil.so\n"
         "mutex:libavutil.so\n"
         "deadlock:libavutil.so\n";
}
