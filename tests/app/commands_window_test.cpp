// Commands run on a window of their own: Configure starts and stops the
// keep-awake timer with the backlight option and switches the hold; Jump To
// shows the input panel and its button around the dialog and hides them
// after; the chapter mark keeps a chapter item from being "KeyLock".
#include <cstring>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/device_settings.h"
#include "app/resources.h"
#include "engine/state.h"
#include "platform/device.h"
#include "platform/menu.h"
#include "tests/platform_controls/controls_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using namespace plat;

class CommandsOnAWindow : public lvx_test_controls::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    app::resetAppState();
    engine::resetState();
    app::settings.keepBacklight = 0;
    main = makeOwner(0, 0, 176, 200);
    app::window.mainWindow = main;
    app::start.fullScreen = &SHFullScreen;
  }
  void TearDown() override {
    engine::playback.mediaInfo.store(nullptr);
    app::resetAppState();
    ControlsTest::TearDown();
  }
  lvx::test::TempHome home;
  HWND main = nullptr;
};

TEST_F(CommandsOnAWindow, ConfigureStartsAndStopsTheKeepAwakeTimerWithTheBacklightOption) {
  // The dialog, answered OK as it opens, leaves the option as it is.
  app::settings.keepBacklight = 1;
  host::queueScriptedAnswer(IDOK);
  app::onCommand(main, app::kCmdConfigure, 0);
  EXPECT_NE(app::window.keepAwakeTimer, 0u);
  EXPECT_TRUE(idleHoldWanted()) << "the hold follows the option";
  uintptr_t first = app::window.keepAwakeTimer;
  host::queueScriptedAnswer(IDOK);
  app::onCommand(main, app::kCmdConfigure, 0);
  EXPECT_EQ(app::window.keepAwakeTimer, first) << "a running timer is kept";
  app::settings.keepBacklight = 0;
  host::queueScriptedAnswer(IDCANCEL);
  app::onCommand(main, app::kCmdConfigure, 0);
  EXPECT_EQ(app::window.keepAwakeTimer, 0u);
  EXPECT_FALSE(KillTimer(main, app::kTimerKeepAwake)) << "the timer was killed";
  EXPECT_FALSE(idleHoldWanted());
}

TEST_F(CommandsOnAWindow, JumpToIsEnabledOnlyWhileAFileIsOpen) {
  app::registerResources();
  SHMENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  bar.hwndParent = main;
  bar.nToolBarId = app::kMenuMain;
  ASSERT_TRUE(SHCreateMenuBar(&bar));
  app::window.menuBar = bar.hwndMB;
  auto menu = reinterpret_cast<HMENU>(SendMessage(bar.hwndMB, SHCMBM_GETMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  auto grayed = [&] { return (GetMenuState(menu, app::kCmdJumpTo, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  EXPECT_TRUE(grayed()) << "nothing open at the start";
  MediaInfo info{};
  engine::playback.mediaInfo.store(&info);
  app::updateMenuItems();
  EXPECT_FALSE(grayed());
  engine::playback.mediaInfo.store(nullptr);
  app::updateMenuItems();
  EXPECT_TRUE(grayed());
  // The readers of both ship: URL and Receive are never grayed.
  EXPECT_EQ(GetMenuState(menu, app::kCmdUrl, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(menu, app::kCmdReceive, MF_BYCOMMAND) & MF_GRAYED, 0u);
  DestroyWindow(bar.hwndMB);
  app::window.menuBar = nullptr;
}

TEST_F(CommandsOnAWindow, JumpToShowsTheInputPanelAroundTheDialog) {
  MediaInfo info{};
  info.frameCount = 100;
  info.framesPerSecond = 10;
  engine::playback.mediaInfo.store(&info);
  SHFullScreen(main, SHFS_HIDESIPBUTTON);
  bool panelDuring = false, buttonDuring = false;
  lvx_test_controls::owner().onTimer = [&] {
    panelDuring = inputPanelShown();
    buttonDuring = inputPanelButtonVisible();
    press(VK_F2);
  };
  SetTimer(main, 1, 10, nullptr);
  app::onCommand(main, app::kCmdJumpTo, 0);
  KillTimer(main, 1);
  EXPECT_TRUE(panelDuring);
  EXPECT_TRUE(buttonDuring);
  EXPECT_FALSE(inputPanelShown());
  EXPECT_FALSE(inputPanelButtonVisible());
  // Without an open file there is no dialog at all.
  engine::playback.mediaInfo.store(nullptr);
  host::queueScriptedAnswer(IDOK);  // would answer a dialog if one came
  app::onCommand(main, app::kCmdJumpTo, 0);
  EXPECT_EQ(host::takeScriptedAnswer(), IDOK) << "no dialog took the answer";
}

TEST_F(CommandsOnAWindow, AChapterItemIsNotKeyLockButABare40061Is) {
  app::onCommand(main, app::kCmdKeyLock | app::kChapterItemMark, 0);
  EXPECT_EQ(app::window.KeyLock, 0) << "nothing open: no chapter, and no key lock either";
  app::onCommand(main, app::kCmdKeyLock, 0);
  EXPECT_EQ(app::window.KeyLock, 1);
  app::onKeyDown(main, VK_RETURN, 0);
  app::onKeyDown(main, 0x32, 0);
  EXPECT_EQ(app::window.KeyLock, 0) << "key 2 unlocks";
}

}  // namespace
