// Modal dialogs built from a template of controls: a caption, the controls,
// and an OK / Cancel strip along the bottom that the soft keys and the
// stylus answer. The dialog procedure sees WM_INITDIALOG and the controls'
// WM_COMMAND; the dialog runs a modal loop on the calling thread until
// EndDialog.
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/gx.h"
#include "platform/host/host_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {
namespace {

constexpr char16_t kDialogClass[] = u"Dialog";
constexpr int32_t kCaptionHeight = 16;
constexpr int32_t kStripHeight = kMenuBarHeight;
constexpr int32_t kPollMs = 50;  // how often a waiting dialog looks for a scripted answer
constexpr uintptr_t kPollTimer = 0x7A11;

struct Dialog : ControlState {
  DLGPROC procedure = nullptr;
  WString caption;
  bool ended = false;
  intptr_t result = 0;
};

std::vector<HWND> childrenOf(HWND window) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  std::vector<HWND> out;
  if (Window* w = live(window))
    for (Window* c : w->children)
      if (c->alive) out.push_back(c);
  return out;
}

bool focusable(HWND control) {
  if (!IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
  WString cls;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(control);
    if (!w) return false;
    cls = w->className;
  }
  return cls == WC_BUTTON || cls == WC_EDIT || cls == WC_LISTVIEW || SendMessage(control, WM_GETDLGCODE, 0, 0) != 0;
}

bool wantsArrows(HWND control) {
  return (static_cast<uint32_t>(SendMessage(control, WM_GETDLGCODE, 0, 0)) & DLGC_WANTARROWS) != 0;
}

WString classOf(HWND control) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(control);
  return w ? w->className : WString();
}

bool within(HWND window, HWND ancestor) {
  for (HWND w = window; w; w = GetParent(w))
    if (w == ancestor) return true;
  return false;
}

void moveFocus(HWND dialog, int32_t step) {
  std::vector<HWND> controls;
  for (HWND c : childrenOf(dialog))
    if (focusable(c)) controls.push_back(c);
  if (controls.empty()) return;
  HWND focus = GetFocus();
  auto it = std::find(controls.begin(), controls.end(), focus);
  int32_t n = static_cast<int32_t>(controls.size());
  int32_t i = it == controls.end() ? (step > 0 ? -1 : 0) : static_cast<int32_t>(it - controls.begin());
  SetFocus(controls[static_cast<size_t>(((i + step) % n + n) % n)]);
}

void paintDialog(HWND window, Dialog& d) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT c{};
  GetClientRect(window, &c);
  fillSolid(dc, c, kWindowColor);
  fillSolid(dc, RECT{0, 0, c.right, kCaptionHeight}, kCaptionColor);
  drawLabel(dc, d.caption, RECT{4, 0, c.right - 4, kCaptionHeight}, DT_LEFT | DT_VCENTER, kCaptionTextColor,
            boldControlFont());
  RECT strip{0, c.bottom - kStripHeight, c.right, c.bottom};
  fillSolid(dc, strip, kBarColor);
  drawLabel(dc, u"OK", RECT{strip.left + 4, strip.top, strip.right / 2, strip.bottom}, DT_LEFT | DT_VCENTER,
            kBarTextColor, boldControlFont());
  drawLabel(dc, u"Cancel", RECT{strip.right / 2, strip.top, strip.right - 4, strip.bottom},
            DT_RIGHT | DT_VCENTER, kBarTextColor, boldControlFont());
  EndPaint(window, &ps);
}

