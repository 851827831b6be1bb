// The message box on the screen: a caption bar, the text (line breaks and
// word wrap), the information icon and an OK button, modal on the calling
// thread until the user answers with Enter, a soft key, back or a tap on OK.
// Every box is logged with its caption and text; a scripted host's queued
// answer closes it at once (also one queued while it is up), and while boxes
// do not wait it is answered OK without being shown.
#include <algorithm>

#include "platform/controls/controls_internal.h"
#include "platform/gx.h"
#include "platform/host/host_internal.h"

namespace plat::ui {
namespace {

constexpr char16_t kBoxClass[] = u"MessageBox";
constexpr int32_t kMargin = 4;
constexpr int32_t kCaptionHeight = 16;
constexpr int32_t kIconSize = 15;
constexpr int32_t kButtonWidth = 48;
constexpr int32_t kButtonHeight = 17;
constexpr int32_t kBoxWidth = kScreenWidth - 8;
constexpr int32_t kAvailableHeight = kScreenHeight - kMenuBarHeight;
constexpr uintptr_t kPollTimer = 0x7A12;
constexpr uint32_t kPollMs = 50;  // how often a waiting box looks for a scripted answer

struct Box : ControlState {
  WString text;
  WString caption;
  uint32_t type = 0;
  bool answered = false;
  int result = IDOK;
  int32_t textHeight = 0;  // the whole text, wrapped
  int32_t lineHeight = 13;
  int32_t scroll = 0;      // pixels of text above the text area (Up / Down move it)
};

struct BoxParams {
  const MessageBoxCall* call;
  int32_t textHeight;
  int32_t lineHeight;
};

bool hasIcon(uint32_t type) { return (type & 0xF0) == MB_ICONINFORMATION; }

RECT textRect(uint32_t type, int32_t height) {
  int32_t left = kMargin + (hasIcon(type) ? kIconSize + kMargin : 0);
  return RECT{left, kCaptionHeight + kMargin, kBoxWidth - kMargin,
              height - kButtonHeight - 2 * kMargin};
}

RECT buttonRect(int32_t height) {
  int32_t x = (kBoxWidth - kButtonWidth) / 2;
  return RECT{x, height - kButtonHeight - kMargin, x + kButtonWidth, height - kMargin};
}

// The box's height for its text, at most the space above the soft-key bar;
// also the height of the wrapped text and of one line.
int32_t boxHeight(const MessageBoxCall& call, int32_t* textHeight, int32_t* oneLine) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, controlFont());
  RECT r = textRect(call.type, 1000);
  r.bottom = r.top + 1000;
  *textHeight = DrawText(dc, call.text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  *oneLine = lineHeight(dc);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int32_t body = std::max(*textHeight, hasIcon(call.type) ? kIconSize : 0);
  int32_t height = kCaptionHeight + kMargin + body + kMargin + kButtonHeight + kMargin + 2;
  return std::min(height, kAvailableHeight);
}

void drawInformationIcon(HDC dc, int32_t x, int32_t y) {
  // A blue disc with a white "i".
  const int32_t r = kIconSize / 2;
  for (int32_t dy = -r; dy <= r; ++dy) {
    int32_t span = 0;
    while ((span + 1) * (span + 1) + dy * dy <= r * r + r) ++span;
    fillSolid(dc, RECT{x + r - span, y + r + dy, x + r + span + 1, y + r + dy + 1}, RGB(0, 64, 192));
  }
  fillSolid(dc, RECT{x + r - 1, y + 3, x + r + 1, y + 5}, RGB(255, 255, 255));
  fillSolid(dc, RECT{x + r - 1, y + 6, x + r + 1, y + 12}, RGB(255, 255, 255));
}

void paintBox(HWND window, Box& box) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(window, &client);
  fillSolid(dc, client, kWindowColor);
  frameSolid(dc, client, kTextColor);
  RECT caption{1, 1, client.right - 1, kCaptionHeight};
  fillSolid(dc, caption, kCaptionColor);
  drawLabel(dc, box.caption, RECT{kMargin, 1, client.right - kMargin, kCaptionHeight},
            DT_LEFT | DT_VCENTER, kCaptionTextColor, boldControlFont());
  if (hasIcon(box.type)) drawInformationIcon(dc, kMargin, kCaptionHeight + kMargin);
  RECT text = textRect(box.type, client.bottom);
  int32_t shownHeight = text.bottom - text.top;
  if (box.textHeight <= shownHeight) {
    HGDIOBJ old = SelectObject(dc, controlFont());
    SetTextColor(dc, kTextColor);
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, box.text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
    if (old) SelectObject(dc, old);
  } else {
    // Longer than the box: the whole text is laid out off the screen and
    // the part scrolled to is copied in, with marks where more text is.
    int32_t width = text.right - text.left;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP page = CreateCompatibleBitmap(dc, width, box.textHeight);
    HGDIOBJ oldBitmap = SelectObject(memory, page);
    fillSolid(memory, RECT{0, 0, width, box.textHeight}, kWindowColor);
    HGDIOBJ oldFont = SelectObject(memory, controlFont());
    SetTextColor(memory, kTextColor);
    SetBkMode(memory, TRANSPARENT);
    RECT all{0, 0, width, box.textHeight};
    DrawText(memory, box.text.c_str(), -1, &all, DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
    BitBlt(dc, text.left, text.top, width, shownHeight, memory, 0, box.scroll, SRCCOPY);
    if (oldFont) SelectObject(memory, oldFont);
    if (oldBitmap) SelectObject(memory, oldBitmap);
    DeleteObject(page);
    DeleteDC(memory);
    int32_t cx = client.right - 4;
    if (box.scroll > 0) drawArrowHead(dc, cx, text.top, true, kShadowColor);
    if (box.scroll + shownHeight < box.textHeight) drawArrowHead(dc, cx, text.bottom - 1, false, kShadowColor);
  }
  RECT button = buttonRect(client.bottom);
  fillSolid(dc, button, kFaceColor);
  frameSolid(dc, button, kTextColor);
  drawLabel(dc, u"OK", button, DT_CENTER | DT_VCENTER, kTextColor, boldControlFont());
  EndPaint(window, &ps);
}

std::unique_ptr<Box> makeBox(const CREATESTRUCT* cs) {
  auto box = std::make_unique<Box>();
  const auto* params = cs ? static_cast<const BoxParams*>(cs->lpCreateParams) : nullptr;
  if (params && params->call) {
    box->text = params->call->text;
    box->caption = params->call->caption;
    box->type = params->call->type;
    box->textHeight = params->textHeight;
    box->lineHeight = std::max<int32_t>(1, params->lineHeight);
  }
  return box;
}

LRESULT handleBox(HWND window, Box& box, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wParam == kPollTimer) {
        if (int answer = host::takeScriptedAnswer()) {
          box.answered = true;
          box.result = answer;
        }
      }
      return 0;
    case WM_PAINT:
      paintBox(window, box);
      return 0;
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

bool answerKey(uint32_t vk) {
  return vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_F1 || vk == VK_F2 ||
         vk == VK_SPACE;
}

void answer(Box& box) {
  box.answered = true;
  box.result = IDOK;
}

// A key pressed while the box is up: the answer keys answer OK, Up and Down
// scroll a text longer than the box by a line.
void boxKey(HWND window, Box& box, uint32_t vk) {
  if (answerKey(vk)) {
    answer(box);
    return;
  }
  if (vk != VK_UP && vk != VK_DOWN) return;
  RECT client{};
  GetClientRect(window, &client);
  RECT text = textRect(box.type, client.bottom);
  int32_t most = std::max(0, box.textHeight - (text.bottom - text.top));
  int32_t step = vk == VK_DOWN ? box.lineHeight : -box.lineHeight;
  int32_t scroll = std::clamp(box.scroll + step, 0, most);
  if (scroll == box.scroll) return;
  box.scroll = scroll;
  InvalidateRect(window, nullptr, false);
}

// The stylus lifted while the box is up: on OK it answers.
void boxTap(HWND window, Box& box, const MSG& msg) {
  POINT p = stylusScreenPoint(msg);
  ScreenToClient(window, &p);
  RECT client{};
  GetClientRect(window, &client);
  RECT ok = buttonRect(client.bottom);
  if (p.x >= ok.left && p.x < ok.right && p.y >= ok.top && p.y < ok.bottom) answer(box);
}

}  // namespace

