// The list view in report view with one column: items with text, selection
// and focus state, colours, a vertical scroll bar, keypad movement, and a tap
// that selects the item under it and tells the parent with NM_CLICK.
#include <algorithm>
#include <vector>

#include "platform/controls/controls_internal.h"

namespace plat::ui {
namespace {

// Keeps the rows of a one-column list and answers the window messages that change, query and paint
// them. Messages arrive in handle, which works on one ListView; changes alter that state and
// invalidate the window, and paint later draws from it. Scrolling counts in whole rows from top,
// while row height, page size and scroll bar geometry are worked out afresh from the font and
// client size on each use. Selection and focus are bits in each item, changed through setItemState
// by keys, taps and messages alike. A press stores the item under it and the release reports that
// item to the parent.
struct ListItem {
  WString text;
  uint32_t state = 0;
  // The caller's own value: stored and handed back, never interpreted here.
  LPARAM param = 0;
};

struct ListView : ControlState {
  std::vector<ListItem> items;
  COLORREF background = kWindowColor;
  COLORREF text = kTextColor;
  COLORREF textBackground = CLR_NONE;  // CLR_NONE: the list's background
  // All bits are stored and returned, but only LVS_EX_FULLROWSELECT changes what paint does.
  uint32_t extended = 0;
  // Once true it stays true. Until then paint ignores columnWidth and lets the text use the whole
  // row.
  bool hasColumn = false;
  // In pixels, never negative. It limits the label and text only; itemAt accepts a tap anywhere
  // across the row.
  int32_t columnWidth = 0;
  int32_t columnFormat = LVCFMT_LEFT;
  // setTop holds it between 0 and maxTop; paint, itemAt and LVM_GETITEMRECT all count rows from
  // it.
  int32_t top = 0;           // first row shown
  int32_t pressedItem = -1;  // item under the last press; follows inserts and deletes
  // True from a press on the rows area until the release. A release without it sends no NM_CLICK.
  bool pressed = false;
  bool draggingThumb = false;
  int32_t dragOffset = 0;    // stylus y minus thumb top while dragging
};

uint32_t styleOf(HWND window) { return static_cast<uint32_t>(GetWindowLong(window, GWL_STYLE)); }

// Measures with the control's own font selected, since the line height depends on it. The minimum
// of 4 also keeps the divisions by this value elsewhere away from zero.
int32_t rowHeight(HWND window) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, fontOf(window));
  int32_t h = lineHeight(dc) + 2;
  // The previous font goes back before the DC is released, so the DC is returned as it was found.
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return std::max<int32_t>(h, 4);
}

RECT clientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

// Counts whole rows only: 100 pixels with rows of 16 give 6, although part of a seventh is
// painted. The result is at least 1 even for a window without height, so paging always moves.
int32_t countPerPage(HWND window) {
  RECT c = clientOf(window);
  return std::max<int32_t>(1, (c.bottom - c.top) / rowHeight(window));
}

// Measures against the full client area, not rowsArea, because rowsArea calls this function. The
// bar takes width and no height, so the page size is the same with or without it.
bool scrollBarShown(HWND window, const ListView& lv) {
  return (styleOf(window) & WS_VSCROLL) &&
         static_cast<int32_t>(lv.items.size()) > countPerPage(window);
}

// The rows' area (the client area left of the scroll bar).
RECT rowsArea(HWND window, const ListView& lv) {
  RECT c = clientOf(window);
  // In a window narrower than the bar the rows area becomes empty instead of having its right edge
  // left of its left edge.
  if (scrollBarShown(window, lv)) c.right = std::max(c.left, c.right - kScrollBarWidth);
  return c;
}

// The largest first row that still fills the page: 20 items with 6 per page give 14. A list that
// fits on one page gives 0.
int32_t maxTop(HWND window, const ListView& lv) {
  return std::max<int32_t>(0, static_cast<int32_t>(lv.items.size()) - countPerPage(window));
}

