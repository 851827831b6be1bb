#pragma once
// Menus and the soft-key menu bar. A menu is a list of items (text with a
// command number, a sub-menu, or a separator) with check marks and grayed
// items; items are found by position or by command number, searching
// sub-menus depth first in order. The soft-key menu bar sits along the bottom
// 20 rows of the screen; each of its two buttons opens a drop-down menu (or
// sends a command). While a menu is open it takes the keypad and the stylus:
// Up / Down move (wrapping), Right or Enter opens a sub-menu, Left closes a
// sub-menu, Escape (back) closes one level, a digit chooses the item of that
// number, Enter chooses (grayed items are never chosen), the soft key that
// opened the menu closes it and the other one opens its own; a tap on an
// item chooses it and a tap elsewhere closes the menus. The chosen item reaches the bar's owner
// as WM_COMMAND (command in wParam, lParam 0), and every menu that opens is
// announced to the owner first with WM_INITMENUPOPUP.
//
// Menus, soft-key bars and strings come from resource tables that the program
// registers at start-up (the device loads them from the program file).
#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/text.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat {

struct Menu;  // opaque
using HMENU = Menu*;

constexpr uint32_t MF_STRING = 0x0000;
constexpr uint32_t MF_ENABLED = 0x0000;
constexpr uint32_t MF_UNCHECKED = 0x0000;
constexpr uint32_t MF_BYCOMMAND = 0x0000;
constexpr uint32_t MF_GRAYED = 0x0001;
constexpr uint32_t MF_DISABLED = 0x0002;
constexpr uint32_t MF_CHECKED = 0x0008;
constexpr uint32_t MF_POPUP = 0x0010;
constexpr uint32_t MF_BYPOSITION = 0x0400;
constexpr uint32_t MF_SEPARATOR = 0x0800;
constexpr uint32_t MF_ERROR = 0xFFFFFFFFu;  // "no such item" from the state calls

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);
// item: the command number, or the sub-menu (cast to uintptr_t) with MF_POPUP.
bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t item, const char16_t* text);
// Inserts before the item at `position` (MF_BYPOSITION; -1 or past the end
// appends) or before the item with that command (MF_BYCOMMAND, in the menu
// that holds it).
bool InsertMenu(HMENU menu, uint32_t position, uint32_t flags, uintptr_t item, const char16_t* text);
// Removes an item; a sub-menu item's menu is destroyed with it.
bool DeleteMenu(HMENU menu, uint32_t position, uint32_t flags);
// Return the previous MF_CHECKED / MF_GRAYED|MF_DISABLED bits, or MF_ERROR.
uint32_t CheckMenuItem(HMENU menu, uint32_t item, uint32_t flags);
uint32_t EnableMenuItem(HMENU menu, uint32_t item, uint32_t flags);
// The item's MF_* flags (sub-menus: MF_POPUP), or MF_ERROR.
uint32_t GetMenuState(HMENU menu, uint32_t item, uint32_t flags);
int32_t GetMenuItemCount(HMENU menu);
// The command of the item at a position; -1 for sub-menus, separators and
// positions beyond the end.
uint32_t GetMenuItemID(HMENU menu, int32_t position);
HMENU GetSubMenu(HMENU menu, int32_t position);
// The item's text ("" when there is none).
WString GetMenuText(HMENU menu, uint32_t item, uint32_t flags);
// Repaints the menu bar window (and any open menu) after the menu changed.
bool DrawMenuBar(HWND menuBar);

// ---------------------------------------------------------------------------
// Resources.

// One item of a menu resource; `items` are the sub-menu's when MF_POPUP is set.
struct MenuItemTemplate {
  uint32_t flags;
  uint32_t id;
  const char16_t* text;
  std::vector<MenuItemTemplate> items;
};
// The instance is accepted for the device's signature; resources are one
// table for the whole process.
void registerMenuResource(uint32_t id, std::vector<MenuItemTemplate> items);
HMENU LoadMenu(void* instance, uint32_t id);
HMENU LoadMenuIndirect(const std::vector<MenuItemTemplate>& items);

void registerStringResource(uint32_t id, const char16_t* text);
// Copies string `id` into the buffer (always terminated); returns its length,
// 0 when there is no such string.
int LoadString(void* instance, uint32_t id, char16_t* buffer, int capacity);

// A soft-key bar resource: the menu it shows and its (at most two) buttons.
constexpr int32_t I_IMAGENONE = -2;
constexpr uint8_t TBSTATE_ENABLED = 0x04;
constexpr uint8_t TBSTYLE_BUTTON = 0x00;
constexpr uint8_t TBSTYLE_DROPDOWN = 0x08;
constexpr uint8_t TBSTYLE_AUTOSIZE = 0x10;
struct SoftKeyButton {
  int32_t image;      // I_IMAGENONE
  uint32_t command;   // the command a plain button sends
  uint8_t state;      // TBSTATE_ENABLED
  uint8_t style;      // TBSTYLE_DROPDOWN opens sub-menu `subMenu` of the bar's menu
  uint32_t stringId;  // the button's text
  int32_t subMenu;
};
struct SoftKeyBarTemplate {
  uint32_t menuId;
  std::vector<SoftKeyButton> buttons;
};
void registerSoftKeyBarResource(uint32_t id, SoftKeyBarTemplate bar);

// ---------------------------------------------------------------------------
// The soft-key menu bar.

constexpr char16_t kMenuBarClass[] = u"MenuBar";
constexpr int32_t kMenuBarHeight = 20;

struct SHMENUBARINFO {
  uint32_t cbSize;
  HWND hwndParent;       // the owner: receives WM_INITMENUPOPUP and WM_COMMAND
  uint32_t dwFlags;
  uint32_t nToolBarId;   // soft-key bar resource
  void* hInstRes;
  int32_t nBmpId;
  int32_t cBmpImages;
  HWND hwndMB;           // out: the bar window
  COLORREF clrBk;
};
// Creates and shows the bar; false when the resource or its menu is missing.
bool SHCreateMenuBar(SHMENUBARINFO* info);

// Messages the bar answers.
constexpr uint32_t SHCMBM_GETSUBMENU = WM_USER + 401;  // 0, button index -> HMENU
constexpr uint32_t SHCMBM_GETMENU = WM_USER + 402;     // 0, 0 -> HMENU (1426)

// The menu shown while a bar's menu is open (null when none is open), and a
// way to close it from outside (as if the user cancelled).
HMENU openMenu();
void closeOpenMenu();

}  // namespace plat
