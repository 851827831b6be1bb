// Menus as data: items with command numbers, check marks, grayed items and
// sub-menus, found by position or by command; and the resource tables that
// menus, soft-key bars and strings are loaded from.
#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/controls/menu_internal.h"

namespace plat::ui {

// Keeps menus as trees of items, and loads menus, strings and soft-key bars from tables keyed by
// id. A handle is the Menu pointer itself, so functions that take one hold menuLock and check it
// against the set of live menus before following it. Edits are made under the lock and
// notifyMenuChanged is called once it is released. Attaching a sub-menu hands it over: deleting
// its item or destroying the parent destroys the whole branch. The resource tables have a lock of
// their own, and LoadMenu copies a table out under it before building the menu.
std::recursive_mutex& menuLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

namespace {
// Read and changed only with menuLock held.
std::unordered_set<Menu*>& liveMenus() {
  static auto* menus = new std::unordered_set<Menu*>;
  return *menus;
}
}  // namespace

// Compares the pointer value without following it, so the handle of a destroyed menu yields null
// instead of a read of freed memory. The caller keeps menuLock for as long as it uses the result.
Menu* liveMenu(HMENU menu) {
  if (!menu) return nullptr;
  return liveMenus().count(menu) ? menu : nullptr;
}

// The result points into the items vector, so it holds only under menuLock and until the next
// insert or erase. owner and index may be null and are written only on a match; owner can be a
// nested sub-menu when searching by command.
MenuItem* findItem(Menu* menu, uint32_t item, uint32_t flags, Menu** owner, size_t* index) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    // Positions count this menu's own items, separators included, and do not reach into sub-menus.
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = item;
    return &menu->items[item];
  }
  // By command: depth first, in order, the way the device searches.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& it = menu->items[i];
    // Sub-menu items carry id 0 and separators may carry any id; skipping both keeps them from
    // answering for a command. With duplicate ids the first match wins.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = menu;
      if (index) *index = i;
      return &it;
    }
    // A sub-menu may have been destroyed through its own handle while this item still refers to
    // it.
    if ((it.flags & MF_POPUP) && liveMenu(it.sub))
      if (MenuItem* found = findItem(it.sub, item, flags, owner, index)) return found;
  }
  return nullptr;
}

}  // namespace plat::ui

namespace plat {
using namespace ui;

namespace {

HMENU newMenu(bool popup) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  auto* menu = new Menu;
  menu->popup = popup;
  // liveMenu refuses a menu that is not in the set, so it joins before its handle is handed out.
  liveMenus().insert(menu);
  return menu;
}

void destroyTree(Menu* menu) {
  // Leaving the set comes first and marks the menu as handled: one that two items refer to, or
  // that is already gone, is not deleted twice.
  if (!liveMenus().erase(menu)) return;
  for (MenuItem& item : menu->items)
    if (item.flags & MF_POPUP) destroyTree(item.sub);
  delete menu;
}

// For MF_POPUP the item value is a menu handle, otherwise a command number. Fails only when that
// handle is not a live menu.
bool makeItem(uint32_t flags, uintptr_t item, const char16_t* text, MenuItem* out) {
  // Only these bits are stored; others, such as MF_BYPOSITION, concern the call and not the item.
  out->flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
  if (flags & MF_POPUP) {
    Menu* sub = liveMenu(reinterpret_cast<HMENU>(item));
    if (!sub) return false;
    out->sub = sub;
    out->id = 0;
  } else {
    out->id = static_cast<uint32_t>(item);
  }
  if (!(flags & MF_SEPARATOR) && text) out->text = text;
  return true;
}

// True also when both are the same menu, which is what stops a menu from being put directly into
// itself.
bool contains(Menu* menu, Menu* wanted) {
  if (menu == wanted) return true;
  for (MenuItem& item : menu->items)
    if ((item.flags & MF_POPUP) && liveMenu(item.sub) && contains(item.sub, wanted)) return true;
  return false;
}

}  // namespace

HMENU CreateMenu() { return newMenu(false); }
HMENU CreatePopupMenu() { return newMenu(true); }

