// The drop-down window that shows one level of an open menu: its items
// with check marks, sub-menu arrows and grayed text, the lit item, and
// scrolling for a menu taller than the room above the bar.
#include <algorithm>

#include "platform/controls/menubar_internal.h"

namespace plat::ui {
namespace {

constexpr char16_t kPopupClass[] = u"MenuPopup";
// The tick starts 2 pixels into the row and is 7 wide, so it ends before the text begins at 12.
constexpr int32_t kCheckColumn = 12;   // left of the text: the check mark
constexpr int32_t kArrowColumn = 10;   // right of the text: the sub-menu arrow
constexpr int32_t kSeparatorHeight = 5;

// Created by makePopup and reached afterwards through controlOf. Only setHighlight changes scroll,
// and itemRects applies it, so painting and stylus hits work from the same positions.
struct Popup : ControlState {
  HMENU menu = nullptr;
  int32_t highlight = -1;
  int32_t scroll = 0;  // pixels of items above the top edge (a menu taller than the screen)
};

// Height of every row except separators: one text line plus 4 pixels. popupSize and itemRects both
// use it, so the window is as tall as the rows laid out in it, unless popupSize caps it.
int32_t itemHeight(HDC dc) {
  HGDIOBJ old = SelectObject(dc, controlFont());
  int32_t h = lineHeight(dc) + 4;
  if (old) SelectObject(dc, old);
  return h;
}

void drawCheck(HDC dc, int32_t x, int32_t y, COLORREF color) {
  // A tick: down-right for three pixels, then up-right for four, two thick.
  static const int8_t offsets[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}};
  for (const auto& o : offsets) fillSolid(dc, RECT{x + o[0], y + o[1], x + o[0] + 1, y + o[1] + 2}, color);
}

void drawSubArrow(HDC dc, int32_t x, int32_t cy, COLORREF color) {
  // Each column is 2 pixels shorter than the one before: 7 tall at i = 0 (cy - 3 to cy + 3), 1
  // tall at i = 3, which makes a triangle pointing right.
  for (int32_t i = 0; i < 4; ++i) fillSolid(dc, RECT{x + i, cy - 3 + i, x + i + 1, cy + 4 - i}, color);
}

void paintPopup(HWND window, Popup& popup) {
  // Works on a copy, so the menu lock is not held while drawing. A menu that is no longer live
  // gives an empty list, and just the background and border are painted.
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
    // Skips rows wholly hidden behind the border or beyond it. A row cut by an edge is still
    // drawn.
    if (r.bottom <= 1 || r.top >= client.bottom - 1) continue;
    if (item.flags & MF_SEPARATOR) {
      int32_t mid = (r.top + r.bottom) / 2;
      fillSolid(dc, RECT{r.left + 2, mid, r.right - 2, mid + 1}, kShadowColor);
      continue;
    }
    bool lit = static_cast<int32_t>(i) == popup.highlight;
    if (lit) fillSolid(dc, r, kHighlightColor);
    // Gray wins over lit: a grayed item under the highlight gets the highlight fill but keeps its
    // gray text.
    COLORREF color = (item.flags & (MF_GRAYED | MF_DISABLED)) ? kGrayTextColor
                     : lit                                     ? kHighlightTextColor
                                                               : kTextColor;
    // The tick is 6 pixels tall, so starting 3 above the middle centers it in the row.
    if (item.flags & MF_CHECKED) drawCheck(dc, r.left + 2, (r.top + r.bottom) / 2 - 3, color);
    RECT text{r.left + kCheckColumn, r.top + 2, r.right - kArrowColumn, r.bottom};
    drawLabel(dc, item.text, text, DT_LEFT | DT_TOP | DT_END_ELLIPSIS, color, controlFont());
    if (item.flags & MF_POPUP) drawSubArrow(dc, r.right - kArrowColumn + 3, (r.top + r.bottom) / 2, color);
  }
  // Marks for items scrolled out of view above and below.
  int32_t cx = client.right - 6;
  if (popup.scroll > 0) drawArrowHead(dc, cx, 2, true, kShadowColor);
  if (!rects.empty() && rects.back().bottom > client.bottom - 1)
    drawArrowHead(dc, cx, client.bottom - 3, false, kShadowColor);
  // The border comes last because a row cut by the top or bottom edge may have painted over it.
  fillSolid(dc, RECT{0, 0, client.right, 1}, kTextColor);
  fillSolid(dc, RECT{0, client.bottom - 1, client.right, client.bottom}, kTextColor);
  frameSolid(dc, client, kTextColor);
  EndPaint(window, &ps);
}

