// The procedure both list views get: focus changes reach the main window as
// 1325 / 1326 (a list losing the focus to the main window itself changes
// nothing), keys go to the main window and key releases stop at the list.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/controls.h"
#include "platform/window.h"

namespace app {
namespace {

std::vector<uint32_t> seen;

plat::LRESULT recordingProc(plat::HWND w, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (msg >= plat::WM_KEYDOWN || msg == plat::WM_SETFOCUS || msg == plat::WM_KILLFOCUS) seen.push_back(msg);
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

TEST(ListProcedure, FocusAndKeysGoToTheMainWindow) {
  plat::WNDCLASS c{0, recordingProc, u"ListProcedureTest"};
  plat::RegisterClass(&c);
  plat::HWND main = plat::CreateWindowEx(0, u"ListProcedureTest", u"Main", plat::WS_VISIBLE, 0, 0, 176, 220,
                                         nullptr, 0, nullptr);
  plat::HWND other = plat::CreateWindowEx(0, u"ListProcedureTest", u"Other", plat::WS_VISIBLE, 0, 0, 176, 220,
                                          nullptr, 0, nullptr);
  plat::HWND list = plat::CreateWindowEx(0, plat::WC_LISTVIEW, u"", plat::WS_CHILD | plat::WS_VISIBLE |
                                         plat::LVS_REPORT, 0, 0, 176, 100, main, 1, nullptr);
  ASSERT_NE(list, nullptr);
  window.mainWindow = main;
  plat::SetForegroundWindow(main);
  ASSERT_EQ(plat::GetActiveWindow(), main);
  seen.clear();

  EXPECT_EQ(listWindowProc(list, plat::WM_SETFOCUS, 0, 0), 0);
  EXPECT_EQ(listWindowProc(list, plat::WM_KILLFOCUS, 0, 0), 0);  // the main window stays active
  EXPECT_EQ(listWindowProc(list, plat::WM_KEYDOWN, 0x35, 1), 0);
  EXPECT_EQ(listWindowProc(list, plat::WM_KEYUP, 0x35, 1), 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgListFocus, plat::WM_KEYDOWN}));

  plat::SetForegroundWindow(other);
  ASSERT_EQ(plat::GetActiveWindow(), other);
  seen.clear();
  listWindowProc(list, plat::WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgListFocusLost}));

  plat::DestroyWindow(other);
  plat::DestroyWindow(main);
  window = WindowState{};
}

}  // namespace
}  // namespace app
