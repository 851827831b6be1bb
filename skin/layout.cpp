// Placing the picture (in the ViewPort or full screen), the bars, the two
// lists, and repainting the main window.
#include <algorithm>

#include "engine/state.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "shell/settings.h"
#include "skin/internal.h"
#include "skin/layout.h"
#include "skin/text.h"

namespace skin {

// Computes where the picture goes on the 176 by 220 screen and arranges the bars, the lists and
// repainting around it. LayOutPicture publishes its results in the atomic layout fields, and only
// then hides the bars for a playing picture that does not fit the ViewPort. ShowBars and the
// skin's drawing read fullScreenVideo from there. LayOutLists gives the ViewPort to the lists only
// when an open item has no video frames.
Layout layout;

void resetLayoutForTest() {
  layout.pictureTop = 0;
  layout.pictureLeft = 0;
  layout.rowGap = 0;
  layout.originOffset = 0;
  layout.fullScreenVideo = 0;
}

void LayOutPicture() {
  MediaInfo* info = engine::playback.mediaInfo.load(std::memory_order_acquire);
  LayOutPicture(info ? static_cast<int16_t>(info->width) : int16_t{0},
                info ? static_cast<int16_t>(info->height) : int16_t{0});
}

void LayOutPicture(int16_t width, int16_t height) {
  const Settings& s = settings();
  // A side effect callers should know of: each layout clears a pending stop request.
  engine::playback.stopRequested.store(0, std::memory_order_release);
  bool full = s.fullScreen != 0;
  // Rotation swaps the sides, so 320 by 240 is laid out as 240 by 320.
  int32_t dw = s.rotate ? height : width;
  int32_t dh = s.rotate ? width : height;
  int32_t sw, sh, l, h;
  if (s.zoom) {
    // sw and sh count source pixels before doubling: a width of 80 is shown as 160, while 100
    // would need 200 and is cut to 88, shown as 176.
    sw = 2 * dw > kScreenWidth ? 88 : dw;
    sh = 2 * dh > kScreenHeight ? 110 : dh;
    l = 2 * sw;
    h = 2 * sh;
  } else {
    sw = dw > kScreenWidth ? kScreenWidth : dw;
    sh = dh > kScreenHeight ? kScreenHeight : dh;
    l = sw;
    h = sh;
  }
  const SkinElement& v = theSkin.ViewPort;
  int32_t top, left;
  bool fits = h <= v.Height && (l <= v.Width || v.Width >= kScreenWidth);
  if (fits) {
    // Kept as 16-bit values, as the video output reads them.
    top = static_cast<int16_t>(int64_t{v.Top} + (int64_t{v.Height} - h) / 2);
    left = static_cast<int16_t>(int64_t{v.Left} + (int64_t{v.Width} - l) / 2);
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    // The origin is kept even: a picture 150 wide in a ViewPort 176 wide at 0 starts at 13, moved
    // to 14.
    if (left % 2 != 0) ++left;
    if (top % 2 != 0) ++top;
  } else {
    // A picture too big for the ViewPort is centred on the whole screen and forces full screen
    // whatever the setting says. At 176 by 144 its top is 38 and its left 0.
    top = (kScreenHeight - h) / 2;
    left = (kScreenWidth - l) / 2;
    full = true;
    if (l >= kScreenWidth) left = 0;
    if (h >= kScreenHeight) top = 0;
  }
  layout.pictureTop = static_cast<int16_t>(top);
  layout.pictureLeft = static_cast<int16_t>(left);
  layout.fullScreenVideo = full ? 1 : 0;
  layout.rowGap = kScreenWidth - sw;
  // For top 38 and left 0 this is 6688, the picture's first pixel counted in rows of 176.
  layout.originOffset = layout.pictureTop * kScreenWidth + layout.pictureLeft;
  // Full screen chosen in the settings does not hide the bars here when the picture fits.
  if (!fits && !detail::paused()) ShowBars(false);
}

void ShowBars(bool shown) {
  const WindowLink& link = windowLink();
  plat::EnableWindow(link.menuBar, shown);
  plat::HWND taskBar = plat::FindWindow(u"HHTaskbar", nullptr);
  plat::RECT r{};
  if (shown) {
    plat::ShowWindow(link.menuBar, plat::SW_SHOWNORMAL);
    plat::ShowWindow(taskBar, plat::SW_SHOWNORMAL);
    plat::UpdateWindow(taskBar);
    plat::GetWindowRect(link.mainWindow, &r);
    if (link.shFullScreen) link.shFullScreen(link.mainWindow, plat::SHFS_HIDETASKBAR);
    plat::MoveWindow(link.mainWindow, r.left, 0, r.right, kHeightWithBars, false);
    if (layout.fullScreenVideo.load(std::memory_order_acquire)) Repaint(true);
    // A full-screen picture may have been drawn over a bar that was never
    // hidden (a large picture laid out while paused): it is drawn again
    // whether or not showing it changed anything.
    plat::InvalidateRect(link.menuBar, nullptr, false);
    // Paints the bar now instead of when the message queue gets to it.
    plat::UpdateWindow(link.menuBar);
  } else {
    plat::ShowWindow(taskBar, plat::SW_HIDE);
    plat::GetWindowRect(link.mainWindow, &r);
    if (link.shFullScreen) link.shFullScreen(link.mainWindow, plat::SHFS_SHOWTASKBAR);
    plat::MoveWindow(link.mainWindow, r.left, 0, r.right, kScreenHeight, false);
    plat::ShowWindow(link.menuBar, plat::SW_HIDE);
  }
}

namespace {

// Window geometry from skin values of any size.
int32_t clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void showCurrentEntry(plat::HWND list) {
  int32_t index = detail::playlistIndex();
  // State 3 is focused plus selected; the mask 0xFFFF makes the call replace the entry's other
  // masked state bits too.
  plat::ListView_SetItemState(list, index, 3, 0xFFFF);
  plat::ListView_EnsureVisible(list, index, false);
}

}  // namespace

void LayOutLists() {
  const Settings& s = settings();
  const SkinElement& v = theSkin.ViewPort;
  plat::HWND playlist = lists.PlaylistList;
  plat::HWND media = lists.MediaInfoList;
  MediaInfo* info = engine::playback.mediaInfo.load(std::memory_order_acquire);
  // With nothing open, or with video to show, both lists make way.
  if (!info || info->frameCount > 0) {
    plat::ShowWindow(playlist, plat::SW_HIDE);
    plat::ShowWindow(media, plat::SW_HIDE);
    return;
  }
  int32_t last = detail::playlistLast();
  // A playlistLast of 0 keeps the playlist hidden even when the settings ask for it.
  if (last != 0 && s.showPlaylist && s.showMediaInfo) {
    plat::ShowWindow(media, plat::SW_SHOWNORMAL);
    plat::ShowWindow(playlist, plat::SW_SHOWNORMAL);
    showCurrentEntry(playlist);
    plat::MoveWindow(playlist, v.Left, v.Top, v.Width, v.Height / 3, true);
    plat::RECT client{};
    plat::GetClientRect(playlist, &client);
    // Read after the move, because the media list is placed by the playlist's real client height.
    // In a ViewPort 150 high the playlist gets 50; if 46 of that is client area, the media list
    // starts 51 below the top and is 99 high.
    int64_t cb = client.bottom;
    plat::MoveWindow(media, v.Left, clamped(v.Top + cb + 5), v.Width, clamped(v.Height - cb - 5), true);
  } else if (last != 0 && s.showPlaylist) {
    plat::ShowWindow(media, plat::SW_HIDE);
    plat::ShowWindow(playlist, plat::SW_SHOWNORMAL);
    showCurrentEntry(playlist);
    plat::MoveWindow(playlist, v.Left, v.Top, v.Width, v.Height, true);
  } else {
    plat::ShowWindow(playlist, plat::SW_HIDE);
    if (s.showMediaInfo) {
      plat::ShowWindow(media, plat::SW_SHOWNORMAL);
      plat::MoveWindow(media, v.Left, v.Top, v.Width, v.Height, true);
    } else {
      plat::ShowWindow(media, plat::SW_HIDE);
      // The item shown before had video: wipe its last picture.
      if (engine::playback.counters.clockFrames.load(std::memory_order_acquire) != 0)
        detail::copyPicture(theSkin.BackgroundImage, v.Left, v.Top, v.Width, v.Height, v.Left, v.Top);
    }
  }
}

void Repaint(bool whole) {
  plat::HWND window = windowLink().mainWindow;
  if (whole) {
    plat::RECT client{};
    plat::GetClientRect(window, &client);
    plat::InvalidateRect(window, &client, true);
    plat::UpdateWindow(window);
  } else {
    // Sent straight to the window procedure without invalidating anything, so the paint is handled
    // before this returns.
    plat::SendMessage(window, plat::WM_PAINT, 0, 1);
  }
}

}  // namespace skin
