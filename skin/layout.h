#pragma once
// Where the picture goes (inside the ViewPort or full screen), the soft-key
// and task bars, the two lists inside the ViewPort, and repainting the main
// window.
#include <atomic>
#include <cstdint>

#include "skin/skin.h"

namespace skin {

// The results of LayOutPicture, read by the video output on the playback
// thread.
struct Layout {
  std::atomic<int16_t> pictureTop{0};
  std::atomic<int16_t> pictureLeft{0};
  std::atomic<int32_t> rowGap{0};          // 176 minus the picture's source width
  std::atomic<int32_t> originOffset{0};    // pictureTop x 176 + pictureLeft
  std::atomic<uint8_t> fullScreenVideo{0};
};
extern Layout layout;
void resetLayoutForTest();

constexpr int32_t kScreenWidth = 176;
constexpr int32_t kScreenHeight = 220;
constexpr int32_t kHeightWithBars = 200;

// Lays the open item's picture out (its MediaInfo's width and height; none
// open: 0 by 0).
void LayOutPicture();
// The same for a picture of the given size.
void LayOutPicture(int16_t width, int16_t height);

// Shows (1) or hides (0) the soft-key menu bar and the task bar, and sizes
// the main window to 200 or 220 rows.
void ShowBars(bool shown);

// Shows, hides and places the playlist and media-information lists.
void LayOutLists();

// whole = 1: invalidate and update the whole main window; whole = 0: the
// picture-only repaint (WM_PAINT with lParam 1).
void Repaint(bool whole);

}  // namespace skin