// Callers may pass a row out of range, such as top - 1 at the start; it is clamped here. When
// nothing moves there is no repaint.
void setTop(HWND window, ListView& lv, int32_t top) {
  top = std::clamp(top, 0, maxTop(window, lv));
  if (top == lv.top) return;
  lv.top = top;
  InvalidateRect(window, nullptr, true);
}

// After the items or the page changed: the first row shown stays in range.
void clampTop(HWND window, ListView& lv) { setTop(window, lv, lv.top); }

// Fails only for an index outside the list. Otherwise it scrolls as little as it can: upwards the
// item becomes the first row, downwards the last whole one. With 6 rows per page and top 0, item 9
// sets top to 4, which shows rows 4 to 9.
bool ensureVisible(HWND window, ListView& lv, int32_t index, bool partialOk) {
  if (index < 0 || index >= static_cast<int32_t>(lv.items.size())) return false;
  int32_t per = countPerPage(window);
  int32_t h = rowHeight(window);
  RECT area = clientOf(window);
  if (partialOk) {
    int32_t y = (index - lv.top) * h;
    // One visible pixel row is enough here, so an item cut off at the lower edge counts as visible
    // and nothing scrolls.
    if (y + h > 0 && y < area.bottom) return true;
  }
  if (index < lv.top) setTop(window, lv, index);
  else if (index >= lv.top + per) setTop(window, lv, index - per + 1);
  return true;
}

// Thumb of the scroll bar: [top, bottom) in client coordinates.
struct ScrollGeometry {
  // The whole strip at the right edge, and the arrow boxes at its two ends; the track is what lies
  // between the boxes.
  RECT bar, up, down;
  int32_t thumbTop, thumbBottom;
};
// Both paintScrollBar and stylusOnScrollBar take their positions from here, so a press meets the
// parts where they were drawn.
ScrollGeometry scrollGeometry(HWND window, const ListView& lv) {
  RECT c = clientOf(window);
  ScrollGeometry g{};
  g.bar = RECT{c.right - kScrollBarWidth, c.top, c.right, c.bottom};
  // In a window lower than two arrow boxes each box takes half the height, so the track shrinks to
  // nothing and never turns negative.
  int32_t arrow = std::min<int32_t>(kScrollBarWidth, (c.bottom - c.top) / 2);
  g.up = RECT{g.bar.left, c.top, c.right, c.top + arrow};
  g.down = RECT{g.bar.left, c.bottom - arrow, c.right, c.bottom};
  int32_t track = g.down.top - g.up.bottom;
  int32_t count = std::max<int32_t>(1, static_cast<int32_t>(lv.items.size()));
  int32_t per = countPerPage(window);
  // The thumb has the same share of the track as the page has of the items: track 100, 5 of 20
  // rows shown, thumb 25. It is kept at 6 pixels or more where the track allows; the lower bound
  // is itself limited to the track, because clamp needs low <= high.
  int32_t thumb = std::clamp<int32_t>(track * per / count, std::min<int32_t>(6, track), track);
  int32_t range = maxTop(window, lv);
  // Spreads top over the distance the thumb can travel. With track 100, thumb 25 and range 15, top
  // 5 gives offset 25 and top 15 gives 75, where the thumb touches the lower arrow. A range of 0
  // would divide by zero.
  int32_t offset = range > 0 ? (track - thumb) * lv.top / range : 0;
  g.thumbTop = g.up.bottom + offset;
  g.thumbBottom = g.thumbTop + thumb;
  return g;
}

void drawArrow(HDC dc, const RECT& box, bool upward) {
  int32_t cx = (box.left + box.right) / 2;
  int32_t cy = (box.top + box.bottom) / 2;
  drawArrowHead(dc, cx, upward ? cy - 1 : cy + 1, upward, kTextColor);
}

void paintScrollBar(HDC dc, HWND window, const ListView& lv) {
  ScrollGeometry g = scrollGeometry(window, lv);
  fillSolid(dc, g.bar, RGB(224, 224, 224));
  for (const RECT* box : {&g.up, &g.down}) {
    fillSolid(dc, *box, kFaceColor);
    frameSolid(dc, *box, kShadowColor);
  }
  drawArrow(dc, g.up, true);
  drawArrow(dc, g.down, false);
  RECT thumb{g.bar.left, g.thumbTop, g.bar.right, g.thumbBottom};
  fillSolid(dc, thumb, kFaceColor);
  frameSolid(dc, thumb, kShadowColor);
}

