// The main window's WM_COMMAND: the chapter rule, then the command table.
// Chapter items carry a mark in the high 16 bits of their identifier
// (resources.h), which tells chapter 2 of three (40061) from "KeyLock".
#include "app/commands.h"

#include <string>

#include "app/app_state.h"
#include "app/commands_internal.h"
#include "app/device_settings.h"
#include "app/resources.h"
#include "engine/engine.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "skin/controls.h"

namespace app {

MediaInfo* openMediaInfo() { return engine::playback.mediaInfo.load(); }

bool fileWithVideo() {
  MediaInfo* info = openMediaInfo();
  return info && info->frameCount > 0;
}

void drawForToggle(skin::SkinElement& button, uint8_t optionNow) {
  if (optionNow) skin::DrawNormal(button);
  else skin::DrawPushed(button);
}

void* barMenu() {
  if (!window.menuBar) return nullptr;
  return reinterpret_cast<void*>(plat::SendMessage(window.menuBar, plat::SHCMBM_GETMENU, 0, 0));
}

void dropBacklightOption() {
  if (!settings.keepBacklight) return;
  ToggleOption(kCmdBacklight, &settings.keepBacklight);
  SetBacklightHold(settings.keepBacklight != 0);
}

void updateMenuItems() {
  auto menu = static_cast<plat::HMENU>(barMenu());
  if (!menu) return;
  // Jump To works only while a file is open.
  plat::EnableMenuItem(menu, kCmdJumpTo, plat::MF_BYCOMMAND | (openMediaInfo() ? plat::MF_ENABLED : plat::MF_GRAYED));
}

uint32_t ShowOptionMark(uint32_t command, uint8_t value) {
  plat::hostLog("[Option] " + std::to_string(command) + (value ? " checked" : " unchecked"));
  auto menu = static_cast<plat::HMENU>(barMenu());
  if (!menu) return plat::MF_ERROR;
  return plat::CheckMenuItem(menu, command, plat::MF_BYCOMMAND | (value ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

uint32_t ToggleOption(uint32_t command, uint8_t* option) {
  *option = *option ? 0 : 1;
  return ShowOptionMark(command, *option);
}

namespace {

// The chapter rule: chapter k of n has the command 40060 + n - k.
void chapterRule(uint32_t id, bool chapterItem) {
  MediaInfo* info = openMediaInfo();
  if (!info) return;
  // A bare 40061 is "KeyLock"; from the menu a chapter item carries its mark.
  if (id == kCmdKeyLock && !chapterItem) return;
  int32_t n = info->chapterCount;
  if (id > kCmdEndOfChapters && id <= kCmdEndOfChapters + static_cast<uint32_t>(n > 0 ? n : 0))
    engine::seekTo(n - static_cast<int32_t>(id - kCmdEndOfChapters), true, false);
}

CommandHandler findHandler(uint32_t id) {
  for (size_t i = 0; i < kPlaybackRowCount; ++i)
    if (kPlaybackRows[i].id == id) return kPlaybackRows[i].handler;
  for (size_t i = 0; i < kDialogRowCount; ++i)
    if (kDialogRows[i].id == id) return kDialogRows[i].handler;
  return nullptr;
}

}  // namespace

plat::LRESULT onCommand(plat::HWND w, plat::WPARAM wParam, plat::LPARAM lParam) {
  const uint32_t id = static_cast<uint32_t>(wParam) & 0xFFFF;
  const bool chapterItem = (static_cast<uint32_t>(wParam) & kChapterItemMark) != 0;
  chapterRule(id, chapterItem);
  // A chapter item's number means nothing more: its table row (40061,
  // "KeyLock") belongs to the other item.
  CommandHandler handler = chapterItem ? nullptr : findHandler(id);
  if (!handler) return plat::DefWindowProc(w, plat::WM_COMMAND, wParam, lParam);
  handler(w);
  return 0;
}

}  // namespace app
