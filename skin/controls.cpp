// The skin's elements as controls: their two looks, the stylus and the two
// bars. A bar runs along its area's axis; "pos" and "size" are the button's
// Top and Height (vertical) or Left and Width (horizontal), "start" and
// "length" the area's. Products are taken in 64 bits and every division
// truncates toward zero; a bar with no free travel commits 0 %.
#include <algorithm>
#include <cmath>

#include "platform/waveout.h"
#include "shell/settings.h"
#include "skin/controls.h"
#include "skin/internal.h"
#include "skin/layout.h"
#include "skin/text.h"

namespace skin {
namespace {

using detail::sendCommand;

// Turns stylus events into playback commands, seeks and volume changes, and moves the seek button
// along as playback advances. The Pushed flags in theSkin carry a press from one call to the next:
// StylusDown sets them by drawing the pushed look, StylusMove drags a bar's button or pops a
// slid-off button up, and StylusUp commits the result. Bar hides the axis, so the drag and tap
// arithmetic serves both bars. Code that draws a button pushed without meaning a press has to
// clear the flag afterwards.
struct Bar {
  SkinElement& area;
  SkinElement& button;
  bool vertical() const { return area.Vertical != 0; }
  int32_t& pos() const { return vertical() ? button.Top : button.Left; }
  int64_t size() const { return vertical() ? button.Height : button.Width; }
  int64_t start() const { return vertical() ? area.Top : area.Left; }
  int64_t length() const { return vertical() ? area.Height : area.Width; }
  int64_t sign() const { return button.StepSign; }
  // The area goes first because its background wipes the button from its old place. DrawPushed
  // leaves the button's Pushed at 1, which keeps a drag alive but must be undone after a tap.
  void redraw() const {
    DrawNormal(area);
    DrawPushed(button);
  }
};

Bar seekBar() { return {theSkin.SeekArea, theSkin.SeekButton}; }
Bar volumeBar() { return {theSkin.VolumeArea, theSkin.VolumeButton}; }

int32_t clampTo32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t percentOf(int64_t offset, int64_t divisor) {
  // Also keeps a button as long as its area from causing a division by zero.
  if (divisor <= 0) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(offset * 100 / divisor, 0, 100));
}

// A drag: the stylus moves the button (vertical: its top edge, only while
// inside the area; horizontal: its centre, clamped to the area).
void drag(const Bar& bar, uint32_t x, uint32_t y) {
  int64_t end = bar.start() + bar.length();
  int64_t pos;
  if (bar.vertical()) {
    // Outside the area nothing changes, so a vertical button stays where the last accepted move
    // put it.
    if (y <= bar.start() || y >= end) return;
    pos = y;
    if (y + bar.size() > end) pos = end - bar.size();
  } else {
    // A button 10 wide with the stylus at x 50 gets its left edge at 45.
    pos = static_cast<int64_t>(x) - bar.size() / 2;
    if (pos < bar.start()) pos = bar.start();
    if (pos + bar.size() > end) pos = end - bar.size();
  }
  bar.pos() = clampTo32(pos);
  bar.redraw();
}

int32_t dragPercent(const Bar& bar) {
  // Measured over the free travel: in an area 100 long, a button 20 long at offset 40 stands at 40
  // / 80, which is 50 %.
  return percentOf((bar.pos() - bar.start()) * bar.sign(), bar.length() - bar.size());
}

// A tap on the area: one BigStep toward the point, clamped to the area; the
// percentage is of the whole length.
int32_t tapPercent(const Bar& bar, uint32_t x, uint32_t y) {
  int64_t point = bar.vertical() ? y : x;
  int64_t pos = bar.pos();
  // With the area at 0 to 100, a button 20 long at 30 and a BigStep of 10, a tap at 70 lies past
  // 50, so the button moves to 40 and the result is 40 %. A tap within the button's own span moves
  // nothing.
  if (point > pos + bar.size()) pos += bar.button.BigStep;
  else if (point < pos) pos -= bar.button.BigStep;
  else return percentOf((pos - bar.start()) * bar.sign(), bar.length());
  int64_t end = bar.start() + bar.length();
  if (pos + bar.size() > end) pos = end - bar.size();
  // The start is checked last, so a button longer than its area rests at the start rather than
  // before it.
  if (pos < bar.start()) pos = bar.start();
  bar.pos() = clampTo32(pos);
  return percentOf((bar.pos() - bar.start()) * bar.sign(), bar.length());
}

void setDeviceVolume(int32_t percent) {
  // While muted the device is left alone, though the callers still move the button.
  if (settings().muted) return;
  // 50 % gives 32767. The multiplication by 65537 then repeats that value in both 16-bit halves,
  // 0x7FFF7FFF, so the left and right channels get the same volume.
  uint32_t v = static_cast<uint32_t>(percent) * 65535u / 100u;
  plat::waveOutSetVolume(nullptr, v * 65537u);
}

struct CommandButton {
  SkinElement Skin::*element;
  uint32_t command;
};

}  // namespace