// WM_ERASEBKGND does not clear anything, so this must cover the whole client area itself: the
// rows, the space below them and the scroll bar.
void paint(HWND window, ListView& lv) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT area = rowsArea(window, lv);
  int32_t h = rowHeight(window);
  bool focused = GetFocus() == window;
  // Without the focus the selection is only left undrawn; the state bits stay and show again when
  // the focus returns.
  bool showSelection = focused || (styleOf(window) & LVS_SHOWSELALWAYS);
  HFONT font = fontOf(window);
  COLORREF rowBack = lv.textBackground == CLR_NONE ? lv.background : lv.textBackground;
  int32_t textRight = lv.hasColumn ? std::min(area.right, area.left + lv.columnWidth) : area.right;

  int32_t y = area.top;
  // The loop ends at the first row that starts below the area, so the last row drawn may be cut
  // off.
  for (int32_t i = lv.top; i < static_cast<int32_t>(lv.items.size()) && y < area.bottom; ++i, y += h) {
    const ListItem& item = lv.items[static_cast<size_t>(i)];
    RECT row{area.left, y, area.right, y + h};
    // The full row is filled first because the label drawn over it may be narrower.
    fillSolid(dc, row, lv.background);
    bool selected = showSelection && (item.state & LVIS_SELECTED);
    RECT label{area.left, y, textRight, y + h};
    if (!(lv.extended & LVS_EX_FULLROWSELECT)) {
      // Without full-row selection the highlight hugs the text. The 4 extra pixels match the
      // 2-pixel inset on both sides of textRect.
      int32_t w = textWidth(dc, item.text, font) + 4;
      label.right = std::min(textRight, label.left + w);
    }
    fillSolid(dc, label, selected ? kHighlightColor : rowBack);
    RECT textRect{area.left + 2, y + 1, textRight - 2, y + h};
    // Formats other than exactly right or center are drawn left-aligned.
    uint32_t align = lv.columnFormat == LVCFMT_RIGHT ? DT_RIGHT
                     : lv.columnFormat == LVCFMT_CENTER ? DT_CENTER
                                                        : DT_LEFT;
    drawLabel(dc, item.text, textRect, align | DT_TOP | DT_END_ELLIPSIS, selected ? kHighlightTextColor : lv.text, font);
    if (focused && (item.state & LVIS_FOCUSED))
      frameSolid(dc, label, selected ? kHighlightTextColor : lv.text);
  }
  if (y < area.bottom) fillSolid(dc, RECT{area.left, y, area.right, area.bottom}, lv.background);
  if (scrollBarShown(window, lv)) paintScrollBar(dc, window, lv);
  EndPaint(window, &ps);

  // The sunken edge lies outside the client area, which the DC from BeginPaint does not reach, so
  // it is drawn through a window DC.
  if (GetWindowLong(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    HDC frame = GetWindowDC(window);
    RECT whole{};
    GetWindowRect(window, &whole);
    // A window DC starts at 0,0 in the window's own corner, so the screen rectangle is reduced to
    // its width and height.
    drawSunkenEdge(frame, RECT{0, 0, whole.right - whole.left, whole.bottom - whole.top});
    ReleaseDC(window, frame);
  }
}

// Returns -1 for the scroll bar, for points outside the client area and for the space below the
// last item. With top 3 and rows of 16, y 40 gives 3 + 2 = item 5.
int32_t itemAt(HWND window, const ListView& lv, POINT p) {
  RECT area = rowsArea(window, lv);
  // Must come before the division: that rounds toward zero, so y -5 would otherwise count as the
  // top row.
  if (p.x < area.left || p.x >= area.right || p.y < area.top || p.y >= area.bottom) return -1;
  int32_t index = lv.top + (p.y - area.top) / rowHeight(window);
  return index < static_cast<int32_t>(lv.items.size()) ? index : -1;
}

