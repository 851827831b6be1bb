// The soft-key menu bar and its drop-down menus. A soft key (or a tap on a
// button) opens the button's menu; while it is open a modal loop on the
// bar's thread takes every key and stylus message, so the windows below see
// none of them, and everything else (timers, painting, sent messages) runs
// as usual. The chosen command is posted to the owner after the menus close.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/controls/menu_internal.h"
#include "platform/gx.h"

namespace plat::ui {
namespace {

constexpr char16_t kPopupClass[] = u"MenuPopup";
constexpr int32_t kCheckColumn = 12;   // left of the text: the check mark
constexpr int32_t kArrowColumn = 10;   // right of the text: the sub-menu arrow
constexpr int32_t kSeparatorHeight = 5;
constexpr int32_t kBarTop = kScreenHeight - kMenuBarHeight;
constexpr uint32_t kWakeMessage = 0;  // WM_NULL: wakes a loop, does nothing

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

struct Popup : ControlState {
  HMENU menu = nullptr;
  int32_t highlight = -1;
  int32_t scroll = 0;  // pixels of items above the top edge (a menu taller than the screen)
};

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

struct ItemView {
  uint32_t flags;
  uint32_t id;
  WString text;
  HMENU sub;
};

std::vector<ItemView> itemsOf(HMENU menu) {
  std::lock_guard<std::recursive_mutex> hold(menuLock());
  std::vector<ItemView> out;
  if (Menu* m = liveMenu(menu))
    for (const MenuItem& it : m->items) out.push_back(ItemView{it.flags, it.id, it.text, it.sub});
  return out;
}

bool selectable(const ItemView& item) { return !(item.flags & MF_SEPARATOR); }
bool choosable(const ItemView& item) {
  return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

int32_t itemHeight(HDC dc) {
  HGDIOBJ old = SelectObject(dc, controlFont());
  int32_t h = lineHeight(dc) + 4;
  if (old) SelectObject(dc, old);
  return h;
}

// Size of a popup for its items (border included).
SIZE popupSize(HMENU menu) {
  HDC dc = GetDC(nullptr);
  int32_t h = itemHeight(dc);
  int32_t width = 40, height = 2;
  for (const ItemView& item : itemsOf(menu)) {
    if (item.flags & MF_SEPARATOR) {
      height += kSeparatorHeight;
      continue;
    }
    width = std::max(width, textWidth(dc, item.text, controlFont()) + kCheckColumn + kArrowColumn + 2);
    height += h;
  }
  ReleaseDC(nullptr, dc);
  return SIZE{std::min<int32_t>(width, kScreenWidth), std::min<int32_t>(height, kBarTop)};
}

// Item rectangles in the popup's client coordinates.
std::vector<RECT> itemRects(HWND popup, const std::vector<ItemView>& items) {
  HDC dc = GetDC(popup);
  int32_t h = itemHeight(dc);
  ReleaseDC(popup, dc);
  RECT client{};
  GetClientRect(popup, &client);
  std::vector<RECT> rects;
  Popup* state = controlOf<Popup>(popup);
  int32_t y = 1 - (state ? state->scroll : 0);
  for (const ItemView& item : items) {
    int32_t ih = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : h;
    rects.push_back(RECT{1, y, client.right - 1, y + ih});
    y += ih;
  }
  return rects;
}

void drawCheck(HDC dc, int32_t x, int32_t y, COLORREF color) {
  // A tick: down-right for three pixels, then up-right for four, two thick.
  static const int8_t offsets[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}};
  for (const auto& o : offsets) fillSolid(dc, RECT{x + o[0], y + o[1], x + o[0] + 1, y + o[1] + 2}, color);
}

void drawSubArrow(HDC dc, int32_t x, int32_t cy, COLORREF color) {
  for (int32_t i = 0; i < 4; ++i) fillSolid(dc, RECT{x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, color);
}

void paintPopup(HWND window, Popup& popup) {
  std::vector<ItemView> items = itemsOf(popup.menu);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  fillSolid(dc, client, kWindowColor);
  std::vector<RECT> rects = itemRects(window, items);
  for (size_t i = 0; i < items.size(); ++i) {
    const ItemView& item = items[i];
    const RECT& r = rects[i];
    if (r.bottom <= 1 || r.top >= client.bottom - 1) continue;
    if (item.flags & MF_SEPARATOR) {
      int32_t mid = (r.top + r.bottom) / 2;
      fillSolid(dc, RECT{r.left + 2, mid, r.right - 2, mid + 1}, kShadowColor);
      continue;
    }
    bool lit = static_cast<int32_t>(i) == popup.highlight;
    if (lit) fillSolid(dc, r, kHighlightColor);
    COLORREF color = (item.flags & (MF_GRAYED | MF_DISABLED)) ? kGrayTextColor
                     : lit                                     ? kHighlightTextColor
                                                               : kTextColor;
    if (item.flags & MF_CHECKED) drawCheck(dc, r.left + 2, (r.top + r.bottom) / 2 - 3, color);
    RECT text{r.left + kCheckColumn, r.top + 2, r.right - kArrowColumn, r.bottom};
    drawLabel(dc, item.text, text, DT_LEFT | DT_TOP | DT_END_ELLIPSIS, color, controlFont());
    if (item.flags & MF_POPUP) drawSubArrow(dc, r.right - kArrowColumn + 3, (r.top + r.bottom) / 2, color);
  }
  // Marks for items scrolled out of view above and below.
  int32_t cx = client.right - 6;
  if (popup.scroll > 0)
    for (int32_t i = 0; i < 3; ++i) fillSolid(dc, RECT{cx - i, 2 + i, cx + i + 1, 3 + i}, kShadowColor);
  if (!rects.empty() && rects.back().bottom > client.bottom - 1)
    for (int32_t i = 0; i < 3; ++i)
      fillSolid(dc, RECT{cx - i, client.bottom - 3 - i, cx + i + 1, client.bottom - 2 - i}, kShadowColor);
  fillSolid(dc, RECT{0, 0, client.right, 1}, kTextColor);
  fillSolid(dc, RECT{0, client.bottom - 1, client.right, client.bottom}, kTextColor);
  frameSolid(dc, client, kTextColor);
  EndPaint(window, &ps);
}

LRESULT popupProcedure(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto state = std::make_unique<Popup>();
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      state->menu = static_cast<HMENU>(cs->lpCreateParams);
      attachControl(window, std::move(state));
      return 0;
    }
    case WM_NCDESTROY:
      detachControl(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (Popup* p = controlOf<Popup>(window)) {
        paintPopup(window, *p);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(window, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The bar.

RECT buttonRect(const MenuBar& bar, int32_t index) {
  int32_t half = kScreenWidth / 2;
  if (bar.buttons.size() <= 1) return RECT{0, 0, kScreenWidth, kMenuBarHeight};
  return index == 0 ? RECT{0, 0, half, kMenuBarHeight} : RECT{half, 0, kScreenWidth, kMenuBarHeight};
}

void paintBar(HWND window, MenuBar& bar) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  fillSolid(dc, client, kBarColor);
  bool enabled = IsWindowEnabled(window);
  for (size_t i = 0; i < bar.buttons.size() && i < 2; ++i) {
    const BarButton& b = bar.buttons[i];
    RECT r = buttonRect(bar, static_cast<int32_t>(i));
    bool open = bar.openButton == static_cast<int32_t>(i);
    if (open) fillSolid(dc, r, kHighlightColor);
    COLORREF color = (enabled && b.enabled) ? kBarTextColor : kGrayTextColor;
    RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
    uint32_t align = (i == 0 ? DT_LEFT : DT_RIGHT) | DT_VCENTER;
    drawLabel(dc, b.text, text, align, color, boldControlFont());
  }
  EndPaint(window, &ps);
}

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

void setHighlight(HWND popup, int32_t index) {
  Popup* p = controlOf<Popup>(popup);
  if (!p) return;
  bool changed = p->highlight != index;
  p->highlight = index;
  // Scroll a menu taller than its window so the lit item shows.
  std::vector<ItemView> items = itemsOf(p->menu);
  if (index >= 0 && index < static_cast<int32_t>(items.size())) {
    RECT client{};
    GetClientRect(popup, &client);
    RECT r = itemRects(popup, items)[static_cast<size_t>(index)];
    if (r.top < 1) {
      p->scroll -= 1 - r.top;
      changed = true;
    } else if (r.bottom > client.bottom - 1) {
      p->scroll += r.bottom - (client.bottom - 1);
      changed = true;
    }
  }
  if (changed) InvalidateRect(popup, nullptr, false);
}

int32_t highlightOf(HWND popup) {
  Popup* p = controlOf<Popup>(popup);
  return p ? p->highlight : -1;
}

int32_t firstSelectable(const std::vector<ItemView>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (selectable(items[i])) return static_cast<int32_t>(i);
  return -1;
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
  HWND popup = CreateWindowEx(0, kPopupClass, u"", WS_POPUP, x, y, size.cx, size.cy, t.bar, 0, menu);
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
      int32_t other = vk == VK_F1 ? 0 : 1;
      if (other != t.button) t.switchTo = other;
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

// The level and item under a screen point; false when it is on no popup.
bool hit(Tracker& t, POINT p, size_t* level, int32_t* item) {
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
      if (shown && inside(s, p) && selectable(items[i])) *item = static_cast<int32_t>(i);
    }
    return true;
  }
  return false;
}

void stylus(Tracker& t, const MSG& msg) {
  POINT p = stylusScreenPoint(msg);
  size_t level = 0;
  int32_t item = -1;
  bool onMenu = hit(t, p, &level, &item);
  if (msg.message == WM_LBUTTONDOWN) {
    t.stylusDown = true;
    if (onMenu) {
      closeLevelsFrom(t, level + 1);
      if (item < 0) return;
      setHighlight(t.levels[level].window, item);
      std::vector<ItemView> items = itemsOf(t.levels[level].menu);
      if (items[static_cast<size_t>(item)].flags & MF_POPUP) activate(t, item);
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
    std::vector<ItemView> items = itemsOf(t.levels[level].menu);
    if (!(items[static_cast<size_t>(item)].flags & MF_POPUP)) activate(t, item);
  }
}

// Opens the menu of a button and runs until it closes; then posts the chosen
// command. A plain button sends its command at once.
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

bool barTakesInput(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

LRESULT barProcedure(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  MenuBar* bar = msg == WM_CREATE ? nullptr : controlOf<MenuBar>(window);
  switch (msg) {
    case WM_CREATE:
      attachControl(window, std::make_unique<MenuBar>());
      return 0;
    case WM_DESTROY:
      if (bar && bar->menu) {
        DestroyMenu(bar->menu);
        bar->menu = nullptr;
      }
      return 0;
    case WM_NCDESTROY:
      detachControl(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (bar) {
        paintBar(window, *bar);
        return 0;
      }
      break;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, false);
      return 0;
    case SHCMBM_GETMENU:
      return bar ? reinterpret_cast<LRESULT>(bar->menu) : 0;
    case SHCMBM_GETSUBMENU: {
      if (!bar || lParam < 0 || static_cast<size_t>(lParam) >= bar->buttons.size()) return 0;
      return reinterpret_cast<LRESULT>(GetSubMenu(bar->menu, bar->buttons[static_cast<size_t>(lParam)].subMenu));
    }
    case WM_KEYDOWN:
      if (wParam == VK_F1 || wParam == VK_F2) {
        Tracker* open = nullptr;
        {
          std::lock_guard<std::mutex> hold(trackerLock);
          if (current && current->bar == window) open = current;
        }
        // A soft key that reaches the bar while its menu is open (sent rather
        // than posted) acts inside the open menu, which runs on this thread.
        if (open) {
          key(*open, static_cast<uint32_t>(wParam));
          return 0;
        }
        if (bar && barTakesInput(window)) track(window, wParam == VK_F1 ? 0 : 1);
        return 0;
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (!bar || !barTakesInput(window)) return 0;
      int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
      track(window, (bar->buttons.size() > 1 && x >= kScreenWidth / 2) ? 1 : 0);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(window, msg, wParam, lParam);
}

}  // namespace

void notifyMenuChanged() {
  std::vector<HWND> windowsToPaint;
  {
    std::lock_guard<std::mutex> hold(trackerLock);
    if (current)
      for (const Level& l : current->levels) windowsToPaint.push_back(l.window);
  }
  for (HWND w : windowsToPaint) InvalidateRect(w, nullptr, false);
}

WNDPROC menuBarClassProcedure() { return barProcedure; }
WNDPROC menuPopupClassProcedure() { return popupProcedure; }
const char16_t* menuPopupClassName() { return kPopupClass; }

}  // namespace plat::ui

namespace plat {
using namespace ui;

bool SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || !info->hwndParent || !IsWindow(info->hwndParent)) return false;
  registerControlClasses();
  SoftKeyBarTemplate resource;
  if (!softKeyBarResource(info->nToolBarId, &resource)) return false;
  HMENU menu = LoadMenu(info->hInstRes, resource.menuId);
  if (!menu) return false;
  HWND window = CreateWindowEx(0, kMenuBarClass, u"", WS_POPUP, 0, kBarTop, kScreenWidth, kMenuBarHeight,
                               info->hwndParent, 0, nullptr);
  MenuBar* bar = controlOf<MenuBar>(window);
  if (!bar) {
    DestroyMenu(menu);
    if (window) DestroyWindow(window);
    return false;
  }
  bar->owner = info->hwndParent;
  bar->menu = menu;
  for (const SoftKeyButton& b : resource.buttons) {
    BarButton button;
    char16_t text[64] = {};
    LoadString(info->hInstRes, b.stringId, text, 64);
    button.text = text;
    button.command = b.command;
    button.dropDown = (b.style & TBSTYLE_DROPDOWN) != 0;
    button.enabled = (b.state & TBSTATE_ENABLED) != 0;
    button.subMenu = b.subMenu;
    bar->buttons.push_back(button);
  }
  ShowWindow(window, SW_SHOW);
  info->hwndMB = window;
  return true;
}

bool DrawMenuBar(HWND menuBar) {
  if (!IsWindow(menuBar)) return false;
  InvalidateRect(menuBar, nullptr, false);
  notifyMenuChanged();
  return true;
}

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
