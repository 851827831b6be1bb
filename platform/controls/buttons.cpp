// Push buttons, check boxes, text and number fields, and labels: the pieces
// the dialogs are made of. Each tells its parent what happened with
// WM_COMMAND (id in the low 16 bits of wParam, the notification in the high
// 16 bits, the control in lParam).
#include <algorithm>

#include "platform/controls/controls_internal.h"

namespace plat::ui {
namespace {

uint32_t styleOf(HWND window) { return static_cast<uint32_t>(GetWindowLong(window, GWL_STYLE)); }

void notifyParent(HWND window, uint32_t code) {
  HWND parent = GetParent(window);
  if (!parent) return;
  auto id = static_cast<uint32_t>(GetWindowLong(window, GWL_ID)) & 0xFFFF;
  SendMessage(parent, WM_COMMAND, id | (code << 16), reinterpret_cast<LPARAM>(window));
}

RECT clientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

bool insideClient(HWND window, LPARAM lParam) {
  RECT c = clientOf(window);
  int32_t x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  return x >= c.left && x < c.right && y >= c.top && y < c.bottom;
}

// The text is kept by the window; the control shows the new one.
LRESULT setTextAndRedraw(HWND window, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProc(window, WM_SETTEXT, wParam, lParam);
  InvalidateRect(window, nullptr, false);
  return r;
}

// ---------------------------------------------------------------------------
// BUTTON

struct Button : ControlState {
  bool checked = false;
  bool pressed = false;
};

bool isCheckBox(HWND window) { return (styleOf(window) & BS_TYPEMASK) == BS_AUTOCHECKBOX; }

void click(HWND window, Button& b) {
  if (isCheckBox(window)) {
    b.checked = !b.checked;
    InvalidateRect(window, nullptr, false);
  }
  notifyParent(window, BN_CLICKED);
}

void paintButton(HWND window, Button& b) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT c = clientOf(window);
  bool focused = GetFocus() == window;
  bool enabled = IsWindowEnabled(window);
  COLORREF textColor = enabled ? kTextColor : kGrayTextColor;
  WString text = GetWindowText(window);
  HFONT font = fontOf(window);
  if (isCheckBox(window)) {
    fillSolid(dc, c, kWindowColor);
    int32_t box = std::min<int32_t>(11, c.bottom - c.top);
    int32_t top = (c.bottom - box) / 2;
    RECT square{c.left + 1, top, c.left + 1 + box, top + box};
    fillSolid(dc, square, kWindowColor);
    frameSolid(dc, square, textColor);
    if (b.checked) {
      RECT mark{square.left + 3, square.top + 3, square.right - 3, square.bottom - 3};
      fillSolid(dc, mark, textColor);
    }
    RECT label{square.right + 4, c.top, c.right, c.bottom};
    drawLabel(dc, text, label, DT_LEFT | DT_VCENTER, textColor, font);
    if (focused) frameSolid(dc, RECT{label.left - 2, c.top, c.right, c.bottom}, kHighlightColor);
  } else {
    fillSolid(dc, c, b.pressed ? kShadowColor : kFaceColor);
    frameSolid(dc, c, kTextColor);
    if (focused || (styleOf(window) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      frameSolid(dc, RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, focused ? kHighlightColor : kTextColor);
    drawLabel(dc, text, c, DT_CENTER | DT_VCENTER, textColor, font);
  }
  EndPaint(window, &ps);
}

LRESULT handleButton(HWND window, Button& b, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: paintButton(window, b); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(window, nullptr, false);
      return 0;
    case BM_GETCHECK: return b.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      b.checked = wParam == BST_CHECKED;
      InvalidateRect(window, nullptr, false);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(window)) click(window, b);
      return 0;
    case WM_KEYDOWN:
      if ((wParam == VK_SPACE || wParam == VK_RETURN) && IsWindowEnabled(window)) click(window, b);
      return 0;
    case WM_LBUTTONDOWN:
      if (!IsWindowEnabled(window)) return 0;
      if (GetFocus() != window) SetFocus(window);
      b.pressed = true;
      InvalidateRect(window, nullptr, false);
      return 0;
    case WM_LBUTTONUP:
      if (!b.pressed) return 0;
      b.pressed = false;
      InvalidateRect(window, nullptr, false);
      if (insideClient(window, lParam)) click(window, b);
      return 0;
    case WM_SETTEXT:
      return setTextAndRedraw(window, wParam, lParam);
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// EDIT: one line, the caret always at the end.

struct Edit : ControlState {
  size_t limit = 255;
};

void paintEdit(HWND window) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT c = clientOf(window);
  bool focused = GetFocus() == window;
  fillSolid(dc, c, kWindowColor);
  frameSolid(dc, c, focused ? kHighlightColor : kTextColor);
  WString text = GetWindowText(window);
  if (styleOf(window) & ES_PASSWORD) text.assign(text.size(), u'*');
  HFONT font = fontOf(window);
  RECT inner{c.left + 3, c.top + 1, c.right - 3, c.bottom - 1};
  // Keep the end of the text (where the caret is) in view.
  int32_t width = textWidth(dc, text, font);
  int32_t room = inner.right - inner.left - 2;
  uint32_t align = width > room ? DT_RIGHT : DT_LEFT;
  drawLabel(dc, text, RECT{inner.left, inner.top, inner.right - 2, inner.bottom}, align | DT_VCENTER,
            IsWindowEnabled(window) ? kTextColor : kGrayTextColor, font);
  if (focused) {
    int32_t x = std::min(inner.left + width, inner.right - 2);
    fillSolid(dc, RECT{x, inner.top + 1, x + 1, inner.bottom - 1}, kTextColor);
  }
  EndPaint(window, &ps);
}

LRESULT handleEdit(HWND window, Edit& e, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: paintEdit(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(window, nullptr, false);
      return 0;
    case EM_LIMITTEXT:
      e.limit = wParam ? static_cast<size_t>(wParam) : 255;
      return 0;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(GetWindowText(window).size());
    case WM_SETTEXT:
      return setTextAndRedraw(window, wParam, lParam);
    case WM_CHAR: {
      if (!IsWindowEnabled(window)) return 0;
      auto ch = static_cast<char16_t>(wParam);
      WString text = GetWindowText(window);
      if (ch == VK_BACK) {
        if (text.empty()) return 0;
        text.pop_back();
      } else if (ch < 0x20) {
        return 0;  // Enter and other control characters are the dialog's
      } else {
        if ((styleOf(window) & ES_NUMBER) && (ch < u'0' || ch > u'9')) return 0;
        if (text.size() >= e.limit) return 0;
        text.push_back(ch);
      }
      DefWindowProc(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      InvalidateRect(window, nullptr, false);
      notifyParent(window, EN_CHANGE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (IsWindowEnabled(window) && GetFocus() != window) SetFocus(window);
      return 0;
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// STATIC

LRESULT staticProcedure(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      if (!dc) return 0;
      RECT c = clientOf(window);
      fillSolid(dc, c, kWindowColor);
      uint32_t style = styleOf(window) & 0x3;
      uint32_t align = style == SS_CENTER ? DT_CENTER : style == SS_RIGHT ? DT_RIGHT : DT_LEFT;
      WString text = GetWindowText(window);
      HGDIOBJ old = SelectObject(dc, fontOf(window));
      SetTextColor(dc, kTextColor);
      SetBkMode(dc, TRANSPARENT);
      DrawText(dc, text.c_str(), -1, &c, align | DT_WORDBREAK | DT_NOPREFIX);
      if (old) SelectObject(dc, old);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
      return setTextAndRedraw(window, wParam, lParam);
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

}  // namespace

WNDPROC buttonClassProcedure() { return controlProcedure<Button, handleButton>; }
WNDPROC editClassProcedure() { return controlProcedure<Edit, handleEdit>; }
WNDPROC staticClassProcedure() { return staticProcedure; }

}  // namespace plat::ui