std::unique_ptr<Popup> makePopup(const CREATESTRUCT* cs) {
  auto state = std::make_unique<Popup>();
  // The menu handle arrives as the creation parameter that createPopup passes to CreateWindowEx.
  if (cs) state->menu = static_cast<HMENU>(cs->lpCreateParams);
  return state;
}

LRESULT handlePopup(HWND window, Popup& popup, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased, since paintPopup fills the whole client area itself.
      return 1;
    case WM_PAINT:
      paintPopup(window, popup);
      return 0;
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

}  // namespace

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

// Can return a grayed item, because those may be lit. Returns -1 when the menu is empty or holds
// only separators.
int32_t firstSelectable(const std::vector<ItemView>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (selectable(items[i])) return static_cast<int32_t>(i);
  return -1;
}

SIZE popupSize(HMENU menu) {
  HDC dc = GetDC(nullptr);
  int32_t h = itemHeight(dc);
  // The height starts at 2 for the top and bottom border. With rows of 17 pixels, three commands
  // and one separator give 2 + 3 * 17 + 5 = 58.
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
  // A menu taller than the room above the bar is cut to kBarTop; setHighlight then scrolls to
  // reach the rest.
  return SIZE{std::min<int32_t>(width, kScreenWidth), std::min<int32_t>(height, kBarTop)};
}

HWND createPopup(HMENU menu, int32_t x, int32_t y, SIZE size, HWND bar) {
  return CreateWindowEx(0, kPopupClass, u"", WS_POPUP, x, y, size.cx, size.cy, bar, 0, menu);
}

std::vector<RECT> itemRects(HWND popup, const std::vector<ItemView>& items) {
  HDC dc = GetDC(popup);
  int32_t h = itemHeight(dc);
  ReleaseDC(popup, dc);
  RECT client{};
  GetClientRect(popup, &client);
  std::vector<RECT> rects;
  Popup* state = controlOf<Popup>(popup);
  // The first row starts below the 1-pixel border, moved up by the scroll: with scroll 20 it
  // starts at -19. Separators get a rectangle too, so callers can use an item's index directly.
  int32_t y = 1 - (state ? state->scroll : 0);
  for (const ItemView& item : items) {
    int32_t ih = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : h;
    rects.push_back(RECT{1, y, client.right - 1, y + ih});
    y += ih;
  }
  return rects;
}

void setHighlight(HWND popup, int32_t index) {
  Popup* p = controlOf<Popup>(popup);
  if (!p) return;
  bool changed = p->highlight != index;
  p->highlight = index;
  // Scroll a menu taller than its window so the lit item shows.
  std::vector<ItemView> items = itemsOf(p->menu);
  // An index of -1, or one past the end because the menu has shrunk, is stored but scrolls
  // nothing.
  if (index >= 0 && index < static_cast<int32_t>(items.size())) {
    RECT client{};
    GetClientRect(popup, &client);
    RECT r = itemRects(popup, items)[static_cast<size_t>(index)];
    if (r.top < 1) {
      // The new scroll equals the height of the items above this one, so it never goes below 0.
      // With r.top at -5, scroll drops by 6 and the row lands at 1.
      p->scroll -= 1 - r.top;
      changed = true;
    } else if (r.bottom > client.bottom - 1) {
      // Scrolls just far enough to show the row's bottom edge: in a client area 200 high, a row
      // ending at 210 adds 210 - 199 = 11.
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

WNDPROC menuPopupClassProcedure() { return controlProcedure<Popup, handlePopup, makePopup>; }
const char16_t* menuPopupClassName() { return kPopupClass; }

}  // namespace plat::ui
