// Menus and the soft-key bar: check marks, grayed items, insert and delete by
// command, resources; the bar opening its menus on the soft keys and taps,
// WM_INITMENUPOPUP to the owner, keypad and stylus choosing an item, the
// chosen command as WM_COMMAND, and what the open menu looks like.
#include "tests/platform_controls/controls_fixture.h"

namespace lvx_test_controls {
namespace {

using namespace plat;

constexpr uint32_t kMenu = 906;
constexpr uint32_t kBar = 906;

// A small menu shaped like the player's: two drop-downs, grayed items,
// sub-menus, one id met twice.
void registerResources() {
  registerMenuResource(kMenu, {
      {MF_POPUP, 0, u"Settings", {
          {MF_GRAYED, 100, u"1) Filtering", {}},
          {MF_STRING, 101, u"2) Shuffle", {}},
          {MF_STRING, 102, u"3) Repeat", {}},
          {MF_SEPARATOR, 0, nullptr, {}},
          {MF_POPUP, 0, u"4) View", {{MF_STRING, 110, u"Playlist", {}}, {MF_STRING, 111, u"Media Info", {}}}},
          {MF_STRING, 161, u"KeyLock", {}},
      }},
      {MF_POPUP, 0, u"File", {
          {MF_POPUP, 0, u"Open", {{MF_STRING, 120, u"File", {}}, {MF_GRAYED, 121, u"URL", {}}}},
          {MF_POPUP, 0, u"Chapters", {{MF_GRAYED, 160, u"(End of List)", {}}}},
          {MF_STRING, 130, u"Help", {}},
          {MF_STRING, 102, u"Exit", {}},
      }},
  });
  registerStringResource(42, u"Settings");
  registerStringResource(25, u"File");
  registerSoftKeyBarResource(kBar, SoftKeyBarTemplate{kMenu, {
      {I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 42, 0},
      {I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 25, 1},
  }});
}

class MenuTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    registerResources();
  }
};

