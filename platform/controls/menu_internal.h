#pragma once
// Inside menus: the item records, the lock that guards every menu, and the
// link between menu changes and the menus on screen.
#include <mutex>
#include <vector>

#include "platform/controls/controls_internal.h"
#include "platform/menu.h"

namespace plat::ui {

struct MenuItem {
  uint32_t flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
  uint32_t id = 0;
  WString text;
  Menu* sub = nullptr;  // MF_POPUP
};

}  // namespace plat::ui

namespace plat {
struct Menu {
  bool popup = false;
  std::vector<ui::MenuItem> items;
};
}  // namespace plat

namespace plat::ui {

// Guards every menu record. Never held while a window procedure runs.
std::recursive_mutex& menuLock();
// With menuLock held: the live menu for a handle, or null.
Menu* liveMenu(HMENU menu);
// With menuLock held: the item by position or by command (depth first), its
// menu and its index there.
MenuItem* findItem(Menu* menu, uint32_t item, uint32_t flags, Menu** owner, size_t* index);

// A menu changed: the bar and any open menu are drawn again.
void notifyMenuChanged();

bool softKeyBarResource(uint32_t id, SoftKeyBarTemplate* out);

}  // namespace plat::ui