bool DestroyMenu(HMENU menu) {
  {
    std::lock_guard<std::recursive_mutex> hold(menuLock());
    if (!liveMenu(menu)) return false;
    // Items in other menus may still refer to a menu destroyed here; their pointer stays, and
    // liveMenu filters it out.
    destroyTree(menu);
  }
  notifyMenuChanged();
  return true;
}

bool IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  return liveMenu(menu) != nullptr;
}

bool AppendMenu(HMENU menu, uint32_t flags, uintptr_t item, const char16_t* text) {
  // The largest position is cut to the item count by InsertMenu, which puts the item at the end.
  return InsertMenu(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, item, text);
}

// By position, an index past the end appends: 10 in a menu of 3 becomes 3. By command, the item
// goes in front of the one found, in whichever sub-menu holds it. On failure nothing is inserted
// and a sub-menu passed in still belongs to the caller.
bool InsertMenu(HMENU menu, uint32_t position, uint32_t flags, uintptr_t item, const char16_t* text) {
  {
    std::lock_guard<std::recursive_mutex> hold(menuLock());
    Menu* m = liveMenu(menu);
    if (!m) return false;
    MenuItem fresh;
    if (!makeItem(flags, item, text, &fresh)) return false;
    Menu* target = m;
    size_t at;
    if (flags & MF_BYPOSITION) {
      at = std::min<size_t>(position, m->items.size());
    } else if (!findItem(m, position, MF_BYCOMMAND, &target, &at)) {
      return false;
    }
    // A menu may not become its own sub-menu: the one the item goes into
    // (found by command, it may lie deep inside `menu`) must not be in it.
    if ((fresh.flags & MF_POPUP) && contains(fresh.sub, target)) return false;
    target->items.insert(target->items.begin() + static_cast<ptrdiff_t>(at), std::move(fresh));
  }
  // Called after the lock is released, so other threads need not wait for the menus while it runs.
  notifyMenuChanged();
  return true;
}

bool DeleteMenu(HMENU menu, uint32_t position, uint32_t flags) {
  {
    std::lock_guard<std::recursive_mutex> hold(menuLock());
    Menu* owner = nullptr;
    size_t at = 0;
    if (!findItem(liveMenu(menu), position, flags, &owner, &at)) return false;
    // Copied before the erase destroys the original, because the flags and sub-menu are still
    // needed below.
    MenuItem removed = owner->items[at];
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(at));
    if (removed.flags & MF_POPUP) destroyTree(removed.sub);
  }
  notifyMenuChanged();
  return true;
}

namespace {

// Sets the item's state bits under `mask` from `flags` (which also say by
// position or by command); returns the bits as they were, or MF_ERROR.
uint32_t changeItemState(HMENU menu, uint32_t item, uint32_t flags, uint32_t mask) {
  uint32_t previous;
  {
    std::lock_guard<std::recursive_mutex> hold(menuLock());
    MenuItem* it = findItem(liveMenu(menu), item, flags, nullptr, nullptr);
    if (!it) return MF_ERROR;
    previous = it->flags & mask;
    // One argument carries both the lookup mode and the new bits; the mask keeps the mode out of
    // the item. CheckMenuItem without MF_CHECKED thus clears the mark and returns MF_CHECKED if it
    // was set.
    it->flags = (it->flags & ~mask) | (flags & mask);
  }
  notifyMenuChanged();
  return previous;
}

}  // namespace

uint32_t CheckMenuItem(HMENU menu, uint32_t item, uint32_t flags) {
  return changeItemState(menu, item, flags, MF_CHECKED);
}

uint32_t EnableMenuItem(HMENU menu, uint32_t item, uint32_t flags) {
  return changeItemState(menu, item, flags, MF_GRAYED | MF_DISABLED);
}

uint32_t GetMenuState(HMENU menu, uint32_t item, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  MenuItem* it = findItem(liveMenu(menu), item, flags, nullptr, nullptr);
  return it ? it->flags : MF_ERROR;
}

int32_t GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  Menu* m = liveMenu(menu);
  // -1 tells a dead handle from an empty menu, which gives 0.
  return m ? static_cast<int32_t>(m->items.size()) : -1;
}