TEST_F(MenuTest, CheckMarksByCommandReachIntoSubMenusAndReportThePreviousState) {
  HMENU menu = LoadMenu(nullptr, kMenu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CheckMenuItem(menu, 111, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 111, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
  HMENU view = GetSubMenu(GetSubMenu(menu, 0), 4);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(GetMenuState(view, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 111, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_FALSE(GetMenuState(view, 1, MF_BYPOSITION) & MF_CHECKED);
  // No such command.
  EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND | MF_CHECKED), MF_ERROR);
  // The first item with a command, depth first: 102 in Settings, not Exit.
  CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_TRUE(GetMenuState(GetSubMenu(menu, 0), 2, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(GetSubMenu(menu, 1), 3, MF_BYPOSITION) & MF_CHECKED);
  // Grayed items come from the resource; EnableMenuItem reports and changes them.
  EXPECT_TRUE(GetMenuState(menu, 100, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 100, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, 100, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_EQ(CheckMenuItem(menu, 111, MF_BYCOMMAND | MF_CHECKED), MF_ERROR);
}

TEST_F(MenuTest, InsertBeforeACommandAndDeleteByCommand) {
  HMENU menu = LoadMenu(nullptr, kMenu);
  HMENU chapters = GetSubMenu(GetSubMenu(menu, 1), 1);
  ASSERT_NE(chapters, nullptr);
  // Three chapters, inserted the way the player lists them: before 160 + k
  // goes 161 + k with the text of chapter n - 1 - k.
  const char16_t* names[] = {u"Chapter 3", u"Chapter 2", u"Chapter 1"};
  for (uint32_t k = 0; k < 3; ++k)
    ASSERT_TRUE(InsertMenu(menu, 160 + k, MF_BYCOMMAND | MF_STRING, 161 + k, names[k]));
  // The first insert lands in Chapters; the later ones look for 161 and 162,
  // and 161 is met first as "KeyLock" in Settings.
  ASSERT_EQ(GetMenuItemCount(chapters), 2);
  EXPECT_EQ(GetMenuItemID(chapters, 0), 161u);
  EXPECT_EQ(GetMenuText(chapters, 0, MF_BYPOSITION), u"Chapter 3");
  EXPECT_EQ(GetMenuItemID(chapters, 1), 160u);
  HMENU settings = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemCount(settings), 8);
  EXPECT_EQ(GetMenuText(settings, 5, MF_BYPOSITION), u"Chapter 1");
  EXPECT_EQ(GetMenuText(settings, 6, MF_BYPOSITION), u"Chapter 2");
  EXPECT_EQ(GetMenuText(settings, 7, MF_BYPOSITION), u"KeyLock");

  EXPECT_TRUE(DeleteMenu(menu, 162, MF_BYCOMMAND));
  EXPECT_TRUE(DeleteMenu(menu, 163, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(settings), 6);
  EXPECT_FALSE(DeleteMenu(menu, 163, MF_BYCOMMAND));
  // Before a command that does not exist: nothing is inserted.
  EXPECT_FALSE(InsertMenu(menu, 555, MF_BYCOMMAND, 556, u"x"));
  // By position, past the end appends.
  EXPECT_TRUE(InsertMenu(chapters, 99, MF_BYPOSITION, 170, u"tail"));
  EXPECT_EQ(GetMenuItemID(chapters, 2), 170u);
  // A sub-menu deleted by position goes with its items.
  HMENU open = GetSubMenu(GetSubMenu(menu, 1), 0);
  EXPECT_TRUE(DeleteMenu(GetSubMenu(menu, 1), 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(open));
  EXPECT_EQ(GetMenuState(menu, 120, MF_BYCOMMAND), MF_ERROR);
  // A menu cannot become its own sub-menu.
  EXPECT_FALSE(AppendMenu(chapters, MF_POPUP, reinterpret_cast<uintptr_t>(menu), u"loop"));
  DestroyMenu(menu);
}

TEST_F(MenuTest, InsertingByCommandCannotMakeAMenuItsOwnSubMenu) {
  // Inserting before a command puts the item into the sub-menu that holds
  // the command, so that sub-menu is the one that must not end up inside
  // the new item's menu. A loop would make every search by command endless.
  HMENU menu = LoadMenu(nullptr, kMenu);
  HMENU settings = GetSubMenu(menu, 0);
  HMENU view = GetSubMenu(settings, 4);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(InsertMenu(menu, 110, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<uintptr_t>(settings), u"loop"));
  EXPECT_FALSE(InsertMenu(menu, 110, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<uintptr_t>(view), u"loop"));
  EXPECT_EQ(GetMenuItemCount(view), 2);
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), MF_ERROR);  // the search still ends
  // A sub-menu from elsewhere may still go before a command.
  HMENU other = CreatePopupMenu();
  AppendMenu(other, MF_STRING, 700, u"other");
  EXPECT_TRUE(InsertMenu(menu, 110, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<uintptr_t>(other), u"more"));
  EXPECT_EQ(GetSubMenu(view, 0), other);
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(other));
}

TEST_F(MenuTest, BarAnswersGetMenuAndBuildsItsButtonsFromResources) {
  HWND o = makeOwner();
  SHMENUBARINFO info{sizeof(SHMENUBARINFO), o, 0, kBar, nullptr, 0, 0, nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&info));
  ASSERT_NE(info.hwndMB, nullptr);
  auto menu = reinterpret_cast<HMENU>(SendMessage(info.hwndMB, SHCMBM_GETMENU, 0, 0));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(SHCMBM_GETMENU, 1426u);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuText(menu, 1, MF_BYPOSITION), u"File");
  RECT r = rectOf(info.hwndMB);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.bottom, 220);
  settle();
  // White soft-key labels on the bar.
  EXPECT_GT(countColor(RECT{0, 200, 88, 220}, onScreen(RGB(255, 255, 255))), 0);
  EXPECT_GT(countColor(RECT{88, 200, 176, 220}, onScreen(RGB(255, 255, 255))), 0);
  // A resource that does not exist makes no bar.
  SHMENUBARINFO missing{sizeof(SHMENUBARINFO), o, 0, 12345, nullptr, 0, 0, nullptr, 0};
  EXPECT_FALSE(SHCreateMenuBar(&missing));
  DestroyWindow(info.hwndMB);
  EXPECT_FALSE(IsMenu(menu));
}

class MenuBarTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    o = makeOwner();
    SHMENUBARINFO info{sizeof(SHMENUBARINFO), o, 0, kBar, nullptr, 0, 0, nullptr, 0};
    ASSERT_TRUE(SHCreateMenuBar(&info));
    bar = info.hwndMB;
    menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
    settle();
  }

  HWND popup() { return FindWindow(u"MenuPopup", nullptr); }

  HWND o = nullptr;
  HWND bar = nullptr;
  HMENU menu = nullptr;
};

