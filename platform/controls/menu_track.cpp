// An open menu: a modal loop on the bar's thread that takes every key and
// stylus message while the user moves through the levels, so the windows
// below see none of them, and everything else (timers, painting, sent
// messages) runs as usual. The chosen command is posted to the owner after
// the menus close.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/controls/menubar_internal.h"

namespace plat::ui {
namespace {

constexpr uint32_t kWakeMessage = 0;  // WM_NULL: wakes a loop, does nothing

// One open level of the menus: the topmost is levels.back().
struct Level {
  HMENU menu;
  HWND window;
};

struct Tracker {
  HWND bar = nullptr;
  HWND owner = nullptr;
  int32_t button = -1;
  // Changed only by the menu's own thread, and then under trackerLock:
  // openMenu() and menu changes on other threads read it.
  std::vector<Level> levels;
  bool done = false;
  uint32_t chosen = 0;
  bool haveChoice = false;
  int32_t switchTo = -1;  // another button to open once this menu closed
  bool stylusDown = false;
};

// The open menu, if any (one at a time: there is one screen and one keypad).
std::mutex trackerLock;
Tracker* current = nullptr;
std::atomic<bool> cancelRequested{false};

void closeLevelsFrom(Tracker& t, size_t keep) {
  for (;;) {
    HWND w = nullptr;
    {
      std::lock_guard<std::mutex> hold(trackerLock);
      if (t.levels.size() <= keep) return;
      w = t.levels.back().window;
      t.levels.pop_back();
    }
    // Outside the lock: the popup's procedures may change menus.
    DestroyWindow(w);
  }
}

// Opens a menu as a new level: the owner hears of it first, then the popup
// is placed above the bar (top level) or beside its parent item.
void openLevel(Tracker& t, HMENU menu, int32_t position, const RECT* parentItem) {
  SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
              static_cast<LPARAM>(static_cast<uint16_t>(position)));
  if (t.done) return;
  SIZE size = popupSize(menu);
  int32_t x, y;
  if (!parentItem) {
    x = t.button == 0 ? 0 : kScreenWidth - size.cx;
    y = kBarTop - size.cy;
  } else {
    x = parentItem->right - 8;
    if (x + size.cx > kScreenWidth) x = kScreenWidth - size.cx;
    y = std::min(parentItem->top, kBarTop - size.cy);
  }
  x = std::max(0, x);
  y = std::max(0, y);
  HWND popup = createPopup(menu, x, y, size, t.bar);
  if (!popup) return;
  setHighlight(popup, firstSelectable(itemsOf(menu)));
  ShowWindow(popup, SW_SHOW);
  std::lock_guard<std::mutex> hold(trackerLock);
  t.levels.push_back(Level{menu, popup});
}

void finish(Tracker& t) { t.done = true; }

void choose(Tracker& t, uint32_t command) {
  t.chosen = command;
  t.haveChoice = true;
  finish(t);
}

// Acts on the item at `index` of the innermost level: a sub-menu opens, an
// enabled command is chosen, a grayed one does nothing.
void activate(Tracker& t, int32_t index) {
  if (t.levels.empty()) return;
  Level level = t.levels.back();
  std::vector<ItemView> items = itemsOf(level.menu);
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return;
  const ItemView& item = items[static_cast<size_t>(index)];
  setHighlight(level.window, index);
  if (!choosable(item)) return;
  if (item.flags & MF_POPUP) {
    std::vector<RECT> rects = itemRects(level.window, items);
    RECT r = rects[static_cast<size_t>(index)];
    RECT screen{};
    GetWindowRect(level.window, &screen);
    RECT onScreen{screen.left + r.left, screen.top + r.top, screen.left + r.right, screen.top + r.bottom};
    openLevel(t, item.sub, index, &onScreen);
    return;
  }
  choose(t, item.id);
}

void moveHighlight(Tracker& t, int32_t step) {
  if (t.levels.empty()) return;
  Level level = t.levels.back();
  std::vector<ItemView> items = itemsOf(level.menu);
  int32_t n = static_cast<int32_t>(items.size());
  if (n == 0) return;
  int32_t i = highlightOf(level.window);
  for (int32_t tries = 0; tries < n; ++tries) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (selectable(items[static_cast<size_t>(i)])) {
      setHighlight(level.window, i);
      return;
    }
  }
}

