// What the built-in controls share: their state in the window records, the
// fonts and drawing helpers of their look, the modal loop, the soft-key
// target and the input panel.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/controls/controls_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {

void attachControl(HWND window, std::unique_ptr<ControlState> state) {
  ControlState* old = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(window);
    if (!w) return;
    old = static_cast<ControlState*>(w->control);
    w->control = state.release();
  }
  delete old;
}

void detachControl(HWND window) {
  ControlState* old = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    // Called while the window is being destroyed: it may already be marked
    // dead, so look it up without the liveness check.
    if (!window) return;
    old = static_cast<ControlState*>(window->control);
    window->control = nullptr;
  }
  delete old;
}

ControlState* controlState(HWND window) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(window);
  return w ? static_cast<ControlState*>(w->control) : nullptr;
}

namespace {
HFONT makeFont(int32_t pixels, int32_t weight) {
  LOGFONT lf{};
  lf.lfHeight = -pixels;
  lf.lfWeight = weight;
  wcopy(lf.lfFaceName, u"Tahoma");
  return CreateFontIndirect(&lf);
}
}  // namespace

HFONT controlFont() {
  static HFONT font = makeFont(11, FW_NORMAL);
  return font;
}

HFONT boldControlFont() {
  static HFONT font = makeFont(11, FW_BOLD);
  return font;
}

HFONT fontOf(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0));
  return font ? font : controlFont();
}

int32_t lineHeight(HDC dc) {
  TEXTMETRIC tm{};
  if (!GetTextMetrics(dc, &tm) || tm.tmHeight <= 0) return 13;
  return tm.tmHeight;
}

void fillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void drawArrowHead(HDC dc, int32_t cx, int32_t tipY, bool upward, COLORREF color) {
  for (int32_t i = 0; i < 3; ++i) {
    int32_t y = upward ? tipY + i : tipY - i;
    fillSolid(dc, RECT{cx - i, y, cx + i + 1, y + 1}, color);
  }
}

void frameSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void drawLabel(HDC dc, WView text, RECT rect, uint32_t format, COLORREF color, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font ? font : controlFont());
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.data(), static_cast<int>(text.size()), &rect,
           format | DT_SINGLELINE | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

int32_t textWidth(HDC dc, WView text, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font ? font : controlFont());
  SIZE size{};
  GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  return size.cx;
}

// ---------------------------------------------------------------------------
// Modal windows and the soft keys.

namespace {
struct ModalStack {
  std::mutex lock;
  std::vector<HWND> windows;
};
ModalStack& modalStack() {
  static ModalStack* stack = new ModalStack;
  return *stack;
}
}  // namespace

ModalScope::ModalScope(HWND window) : window_(window) {
  ModalStack& s = modalStack();
  std::lock_guard<std::mutex> hold(s.lock);
  s.windows.push_back(window);
}

ModalScope::~ModalScope() {
  ModalStack& s = modalStack();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = std::find(s.windows.rbegin(), s.windows.rend(), window_);
  if (it != s.windows.rend()) s.windows.erase(std::next(it).base());
}

HWND softKeyTarget() {
  {
    ModalStack& s = modalStack();
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto it = s.windows.rbegin(); it != s.windows.rend(); ++it)
      if (IsWindow(*it)) return *it;
  }
  WindowSystem& ws = windows();
  std::lock_guard<std::recursive_mutex> hold(ws.lock);
  Window* active = live(ws.active);
  Window* fallback = nullptr;
  for (auto it = ws.topLevel.rbegin(); it != ws.topLevel.rend(); ++it) {
    Window* w = *it;
    if (w->className != kMenuBarClass || !w->visible || !w->enabled) continue;
    if (active && w->owner == active) return w;
    if (!fallback) fallback = w;
  }
  return fallback;
}

bool isKeyMessage(uint32_t msg) { return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR; }

bool isStylusMessage(uint32_t msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE;
}

POINT stylusScreenPoint(const MSG& msg) {
  POINT p{static_cast<int16_t>(msg.lParam & 0xFFFF), static_cast<int16_t>((msg.lParam >> 16) & 0xFFFF)};
  ClientToScreen(msg.window, &p);
  return p;
}

bool runModalLoop(const std::function<bool()>& done, const std::function<bool(const MSG&)>& filter) {
  while (!done()) {
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int32_t>(msg.wParam));
      return false;
    }
    if (filter && filter(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

}  // namespace plat::ui

namespace plat {

namespace {
std::atomic<bool> panelShown{false};
}

bool SipShowIM(uint32_t flags) {
  panelShown.store((flags & SIPF_ON) != 0);
  return true;
}

bool inputPanelShown() { return panelShown.load(); }

}  // namespace plat