TEST_F(MenuBarTest, KeypadChoosesAnItemAndTheOwnerGetsItsCommand) {
  struct Case {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> commands;
  };
  const Case cases[] = {
      // Left soft key opens Settings with its first item lit; Down, Enter.
      {{VK_F1, VK_DOWN, VK_RETURN}, {101}},
      // A grayed item is not chosen: the menu stays open until back.
      {{VK_F1, VK_RETURN, VK_ESCAPE}, {}},
      // Up from the first wraps to the last ("KeyLock"); separators are skipped.
      {{VK_F1, VK_UP, VK_RETURN}, {161}},
      // Enter on a sub-menu opens it rather than choosing anything.
      {{VK_F1, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, {110}},
      // Into a sub-menu with Right, back out with Left, then another item.
      {{VK_F2, VK_RIGHT, VK_LEFT, VK_DOWN, VK_DOWN, VK_RETURN}, {130}},
      {{VK_F2, VK_RETURN, VK_RETURN}, {120}},
      // Digits choose by number, separators not counted.
      {{VK_F1, 0x33}, {102}},
      {{VK_F1, 0x34, 0x32}, {111}},
      // The soft key closes its own menu; the other one switches menus.
      {{VK_F1, VK_F1}, {}},
      {{VK_F1, VK_F2, VK_DOWN, VK_DOWN, VK_RETURN}, {130}},
  };
  for (const Case& c : cases) {
    owner().commands.clear();
    owner().keys.clear();
    for (uint32_t k : c.keys) press(k);
    settle();
    EXPECT_EQ(openMenu(), nullptr);
    EXPECT_EQ(owner().commands, c.commands) << "case with " << c.keys.size() << " keys";
    EXPECT_TRUE(owner().keys.empty()) << "keys reached the window below the menu";
    EXPECT_EQ(popup(), nullptr);
  }
}

TEST_F(MenuBarTest, EveryMenuThatOpensIsAnnouncedToTheOwnerFirst) {
  std::vector<int> popupsWhenAnnounced;
  owner().onInitMenu = [&](HMENU) { popupsWhenAnnounced.push_back(popup() ? 1 : 0); };
  press(VK_F2);
  press(VK_RETURN);  // "Open"
  press(VK_RETURN);  // "File"
  settle();
  ASSERT_EQ(owner().menusOpened.size(), 2u);
  EXPECT_EQ(owner().menusOpened[0], GetSubMenu(menu, 1));
  EXPECT_EQ(owner().menusOpened[1], GetSubMenu(GetSubMenu(menu, 1), 0));
  // The first announcement comes before any menu is on the screen.
  EXPECT_EQ(popupsWhenAnnounced[0], 0);
  EXPECT_EQ(owner().commands, std::vector<uint32_t>{120});
}

TEST_F(MenuBarTest, TheSoftKeysGoToTheBarOfTheActiveWindow) {
  HWND second = makeOwner(0, 0, 176, 200);  // takes the focus, so it is active
  SHMENUBARINFO info{sizeof(SHMENUBARINFO), second, 0, kBar, nullptr, 0, 0, nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&info));
  auto secondMenu = reinterpret_cast<HMENU>(SendMessage(info.hwndMB, SHCMBM_GETMENU, 0, 0));
  press(VK_F2);
  press(VK_ESCAPE);
  settle();
  ASSERT_EQ(owner().menusOpened.size(), 1u);
  EXPECT_EQ(owner().menusOpened[0], GetSubMenu(secondMenu, 1));
  owner().menusOpened.clear();
  SetFocus(o);
  press(VK_F2);
  press(VK_ESCAPE);
  settle();
  ASSERT_EQ(owner().menusOpened.size(), 1u);
  EXPECT_EQ(owner().menusOpened[0], GetSubMenu(menu, 1));
}

TEST_F(MenuBarTest, ADisabledOrHiddenBarIgnoresTheSoftKeys) {
  EnableWindow(bar, false);
  press(VK_F1);
  settle();
  EXPECT_TRUE(owner().menusOpened.empty());
  EnableWindow(bar, true);
  ShowWindow(bar, SW_HIDE);
  press(VK_F1);
  settle();
  EXPECT_TRUE(owner().menusOpened.empty());
  ShowWindow(bar, SW_SHOW);
  press(VK_F1);
  press(VK_ESCAPE);
  settle();
  EXPECT_EQ(owner().menusOpened.size(), 1u);
}

TEST_F(MenuBarTest, StylusOpensAMenuAndTapsAnItem) {
  // Once the menu is up, tap its third item ("3) Repeat").
  owner().onInitMenu = [&](HMENU) { PostMessage(o, kPoke, 0, 0); };
  owner().onPoke = [&] {
    HWND p = popup();
    ASSERT_NE(p, nullptr);
    RECT r = rectOf(p);
    int itemHeight = (r.bottom - r.top - 2 - 5) / 5;  // five items and a separator
    tap(r.left + 20, r.top + 1 + 2 * itemHeight + itemHeight / 2);
  };
  tap(20, 210);
  settle();
  EXPECT_EQ(owner().commands, std::vector<uint32_t>{102});
  EXPECT_EQ(popup(), nullptr);

  // A tap beside the menu closes it without a command.
  owner().commands.clear();
  owner().onPoke = [&] { tap(100, 10); };
  tap(150, 210);
  settle();
  EXPECT_TRUE(owner().commands.empty());
  EXPECT_EQ(popup(), nullptr);
}