// Sets state bits of one item (or all with index -1), keeping one focused
// item and, with LVS_SINGLESEL, one selected item.
bool setItemState(HWND window, ListView& lv, int32_t index, uint32_t state, uint32_t mask) {
  int32_t count = static_cast<int32_t>(lv.items.size());
  // Index -1 succeeds even on an empty list, while 0 fails there.
  if (index >= count || index < -1) return false;
  bool single = styleOf(window) & LVS_SINGLESEL;
  // Bits outside the mask survive. State 0 with mask LVIS_SELECTED therefore deselects and leaves
  // the focus bit alone.
  auto apply = [&](ListItem& item) { item.state = (item.state & ~mask) | (state & mask); };
  if (index == -1) {
    for (ListItem& item : lv.items) apply(item);
    if (single && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) {
      // Select-all is not possible in single selection: keep the first.
      bool first = true;
      for (ListItem& item : lv.items) {
        if (!first) item.state &= ~LVIS_SELECTED;
        first = false;
      }
    }
    // Giving the focus to all items leaves it on the first, whatever the selection mode.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
      bool first = true;
      for (ListItem& item : lv.items) {
        if (!first) item.state &= ~LVIS_FOCUSED;
        first = false;
      }
    }
  } else {
    // The other items lose the bit only when it is being set, not when it is cleared. This runs
    // before apply, which then gives the bit to the chosen item.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
      for (ListItem& item : lv.items) item.state &= ~LVIS_FOCUSED;
    if (single && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
      for (ListItem& item : lv.items) item.state &= ~LVIS_SELECTED;
    apply(lv.items[static_cast<size_t>(index)]);
  }
  InvalidateRect(window, nullptr, true);
  return true;
}

