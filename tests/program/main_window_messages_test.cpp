// Messages of the main window procedure that need no skin or playback:
// presentMode following menus, focus and painting, painting before the menu
// bar exists, and the busy cursor.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/main_window.h"
#include "engine/state.h"
#include "platform/window.h"

namespace app {
namespace {

plat::LRESULT plainProc(plat::HWND w, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

class MainWindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::WNDCLASS c{0, plainProc, u"MainWindowMessagesTest"};
    plat::RegisterClass(&c);
    w = plat::CreateWindowEx(0, u"MainWindowMessagesTest", u"", plat::WS_VISIBLE, 0, 0, 176, 220, nullptr, 0,
                             nullptr);
    ASSERT_NE(w, nullptr);
    window.mainWindow = w;
  }
  void TearDown() override {
    plat::DestroyWindow(w);
    window = WindowState{};
    setPresentMode(0);
  }
  plat::HWND w = nullptr;
};

TEST_F(MainWindowMessages, PresentModeFollowsMenusAndFocus) {
  setPresentMode(2);
  EXPECT_EQ(mainWindowProc(w, plat::WM_INITMENUPOPUP, 0, 0), 0);
  EXPECT_EQ(presentMode(), 0);  // no video over an open menu
  EXPECT_EQ(mainWindowProc(w, plat::WM_SETFOCUS, 0, 0), 0);
  EXPECT_EQ(presentMode(), 2);
  mainWindowProc(w, plat::WM_INITMENUPOPUP, 0, 0);
  EXPECT_EQ(mainWindowProc(w, kMsgListFocus, 0, 0), 0);
  EXPECT_EQ(presentMode(), 2);
}

TEST_F(MainWindowMessages, APaintBeforeTheMenuBarExistsPaintsNothing) {
  setPresentMode(0);
  EXPECT_EQ(mainWindowProc(w, plat::WM_PAINT, 0, 0), 0);
  EXPECT_EQ(presentMode(), 0);  // returned at once, before the end of painting
}

TEST_F(MainWindowMessages, TheBusyCursorIsShownAndTheOldOneComesBack) {
  plat::HCURSOR arrow = plat::LoadCursor(nullptr, plat::IDC_ARROW);
  plat::HCURSOR wait = plat::LoadCursor(nullptr, plat::IDC_WAIT);
  plat::SetCursor(arrow);
  EXPECT_EQ(mainWindowProc(w, kMsgBusyCursor, 0, 1), 0);
  EXPECT_EQ(plat::SetCursor(wait), wait);
  EXPECT_EQ(mainWindowProc(w, kMsgBusyCursor, 0, 0), 0);
  EXPECT_EQ(plat::SetCursor(arrow), arrow);
}

// The keep-awake timer presses Shift (down and up) only while a playback
// runs unpaused.
TEST_F(MainWindowMessages, TheKeepAwakeTimerPressesShiftWhilePlaybackRuns) {
  plat::SetFocus(w);
  auto shiftPresses = [&] {
    int presses = 0;
    plat::MSG m;
    while (plat::PeekMessage(&m, w, 0, 0, plat::PM_REMOVE))
      if ((m.message == plat::WM_KEYDOWN || m.message == plat::WM_KEYUP) && m.wParam == plat::VK_SHIFT) ++presses;
    return presses;
  };
  shiftPresses();
  struct Case {
    plat::DWORD threadId;
    uint8_t paused;
    int presses;
  } cases[] = {{1234, 0, 2}, {1234, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    engine::playback.playbackThreadId.store(c.threadId);
    engine::playback.paused.store(c.paused);
    mainWindowProc(w, plat::WM_TIMER, kTimerKeepAwake, 0);
    EXPECT_EQ(shiftPresses(), c.presses) << c.threadId << " " << int(c.paused);
  }
  engine::playback.playbackThreadId.store(0);
  engine::playback.paused.store(0);
}

}  // namespace
}  // namespace app
