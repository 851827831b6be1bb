#pragma once
// Frame decode under the frame lock, converter choice and presentation to the
// frame buffer or the still picture.
#include <atomic>
#include <cstdint>

#include "codecs/decoder_api.h"
#include "platform/threads.h"
#include "shell/settings.h"
#include "video/convert.h"

namespace plat { struct Bitmap; }

namespace video {

// The playback counters that presentation reads and moves. They belong to the
// playback engine, which hands their addresses over with the link below.
struct PlaybackCounters {
  std::atomic<int32_t> nextFrame{0};
  std::atomic<int32_t> dueFrame{-99};
  std::atomic<int32_t> clockFrames{0};
  std::atomic<int32_t> droppedFrames{0};
  std::atomic<int32_t> presentMode{0};
  std::atomic<uint32_t> clockStartTick{0};
};

// What presentation needs from the rest of the player, set once by the
// engine (and by tests).
struct PresentationLink {
  const Settings* settings = nullptr;            // rotate, zoom, filtering, brightness
  plat::CRITICAL_SECTION* frameLock = nullptr;   // created by the main window
  PlaybackCounters* counters = nullptr;
  bool oem740Or750 = false;                      // strip kind for rotated pictures
  // The playback loop's frame read: the next frame into the compressed-frame
  // buffer with mode as the may-drop flag; null when none came.
  const uint8_t* (*readNextFrame)(int32_t mode, int32_t* size, int32_t* keyFrame) = nullptr;
  // The reader's ReadVideoFrame into the compressed-frame buffer.
  int32_t (*readVideoFrame)(int32_t mayDrop) = nullptr;
  const uint8_t* compressedFrameBuffer = nullptr;
  // The layout's picture origin on the screen.
  int16_t (*originRow)() = nullptr;
  int16_t (*originColumn)() = nullptr;
  // Sends the main window the picture-only repaint.
  void (*repaintPicture)() = nullptr;
};
void setPresentationLink(const PresentationLink& link);

// Presentation's own state (one instance).
struct PresentationState {
  std::atomic<uint8_t> previousFrameValid{0};
  // The picture buffer and the picture size it was made for (the engine
  // allocates it at every open).
  uint16_t* pictureBuffer = nullptr;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  plat::Bitmap* stillPicture = nullptr;
  // The converter presentFrame calls (none before the first
  // chooseConverter), and the picture description chooseConverter built.
  std::atomic<Converter> currentConverter{nullptr};
  PictureDesc pictureDesc{};
};
extern PresentationState presentation;

// mode: 0 decode only, 1 draw late, 2 draw. rowGap -1 means 0. Returns the
// mode when a picture was converted, else 0.
int32_t presentFrame(const uint8_t* frame, int32_t size, uint16_t* destination, int32_t mode,
                     int32_t rowGap, int32_t forceFull);
// form 0: start of playback (configures the decoder); 2: still picture; -1:
// the screen during playback.
void chooseConverter(int32_t form);
void showStillPicture();
void fastForwardStep(uint16_t* destination, int32_t rowGap);
// Where the current converter's picture starts in the frame buffer `screen`
// for the layout's origin, or null when the picture would not lie wholly
// inside the 176 x 220 buffer (such a frame is decoded only).
uint16_t* pictureTarget(uint16_t* screen, int64_t row, int64_t column, int32_t rowGap);
void endVideoDecoder();
// Deletes the still picture (before every open).
void discardStillPicture();

}  // namespace video