LRESULT handleDialog(HWND window, Dialog& d, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (d.procedure && msg != WM_PAINT && msg != WM_ERASEBKGND) {
    intptr_t handled = d.procedure(window, msg, wParam, lParam);
    // The dialog procedure's answer to WM_INITDIALOG decides the focus.
    if (handled || msg == WM_INITDIALOG) return handled;
  }
  switch (msg) {
    case WM_PAINT: paintDialog(window, d); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_INITDIALOG: return 1;
    case WM_NEXTDLGCTL: moveFocus(window, wParam ? -1 : 1); return 0;
    case WM_COMMAND: {
      uint32_t id = static_cast<uint32_t>(wParam) & 0xFFFF;
      if (id == IDOK || id == IDCANCEL) EndDialog(window, static_cast<intptr_t>(id));
      return 0;
    }
    case WM_TIMER:
      if (wParam == kPollTimer) {
        if (int answer = host::takeScriptedAnswer())
          SendMessage(window, WM_COMMAND, static_cast<WPARAM>(answer), 0);
        return 0;
      }
      return 0;
    case WM_LBUTTONUP: {
      RECT c{};
      GetClientRect(window, &c);
      int32_t x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      if (y >= c.bottom - kStripHeight && y < c.bottom)
        SendMessage(window, WM_COMMAND, x < c.right / 2 ? IDOK : IDCANCEL, 0);
      return 0;
    }
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

// The dialog's share of the keypad, before the focused control sees a key.
bool dialogKey(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  HWND focus = GetFocus();
  WString focusClass = within(focus, dialog) ? classOf(focus) : WString();
  switch (msg.wParam) {
    case VK_F1:
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
      return true;
    case VK_F2:
    case VK_ESCAPE:
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    case VK_BACK:
      if (focusClass == WC_EDIT) return false;  // deletes a character
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    case VK_RETURN:
      if (focusClass == WC_BUTTON) {
        SendMessage(focus, BM_CLICK, 0, 0);
        return true;
      }
      if (focusClass == WC_LISTVIEW) return false;  // NM_RETURN to the dialog
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
      return true;
    case VK_UP:
    case VK_DOWN: {
      int32_t step = msg.wParam == VK_DOWN ? 1 : -1;
      if (!focusClass.empty() && wantsArrows(focus)) return false;
      if (focusClass == WC_LISTVIEW) {
        // The list moves its selection; at its ends the focus moves on.
        int32_t count = ListView_GetItemCount(focus);
        int32_t current = ListView_GetNextItem(focus, -1, LVNI_FOCUSED);
        bool atEnd = count == 0 || (step < 0 ? current <= 0 : current >= count - 1);
        if (!atEnd) return false;
      }
      moveFocus(dialog, step);
      return true;
    }
    default:
      return false;
  }
}

// The character a key types, the way TranslateMessage makes it.
char16_t typedCharacter(WPARAM vk) {
  if ((vk >= 0x30 && vk <= 0x39) || vk == VK_BACK || vk == VK_SPACE) return static_cast<char16_t>(vk);
  return 0;
}

// Keys the dialog does not take go to its focused control, whichever window
// they were addressed to (they may have been queued before the dialog took
// the focus). The character is handed over at once, so typed text keeps the
// order of the keys.
void deliverKey(HWND dialog, const MSG& msg) {
  HWND focus = GetFocus();
  HWND target = within(focus, dialog) ? focus : dialog;
  SendMessage(target, msg.message, msg.wParam, msg.lParam);
  if (msg.message == WM_KEYDOWN)
    if (char16_t ch = typedCharacter(msg.wParam)) SendMessage(target, WM_CHAR, ch, msg.lParam);
}

}  // namespace

WNDPROC dialogClassProcedure() { return controlProcedure<Dialog, handleDialog>; }
const char16_t* dialogClassName() { return kDialogClass; }

}  // namespace plat::ui