void back(Tracker& t) {
  if (t.levels.size() <= 1) {
    finish(t);
    return;
  }
  closeLevelsFrom(t, t.levels.size() - 1);
}

void key(Tracker& t, uint32_t vk) {
  switch (vk) {
    case VK_UP: moveHighlight(t, -1); return;
    case VK_DOWN: moveHighlight(t, +1); return;
    case VK_RIGHT: {
      if (t.levels.empty()) return;
      Level level = t.levels.back();
      std::vector<ItemView> items = itemsOf(level.menu);
      int32_t i = highlightOf(level.window);
      if (i >= 0 && i < static_cast<int32_t>(items.size()) && (items[static_cast<size_t>(i)].flags & MF_POPUP))
        activate(t, i);
      return;
    }
    case VK_RETURN:
      if (!t.levels.empty()) activate(t, highlightOf(t.levels.back().window));
      return;
    case VK_LEFT:
      if (t.levels.size() > 1) back(t);
      return;
    case VK_ESCAPE:
    case VK_BACK:
      back(t);
      return;
    case VK_F1:
    case VK_F2: {
      // This menu's own soft key closes it; the other one opens its menu.
      int32_t pressed = vk == VK_F1 ? 0 : 1;
      if (pressed != t.button) t.switchTo = pressed;
      finish(t);
      return;
    }
    default:
      break;
  }
  if (vk >= 0x31 && vk <= 0x39 && !t.levels.empty()) {
    // Digit n chooses the n-th item (separators are not counted).
    std::vector<ItemView> items = itemsOf(t.levels.back().menu);
    int32_t wanted = static_cast<int32_t>(vk - 0x30);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!selectable(items[i])) continue;
      if (--wanted == 0) {
        activate(t, static_cast<int32_t>(i));
        return;
      }
    }
  }
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The level and item under a screen point, with the item's flags as they
// were then; false when it is on no popup.
bool hit(Tracker& t, POINT p, size_t* level, int32_t* item, uint32_t* flags) {
  for (size_t l = t.levels.size(); l-- > 0;) {
    RECT screen{};
    GetWindowRect(t.levels[l].window, &screen);
    if (!inside(screen, p)) continue;
    *level = l;
    *item = -1;
    std::vector<ItemView> items = itemsOf(t.levels[l].menu);
    std::vector<RECT> rects = itemRects(t.levels[l].window, items);
    for (size_t i = 0; i < rects.size(); ++i) {
      RECT r = rects[i];
      RECT s{screen.left + r.left, screen.top + r.top, screen.left + r.right, screen.top + r.bottom};
      bool shown = r.top >= 1 && r.bottom <= screen.bottom - screen.top - 1;
      if (shown && inside(s, p) && selectable(items[i])) {
        *item = static_cast<int32_t>(i);
        *flags = items[i].flags;
      }
    }
    return true;
  }
  return false;
}

void stylus(Tracker& t, const MSG& msg) {
  POINT p = stylusScreenPoint(msg);
  size_t level = 0;
  int32_t item = -1;
  uint32_t flags = 0;
  bool onMenu = hit(t, p, &level, &item, &flags);
  if (msg.message == WM_LBUTTONDOWN) {
    t.stylusDown = true;
    if (onMenu) {
      closeLevelsFrom(t, level + 1);
      if (item < 0) return;
      setHighlight(t.levels[level].window, item);
      if (flags & MF_POPUP) activate(t, item);
      return;
    }
    RECT barRect{};
    GetWindowRect(t.bar, &barRect);
    if (inside(barRect, p)) {
      MenuBar* bar = controlOf<MenuBar>(t.bar);
      int32_t b = (bar && bar->buttons.size() > 1 && p.x >= kScreenWidth / 2) ? 1 : 0;
      if (b != t.button) t.switchTo = b;
    }
    t.stylusDown = false;
    finish(t);  // a tap outside the menus closes them
    return;
  }
  if (msg.message == WM_MOUSEMOVE) {
    if (t.stylusDown && onMenu && item >= 0 && level + 1 == t.levels.size())
      setHighlight(t.levels[level].window, item);
    return;
  }
  if (msg.message == WM_LBUTTONUP) {
    bool wasDown = t.stylusDown;
    t.stylusDown = false;
    if (!wasDown || !onMenu || item < 0 || level + 1 != t.levels.size()) return;
    if (!(flags & MF_POPUP)) activate(t, item);
  }
}

}  // namespace

