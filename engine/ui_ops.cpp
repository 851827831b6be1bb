/*
 * Keeps the application's link and connects the engine both ways: setEngineLink builds the video
 * layer's link from it, and a call posted by a worker comes back through the window procedure to
 * runUiCall. The stored link has no lock, so it must be set before other threads read it.
 */
#include "engine/ui_ops.h"

#include "engine/internal.h"
#include "platform/window.h"
#include "shell/settings.h"
#include "video/presentation.h"

namespace engine {

namespace {
EngineLink current;
// Gives settings() and the video layer the same valid record when the link carries no settings.
Settings fallbackSettings{};

int16_t originRow() { return current.ui.pictureTop ? current.ui.pictureTop() : 0; }
int16_t originColumn() { return current.ui.pictureLeft ? current.ui.pictureLeft() : 0; }
void repaintPicture() {
  if (current.ui.Repaint) {
    current.ui.Repaint(false);
  } else if (current.mainWindow) {
    // SendMessage returns only after the window has handled the message, unlike the posted calls
    // below.
    plat::SendMessage(current.mainWindow, plat::WM_PAINT, 0, 1);
  }
}
}  // namespace

void setEngineLink(const EngineLink& link) {
  current = link;
  video::PresentationLink video;
  video.settings = link.settings ? link.settings : &fallbackSettings;
  video.frameLock = link.frameLock;
  video.counters = &playback.counters;
  video.oem740Or750 = link.oem740Or750;
  video.readNextFrame = readNextFrame;
  video.readVideoFrame = lockedReadVideoFrame;
  video.compressedFrameBuffer = media::compressedFrameBuffer;
  video.originRow = originRow;
  video.originColumn = originColumn;
  video.repaintPicture = repaintPicture;
  video::setPresentationLink(video);
}

const EngineLink& link() { return current; }
Settings& settings() { return current.settings ? *current.settings : fallbackSettings; }

void postUiCall(UiCall call, intptr_t argument) {
  if (!current.mainWindow) return;
  // The call's number travels in wParam: ShowBars with argument 1 arrives as 2 and 1, and runs
  // ShowBars(true).
  plat::PostMessage(current.mainWindow, kMsgEngineUiCall, static_cast<plat::WPARAM>(call),
                    argument);
}

void runUiCall(plat::WPARAM wParam, plat::LPARAM lParam) {
  const UiOps& ops = current.ui;
  switch (static_cast<UiCall>(wParam)) {
    case UiCall::UpdateTitle:
      if (ops.UpdateTitle) ops.UpdateTitle();
      break;
    case UiCall::ShowBars:
      if (ops.ShowBars) ops.ShowBars(lParam != 0);
      break;
  }
}

}  // namespace engine
