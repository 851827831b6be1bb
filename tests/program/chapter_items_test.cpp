// Chapter items and "KeyLock" share command 40061: the chapter items carry
// a mark in their identifier, so the window tells a chosen chapter from the
// key lock, and the key lock's check mark never lands on a chapter.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/resources.h"
#include "app/ui_link.h"
#include "engine/ui_ops.h"
#include "platform/gdi.h"
#include "platform/menu.h"

namespace app {
namespace {

TEST(ChapterItems, CarryTheChapterMarkAndStayApartFromKeyLock) {
  registerResources();
  plat::HMENU menu = plat::LoadMenu(nullptr, kMenuMain);
  ASSERT_NE(menu, nullptr);
  linkEngine(nullptr);
  const engine::UiOps& ui = engine::link().ui;
  ASSERT_TRUE(ui.InsertChapterItem && ui.DeleteChapterItem);
  // As openAndStart lists three chapters: k = 0, 1, 2 before 40060 + k.
  const char16_t* names[] = {u"Three", u"Two", u"One"};
  for (uint32_t k = 0; k < 3; ++k)
    ASSERT_TRUE(ui.InsertChapterItem(menu, kCmdEndOfChapters + k, kCmdEndOfChapters + 1 + k, names[k]));

  plat::HMENU chapters = plat::GetSubMenu(plat::GetSubMenu(menu, 1), 1);
  ASSERT_EQ(plat::GetMenuItemCount(chapters), 4);
  // Chapter 0 (command 40063) first, "(End of List)" last.
  EXPECT_EQ(plat::GetMenuItemID(chapters, 0), (kCmdEndOfChapters + 3) | kChapterItemMark);
  EXPECT_EQ(plat::GetMenuText(chapters, 0, plat::MF_BYPOSITION), u"One");
  EXPECT_EQ(plat::GetMenuItemID(chapters, 2), kCmdKeyLock | kChapterItemMark);
  EXPECT_EQ(plat::GetMenuText(chapters, 2, plat::MF_BYPOSITION), u"Three");
  EXPECT_EQ(plat::GetMenuItemID(chapters, 3), kCmdEndOfChapters);
  // The chosen item's command keeps its number in the low 16 bits.
  EXPECT_EQ(plat::GetMenuItemID(chapters, 2) & 0xFFFF, kCmdKeyLock);

  // The key lock's check mark goes to "KeyLock" only.
  plat::CheckMenuItem(menu, kCmdKeyLock, plat::MF_BYCOMMAND | plat::MF_CHECKED);
  EXPECT_EQ(plat::GetMenuState(plat::GetSubMenu(menu, 0), 9, plat::MF_BYPOSITION) & plat::MF_CHECKED,
            plat::MF_CHECKED);
  EXPECT_EQ(plat::GetMenuState(chapters, 2, plat::MF_BYPOSITION) & plat::MF_CHECKED, 0u);

  for (uint32_t k = 0; k < 3; ++k) EXPECT_TRUE(ui.DeleteChapterItem(menu, kCmdEndOfChapters + 1 + k));
  EXPECT_EQ(plat::GetMenuItemCount(chapters), 1);
  EXPECT_NE(plat::GetMenuState(menu, kCmdKeyLock, plat::MF_BYCOMMAND), plat::MF_ERROR);
  unlinkEngine();
  plat::DestroyMenu(menu);
}

}  // namespace
}  // namespace app