void track(HWND barWindow, int32_t button) {
  for (;;) {
    MenuBar* bar = controlOf<MenuBar>(barWindow);
    if (!bar || button < 0 || button >= static_cast<int32_t>(bar->buttons.size())) return;
    BarButton b = bar->buttons[static_cast<size_t>(button)];
    HWND owner = bar->owner;
    if (!b.enabled) return;
    if (!b.dropDown) {
      PostMessage(owner, WM_COMMAND, b.command, 0);
      return;
    }
    HMENU menu = GetSubMenu(bar->menu, b.subMenu);
    if (!menu) return;

    Tracker t;
    t.bar = barWindow;
    t.owner = owner;
    t.button = button;
    {
      std::lock_guard<std::mutex> hold(trackerLock);
      if (current) return;  // one open menu at a time
      current = &t;
      cancelRequested = false;
    }
    bar->openButton = button;
    InvalidateRect(barWindow, nullptr, false);
    {
      ModalScope modal(barWindow);
      openLevel(t, menu, b.subMenu, nullptr);
      if (t.levels.empty()) finish(t);
      runModalLoop(
          [&] { return t.done || !IsWindow(barWindow) || cancelRequested.load(); },
          [&](const MSG& msg) {
            if (isKeyMessage(msg.message)) {
              if (msg.message == WM_KEYDOWN) key(t, static_cast<uint32_t>(msg.wParam));
              return true;
            }
            if (isStylusMessage(msg.message)) {
              stylus(t, msg);
              return true;
            }
            return false;
          });
      closeLevelsFrom(t, 0);
    }
    {
      std::lock_guard<std::mutex> hold(trackerLock);
      current = nullptr;
    }
    if (MenuBar* still = controlOf<MenuBar>(barWindow)) {
      still->openButton = -1;
      InvalidateRect(barWindow, nullptr, false);
    }
    if (t.haveChoice) PostMessage(owner, WM_COMMAND, t.chosen, 0);
    if (t.switchTo < 0 || !IsWindow(barWindow)) return;
    button = t.switchTo;
  }
}

bool softKeyInOpenMenu(HWND bar, uint32_t virtualKey) {
  Tracker* open = nullptr;
  {
    std::lock_guard<std::mutex> hold(trackerLock);
    if (current && current->bar == bar) open = current;
  }
  if (!open) return false;
  key(*open, virtualKey);
  return true;
}

void notifyMenuChanged() {
  std::vector<HWND> windowsToPaint;
  {
    std::lock_guard<std::mutex> hold(trackerLock);
    if (current)
      for (const Level& l : current->levels) windowsToPaint.push_back(l.window);
  }
  for (HWND w : windowsToPaint) InvalidateRect(w, nullptr, false);
}

}  // namespace plat::ui

namespace plat {
using namespace ui;

HMENU openMenu() {
  std::lock_guard<std::mutex> hold(trackerLock);
  return current && !current->levels.empty() ? current->levels.back().menu : nullptr;
}

void closeOpenMenu() {
  HWND bar = nullptr;
  {
    std::lock_guard<std::mutex> hold(trackerLock);
    if (!current) return;
    bar = current->bar;
    cancelRequested = true;
  }
  // Wakes the menu's loop so it sees the request.
  PostMessage(bar, kWakeMessage, 0, 0);
}

}  // namespace plat
