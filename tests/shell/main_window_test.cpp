// The shell library's window entry: class and title, every message to the
// given procedure from creation on, and the soft-key menu bar from resource
// 106 that answers 1426 with its menu.
#include <gtest/gtest.h>

#include <vector>

#include "app/resources.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {

std::vector<uint32_t> seen;
plat::HWND* barSeenAtCreate = nullptr;
bool barExistedAtCreate = true;

plat::LRESULT recordingProc(plat::HWND w, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  seen.push_back(msg);
  if (msg == plat::WM_CREATE) barExistedAtCreate = *barSeenAtCreate != nullptr;
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

TEST(ShellWindow, CreatesTheNamedWindowThenItsMenuBar) {
  app::registerResources();
  const char16_t* actions[8] = {u"", u"Play", u"Stop", u"Fast Forward", u"Equalizer", u"Full Screen",
                                u"PlayerOptions.Rotate", u"Next Item"};
  plat::HWND bar = reinterpret_cast<plat::HWND>(uintptr_t{1});
  barSeenAtCreate = &bar;
  Settings settings{};
  plat::HWND w = createMainWindow(0, nullptr, plat::SW_SHOW, &settings, &bar, recordingProc, actions);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(plat::FindWindow(u"LumivexorClass", u"Lumivexor"), w);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), plat::WM_CREATE);
  // The bar is made once creation is over: the procedure saw none.
  EXPECT_FALSE(barExistedAtCreate);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(plat::IsWindowVisible(bar));

  auto menu = reinterpret_cast<plat::HMENU>(plat::SendMessage(bar, 1426, 0, 0));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(plat::GetMenuItemCount(menu), 2);
  EXPECT_EQ(plat::GetMenuText(menu, 0, plat::MF_BYPOSITION), u"Settings");
  EXPECT_EQ(plat::GetMenuText(menu, 1, plat::MF_BYPOSITION), u"File");
  EXPECT_EQ(plat::GetMenuState(menu, 40012, plat::MF_BYCOMMAND) & plat::MF_GRAYED, plat::MF_GRAYED);
  EXPECT_EQ(plat::GetMenuState(menu, 40002, plat::MF_BYCOMMAND) & plat::MF_GRAYED, 0u);
  // The buttons open the two sub-menus.
  EXPECT_EQ(reinterpret_cast<plat::HMENU>(plat::SendMessage(bar, plat::SHCMBM_GETSUBMENU, 0, 0)),
            plat::GetSubMenu(menu, 0));
  EXPECT_EQ(reinterpret_cast<plat::HMENU>(plat::SendMessage(bar, plat::SHCMBM_GETSUBMENU, 0, 1)),
            plat::GetSubMenu(menu, 1));
  plat::DestroyWindow(bar);
  plat::DestroyWindow(w);
}

TEST(ShellWindow, NoProcedureNoWindow) {
  plat::HWND bar = reinterpret_cast<plat::HWND>(uintptr_t{1});
  EXPECT_EQ(createMainWindow(0, nullptr, plat::SW_SHOW, nullptr, &bar, nullptr, nullptr), nullptr);
  EXPECT_EQ(bar, nullptr);
}

}  // namespace
