// Decoding a frame under the frame lock and converting it to the screen or
// the picture buffer; the converter choice, the still picture for the
// paused screen, the fast-forward step and the end of the decoder.
#include "video/presentation.h"

#include <algorithm>

#include "codecs/binding.h"
#include "media/reader_api.h"
#include "platform/gdi.h"
#include "platform/gx.h"

namespace video {

PresentationState presentation;

namespace {

PresentationLink link;
const Settings kNoSettings{};
// The kind of the current converter, for the fast-forward step on the
// playback thread (chooseConverter runs on the window thread).
std::atomic<int32_t> currentKind{5};

const Settings& settings() { return link.settings ? *link.settings : kNoSettings; }

// Holds the frame lock for one decode-and-convert step.
class FrameLockHold {
 public:
  explicit FrameLockHold(plat::CRITICAL_SECTION* section) : section_(section) {
    if (section_ && section_->lock) plat::EnterCriticalSection(section_);
  }
  ~FrameLockHold() {
    if (section_ && section_->lock) plat::LeaveCriticalSection(section_);
  }
  FrameLockHold(const FrameLockHold&) = delete;
  FrameLockHold& operator=(const FrameLockHold&) = delete;

 private:
  plat::CRITICAL_SECTION* section_;
};

int32_t word(const PictureRecord& r, int i) {
  return static_cast<int32_t>(static_cast<intptr_t>(r.word[i]));
}
const uint8_t* plane(const PictureRecord& r, int i) {
  return reinterpret_cast<const uint8_t*>(r.word[i]);
}

// The kind for the settings and the form (0 start, 2 still picture, -1
// playback screen).
int32_t kindFor(const Settings& s, int32_t form) {
  int32_t kind = 5;
  if (s.zoom) kind = form <= 0 ? 8 : 5;
  if (s.rotate) kind = 7;
  if (s.zoom && s.rotate) kind = form > 0 ? 7 : 9;
  return kind;
}

Converter converterFor(int32_t kind) {
  switch (kind) {
    case 8: return ConvertZoomed;
    case 7: return link.oem740Or750 ? ConvertRotatedStrips : ConvertRotated;
    case 9: return ConvertZoomedRotated;
    default: return ConvertPlain;
  }
}

// The screen area the current converter writes from a destination: output
// rows, pixels on a row and the pitch, for the picture size and row gap.
struct Extent {
  int64_t rows, rowPixels, pitch;
};
Extent extentFor(int32_t kind, int32_t width, int32_t height, int32_t rowGap) {
  const int64_t gap = std::max(rowGap, 0);
  switch (kind) {
    case 7: {
      const int64_t w = std::min(width, kRotatedMaxWidth), h = std::min(height, kRotatedMaxHeight);
      return {w, h, h + gap};
    }
    case 8: {
      const int64_t w = std::min(width, kZoomedMaxWidth), h = std::min(height, kZoomedMaxHeight);
      return {2 * h, std::min(2 * w, w + gap), w + gap};
    }
    case 9: {
      const int64_t w = std::min(width, kZoomedRotatedMaxWidth),
                    h = std::min(height, kZoomedRotatedMaxHeight);
      return {2 * w, std::min(2 * h, h + gap), h + gap};
    }
    default: {
      const int64_t w = std::min(width, kPlainMaxWidth), h = std::min(height, kPlainMaxHeight);
      return {h, w, w + gap};
    }
  }
}

// A frame length as read, limited to what the frame buffer holds; a
// dropped frame or the end counts as an empty frame.
int32_t frameLength(int32_t n) { return std::clamp(n, 0, kCompressedFrameBufferSize); }

}  // namespace

void setPresentationLink(const PresentationLink& l) { link = l; }

void chooseConverter(int32_t form) {
  presentation.previousFrameValid.store(0, std::memory_order_relaxed);
  const Settings& s = settings();
  PictureDesc desc{presentation.pictureWidth, presentation.pictureHeight, 0, 5, s.filtering};
  desc.kind = kindFor(s, form);
  presentation.pictureDesc = desc;
  if (form == 0 && codecs::decoders.decodeInit)
    codecs::decoders.decodeInit(0, kDecodeOpen, &presentation.pictureDesc, 0);
  currentKind.store(desc.kind, std::memory_order_relaxed);
  presentation.currentConverter.store(converterFor(desc.kind), std::memory_order_release);
}

int32_t presentFrame(const uint8_t* frame, int32_t size, uint16_t* destination, int32_t mode,
                     int32_t rowGap, int32_t forceFull) {
  FrameLockHold hold(link.frameLock);
  PictureRecord record{};
  const int32_t ok =
      codecs::decoders.decodeFrame ? codecs::decoders.decodeFrame(frame, size, &record, mode) : 0;
  int32_t result = 0;
  if (ok == 0) {
    if (mode != 0 && link.counters) link.counters->droppedFrames.fetch_add(1, std::memory_order_relaxed);
  } else if (mode != 0) {
    const Converter convert = presentation.currentConverter.load(std::memory_order_acquire);
    // Nothing to draw with, or nowhere to draw to: the frame stays decoded only.
    if (convert && destination && record.word[kLuma] && record.word[kCr] && record.word[kCb]) {
      const Settings& s = settings();
      const int32_t compare = presentation.previousFrameValid.load(std::memory_order_relaxed) &&
                              forceFull == 0 && record.word[kPrevLuma] != record.word[kLuma];
      convert(plane(record, kLuma), word(record, kLumaStride), plane(record, kCr),
              plane(record, kCb), word(record, kChromaStride), destination,
              presentation.pictureWidth, presentation.pictureHeight, rowGap == -1 ? 0 : rowGap,
              s.filtering ? 1 : 0, s.brightness, plane(record, kPrevLuma), plane(record, kPrevCr),
              plane(record, kPrevCb), compare);
      result = mode;
    }
  }
  presentation.previousFrameValid.store(result != 0 ? 1 : 0, std::memory_order_relaxed);
  return result;
}

void discardStillPicture() {
  if (presentation.stillPicture) plat::DeleteObject(presentation.stillPicture);
  presentation.stillPicture = nullptr;
}

// A decoder may hold back pictures for a few frames; one that gives none
// for this many frames in a row gives up the still picture.
constexpr int kStillPictureAttempts = 250;

void showStillPicture() {
  if (!link.counters || link.counters->clockFrames.load(std::memory_order_acquire) == 0) return;
  if (!presentation.pictureBuffer) return;
  chooseConverter(2);
  bool converted = false;
  for (int attempt = 0; attempt < kStillPictureAttempts && link.readNextFrame; ++attempt) {
    int32_t size = 0, key = 0;
    const uint8_t* frame = link.readNextFrame(0, &size, &key);
    if (!frame) break;  // the end of the video, or a read that failed
    const int32_t shown = presentFrame(frame, size, presentation.pictureBuffer, 2, -1, 1);
    link.counters->nextFrame.fetch_add(1, std::memory_order_acq_rel);
    if (shown != 0) {
      converted = true;
      break;
    }
  }
  discardStillPicture();
  if (converted) {
    const Settings& s = settings();
    int32_t w = presentation.pictureWidth, h = presentation.pictureHeight;
    if (s.rotate) std::swap(w, h);
    w = std::min(w, plat::kScreenWidth);
    h = std::min(h, plat::kScreenHeight);
    presentation.stillPicture = plat::CreateBitmap(w, h, 1, 16, presentation.pictureBuffer);
  }
  chooseConverter(-1);
  if (link.repaintPicture) link.repaintPicture();
}

void fastForwardStep(uint16_t* destination, int32_t rowGap) {
  if (!link.counters || link.counters->clockFrames.load(std::memory_order_acquire) == 0) return;
  PlaybackCounters& c = *link.counters;
  c.clockStartTick.store(plat::GetTickCount(), std::memory_order_release);
  c.dueFrame.store(0, std::memory_order_release);
  const uint8_t* buffer = link.compressedFrameBuffer;
  for (int i = 0; i < 2; ++i) {
    const int32_t n = link.readVideoFrame ? link.readVideoFrame(1) : 0;
    presentFrame(buffer, frameLength(n), destination, 0, rowGap, 1);
  }
  auto* screen = static_cast<uint16_t*>(plat::GXBeginDraw());
  uint16_t* target = nullptr;
  if (screen) {
    const int64_t row = link.originRow ? link.originRow() : 0;
    const int64_t column = link.originColumn ? link.originColumn() : 0;
    target = pictureTarget(screen, row, column, rowGap);
  }
  const int32_t n = link.readVideoFrame ? link.readVideoFrame(0) : 0;
  presentFrame(buffer, frameLength(n), target, c.presentMode.load(std::memory_order_acquire), rowGap,
               1);
  if (screen) plat::GXEndDraw();
  c.nextFrame.fetch_add(3, std::memory_order_acq_rel);
}

uint16_t* pictureTarget(uint16_t* screen, int64_t row, int64_t column, int32_t rowGap) {
  if (!screen || row < 0 || column < 0) return nullptr;
  const Extent e = extentFor(currentKind.load(std::memory_order_relaxed), presentation.pictureWidth,
                             presentation.pictureHeight, rowGap);
  const int64_t origin = row * plat::kScreenWidth + column;
  const int64_t end = origin + (e.rows - 1) * e.pitch + e.rowPixels;
  if (e.rows > 0 && end > int64_t{plat::kScreenWidth} * plat::kScreenHeight) return nullptr;
  return screen + origin;
}

void endVideoDecoder() {
  if (codecs::decoders.decodeInit) codecs::decoders.decodeInit(0, kDecodeClose, nullptr, 0);
}

}  // namespace video
