// The menus, the soft-key bar and the strings as the program registers them.
#include <gtest/gtest.h>

#include <string>

#include "app/resources.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace app {
namespace {

// The menu as "text=command[g]" lines with sub-menus indented.
std::string dump(plat::HMENU menu, const std::string& indent = "") {
  // Entries are visited by position and joined into one string, so a caller's single comparison
  // covers order, captions, numbers and grey marks.
  std::string out;
  for (int32_t i = 0; i < plat::GetMenuItemCount(menu); ++i) {
    uint32_t state = plat::GetMenuState(menu, static_cast<uint32_t>(i), plat::MF_BYPOSITION);
    std::string text = plat::toUtf8(plat::GetMenuText(menu, static_cast<uint32_t>(i), plat::MF_BYPOSITION));
    // An entry that opens a sub-menu gets its text alone, with no number or grey mark, and its
    // children follow two spaces deeper.
    if (state & plat::MF_POPUP) {
      out += indent + text + "\n" + dump(plat::GetSubMenu(menu, i), indent + "  ");
    } else {
      out += indent + text + "=" + std::to_string(plat::GetMenuItemID(menu, i)) +
             ((state & plat::MF_GRAYED) ? "g" : "") + "\n";
    }
  }
  return out;
}

TEST(Resources, Menu106HasTheSettingsAndFileMenus) {
  // Each test registers for itself and so can run alone; in a full run the call is repeated within
  // one process and has to tolerate that.
  registerResources();
  plat::HMENU menu = plat::LoadMenu(nullptr, kMenuMain);
  ASSERT_NE(menu, nullptr);
  // EXPECT lets a mismatch still reach DestroyMenu below.
  EXPECT_EQ(dump(menu),
            "Settings\n"
            "  1) Filtering=40012g\n  2) Size to Viewport=40053g\n  3) Shuffle=40028\n"
            "  4) Repeat=40054\n  5) Backlight=40059\n  6) Equalizer=40031\n  7) Configure...=40029\n"
            "  8) Reinit Registry=40058\n  9) View\n    Playlist=40049\n    Media Info=40050\n"
            "  KeyLock=40061\n"
            "File\n"
            "  Open\n    File=40010\n    Audio File=40056\n    Play ALL=40034\n    Resume Last=40057\n"
            "    URL=40027\n    Receive=40035\n    Skin=40036\n    Playlist=40040\n"
            "  Chapters\n    (End of List)=40060g\n"
            "  Jump To=40055g\n  Media Info=40037\n  Help=40039\n  About=40030\n  Exit=40002\n");
  plat::DestroyMenu(menu);
}

// The two menus are not interchangeable: 40034 is "Play ALL" in the main menu and "Playlist
// Editor" here, and 40012 and 40055 are greyed there but enabled here. Ampersands such as the one
// in "E&xit" stay in the text returned.
TEST(Resources, Menu102HasTheSameCommands) {
  registerResources();
  plat::HMENU menu = plat::LoadMenu(nullptr, kMenuSecond);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(dump(menu),
            "File\n"
            "  Open\n    File=40010\n    URL=40027\n    Receive=40035\n    Skin=40036\n    Playlist=40040\n"
            "  Chapters\n    (End of List)=40060g\n"
            "  Jump To=40055\n  Playlist Editor=40034\n  Media Info=40037\n  About=40030\n  Help=40039\n"
            "  E&xit=40002\n"
            "&Settings\n"
            "  Filtering=40012\n  Shuffle=40028\n  Repeat=40054\n  Equalizer=40031\n  Configure...=40029\n"
            "  View\n    Playlist=40049\n    Media Info=40050\n");
  plat::DestroyMenu(menu);
}

TEST(Resources, StringTable) {
  registerResources();
  const std::pair<uint32_t, const char16_t*> strings[] = {
      {1, u"Lumivexor"}, {2, u"LUMIVEXOR"}, {40025, u"File"},
      {40042, u"Settings"}, {40045, u"View"}, {40048, u"Media Info"}};
  for (const auto& [id, text] : strings) {
    // Room for 31 characters and the terminator; the longest text in the table, "Media Info",
    // needs 11 places.
    char16_t buffer[32];
    EXPECT_GT(plat::LoadString(nullptr, id, buffer, 32), 0) << id;
    // The comparison is case-sensitive, which is what tells strings 1 and 2 apart.
    EXPECT_EQ(plat::WString(buffer), text) << id;
  }
}

}  // namespace
}  // namespace app
