#pragma once
// Inside the built-in controls: per-window control state, the look they
// share (fonts, colours, drawing helpers), the modal loops of menus, boxes
// and dialogs, and what the hosts ask of them.
#include <functional>
#include <memory>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace plat::ui {

// State of one built-in control, kept in its window record and deleted with
// the window.
struct ControlState {
  virtual ~ControlState() = default;
};

// Attaches state to a window (replacing and deleting any earlier state).
void attachControl(HWND window, std::unique_ptr<ControlState> state);
// Deletes the window's state; control procedures call it on WM_NCDESTROY.
void detachControl(HWND window);
ControlState* controlState(HWND window);
template <typename T>
T* controlOf(HWND window) {
  return dynamic_cast<T*>(controlState(window));
}

// A control's fresh state; controls made with creation parameters read them
// from the CREATESTRUCT (null when WM_CREATE came without one).
template <typename State>
std::unique_ptr<State> freshState(const CREATESTRUCT*) {
  return std::make_unique<State>();
}

// The window procedure of a control whose state is made on WM_CREATE and
// deleted on WM_NCDESTROY: every other message goes to handle() with that
// state, or to DefWindowProc while there is none.
template <typename State, LRESULT (*handle)(HWND, State&, uint32_t, WPARAM, LPARAM),
          std::unique_ptr<State> (*make)(const CREATESTRUCT*) = freshState<State>>
LRESULT controlProcedure(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    attachControl(window, make(reinterpret_cast<const CREATESTRUCT*>(lParam)));
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    detachControl(window);
    return 0;
  }
  State* state = controlOf<State>(window);
  return state ? handle(window, *state, msg, wParam, lParam) : DefWindowProc(window, msg, wParam, lParam);
}

// Registers every built-in control class (idempotent).
void registerControlClasses();

// The look: Smartphone colours and the fonts the controls draw with. The
// fonts are made once and live for the process.
constexpr COLORREF kWindowColor = RGB(255, 255, 255);
constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kHighlightColor = RGB(0, 0, 128);
constexpr COLORREF kHighlightTextColor = RGB(255, 255, 255);
constexpr COLORREF kGrayTextColor = RGB(128, 128, 128);
constexpr COLORREF kFaceColor = RGB(192, 192, 192);
constexpr COLORREF kShadowColor = RGB(128, 128, 128);
constexpr COLORREF kBarColor = RGB(0, 0, 0);
constexpr COLORREF kBarTextColor = RGB(255, 255, 255);
constexpr COLORREF kCaptionColor = RGB(0, 0, 128);
constexpr COLORREF kCaptionTextColor = RGB(255, 255, 255);

HFONT controlFont();
HFONT boldControlFont();
// The font a control was given with WM_SETFONT, else controlFont().
HFONT fontOf(HWND window);
int32_t lineHeight(HDC dc);

void fillSolid(HDC dc, const RECT& rect, COLORREF color);
void frameSolid(HDC dc, const RECT& rect, COLORREF color);
// A three-row arrow head: one pixel at (cx, tipY), each row further from the
// tip one pixel wider on both sides; the rows go down from an upward tip and
// up from a downward one.
void drawArrowHead(HDC dc, int32_t cx, int32_t tipY, bool upward, COLORREF color);
// Single-line text in a rectangle (DT_* alignment), transparent background.
void drawLabel(HDC dc, WView text, RECT rect, uint32_t format, COLORREF color, HFONT font);
int32_t textWidth(HDC dc, WView text, HFONT font);

// Modal loops. A modal window (message box, dialog, open menu) is pushed for
// the time it runs, so the soft keys find it.
class ModalScope {
 public:
  explicit ModalScope(HWND window);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  HWND window_;
};

// Where the hosts send the soft keys (VK_F1, VK_F2): the innermost modal
// window, else the visible, enabled menu bar of the active window (or the
// top-most visible one), else null (then the focus window gets them).
HWND softKeyTarget();

// Pumps the calling thread's messages until done() is true. `filter` sees
// each message first and returns true when it consumed it. WM_QUIT ends the
// loop and is posted again for the outer loop. Returns false on WM_QUIT.
bool runModalLoop(const std::function<bool()>& done, const std::function<bool(const MSG&)>& filter);

bool isKeyMessage(uint32_t msg);
bool isStylusMessage(uint32_t msg);
// A stylus message's point in screen coordinates.
POINT stylusScreenPoint(const MSG& msg);

// The on-screen message box; the installed default of MessageBox.
int showMessageBox(const MessageBoxCall& call);

}  // namespace plat::ui
