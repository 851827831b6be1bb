#pragma once
// Inside the soft-key menu bar: the bar's record, the drop-down window that
// shows one menu level (menu_popup.cpp), and the open menu that the bar runs
// while the user chooses (menu_track.cpp).
#include <vector>

#include "platform/controls/menu_internal.h"
#include "platform/gx.h"

namespace plat::ui {

constexpr int32_t kBarTop = kScreenHeight - kMenuBarHeight;

// --- the bar -------------------------------------------------------------

struct BarButton {
  WString text;
  uint32_t command = 0;
  bool dropDown = false;
  bool enabled = true;
  int32_t subMenu = 0;
};

struct MenuBar : ControlState {
  HWND owner = nullptr;
  HMENU menu = nullptr;
  std::vector<BarButton> buttons;
  int32_t openButton = -1;  // the button whose menu is open
};

// --- one menu level on the screen ------------------------------------------

// A copy of one menu item, taken under the menu lock.
struct ItemView {
  uint32_t flags;
  uint32_t id;
  WString text;
  HMENU sub;
};

std::vector<ItemView> itemsOf(HMENU menu);
// Separators cannot be lit; grayed items can be lit but not chosen.
bool selectable(const ItemView& item);
bool choosable(const ItemView& item);
int32_t firstSelectable(const std::vector<ItemView>& items);

// Size of a popup for the menu's items (border included).
SIZE popupSize(HMENU menu);
// Makes the drop-down window for a menu (hidden, nothing lit).
HWND createPopup(HMENU menu, int32_t x, int32_t y, SIZE size, HWND bar);
// Item rectangles in the popup's client coordinates, scrolled as it is.
std::vector<RECT> itemRects(HWND popup, const std::vector<ItemView>& items);
// Lights an item (-1 none), scrolling a menu taller than its window to it.
void setHighlight(HWND popup, int32_t index);
int32_t highlightOf(HWND popup);

// --- the open menu ---------------------------------------------------------

// Opens the menu of a bar button and runs until it closes, then posts the
// chosen command to the owner. A plain button sends its command at once.
void track(HWND bar, int32_t button);
// A soft key sent to a bar whose menu is open acts inside that menu (it runs
// on the bar's thread); false when no menu of this bar is open.
bool softKeyInOpenMenu(HWND bar, uint32_t virtualKey);

}  // namespace plat::ui
