// The engine's UI table and the skin's window link, filled with the real
// operations: the skin's buttons, layout and title, the playlist, the
// backlight hold and the menu bar.
#include "app/ui_link.h"

#include "app/app_state.h"
#include "app/commands.h"
#include "app/device_settings.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "engine/engine.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "skin/controls.h"
#include "skin/layout.h"
#include "skin/skin.h"
#include "skin/text.h"
#include "skin/ui_ops.h"

namespace app {

namespace {

plat::HMENU barMenu() {
  if (!window.menuBar) return nullptr;
  // The shell's menu bar is a window of its own, so its menu handle is asked for by message.
  return reinterpret_cast<plat::HMENU>(plat::SendMessage(window.menuBar, plat::SHCMBM_GETMENU, 0, 0));
}

// Chapter items carry the chapter mark in their identifier (resources.h):
// the item before which one goes is "(End of List)" or an earlier chapter.
uint32_t chapterItemId(uint32_t command) {
  // The end item keeps its plain number because the menus were registered with it. A chapter gets
  // the mark: 40061 is 0x9C7D and becomes 0x19C7D, whose low 16 bits are still 0x9C7D.
  return command == kCmdEndOfChapters ? command : command | kChapterItemMark;
}

// MF_BYCOMMAND puts the new item in front of the one named, also inside sub-menus, so the handle
// of the whole bar menu is enough. Both numbers pass through chapterItemId; an unmarked 40061
// would match KeyLock. A null menu, as barMenu gives without a bar, returns false.
bool insertChapterItem(void* menu, uint32_t beforeCommand, uint32_t command, const char16_t* text) {
  auto* m = static_cast<plat::HMENU>(menu);
  if (!m) return false;
  return plat::InsertMenu(m, chapterItemId(beforeCommand), plat::MF_BYCOMMAND | plat::MF_STRING,
                          chapterItemId(command), text);
}

// Needs the same marking as the insertion, or deleting the first chapter would remove KeyLock
// instead.
bool deleteChapterItem(void* menu, uint32_t command) {
  auto* m = static_cast<plat::HMENU>(menu);
  return m && plat::DeleteMenu(m, chapterItemId(command), plat::MF_BYCOMMAND);
}

}  // namespace

// The playlist's entries of the table (playlist_link.cpp).
void fillPlaylistOps(engine::UiOps& ops);

// The skin's link is a shared object changed in place, while the engine's is filled as a local and
// handed over complete by setEngineLink. The window's menu bar, surface and frame lock must
// therefore be set up before this call.
void linkEngine(plat::HWND w) {
  skin::WindowLink& link = skin::windowLink();
  link.mainWindow = w;
  link.menuBar = window.menuBar;
  link.memoryDC = window.memoryDC;
  link.settings = &settings;
  link.shFullScreen = start.fullScreen;
  link.listProcedure = listWindowProc;
  link.playlistIndex = playlistIndex;
  link.playlistLast = playlistLast;
  // Looks up the main window when the button is pressed, not when the link is made.
  link.playPauseButton = [] { playPauseOrStart(window.mainWindow); };

  engine::EngineLink e;
  // The skin fills its entries first, then the playlist, then the lines below; where two set the
  // same entry, the later one stands.
  skin::fillUiOps(e.ui);
  fillPlaylistOps(e.ui);
  e.ui.SetBacklightHold = [](bool on) { SetBacklightHold(on); };
  e.ui.menuBarMenu = [] { return static_cast<void*>(barMenu()); };
  e.ui.InsertChapterItem = insertChapterItem;
  e.ui.DeleteChapterItem = deleteChapterItem;
  e.ui.DrawMenuBar = [] { if (window.menuBar) plat::DrawMenuBar(window.menuBar); };
  e.ui.EnableMenuBar = [](bool on) { if (window.menuBar) plat::EnableWindow(window.menuBar, on); };
  e.settings = &settings;
  e.mainWindow = w;
  e.frameLock = &window.frameLock;
  e.oem740Or750 = window.Oem740Or750;
  engine::setEngineLink(e);
  linkPlaylist(w);
}

// Copies the current link, clears the lock alone and sets it again, so the UI table, settings and
// window stay linked.
void unlinkEngine() {
  engine::EngineLink e = engine::link();
  e.frameLock = nullptr;
  engine::setEngineLink(e);
}

// Sets the part of the skin's link that ApplySkin may need at start; menuBar, memoryDC and
// playPauseButton are left to linkEngine.
void applyStartSkin(plat::HWND w) {
  // The skin keeps the window's surface and settings from the start.
  skin::WindowLink& link = skin::windowLink();
  link.mainWindow = w;
  link.settings = &settings;
  link.listProcedure = listWindowProc;
  link.playlistIndex = playlistIndex;
  link.playlistLast = playlistLast;
  link.shFullScreen = start.fullScreen;
  char16_t path[skin::kSkinPathChars] = {};
  if (engine::session.skinOverridePath[0] != 0) {
    // The configured path is saved around ApplySkin and put back afterwards, so an override for
    // this session does not replace the skin kept in the settings.
    char16_t kept[skin::kSkinPathChars];
    plat::wcopy(kept, plat::wview(settings.skinPath));
    plat::wcopy(path, plat::wview(engine::session.skinOverridePath));
    skin::ApplySkin(path, w);
    plat::wcopy(settings.skinPath, plat::wview(kept));
  } else {
    plat::wcopy(path, plat::wview(settings.skinPath));
    skin::ApplySkin(path, w);
  }
}

// A list without a saved procedure is skipped, since there is nothing to put back. The playlist's
// list also depends on playlistShown; the media info list does not.
void restoreListProcedures(bool playlistShown) {
  skin::Lists& l = skin::lists;
  if (playlistShown && l.PlaylistList && l.playlistPrevious)
    plat::SetWindowLong(l.PlaylistList, plat::GWL_WNDPROC, reinterpret_cast<intptr_t>(l.playlistPrevious));
  if (l.MediaInfoList && l.mediaInfoPrevious)
    plat::SetWindowLong(l.MediaInfoList, plat::GWL_WNDPROC, reinterpret_cast<intptr_t>(l.mediaInfoPrevious));
}

void killSeekTick(plat::HWND w) { plat::KillTimer(w, kTimerSeekTick); }
void followPlayback() { skin::FollowPlayback(); }
void drawPlayButtonNormal() { skin::DrawNormal(skin::theSkin.PlayButton); }

void onStylus(uint32_t msg, plat::LPARAM lParam) {
  // The message packs x in the low and y in the high 16 bits: 0x00320064 gives x 100 and y 50.
  uint32_t x = static_cast<uint32_t>(lParam) & 0xFFFF;
  uint32_t y = (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF;
  if (msg == plat::WM_MOUSEMOVE) skin::StylusMove(x, y);
  if (msg == plat::WM_LBUTTONDOWN) skin::StylusDown(x, y);
  if (msg == plat::WM_LBUTTONUP) skin::StylusUp(x, y);
}

plat::HWND playlistList() { return skin::lists.PlaylistList; }

void startUpState() {
  // A zero in the first place is enough to make the path empty; the title is updated after that.
  engine::session.currentPath[0] = 0;
  skin::UpdateTitle();
}

void repaintWhole() {
  // Lets runPlayer call this before it has checked that the window was created.
  if (window.mainWindow) skin::Repaint(true);
}

void addPlaylistItem(plat::WView path) {
  char16_t line[skin::kLineChars];
  plat::wcopy(line, path);
  skin::AddPlaylistItem(line, -1);
}

}  // namespace app