uint32_t GetMenuItemID(HMENU menu, int32_t position) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  Menu* m = liveMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFFu;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  // Sub-menus and separators have no command to report, so they answer like a bad position.
  if (it.flags & (MF_POPUP | MF_SEPARATOR)) return 0xFFFFFFFFu;
  return it.id;
}

HMENU GetSubMenu(HMENU menu, int32_t position) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  Menu* m = liveMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? liveMenu(it.sub) : nullptr;
}

WString GetMenuText(HMENU menu, uint32_t item, uint32_t flags) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  MenuItem* it = findItem(liveMenu(menu), item, flags, nullptr, nullptr);
  // Returns a copy, which stays usable after the lock is released.
  return it ? it->text : WString();
}

// ---------------------------------------------------------------------------
// Resources.

namespace {
// Menus, strings and bars have separate tables, so one id may appear in all three. One lock covers
// them.
struct Resources {
  std::mutex lock;
  std::map<uint32_t, std::vector<MenuItemTemplate>> menus;
  std::map<uint32_t, WString> strings;
  std::map<uint32_t, SoftKeyBarTemplate> bars;
};
Resources& resources() {
  static auto* r = new Resources;
  return *r;
}

// Adds the items in table order. On failure those already added stay in the menu, and the caller
// has to destroy it.
bool fill(HMENU menu, const std::vector<MenuItemTemplate>& items, int depth) {
  // Resource menus are shallow; a deeper nesting is a broken table.
  if (depth > 16) return false;
  for (const MenuItemTemplate& item : items) {
    if (item.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!fill(sub, item.items, depth + 1) ||
          !AppendMenu(menu, item.flags, reinterpret_cast<uintptr_t>(sub), item.text)) {
        // Until AppendMenu succeeds the sub-menu hangs from no other menu, so destroying the
        // parent would not reach it.
        DestroyMenu(sub);
        return false;
      }
    } else if (!AppendMenu(menu, item.flags, item.id, item.text)) {
      return false;
    }
  }
  return true;
}
}  // namespace

void registerMenuResource(uint32_t id, std::vector<MenuItemTemplate> items) {
  Resources& r = resources();
  std::lock_guard<std::mutex> hold(r.lock);
  // Registering an id again replaces the earlier table; menus already loaded from it do not
  // change.
  r.menus[id] = std::move(items);
}

HMENU LoadMenuIndirect(const std::vector<MenuItemTemplate>& items) {
  HMENU menu = CreateMenu();
  if (!fill(menu, items, 0)) {
    // Takes the branches already attached with it, so a failed load leaves no partial menu behind.
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenu(void* instance, uint32_t id) {
  (void)instance;
  std::vector<MenuItemTemplate> items;
  {
    Resources& r = resources();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.menus.find(id);
    if (it == r.menus.end()) return nullptr;
    // Copied so that the resource lock is free while the menu is built, which takes menuLock and
    // sends a change notice for each item.
    items = it->second;
  }
  return LoadMenuIndirect(items);
}

void registerStringResource(uint32_t id, const char16_t* text) {
  Resources& r = resources();
  std::lock_guard<std::mutex> hold(r.lock);
  r.strings[id] = text ? text : u"";
}

// Returns the units now in the buffer, so a text that was cut gives the shorter length. An unknown
// id empties the buffer and returns 0, the same as a registered empty string.
int LoadString(void* instance, uint32_t id, char16_t* buffer, int capacity) {
  (void)instance;
  if (!buffer || capacity <= 0) return 0;
  Resources& r = resources();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.strings.find(id);
  if (it == r.strings.end()) {
    buffer[0] = 0;
    return 0;
  }
  wcopy(buffer, static_cast<size_t>(capacity), it->second);
  return static_cast<int>(wlen(buffer));
}

void registerSoftKeyBarResource(uint32_t id, SoftKeyBarTemplate bar) {
  Resources& r = resources();
  std::lock_guard<std::mutex> hold(r.lock);
  r.bars[id] = std::move(bar);
}

}  // namespace plat

namespace plat::ui {
// For an unknown id it returns false and leaves out untouched.
bool softKeyBarResource(uint32_t id, SoftKeyBarTemplate* out) {
  Resources& r = resources();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.bars.find(id);
  if (it == r.bars.end()) return false;
  *out = it->second;
  return true;
}
}  // namespace plat::ui