TEST_F(MenuBarTest, TheOpenMenuShowsCheckMarksGrayedItemsAndTheLitItem) {
  CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_CHECKED);
  DrawMenuBar(bar);
  RECT shown{};
  int black = 0, gray = 0, lit = 0, checkRow = 0, plainRow = 0;
  owner().onInitMenu = [&](HMENU) { PostMessage(o, kPoke, 0, 0); };
  owner().onPoke = [&] {
    // Let the menu paint, then look at it.
    MSG m;
    while (PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&m);
    HWND p = popup();
    ASSERT_NE(p, nullptr);
    shown = rectOf(p);
    int h = (shown.bottom - shown.top - 2 - 5) / 5;
    auto row = [&](int i) {
      int top = shown.top + 1 + i * h;
      return RECT{shown.left + 1, top, shown.right - 1, top + h};
    };
    RECT first = row(0);    // "1) Filtering", grayed and lit
    black = countColor(first, onScreen(RGB(0, 0, 0)));
    gray = countColor(first, onScreen(RGB(128, 128, 128)));
    lit = countColor(first, onScreen(ui::kHighlightColor));
    // The check-mark column of "3) Repeat" (checked) and "2) Shuffle" (not).
    RECT checkColumn = row(2);
    checkColumn.right = checkColumn.left + 11;
    checkRow = countColor(checkColumn, onScreen(RGB(0, 0, 0)));
    RECT plainColumn = row(1);
    plainColumn.right = plainColumn.left + 11;
    plainRow = countColor(plainColumn, onScreen(RGB(0, 0, 0)));
    press(VK_ESCAPE);
  };
  press(VK_F1);
  settle();
  EXPECT_EQ(shown.left, 0);
  EXPECT_EQ(shown.bottom, 200);
  EXPECT_GT(lit, 0);
  EXPECT_GT(gray, 0);
  EXPECT_EQ(black, 0);
  EXPECT_GT(checkRow, 4);
  EXPECT_EQ(plainRow, 0);
  // Closed: the owner painted what the menu uncovered.
  EXPECT_EQ(countColor(shown, onScreen(owner().paint)), (shown.right - shown.left) * (shown.bottom - shown.top));
}

TEST_F(MenuBarTest, ChangesWhileTheMenuIsOpenAreShown) {
  int checkedBefore = -1, checkedAfter = -1;
  owner().onInitMenu = [&](HMENU) { PostMessage(o, kPoke, 0, 0); };
  owner().onPoke = [&] {
    auto paintAll = [] {
      MSG m;
      while (PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&m);
    };
    paintAll();
    RECT r = rectOf(popup());
    int h = (r.bottom - r.top - 2 - 5) / 5;
    RECT column{r.left + 1, r.top + 1 + 2 * h, r.left + 12, r.top + 1 + 3 * h};
    checkedBefore = countColor(column, onScreen(RGB(0, 0, 0)));
    CheckMenuItem(menu, 102, MF_BYCOMMAND | MF_CHECKED);
    DrawMenuBar(bar);
    paintAll();
    checkedAfter = countColor(column, onScreen(RGB(0, 0, 0)));
    press(VK_ESCAPE);
  };
  press(VK_F1);
  settle();
  EXPECT_EQ(checkedBefore, 0);
  EXPECT_GT(checkedAfter, 4);
}

TEST_F(MenuBarTest, AMenuTallerThanTheScreenScrollsToTheLitItem) {
  // Thirty chapter items in front of "(End of List)".
  for (uint32_t k = 0; k < 30; ++k) {
    WString name = wformatString(u"Chapter %d", static_cast<int>(k));
    ASSERT_TRUE(InsertMenu(menu, 160, MF_BYCOMMAND | MF_STRING, 300 + k, name.c_str()));
  }
  int litRows = 0;
  RECT shown{};
  owner().onInitMenu = [&](HMENU opened) {
    if (opened == GetSubMenu(GetSubMenu(menu, 1), 1)) PostMessage(o, kPoke, 0, 0);
  };
  owner().onPoke = [&] {
    MSG m;
    while (PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&m);
    shown = rectOf(FindWindow(u"MenuPopup", nullptr));  // the top-most: Chapters
    for (int y = shown.top + 1; y < shown.bottom - 1; ++y)
      if (screenPixel(shown.left + 3, y) == onScreen(ui::kHighlightColor)) ++litRows;
    press(VK_RETURN);
  };
  press(VK_F2);
  press(VK_DOWN);
  press(VK_RETURN);  // opens Chapters
  for (int i = 0; i < 25; ++i) press(VK_DOWN);
  settle();
  EXPECT_EQ(owner().commands, std::vector<uint32_t>{325});
  EXPECT_LE(shown.bottom, 200);
  EXPECT_GE(shown.top, 0);
  EXPECT_GT(litRows, 8) << "the lit item is not on the screen";
}

}  // namespace
}  // namespace lvx_test_controls