// Looks only at items after start, so -1 searches from the beginning. With both flags an item must
// be selected and focused; with neither, the next index is returned. -1 means none was found.
int32_t nextItem(const ListView& lv, int32_t start, uint32_t flags) {
  int32_t count = static_cast<int32_t>(lv.items.size());
  for (int32_t i = std::max(start + 1, 0); i < count; ++i) {
    uint32_t s = lv.items[static_cast<size_t>(i)].state;
    if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

// The note lives on this stack frame and SendMessage waits for the parent, so the pointer is good
// only during the call. The parent may send messages back to the list meanwhile, so callers finish
// their own state changes first and return right after.
void notifyParent(HWND window, uint32_t code, int32_t item, POINT at) {
  HWND parent = GetParent(window);
  if (!parent) return;
  NMITEMACTIVATE note{};
  note.hdr.hwndFrom = window;
  note.hdr.idFrom = static_cast<uintptr_t>(GetWindowLong(window, GWL_ID));
  note.hdr.code = code;
  note.iItem = item;
  note.ptAction = at;
  SendMessage(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

// Copies as much of the text as the caller's buffer holds; returns the
// units copied. A buffer without room is left alone.
size_t copyText(const WString& text, LVITEM* item) {
  if (!item->pszText || item->cchTextMax <= 0) return 0;
  wcopy(item->pszText, static_cast<size_t>(item->cchTextMax), text);
  // One unit is kept for the terminating zero: a buffer of 5 takes 4 units of an 8-unit text,
  // while a 3-unit text gives 3.
  return std::min(text.size(), static_cast<size_t>(item->cchTextMax) - 1);
}

// A press on an arrow moves one row, one on the track beside the thumb moves a page, and one on
// the thumb starts a drag. The tests run from top to bottom, each relying on the ones before it.
void stylusOnScrollBar(HWND window, ListView& lv, POINT p, uint32_t msg) {
  ScrollGeometry g = scrollGeometry(window, lv);
  int32_t per = countPerPage(window);
  if (msg == WM_LBUTTONDOWN) {
    if (p.y < g.up.bottom) setTop(window, lv, lv.top - 1);
    else if (p.y >= g.down.top) setTop(window, lv, lv.top + 1);
    else if (p.y < g.thumbTop) setTop(window, lv, lv.top - per);
    else if (p.y >= g.thumbBottom) setTop(window, lv, lv.top + per);
    else {
      lv.draggingThumb = true;
      // Keeps the thumb from jumping to the stylus: a press at y 50 on a thumb starting at 40
      // stores 10, and later moves subtract it.
      lv.dragOffset = p.y - g.thumbTop;
    }
    return;
  }
  if (msg == WM_MOUSEMOVE && lv.draggingThumb) {
    // The distance the thumb's top can travel, not the full length of the track.
    int32_t track = g.down.top - g.up.bottom - (g.thumbBottom - g.thumbTop);
    int32_t range = maxTop(window, lv);
    if (track <= 0 || range <= 0) return;
    int32_t offset = std::clamp(p.y - lv.dragOffset - g.up.bottom, 0, track);
    // The reverse of the offset in scrollGeometry, rounded to the nearest row by adding half the
    // track. With travel 75 and range 15, offset 38 gives (570 + 37) / 75 = row 8; plain division
    // would give 7.
    setTop(window, lv, (offset * range + track / 2) / track);
  }
}

LRESULT handle(HWND window, ListView& lv, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paint(window, lv);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as done; paint fills it, which avoids a flash of empty background
      // before the rows.
      return 1;
    case WM_SIZE:
      // A taller window holds more rows and lowers maxTop, so top may have to move back to keep
      // the last page full.
      clampTop(window, lv);
      InvalidateRect(window, nullptr, true);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, true);
      notifyParent(window, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, -1, POINT{0, 0});
      return 0;
    case WM_SETFONT: {
      DefWindowProc(window, msg, wParam, lParam);
      // Row height follows the font, so the page size and the range of top can change with it.
      clampTop(window, lv);
      InvalidateRect(window, nullptr, true);
      return 0;
    }
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(lv.background);
    case LVM_SETBKCOLOR:
      lv.background = static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, true);
      return 1;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(lv.text);
    case LVM_SETTEXTCOLOR:
      lv.text = static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, true);
      return 1;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(lv.textBackground);
    case LVM_SETTEXTBKCOLOR:
      lv.textBackground = static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, true);
      return 1;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      uint32_t old = lv.extended;
      // A zero mask means all bits: lParam then replaces the whole set instead of changing part of
      // it. The answer is the set as it was before.
      uint32_t mask = wParam ? static_cast<uint32_t>(wParam) : 0xFFFFFFFFu;
      lv.extended = (lv.extended & ~mask) | (static_cast<uint32_t>(lParam) & mask);
      InvalidateRect(window, nullptr, true);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv.extended;
    case LVM_INSERTCOLUMNW: {
      auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!column) return -1;
      if (lv.hasColumn) return 1;  // further columns are accepted and not shown
      lv.hasColumn = true;
      // Without LVCF_WIDTH the column takes the width of the rows area at this moment; later
      // resizing does not change it.
      lv.columnWidth = (column->mask & LVCF_WIDTH) ? std::max(0, column->cx) : rowsArea(window, lv).right;
      lv.columnFormat = (column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT;
      InvalidateRect(window, nullptr, true);
      return 0;
    }
    case LVM_SETCOLUMNWIDTH:
      if (wParam != 0) return 1;
      lv.columnWidth = std::max<int32_t>(0, static_cast<int32_t>(lParam));
      InvalidateRect(window, nullptr, true);
      return 1;
    case LVM_GETCOLUMNWIDTH: return wParam == 0 && lv.hasColumn ? lv.columnWidth : 0;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(lv.items.size());
    case LVM_INSERTITEMW: {
      auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (!item || item->iSubItem != 0) return -1;
      int32_t count = static_cast<int32_t>(lv.items.size());
      // A negative or too large position appends: with 5 items, 99 becomes 5. The returned index
      // tells the caller where the item went.
      int32_t at = item->iItem < 0 || item->iItem > count ? count : item->iItem;
      ListItem fresh;
      if ((item->mask & LVIF_TEXT) && item->pszText) fresh.text = item->pszText;
      if (item->mask & LVIF_PARAM) fresh.param = item->lParam;
      lv.items.insert(lv.items.begin() + at, fresh);
      // An insert at or before the pressed item pushes it down: pressed 3, insert at 3, pressed 4.
      // The value -1 is never shifted, since at is 0 or more.
      if (lv.pressedItem >= at) ++lv.pressedItem;
      // Only after the insert, because setItemState needs a valid index and may have to take focus
      // or selection from the other items.
      if (item->mask & LVIF_STATE) setItemState(window, lv, at, item->state, item->stateMask);
      InvalidateRect(window, nullptr, true);
      return at;
    }
    case LVM_DELETEITEM: {
      int32_t index = static_cast<int32_t>(wParam);
      if (index < 0 || index >= static_cast<int32_t>(lv.items.size())) return 0;
      // Selection and focus go with the item and do not pass to a neighbour.
      lv.items.erase(lv.items.begin() + index);
      // A release after this tells of the item that was pressed, or of none.
      if (lv.pressedItem == index) lv.pressedItem = -1;
      else if (lv.pressedItem > index) --lv.pressedItem;
      // With 6 rows per page, going from 7 items to 6 lowers maxTop from 1 to 0, so a list
      // scrolled to its end moves back.
      clampTop(window, lv);
      InvalidateRect(window, nullptr, true);
      return 1;
    }
    case LVM_DELETEALLITEMS:
      lv.items.clear();
      lv.top = 0;
      // A release still to come then reports item -1.
      lv.pressedItem = -1;
      InvalidateRect(window, nullptr, true);
      return 1;
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<const LVITEM*>(lParam);
      int32_t index = static_cast<int32_t>(wParam);
      if (!item || index < 0 || index >= static_cast<int32_t>(lv.items.size())) return 0;
      if (item->iSubItem != 0) return 1;  // one column: other columns are not kept
      lv.items[static_cast<size_t>(index)].text = item->pszText ? item->pszText : u"";
      InvalidateRect(window, nullptr, true);
      return 1;
    }
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      int32_t index = static_cast<int32_t>(wParam);
      if (!item) return 0;
      if (index < 0 || index >= static_cast<int32_t>(lv.items.size()) || item->iSubItem != 0) {
        // Gives the caller an empty text instead of whatever the buffer held before.
        copyText(WString(), item);
        return 0;
      }
      return static_cast<LRESULT>(copyText(lv.items[static_cast<size_t>(index)].text, item));
    }
    case LVM_SETITEMW: {
      auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= static_cast<int32_t>(lv.items.size())) return 0;
      ListItem& target = lv.items[static_cast<size_t>(item->iItem)];
      if (item->iSubItem == 0 && (item->mask & LVIF_TEXT)) target.text = item->pszText ? item->pszText : u"";
      if (item->mask & LVIF_PARAM) target.param = item->lParam;
      if (item->mask & LVIF_STATE) setItemState(window, lv, item->iItem, item->state, item->stateMask);
      InvalidateRect(window, nullptr, true);
      return 1;
    }
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LVITEM*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= static_cast<int32_t>(lv.items.size())) return 0;
      const ListItem& source = lv.items[static_cast<size_t>(item->iItem)];
      if (item->mask & LVIF_TEXT) copyText(item->iSubItem == 0 ? source.text : WString(), item);
      if (item->mask & LVIF_PARAM) item->lParam = source.param;
      // Only the bits asked for in stateMask are returned; the others read as zero.
      if (item->mask & LVIF_STATE) item->state = source.state & item->stateMask;
      return 1;
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEM*>(lParam);
      if (!item) return 0;
      // The signed cast keeps -1 intact, which setItemState takes as all items.
      return setItemState(window, lv, static_cast<int32_t>(static_cast<intptr_t>(wParam)), item->state,
                          item->stateMask)
                 ? 1
                 : 0;
    }
    case LVM_GETITEMSTATE: {
      int32_t index = static_cast<int32_t>(wParam);
      if (index < 0 || index >= static_cast<int32_t>(lv.items.size())) return 0;
      return lv.items[static_cast<size_t>(index)].state & static_cast<uint32_t>(lParam);
    }
    case LVM_GETNEXTITEM:
      return nextItem(lv, static_cast<int32_t>(static_cast<intptr_t>(wParam)), static_cast<uint32_t>(lParam));
    case LVM_ENSUREVISIBLE:
      return ensureVisible(window, lv, static_cast<int32_t>(wParam), lParam != 0) ? 1 : 0;
    case LVM_GETTOPINDEX: return lv.top;
    case LVM_GETCOUNTPERPAGE: return countPerPage(window);
    case LVM_SCROLL: {
      int32_t h = rowHeight(window);
      int32_t dy = static_cast<int32_t>(lParam);
      // Turns pixels into rows, rounding away from zero so that a small amount still moves: with
      // rows of 16, 1 gives 1 row, 17 gives 2 and -17 gives -2. Zero stays zero.
      int32_t rows = dy >= 0 ? (dy + h - 1) / h : -((-dy + h - 1) / h);
      setTop(window, lv, lv.top + rows);
      return 1;
    }
    case LVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      int32_t index = static_cast<int32_t>(wParam);
      if (!rect || index < 0 || index >= static_cast<int32_t>(lv.items.size())) return 0;
      // Items scrolled out of view get a rectangle too, outside the visible rows: item 0 with top
      // 3 and rows of 16 starts 48 pixels above the area.
      RECT area = rowsArea(window, lv);
      int32_t h = rowHeight(window);
      *rect = RECT{area.left, area.top + (index - lv.top) * h, area.right, area.top + (index - lv.top + 1) * h};
      return 1;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = itemAt(window, lv, info->pt);
      info->iSubItem = 0;
      info->flags = info->iItem >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
      return info->iItem;
    }
    case WM_KEYDOWN: {
      int32_t count = static_cast<int32_t>(lv.items.size());
      int32_t current = nextItem(lv, -1, LVNI_FOCUSED);
      if (wParam == VK_UP || wParam == VK_DOWN) {
        if (count == 0) return 0;
        // The focused item is the starting point; when there is none, either key goes to the first
        // item. The clamp below stops at both ends without wrapping round.
        int32_t target = current < 0 ? 0 : current + (wParam == VK_DOWN ? 1 : -1);
        target = std::clamp(target, 0, count - 1);
        setItemState(window, lv, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ensureVisible(window, lv, target, false);
        return 0;
      }
      if (wParam == VK_RETURN) {
        // The item is -1 when none has the focus.
        notifyParent(window, NM_RETURN, current, POINT{0, 0});
        return 0;
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // Each half is read as a signed 16-bit number, so 0xFFFF is -1 and not 65535.
      POINT p{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
      if (GetFocus() != window) SetFocus(window);
      // Taking the focus sends NM_SETFOCUS to the parent, which may destroy this window in reply;
      // lv must not be touched after that.
      if (!IsWindow(window)) return 0;
      // Tested before the rows, because itemAt answers -1 on the bar and the tap would then clear
      // the selection.
      if (scrollBarShown(window, lv) && p.x >= rowsArea(window, lv).right) {
        stylusOnScrollBar(window, lv, p, msg);
        // Keeps the release after a scroll bar press from being reported as a click.
        lv.pressed = false;
        return 0;
      }
      lv.pressed = true;
      lv.pressedItem = itemAt(window, lv, p);
      if (lv.pressedItem >= 0) {
        setItemState(window, lv, lv.pressedItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // Partly visible is enough, so a tapped row at the lower edge does not move away under the
        // stylus.
        ensureVisible(window, lv, lv.pressedItem, true);
      } else {
        // A tap beside the items clears the selection; the focus stays.
        setItemState(window, lv, -1, 0, LVIS_SELECTED);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
      if (lv.draggingThumb) stylusOnScrollBar(window, lv, p, msg);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT p{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
      lv.draggingThumb = false;
      if (!lv.pressed) return 0;
      lv.pressed = false;
      // Reports the item of the press, even if the stylus was lifted over another one, with the
      // point of the release. A press beside the items gives -1.
      notifyParent(window, NM_CLICK, lv.pressedItem, p);
      return 0;
    }
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

}  // namespace

WNDPROC listViewClassProcedure() { return controlProcedure<ListView, handle>; }

}  // namespace plat::ui
