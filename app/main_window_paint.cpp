// Painting the main window: the skin's background, the paused picture, the
// title and the controls in their states. WM_PAINT with lParam 1 repaints
// the paused picture only.
#include <mutex>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/paused_picture.h"
#include "engine/state.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "skin/controls.h"
#include "skin/layout.h"
#include "skin/skin.h"
#include "skin/text.h"
#include "video/presentation.h"

namespace app {

namespace {

// Outside full-screen video the skin always shows. In full-screen it shows only while paused, and
// a running fast-forward hides it again even if the paused flag is set.
bool skinShown() {
  bool paused = engine::playback.paused.load() != 0;
  bool fastForward = engine::playback.fastForward.load() != 0;
  return (paused && !fastForward) || skin::layout.fullScreenVideo.load() == 0;
}

void paintBackground(plat::HWND w, plat::HDC dc) {
  skin::Skin& s = skin::theSkin;
  plat::RECT r{};
  plat::GetWindowRect(w, &r);
  if (s.BackgroundImage && window.memoryDC) {
    // Held until the function returns, so the image stays selected into memoryDC, and the pixel is
    // read, under one lock.
    std::lock_guard<std::recursive_mutex> hold(skin::surfaceLock());
    plat::HGDIOBJ old = plat::SelectObject(window.memoryDC, s.BackgroundImage);
    plat::BitBlt(dc, 0, 0, r.right, r.bottom, window.memoryDC, 0, 0, plat::SRCCOPY);
    // The former bitmap goes back because GDI lets a bitmap be selected into only one DC at a time
    // and does not delete one that is still selected.
    if (old) plat::SelectObject(window.memoryDC, old);
  }
  // Sampled one pixel inside the viewport's corner, after the background is drawn.
  // paintPausedPicture fills with this colour, and a picture-only repaint reuses the last sample.
  window.viewportBackground = plat::GetPixel(dc, s.ViewPort.Left + 1, s.ViewPort.Top + 1);
}

void paintPausedPicture(plat::HDC dc) {
  plat::HBITMAP still = video::presentation.stillPicture;
  MediaInfo* info = engine::playback.mediaInfo.load();
  if (!still || !engine::playback.paused.load() || !info) return;
  const skin::SkinElement& v = skin::theSkin.ViewPort;
  plat::RECT viewPort{v.Left, v.Top, v.Left + v.Width, v.Top + v.Height};
  plat::HBRUSH brush = plat::CreateSolidBrush(window.viewportBackground);
  // Wipes the whole viewport first, since the placed picture may cover only part of it and an
  // earlier placement, such as before a rotate or zoom change, would stay visible around it.
  plat::FillRect(dc, &viewPort, brush);
  plat::DeleteObject(brush);
  PausedPicturePlacement p = placePausedPicture(info->width, info->height, settings.rotate != 0,
                                                settings.zoom != 0, {v.Left, v.Top, v.Width, v.Height});
  if (!window.memoryDC) return;
  std::lock_guard<std::recursive_mutex> hold(skin::surfaceLock());
  plat::HGDIOBJ old = plat::SelectObject(window.memoryDC, still);
  const PictureBox& d = p.destination;
  // A copied picture is drawn pixel for pixel, so the destination size also serves as the source
  // size. Otherwise the source size from the placement is scaled to the destination.
  if (p.kind == PausedPicturePlacement::Kind::Copied) {
    plat::BitBlt(dc, d.left, d.top, d.width, d.height, window.memoryDC, 0, 0, plat::SRCCOPY);
  } else {
    plat::StretchBlt(dc, d.left, d.top, d.width, d.height, window.memoryDC, 0, 0, p.sourceWidth,
                     p.sourceHeight, plat::SRCCOPY);
  }
  if (old) plat::SelectObject(window.memoryDC, old);
}

void drawAs(skin::SkinElement& element, bool pushed) {
  if (pushed) {
    skin::DrawPushed(element);
  } else {
    skin::DrawNormal(element);
  }
}

void paintControls() {
  skin::Skin& s = skin::theSkin;
  bool paused = engine::playback.paused.load() != 0;
  bool fastForward = engine::playback.fastForward.load() != 0;
  // The pushed look needs both the flag and actual playback: a paused item shows the normal button
  // even when Pushed is 1.
  drawAs(s.PlayButton, s.PlayButton.Pushed == 1 && !paused);
  for (skin::SkinElement* e : {&s.StopButton, &s.OpenButton, &s.PlaylistButton, &s.NextButton, &s.PrevButton})
    drawAs(*e, e->Pushed == 1);
  drawAs(s.FFWDButton, s.FFWDButton.Pushed == 1 && fastForward);
  // From here to the repeat button the look comes from the settings, not from Pushed, so these
  // buttons show the option's state however it was changed.
  drawAs(s.MuteButton, settings.muted != 0);
  drawAs(s.RotateButton, settings.rotate != 0);
  drawAs(s.FullScreenButton, settings.zoom != 0);
  drawAs(s.EQButton, settings.equalizerOn != 0);
  drawAs(s.RepeatButton, settings.repeat != 0);
  // A bar's button always shows its pushed look.
  skin::DrawNormal(s.SeekArea);
  skin::DrawPushed(s.SeekButton);
  s.SeekButton.Pushed = 0;
  skin::DrawNormal(s.VolumeArea);
  skin::DrawPushed(s.VolumeButton);
  s.VolumeButton.Pushed = 0;
}

}  // namespace

// A full repaint works in layers: background, paused picture, title, controls. The background has
// to come first, as it would cover the others. When the skin or menu bar is hidden, or lParam is
// not 0, only the paused picture is drawn. The switch to present mode 2 at the end happens either
// way, but not after the early return.
void onPaint(plat::HWND w, plat::WPARAM wParam, plat::LPARAM lParam) {
  // 1. Nothing is painted before the menu bar exists.
  if (!window.menuBar) return;
  // 2. The next video frame is drawn in full.
  video::presentation.previousFrameValid.store(0);
  // 3. Validates the update region (not for the picture-only repaint).
  if (lParam == 0) plat::DefWindowProc(w, plat::WM_PAINT, wParam, 0);
  // 4. - 8.
  plat::HDC dc = plat::GetDC(w);
  const bool full = skinShown() && plat::IsWindowVisible(window.menuBar) && lParam == 0;
  if (full) paintBackground(w, dc);
  paintPausedPicture(dc);
  if (full && skin::theSkin.InfoView.Height > 0) skin::DrawTitle(dc);
  // Released before the controls are painted, since paintControls takes no device context from
  // here.
  plat::ReleaseDC(w, dc);
  // 9.
  if (full) paintControls();
  // 10.
  setPresentMode(2);
}

}  // namespace app
