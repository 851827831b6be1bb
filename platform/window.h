#pragma once
// Windows and messages with the device's meaning: window classes and
// procedures, one message queue per GUI thread, posted and sent messages (a
// send from another thread blocks until the owner handled it, and the waiting
// thread keeps serving sends made to it), timers as WM_TIMER, focus, show /
// hide / move / enable, invalidation and WM_PAINT, subclassing, finding a
// top-level window, cursors and the quit message.
//
// Drawing is in gdi.h, controls in controls.h, menus in menu.h.
#include <cstdint>

#include "platform/text.h"
#include "platform/types.h"

namespace plat {

using WNDPROC = LRESULT (*)(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam);

// Message numbers, as the device numbers them.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_SETFONT = 0x0030;
constexpr uint32_t WM_GETFONT = 0x0031;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_HELP = 0x0053;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_USER = 0x0400;

// Virtual keys of the keypad.
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_F1 = 0x70;  // left soft key
constexpr uint32_t VK_F2 = 0x71;  // right soft key
constexpr uint32_t VK_SPACE = 0x20;

// WM_ACTIVATE's wParam.
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1;
// Mouse messages: wParam MK_LBUTTON while pressed, lParam x low 16 bits, y high
// 16 bits, in the receiving window's client coordinates.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr LPARAM makePointParam(int32_t x, int32_t y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

struct POINT {
  int32_t x, y;
};
struct RECT {
  int32_t left, top, right, bottom;
};
struct MSG {
  HWND window;
  uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// Window styles the player uses.
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;

constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);

// lParam of WM_CREATE.
struct CREATESTRUCT {
  void* lpCreateParams;
  void* hInstance;
  uintptr_t hMenu;
  HWND hwndParent;
  int32_t cy, cx, y, x;
  uint32_t style;
  const char16_t* lpszName;
  const char16_t* lpszClass;
  uint32_t dwExStyle;
};

struct WNDCLASS {
  uint32_t style;
  WNDPROC procedure;
  const char16_t* className;
};
bool RegisterClass(const WNDCLASS* windowClass);
HWND CreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* title,
                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                    HWND parent, uintptr_t menuOrId, void* createParam);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
LRESULT DefWindowProc(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC previous, HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam);

constexpr int32_t GWL_WNDPROC = -4;
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t GWL_EXSTYLE = -20;
constexpr int32_t GWL_ID = -12;
constexpr int32_t GWL_USERDATA = -21;
// Returns the previous value (the previous procedure for GWL_WNDPROC).
intptr_t SetWindowLong(HWND window, int32_t index, intptr_t value);
intptr_t GetWindowLong(HWND window, int32_t index);

// Queue and dispatch.
bool GetMessage(MSG* msg, HWND window, uint32_t first, uint32_t last);  // false on WM_QUIT
constexpr uint32_t PM_NOREMOVE = 0, PM_REMOVE = 1;
bool PeekMessage(MSG* msg, HWND window, uint32_t first, uint32_t last, uint32_t remove);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
bool PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int32_t exitCode);

// Timers: WM_TIMER with wParam = id to the window's queue.
uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t milliseconds, void* reserved);
bool KillTimer(HWND window, uintptr_t id);

// Focus, visibility, geometry (screen pixels of the 176 x 220 screen).
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();
constexpr int32_t SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5;
bool ShowWindow(HWND window, int32_t command);
bool IsWindowVisible(HWND window);
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
bool UpdateWindow(HWND window);
bool SetForegroundWindow(HWND window);
HWND FindWindow(const char16_t* className, const char16_t* title);
HWND GetParent(HWND window);
bool SetWindowText(HWND window, const char16_t* text);
WString GetWindowText(HWND window);
bool ScreenToClient(HWND window, POINT* point);
bool ClientToScreen(HWND window, POINT* point);
// The deepest visible window at a screen point (top-most first), or null.
HWND WindowFromPoint(POINT point);
bool ValidateRect(HWND window, const RECT* rect);
// Blocks until a message arrives for the calling thread.
bool WaitMessage();

// Files dropped on the desktop window reach the main window as WM_DROPFILES
// with the drop in wParam. DragQueryFile copies file `index`'s path into the
// buffer (always terminated) and returns its length in units, 0 when there is
// no such file; a length of `capacity` or more means the buffer was too small.
// DragFinish releases the drop.
using HDROP = struct DropRecord*;
uint32_t DragQueryFile(HDROP drop, uint32_t index, char16_t* buffer, uint32_t capacity);
void DragFinish(HDROP drop);

// Cursors.
using HCURSOR = struct Cursor*;
constexpr uintptr_t IDC_ARROW = 32512, IDC_WAIT = 32514;
HCURSOR LoadCursor(void* instance, uintptr_t id);
HCURSOR SetCursor(HCURSOR cursor);

}  // namespace plat
