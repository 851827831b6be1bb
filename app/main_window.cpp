// The main window procedure: one switch that hands each message to its
// handler. Every message handled here returns 0, except WM_COMMAND, which
// returns what the command handler returns.
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/commands.h"
#include "app/resources.h"
#include "app/ui_link.h"
#include "engine/ui_ops.h"
#include "platform/window.h"
#include "skin/text.h"

namespace app {

plat::LRESULT mainWindowProc(plat::HWND w, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (msg) {
    case plat::WM_CREATE:
      onCreate(w);
      return 0;
    case plat::WM_DESTROY:
      onDestroy(w);
      return 0;
    case plat::WM_CLOSE:
      // Closing the desktop window (or a script's quit) is the "Exit" command,
      // so the shutdown runs and the settings are saved.
      return onCommand(w, kCmdExit, 0);
    case plat::WM_SETFOCUS:
    case kMsgListFocus:
      setPresentMode(2);
      return 0;
    case plat::WM_KILLFOCUS:
    case kMsgListFocusLost:
      onFocusLost(w);
      return 0;
    case plat::WM_PAINT:
      onPaint(w, wParam, lParam);
      return 0;
    case plat::WM_NOTIFY:
      onPlaylistClick(w, lParam);
      return 0;
    case plat::WM_HELP:
      onCommand(w, kCmdHelp, 0);
      return 0;
    case plat::WM_KEYDOWN:
      onKeyDown(w, wParam, lParam);
      return 0;
    case plat::WM_KEYUP:
      return onKeyUp(w, wParam, lParam);
    case plat::WM_COMMAND:
      return onCommand(w, wParam, lParam);
    case plat::WM_TIMER:
      onTimer(w, wParam);
      return 0;
    case plat::WM_INITMENUPOPUP:
      setPresentMode(0);  // no video is drawn over an open menu
      updateMenuItems();
      return 0;
    case kMsgBusyCursor:
      onBusyCursor(lParam);
      return 0;
    case kMsgPlaybackEnded:
      onPlaybackEnded(w, lParam);
      return 0;
    case kMsgEngineUiCall:
      engine::runUiCall(wParam, lParam);
      return 0;
    case kMsgRefreshPlaylist:
      refillPlaylist();
      return 0;
    case plat::WM_DROPFILES:
      onDroppedFile(w, wParam);
      return 0;
    default:
      break;
  }
  // The stylus messages go to the skin's controls.
  if (msg == plat::WM_MOUSEMOVE || msg == plat::WM_LBUTTONDOWN || msg == plat::WM_LBUTTONUP) {
    onStylus(msg, lParam);
    return 0;
  }
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

plat::LRESULT listWindowProc(plat::HWND list, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (msg) {
    case plat::WM_SETFOCUS:
      plat::SendMessage(window.mainWindow, kMsgListFocus, wParam, lParam);
      return 0;
    case plat::WM_KILLFOCUS:
      // Focus moving between the lists and the main window changes nothing.
      if (plat::GetActiveWindow() == window.mainWindow) return 0;
      plat::SendMessage(window.mainWindow, kMsgListFocusLost, wParam, lParam);
      return 0;
    case plat::WM_KEYDOWN:
      plat::SendMessage(window.mainWindow, plat::WM_KEYDOWN, wParam, lParam);
      return 0;
    case plat::WM_KEYUP:
      return 0;
    default:
      break;
  }
  plat::WNDPROC previous = skin::previousListProcedure(list);
  if (!previous) return plat::DefWindowProc(list, msg, wParam, lParam);
  return plat::CallWindowProc(previous, list, msg, wParam, lParam);
}

}  // namespace app