WNDPROC messageBoxClassProcedure() { return controlProcedure<Box, handleBox, makeBox>; }
const char16_t* messageBoxClassName() { return kBoxClass; }

int showMessageBox(const MessageBoxCall& call) {
  host::log("[MessageBox] " + toUtf8(call.caption) + ": " + toUtf8(call.text));
  if (int scripted = host::takeScriptedAnswer()) return scripted;
  if (!messageBoxesWait()) return IDOK;

  registerControlClasses();
  int32_t textHeight = 0, oneLine = 13;
  int32_t height = boxHeight(call, &textHeight, &oneLine);
  int32_t y = std::max(0, (kAvailableHeight - height) / 2);
  BoxParams params{&call, textHeight, oneLine};
  HWND window = CreateWindowEx(0, kBoxClass, call.caption.c_str(), WS_POPUP, (kScreenWidth - kBoxWidth) / 2, y,
                               kBoxWidth, height, call.owner, 0, &params);
  if (!window) return IDOK;
  HWND previousFocus = GetFocus();
  ShowWindow(window, SW_SHOW);
  // The box takes the focus as the device's does: the owner hears
  // WM_KILLFOCUS (the player stops drawing video over the box).
  SetFocus(window);
  UpdateWindow(window);
  SetTimer(window, kPollTimer, kPollMs, nullptr);
  {
    ModalScope modal(window);
    runModalLoop(
        [&] {
          Box* box = controlOf<Box>(window);
          return !box || box->answered;
        },
        [&](const MSG& msg) {
          Box* box = controlOf<Box>(window);
          if (!box) return false;
          // The box is modal: every key and tap is its own, answering or not.
          if (isKeyMessage(msg.message)) {
            if (msg.message == WM_KEYDOWN) boxKey(window, *box, static_cast<uint32_t>(msg.wParam));
            return true;
          }
          if (isStylusMessage(msg.message)) {
            if (msg.message == WM_LBUTTONUP) boxTap(window, *box, msg);
            return true;
          }
          return false;
        });
  }
  int result = IDOK;
  if (Box* box = controlOf<Box>(window)) result = box->result;
  DestroyWindow(window);
  // The focus goes back where it was (or to the owner when nothing had it).
  if (previousFocus && IsWindow(previousFocus)) SetFocus(previousFocus);
  else if (call.owner && IsWindow(call.owner)) SetFocus(call.owner);
  return result;
}

}  // namespace plat::ui