bool drawingSuppressed() {
  // A paused full-screen video does not suppress drawing, so the stylus then reaches the skin's
  // elements again.
  return layout.fullScreenVideo.load(std::memory_order_acquire) != 0 && !detail::paused();
}

void DrawPushed(SkinElement& e) {
  if (!drawingSuppressed())
    detail::copyPicture(theSkin.ButtonsImage, e.Left, e.Top, e.Width, e.Height, e.PushedLeft, e.PushedTop);
  e.Pushed = 1;
}

void DrawNormal(SkinElement& e) {
  if (!drawingSuppressed())
    detail::copyPicture(theSkin.BackgroundImage, e.Left, e.Top, e.Width, e.Height, e.Left, e.Top);
  e.Pushed = 0;
}

bool HitTest(const SkinElement& e, int32_t x, int32_t y) {
  // Left 10 and Width 20 accept x from 11 to 29; an element one pixel wide is never hit either.
  // The far edges are summed in 64 bits so large skin values cannot wrap.
  return e.Left < x && x < int64_t{e.Left} + e.Width && e.Top < y && y < int64_t{e.Top} + e.Height;
}

namespace {
bool inside(const SkinElement& e, uint32_t x, uint32_t y) {
  return HitTest(e, static_cast<int32_t>(x), static_cast<int32_t>(y));
}
}  // namespace

void StylusDown(uint32_t x, uint32_t y) {
  Skin& s = theSkin;
  // Tested before the buttons, so the ViewPort wins wherever an element overlaps it.
  if (drawingSuppressed() || inside(s.ViewPort, x, y)) return detail::playPause();
  for (SkinElement Skin::*b : {&Skin::StopButton, &Skin::PlaylistButton, &Skin::OpenButton,
                               &Skin::PrevButton, &Skin::NextButton})
    if (inside(s.*b, x, y)) return DrawPushed(s.*b);  // its command goes at the lift
  if (inside(s.PlayButton, x, y)) return detail::playPause();
  static const CommandButton kAtOnce[] = {
      {&Skin::FFWDButton, kCommandFastForward}, {&Skin::RotateButton, kCommandRotate},
      {&Skin::MuteButton, kCommandMute},        {&Skin::FullScreenButton, kCommandZoom},
      {&Skin::EQButton, kCommandEqualizer},     {&Skin::RepeatButton, kCommandRepeat}};
  for (const CommandButton& b : kAtOnce)
    if (inside(s.*b.element, x, y)) return sendCommand(b.command);
  // A press on a bar's button only arms the drag; the seek or the volume change waits for
  // StylusUp.
  if (inside(s.SeekButton, x, y)) return DrawPushed(s.SeekButton);
  if (inside(s.VolumeButton, x, y)) return DrawPushed(s.VolumeButton);
  if (inside(s.InfoView, x, y)) s.InfoView.ScrollText = s.InfoView.ScrollText ? 0 : 1;
}

void StylusMove(uint32_t x, uint32_t y) {
  if (drawingSuppressed()) return;
  Skin& s = theSkin;
  // The flag decides, not the position, so a drag goes on when the stylus has left the button.
  if (s.SeekButton.Pushed) return drag(seekBar(), x, y);
  if (s.VolumeButton.Pushed) return drag(volumeBar(), x, y);
  for (SkinElement Skin::*b : {&Skin::StopButton, &Skin::OpenButton, &Skin::PlaylistButton,
                               &Skin::NextButton, &Skin::PrevButton}) {
    if (!(s.*b).Pushed) continue;
    if (!inside(s.*b, x, y)) DrawNormal(s.*b);  // slid off: the button pops up
    return;
  }
}

