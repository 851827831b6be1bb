// The menus, the soft-key bar and the string table as data.
#include "app/resources.h"

#include <vector>

#include "platform/gdi.h"
#include "platform/menu.h"

namespace app {

namespace {

using plat::MenuItemTemplate;
constexpr uint32_t kItem = plat::MF_STRING;
// A grayed item is shown but cannot be chosen until it is enabled. It is passed as item's third
// argument, which defaults to kItem.
constexpr uint32_t kGrayed = plat::MF_STRING | plat::MF_GRAYED;
constexpr uint32_t kPopup = plat::MF_POPUP;

MenuItemTemplate item(uint32_t id, const char16_t* text, uint32_t flags = kItem) {
  return MenuItemTemplate{flags, id, text, {}};
}
// The id stays 0 because choosing a popup opens its children and sends no command of its own. The
// children arrive by value and are moved in, so the finished vector is not copied again here.
MenuItemTemplate popup(const char16_t* text, std::vector<MenuItemTemplate> items) {
  return MenuItemTemplate{kPopup, 0, text, std::move(items)};
}

// The order of the two top-level popups is tied to registerResources: its left soft key opens
// position 0, Settings, and its right one position 1, File. Swapping them would make each key open
// the other's menu. Chapters starts with its grayed end item alone; chapter items are inserted in
// front of it by its command number, so that item has to stay.
std::vector<MenuItemTemplate> menuMain() {
  return {
      popup(u"Settings",
            {
                item(kCmdFiltering, u"1) Filtering", kGrayed),
                item(kCmdSizeToViewport, u"2) Size to Viewport", kGrayed),
                item(kCmdShuffle, u"3) Shuffle"),
                item(kCmdRepeat, u"4) Repeat"),
                item(kCmdBacklight, u"5) Backlight"),
                item(kCmdEqualizer, u"6) Equalizer"),
                item(kCmdConfigure, u"7) Configure..."),
                item(kCmdReinitRegistry, u"8) Reinit Registry"),
                popup(u"9) View", {item(kCmdViewPlaylist, u"Playlist"),
                                   item(kCmdViewMediaInfo, u"Media Info")}),
                item(kCmdKeyLock, u"KeyLock"),
            }),
      popup(u"File",
            {
                popup(u"Open",
                      {
                          item(kCmdOpenFile, u"File"),
                          item(kCmdAudioFile, u"Audio File"),
                          item(kCmdPlayAll, u"Play ALL"),
                          item(kCmdResumeLast, u"Resume Last"),
                          // The stream and broadcast readers ship, so both open.
                          item(kCmdUrl, u"URL"),
                          item(kCmdReceive, u"Receive"),
                          item(kCmdSkin, u"Skin"),
                          item(kCmdOpenPlaylist, u"Playlist"),
                      }),
                popup(u"Chapters", {item(kCmdEndOfChapters, u"(End of List)", kGrayed)}),
                // Grayed while no file is open; the window enables it as a
                // menu opens with a file open (updateMenuItems).
                item(kCmdJumpTo, u"Jump To", kGrayed),
                item(kCmdMediaInfo, u"Media Info"),
                item(kCmdHelp, u"Help"),
                item(kCmdAbout, u"About"),
                item(kCmdExit, u"Exit"),
            }),
  };
}

// The command numbers used here all occur in menuMain too, some under other labels: kCmdPlayAll
// reads "Playlist Editor" here and "Play ALL" there. File comes first and Settings second, the
// reverse of menuMain, so a position taken from one menu does not fit the other. The & in a label
// marks the next letter as its keyboard mnemonic.
std::vector<MenuItemTemplate> menuSecond() {
  return {
      popup(u"File",
            {
                popup(u"Open",
                      {
                          item(kCmdOpenFile, u"File"),
                          item(kCmdUrl, u"URL"),
                          item(kCmdReceive, u"Receive"),
                          item(kCmdSkin, u"Skin"),
                          item(kCmdOpenPlaylist, u"Playlist"),
                      }),
                popup(u"Chapters", {item(kCmdEndOfChapters, u"(End of List)", kGrayed)}),
                item(kCmdJumpTo, u"Jump To"),
                item(kCmdPlayAll, u"Playlist Editor"),
                item(kCmdMediaInfo, u"Media Info"),
                item(kCmdAbout, u"About"),
                item(kCmdHelp, u"Help"),
                item(kCmdExit, u"E&xit"),
            }),
      popup(u"&Settings",
            {
                item(kCmdFiltering, u"Filtering"),
                item(kCmdShuffle, u"Shuffle"),
                item(kCmdRepeat, u"Repeat"),
                item(kCmdEqualizer, u"Equalizer"),
                item(kCmdConfigure, u"Configure..."),
                popup(u"View", {item(kCmdViewPlaylist, u"Playlist"),
                                item(kCmdViewMediaInfo, u"Media Info")}),
            }),
  };
}

struct StringResource {
  uint32_t id;
  const char16_t* text;
};
// The literals have static storage, so these pointers stay valid for the whole run.
constexpr StringResource kStrings[] = {
    {kStringProduct, u"Lumivexor"},  {kStringProductCaps, u"LUMIVEXOR"},
    {kStringFile, u"File"},          {kStringSettings, u"Settings"},
    {kStringView, u"View"},          {kStringMediaInfo, u"Media Info"},
};

}  // namespace

// The soft-key bar refers to its menu and labels by number alone, so these numbers must match the
// ones registered here. runPlayer calls this before it creates the main window.
void registerResources() {
  plat::registerMenuResource(kMenuMain, menuMain());
  plat::registerMenuResource(kMenuSecond, menuSecond());
  for (const StringResource& s : kStrings) plat::registerStringResource(s.id, s.text);
  // Left: "Settings" opens sub-menu 0; right: "File" opens sub-menu 1.
  constexpr uint8_t kStyle = plat::TBSTYLE_DROPDOWN | plat::TBSTYLE_AUTOSIZE;
  // The bar and its menu are both number 106 but are registered through separate calls. The
  // buttons carry no image and command 0, since a drop-down button opens a sub-menu instead of
  // sending a command.
  plat::registerSoftKeyBarResource(
      kSoftKeyBar, plat::SoftKeyBarTemplate{
                       kMenuMain,
                       {plat::SoftKeyButton{plat::I_IMAGENONE, 0, plat::TBSTATE_ENABLED, kStyle,
                                            kStringSettings, 0},
                        plat::SoftKeyButton{plat::I_IMAGENONE, 0, plat::TBSTATE_ENABLED, kStyle,
                                            kStringFile, 1}}});
}

}  // namespace app
