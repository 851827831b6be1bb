/*
 * Connects the engine's UI calls to the skin's drawing and layout code. Calls that take a button
 * first go through element() to find the skin element to act on. The layout getters load atomics
 * when called, not when the table is filled, so a later layout pass shows up without refilling it.
 */
#include "skin/ui_ops.h"

#include "skin/controls.h"
#include "skin/layout.h"
#include "skin/text.h"

namespace skin {
namespace {

SkinElement& element(engine::SkinButton button) {
  return button == engine::SkinButton::FFWDButton ? theSkin.FFWDButton : theSkin.PlayButton;
}

// DrawTitle runs even when GetDC gives nothing; only the release depends on a context, and it
// needs the window that context came from.
void drawTitleOnWindow() {
  plat::HWND window = windowLink().mainWindow;
  plat::HDC dc = plat::GetDC(window);
  DrawTitle(dc);
  if (dc) plat::ReleaseDC(window, dc);
}

}  // namespace

void fillUiOps(engine::UiOps& ops) {
  ops.DrawPushed = [](engine::SkinButton b) { DrawPushed(element(b)); };
  ops.DrawNormal = [](engine::SkinButton b) { DrawNormal(element(b)); };
  ops.IsPushed = [](engine::SkinButton b) { return element(b).Pushed != 0; };
  ops.ClearPushed = [](engine::SkinButton b) { element(b).Pushed = 0; };
  ops.LayOutPicture = [] { LayOutPicture(); };
  ops.LayOutLists = LayOutLists;
  ops.ShowBars = ShowBars;
  ops.Repaint = Repaint;
  ops.originOffset = [] { return layout.originOffset.load(std::memory_order_acquire); };
  ops.rowGap = [] { return layout.rowGap.load(std::memory_order_acquire); };
  ops.pictureTop = [] { return layout.pictureTop.load(std::memory_order_acquire); };
  ops.pictureLeft = [] { return layout.pictureLeft.load(std::memory_order_acquire); };
  ops.fullScreenVideo = [] { return layout.fullScreenVideo.load(std::memory_order_acquire) != 0; };
  ops.setFullScreenVideo = [](bool on) { layout.fullScreenVideo.store(on ? 1 : 0, std::memory_order_release); };
  ops.UpdateTitle = UpdateTitle;
  ops.DrawTitle = drawTitleOnWindow;
}

}  // namespace skin
