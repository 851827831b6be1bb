// Temporary command and key handlers until the menu commands and the keypad
// join the program: "Exit", the media-file open command and play/pause.
// Every other command gets default processing.
#include "app/commands.h"

#include "app/app_state.h"
#include "app/resources.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "playlist/open_command.h"
#include "engine/engine.h"

namespace app {

plat::LRESULT onCommand(plat::HWND w, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (wParam) {
    case kCmdExit:
      plat::DestroyWindow(w);
      return 0;
    case kCmdOpenFile:
      playlist::OpenCommand(w, playlist::OpenMode::MediaFile);
      return 0;
    case 40004:
      engine::playPauseButton();
      return 0;
    default:
      break;
  }
  return plat::DefWindowProc(w, plat::WM_COMMAND, wParam, lParam);
}

plat::LRESULT onKeyDown(plat::HWND, plat::WPARAM, plat::LPARAM) { return 0; }

plat::LRESULT onKeyUp(plat::HWND w, plat::WPARAM wParam, plat::LPARAM lParam) {
  return plat::DefWindowProc(w, plat::WM_KEYUP, wParam, lParam);
}

uint32_t ToggleOption(uint32_t command, uint8_t* option) {
  *option = *option ? 0 : 1;
  if (!window.menuBar) return plat::MF_ERROR;
  auto menu = reinterpret_cast<plat::HMENU>(plat::SendMessage(window.menuBar, plat::SHCMBM_GETMENU, 0, 0));
  return plat::CheckMenuItem(menu, command,
                             plat::MF_BYCOMMAND | (*option ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

}  // namespace app