namespace plat {
using namespace ui;

intptr_t DialogBoxIndirectParam(void* instance, const DialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM param) {
  (void)instance;
  if (!dialogTemplate) return -1;
  registerControlClasses();
  int32_t x = dialogTemplate->x, y = dialogTemplate->y;
  int32_t width = dialogTemplate->width, height = dialogTemplate->height;
  if (x == CW_USEDEFAULT) {
    // The whole screen, the device's way for dialogs.
    x = 0;
    y = 0;
    width = kScreenWidth;
    height = kScreenHeight;
  } else {
    height += kCaptionHeight + kStripHeight;
  }
  const char16_t* caption = dialogTemplate->caption ? dialogTemplate->caption : u"";
  HWND dialog = CreateWindowEx(0, kDialogClass, caption, WS_POPUP, x, y, width, height, owner, 0, nullptr);
  Dialog* d = controlOf<Dialog>(dialog);
  if (!d) {
    if (dialog) DestroyWindow(dialog);
    return -1;
  }
  d->caption = caption;
  for (size_t i = 0; i < dialogTemplate->itemCount; ++i) {
    const DialogItem& item = dialogTemplate->items[i];
    HWND control = CreateWindowEx(0, item.className ? item.className : WC_STATIC, item.text ? item.text : u"",
                                  item.style | WS_CHILD | WS_VISIBLE, item.x, item.y + kCaptionHeight,
                                  item.width, item.height, dialog, static_cast<uintptr_t>(item.id), nullptr);
    if (!control) {
      DestroyWindow(dialog);
      return -1;
    }
  }
  d->procedure = procedure;
  HWND previousFocus = GetFocus();
  ShowWindow(dialog, SW_SHOW);
  if (SendMessage(dialog, WM_INITDIALOG, 0, param)) {
    SetFocus(dialog);
    moveFocus(dialog, 1);
  }
  intptr_t result = IDCANCEL;
  {
    ModalScope modal(dialog);
    if (int answer = host::takeScriptedAnswer()) {
      SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(answer), 0);
      if (Dialog* still = controlOf<Dialog>(dialog); still && !still->ended) EndDialog(dialog, answer);
    }
    SetTimer(dialog, kPollTimer, kPollMs, nullptr);
    runModalLoop(
        [&] {
          Dialog* still = controlOf<Dialog>(dialog);
          return !still || still->ended;
        },
        [&](const MSG& msg) {
          if (isKeyMessage(msg.message)) {
            if (!dialogKey(dialog, msg)) deliverKey(dialog, msg);
            return true;
          }
          if (isStylusMessage(msg.message)) return !within(msg.window, dialog);  // modal
          return false;
        });
    if (Dialog* still = controlOf<Dialog>(dialog)) result = still->result;
  }
  DestroyWindow(dialog);
  // The focus goes back where it was (or to the owner when nothing had it).
  if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
  else if (owner && IsWindow(owner)) SetFocus(owner);
  return result;
}

bool EndDialog(HWND dialog, intptr_t result) {
  Dialog* d = controlOf<Dialog>(dialog);
  if (!d) return false;
  d->ended = true;
  d->result = result;
  PostMessage(dialog, 0, 0, 0);  // wakes the dialog's loop
  return true;
}

HWND GetDlgItem(HWND dialog, int32_t id) {
  for (HWND c : childrenOf(dialog))
    if (static_cast<int32_t>(GetWindowLong(c, GWL_ID)) == id) return c;
  return nullptr;
}

bool SetDlgItemText(HWND dialog, int32_t id, const char16_t* text) {
  HWND c = GetDlgItem(dialog, id);
  return c && SetWindowText(c, text ? text : u"");
}

WString GetDlgItemText(HWND dialog, int32_t id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? GetWindowText(c) : WString();
}

bool SetDlgItemInt(HWND dialog, int32_t id, int32_t value, bool isSigned) {
  WString text = isSigned ? wformatString(u"%d", value) : wformatString(u"%u", static_cast<uint32_t>(value));
  return SetDlgItemText(dialog, id, text.c_str());
}

int32_t GetDlgItemInt(HWND dialog, int32_t id, bool* ok, bool isSigned) {
  WString text = GetDlgItemText(dialog, id);
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0xFFFFFFFFll) break;
  }
  bool good = digits > 0 && i == text.size();
  int64_t limit = isSigned ? (negative ? 0x80000000ll : 0x7FFFFFFFll) : 0xFFFFFFFFll;
  if (value > limit) good = false;
  if (ok) *ok = good;
  if (!good) return 0;
  return static_cast<int32_t>(negative ? -value : value);
}

bool CheckDlgButton(HWND dialog, int32_t id, uint32_t check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return false;
  SendMessage(c, BM_SETCHECK, check, 0);
  return true;
}

uint32_t IsDlgButtonChecked(HWND dialog, int32_t id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<uint32_t>(SendMessage(c, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

}  // namespace plat