void StylusUp(uint32_t x, uint32_t y) {
  if (drawingSuppressed()) return;
  Skin& s = theSkin;
  if (s.SeekButton.Pushed) {
    // Ends the drag; until then FollowPlayback leaves the seek button alone.
    s.SeekButton.Pushed = 0;
    return detail::seekPercent(dragPercent(seekBar()));
  }
  if (s.VolumeButton.Pushed) {
    s.VolumeButton.Pushed = 0;
    return setDeviceVolume(dragPercent(volumeBar()));
  }
  static const CommandButton kAtLift[] = {
      {&Skin::StopButton, kCommandStop}, {&Skin::PlaylistButton, kCommandPlayAll},
      {&Skin::OpenButton, kCommandOpenFile}, {&Skin::NextButton, kCommandNext},
      {&Skin::PrevButton, kCommandPrevious}};
  for (const CommandButton& b : kAtLift) {
    if (!inside(s.*b.element, x, y)) continue;
    DrawNormal(s.*b.element);
    return sendCommand(b.command);
  }
  if (inside(s.SeekArea, x, y)) {
    Bar bar = seekBar();
    if (bar.length() <= 0) return;
    // This also moves the button, so it has to come before the redraw.
    detail::seekPercent(tapPercent(bar, x, y));
    bar.redraw();
    // The redraw has just set the flag. Left at 1, the next StylusMove would drag the button and
    // FollowPlayback would stop moving it.
    s.SeekButton.Pushed = 0;
    return;
  }
  if (inside(s.VolumeArea, x, y)) {
    Bar bar = volumeBar();
    if (bar.length() <= 0) return;
    setDeviceVolume(tapPercent(bar, x, y));
    bar.redraw();
    // Cleared for the same reason as the seek button: a finished tap must not look like a drag.
    s.VolumeButton.Pushed = 0;
  }
}

void PlaceVolumeButton() {
  plat::DWORD volume = 0;
  plat::waveOutGetVolume(nullptr, &volume);
  // Only the low half, the left channel, is read. 65535 gives 100 and 0x7FFF gives 49, since the
  // division truncates.
  int64_t v = int64_t{volume & 0xFFFF} * 100 / 65535;
  Skin& s = theSkin;
  int64_t sign = s.VolumeButton.StepSign;
  if (s.VolumeArea.Vertical)
    s.VolumeButton.Top = clampTo32(s.VolumeArea.Top + sign * s.VolumeArea.Height * v / 100);
  else
    s.VolumeButton.Left =
        clampTo32(s.VolumeArea.Left + (int64_t{s.VolumeArea.Width} - s.VolumeButton.Width) * sign * v / 100);
}

void FollowPlayback() {
  Skin& s = theSkin;
  bool full = layout.fullScreenVideo.load(std::memory_order_acquire) != 0;
  // In full screen the bar follows only while paused and not fast-forwarding. During a drag it
  // stays still, so playback does not pull the button from under the stylus.
  if ((full && (!detail::paused() || detail::fastForward())) || s.SeekButton.Pushed) return;
  double q = detail::position();
  auto place = [](double v) {
    // NaN and infinities become 0, and the value is clamped before the cast because converting an
    // out-of-range double to an integer is undefined.
    if (!std::isfinite(v)) return 0;
    return clampTo32(static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
  };
  SkinElement& area = s.SeekArea;
  SkinElement& button = s.SeekButton;
  if (area.Vertical)
    button.Top = place(static_cast<double>(button.StepSign) * area.Height * q * 0.01 + area.Top);
  else
    button.Left = place(static_cast<double>(area.Width) * button.StepSign * q * 0.01 + area.Left);
  // Keeps the button's far edge inside the area near the end of playback; both axes are checked
  // whatever the bar's direction.
  if (int64_t{button.Top} + button.Height > int64_t{area.Top} + area.Height)
    button.Top = clampTo32(int64_t{area.Top} + area.Height - button.Height);
  if (int64_t{button.Left} + button.Width > int64_t{area.Left} + area.Width)
    button.Left = clampTo32(int64_t{area.Left} + area.Width - button.Width);
  DrawNormal(area);
  DrawPushed(button);
  // DrawPushed was used only for its look. With the flag left set, the next call would take it for
  // a drag and return early.
  button.Pushed = 0;
  if (s.InfoView.ScrollText == 1) {
    detail::WindowDC dc;
    DrawTitle(dc.get());
  }
  if (s.Time.Width != 0) {
    detail::WindowDC dc;
    DrawTime(dc.get());
  }
}

}  // namespace skin
