// The main window's creation and shutdown, in their fixed orders.
#include <cstring>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/device_settings.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "app/ui_link.h"
#include "engine/engine.h"
#include "platform/device.h"
#include "platform/gdi.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/waveout.h"
#include "shell/shell.h"

namespace app {

namespace {

bool oemIs740Or750() {
  // 200 bytes, as the device's call is made.
  char16_t oem[100] = {};
  plat::SystemParametersInfo(plat::SPI_GETOEMINFO, sizeof oem, oem, 0);
  plat::WView text = plat::wview(oem);
  return text.find(u"740") != plat::WView::npos || text.find(u"750") != plat::WView::npos;
}

void armStartTimer() {
  if (engine::session.currentPath[0] != 0) {
    plat::SetTimer(window.mainWindow, kTimerAutoStart, kAutoStartMs, nullptr);
  } else if (settings.lastFile[0] != 0 && settings.resumeLast) {
    // A stored name longer than the item buffer is never cut into another path.
    if (!plat::wcopy(engine::session.currentPath, plat::wview(settings.lastFile))) {
      engine::session.currentPath[0] = 0;
      plat::hostLog("[Resume] the last file's name is too long to open; not resumed");
      return;
    }
    engine::session.isStream.store(isStreamPath(plat::wview(engine::session.currentPath)) ? 1 : 0);
    plat::SetTimer(window.mainWindow, kTimerAutoResume, kAutoStartMs, nullptr);
  }
}

}  // namespace

void onCreate(plat::HWND w) {
  window.mainWindow = w;
  // 1. The skin: the command line's, keeping skinPath as it was, or skinPath.
  applyStartSkin(w);
  // 2. - 8.
  plat::HDC dc = plat::GetDC(w);
  window.Oem740Or750 = oemIs740Or750();
  plat::InitializeCriticalSection(&window.frameLock);
  window.memoryDC = plat::CreateCompatibleDC(dc);
  if (settings.keepBacklight)
    window.keepAwakeTimer = plat::SetTimer(w, kTimerKeepAwake, kKeepAwakeMs, nullptr);
  window.events = engine::openEvents();
  plat::ReleaseDC(w, dc);
  linkEngine(w);
  // 9. The frame buffer.
  plat::GXOpenDisplay(w, plat::GX_FULLSCREEN);
  // 10. Something to play: the command line's item, or the last file.
  armStartTimer();
  // 11. The backlight option keeps the value it was loaded with (flipping it
  // here would save the opposite at every exit, so the stored choice changed
  // on each start); its check mark is set to that value once the menu bar
  // exists (showStartOptions). The hold is not switched here.
  window.created = true;
}

void showStartOptions() { ShowOptionMark(kCmdBacklight, settings.keepBacklight); }

void onDestroy(plat::HWND w) {
  // 1.
  engine::session.windowClosing.store(1);
  // 2. The lists get their own procedures back.
  restoreListProcedures(settings.showPlaylist != 0);
  // 3. A video keeps its position; an audio-only item keeps the old one.
  MediaInfo* info = engine::playback.mediaInfo.load();
  if (info && info->frameCount > 0)
    settings.lastPosition = static_cast<int32_t>(engine::positionPercent());
  // 4. - 7.
  if (settings.muted) ApplyVolume();
  plat::DWORD volume = 0;
  plat::waveOutGetVolume(nullptr, &volume);
  settings.volume = volume;
  saveSettings(&settings);
  plat::waveOutSetVolume(nullptr, start.savedDeviceVolume);
  // 8. Playback stops before the display closes and the frame lock goes.
  engine::stopOrStart(w);
  // A playback that was already ending is waited for too: the frame lock and
  // the display must outlive every worker thread.
  while (engine::activeThreads() > 0) plat::Sleep(1);
  // 9. - 10.
  plat::GXCloseDisplay();
  if (window.memoryDC) plat::DeleteDC(window.memoryDC);
  window.memoryDC = nullptr;
  unlinkEngine();
  plat::DeleteCriticalSection(&window.frameLock);
  // 11. - 12.
  if (window.menuBar) plat::DestroyWindow(window.menuBar);
  window.menuBar = nullptr;
  freePlaylist();
  // 13.
  if (window.keepAwakeTimer) plat::KillTimer(w, kTimerKeepAwake);
  window.keepAwakeTimer = 0;
  killSeekTick(w);
  // 14. - 15.
  SetBacklightHold(false);
  engine::closeEvents(window.events);
  plat::PostQuitMessage(0);
}

}  // namespace app
