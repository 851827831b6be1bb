// The equaliser dialog's bar control (see dialogs.h).
#include <algorithm>
#include <cstring>

#include "shell/dialogs.h"

namespace shell {
namespace {

using namespace plat;

// Draws a row of band gains as a window control and lets keys and stylus edit them. Messages enter
// barsProcedure, which keeps one heap-allocated Bars per window in its user data and hands it to
// handle. Edits of a gain go through setGain, which clamps and stores the value before changed
// repaints and tells the parent. Gains set by EQB_SETGAINS are clamped too but not reported, so
// the sender refreshes its own display.
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(192, 192, 192);
constexpr COLORREF kBarOn = RGB(0, 0, 0);
constexpr COLORREF kBarOff = RGB(160, 160, 160);
constexpr COLORREF kSelected = RGB(0, 0, 128);
constexpr COLORREF kSelectedOff = RGB(96, 96, 160);
constexpr int32_t kBarWidth = 11;

// Each gain stays within kGainLimit of zero and selected stays from 0 to kBandCount - 1; the key
// code indexes with selected unchecked.
struct Bars {
  int8_t gain[kBandCount] = {};
  int32_t selected = 0;
  bool enabled = true;
  bool pressed = false;
};

Bars* barsOf(HWND window) { return reinterpret_cast<Bars*>(GetWindowLong(window, GWL_USERDATA)); }

void fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// Shared by paint and stylusAt, so a tap is measured from the row where the flat line is drawn.
int32_t zeroLine(const RECT& c) { return (c.top + c.bottom) / 2; }

void paint(HWND window, const Bars& b) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT c{};
  GetClientRect(window, &c);
  fill(dc, c, kBackground);
  int32_t zero = zeroLine(c);
  // The flat line and the two limits.
  fill(dc, RECT{c.left, zero, c.right, zero + 1}, kGrid);
  for (int32_t limit : {-kGainLimit, kGainLimit}) {
    int32_t y = zero - limit * kBarsPixelsPerDb;
    for (int32_t x = c.left; x < c.right; x += 3) fill(dc, RECT{x, y, x + 1, y + 1}, kGrid);
  }
  bool focused = GetFocus() == window;
  for (int32_t band = 0; band < kBandCount; ++band) {
    int32_t left = c.left + band * kBarsColumn + (kBarsColumn - kBarWidth) / 2;
    int32_t height = b.gain[band] * kBarsPixelsPerDb;
    // A positive bar covers the flat line, a negative one starts just below it. With zero at 54,
    // +3 dB is 12 pixels and fills rows 42 to 54, while -3 dB fills rows 55 to 66.
    RECT bar{left, height >= 0 ? zero - height : zero + 1, left + kBarWidth, height >= 0 ? zero + 1 : zero + 1 - height};
    if (height == 0) bar = RECT{left, zero - 1, left + kBarWidth, zero + 2};  // a flat band still shows
    bool selected = band == b.selected;
    COLORREF color = selected ? (b.enabled ? kSelected : kSelectedOff) : (b.enabled ? kBarOn : kBarOff);
    fill(dc, bar, color);
    if (selected && focused) {
      // A marker under the column shows where the keys act.
      fill(dc, RECT{left, c.bottom - 3, left + kBarWidth, c.bottom - 1}, kSelected);
    }
  }
  EndPaint(window, &ps);
}

// SendMessage returns only after the parent has handled the notice, and the parent may read the
// gains meanwhile, so callers update Bars first. The id is cut to 16 bits because the upper half
// carries the code.
void changed(HWND window) {
  InvalidateRect(window, nullptr, false);
  if (HWND parent = GetParent(window)) {
    auto id = static_cast<uint32_t>(GetWindowLong(window, GWL_ID)) & 0xFFFF;
    SendMessage(parent, WM_COMMAND, id | (EN_CHANGE << 16), reinterpret_cast<LPARAM>(window));
  }
}

void setGain(HWND window, Bars& b, int32_t band, int32_t gain) {
  band = std::clamp(band, 0, kBandCount - 1);
  gain = std::clamp(gain, -kGainLimit, kGainLimit);
  // A drag within one step sends nothing, nor does Up at the limit, where 12 + 1 clamps to 12.
  // Selecting another band counts as a change even at an equal gain.
  if (band == b.selected && b.gain[band] == gain) return;
  b.selected = band;
  b.gain[band] = static_cast<int8_t>(gain);
  changed(window);
}

void stylusAt(HWND window, Bars& b, LPARAM lParam) {
  RECT c{};
  GetClientRect(window, &c);
  // The halves are read as signed, so a position left of the control is negative and ends up at
  // band 0 instead of the last band.
  int32_t x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
  int32_t band = (x - c.left) / kBarsColumn;
  // Division truncates toward zero, so half a step is first added away from it. With the flat line
  // at 54, y = 40 gives (14 + 2) / 4 = 4 dB and y = 68 gives (-14 - 2) / 4 = -4 dB.
  int32_t offset = zeroLine(c) - y;
  // Round to the nearest step, symmetrically around the flat line.
  int32_t gain = (offset >= 0 ? offset + kBarsPixelsPerDb / 2 : offset - kBarsPixelsPerDb / 2) / kBarsPixelsPerDb;
  setGain(window, b, band, gain);
}

LRESULT handle(HWND window, Bars& b, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: paint(window, b); return 0;
    // paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_FOCUSABLE | DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, false);
      return 0;
    case EQB_SETGAINS:
      if (lParam) std::memcpy(b.gain, reinterpret_cast<const int8_t*>(lParam), sizeof b.gain);
      for (int8_t& g : b.gain) g = static_cast<int8_t>(std::clamp<int32_t>(g, -kGainLimit, kGainLimit));
      InvalidateRect(window, nullptr, false);
      return 0;
    case EQB_GETGAINS:
      if (lParam) std::memcpy(reinterpret_cast<int8_t*>(lParam), b.gain, sizeof b.gain);
      return 0;
    case EQB_GETSELECTED: return b.selected;
    case EQB_SETENABLED:
      b.enabled = wParam != 0;
      InvalidateRect(window, nullptr, false);
      return 0;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
          if (b.selected == 0) {
            // A wParam of 1 with a zero lParam asks for the previous control.
            if (HWND parent = GetParent(window)) SendMessage(parent, WM_NEXTDLGCTL, 1, 0);
            return 0;
          }
          --b.selected;
          changed(window);
          return 0;
        case VK_RIGHT:
          if (b.selected + 1 < kBandCount) {
            ++b.selected;
            changed(window);
          }
          return 0;
        case VK_UP: setGain(window, b, b.selected, b.gain[b.selected] + 1); return 0;
        case VK_DOWN: setGain(window, b, b.selected, b.gain[b.selected] - 1); return 0;
        case 0x30: setGain(window, b, b.selected, 0); return 0;
        default: return 0;
      }
    case WM_LBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      b.pressed = true;
      stylusAt(window, b, lParam);
      return 0;
    case WM_MOUSEMOVE:
      if (b.pressed) stylusAt(window, b, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (b.pressed) stylusAt(window, b, lParam);
      b.pressed = false;
      return 0;
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

LRESULT barsProcedure(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    SetWindowLong(window, GWL_USERDATA, reinterpret_cast<intptr_t>(new Bars));
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    delete barsOf(window);
    // Clearing the slot keeps a later message from reaching the freed Bars.
    SetWindowLong(window, GWL_USERDATA, 0);
    return 0;
  }
  Bars* b = barsOf(window);
  return b ? handle(window, *b, msg, wParam, lParam) : DefWindowProc(window, msg, wParam, lParam);
}

}  // namespace

void registerEqualizerBars() {
  // A class already registered (an earlier dialog) stays as it is.
  WNDCLASS c{0, barsProcedure, kEqualizerBarsClass};
  RegisterClass(&c);
}

}  // namespace shell
