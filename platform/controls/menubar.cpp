// The soft-key menu bar: two buttons along the bottom of the screen, each
// opening its drop-down menu on a soft key or a tap (menu_track.cpp runs the
// open menu), or sending its command at once.
#include "platform/controls/menubar_internal.h"

namespace plat::ui {
namespace {

// A single button takes the whole bar; with two, each takes half. The tap handling in handleBar
// splits at the same middle, so the two must change together.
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
  // The bar has room for two halves, so further buttons in the record are not drawn.
  for (size_t i = 0; i < bar.buttons.size() && i < 2; ++i) {
    const BarButton& b = bar.buttons[i];
    RECT r = buttonRect(bar, static_cast<int32_t>(i));
    // track sets openButton before its loop and resets it afterwards, repainting the bar both
    // times.
    bool open = bar.openButton == static_cast<int32_t>(i);
    if (open) fillSolid(dc, r, kHighlightColor);
    COLORREF color = (enabled && b.enabled) ? kBarTextColor : kGrayTextColor;
    RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
    uint32_t align = (i == 0 ? DT_LEFT : DT_RIGHT) | DT_VCENTER;
    drawLabel(dc, b.text, text, align, color, boldControlFont());
  }
  EndPaint(window, &ps);
}

bool barTakesInput(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

LRESULT handleBar(HWND window, MenuBar& bar, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      // The bar owns the menu it was given in SHCreateMenuBar and frees it here with the window.
      if (bar.menu) {
        DestroyMenu(bar.menu);
        bar.menu = nullptr;
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paintBar(window, bar);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, false);
      return 0;
    case SHCMBM_GETMENU:
      return reinterpret_cast<LRESULT>(bar.menu);
    case SHCMBM_GETSUBMENU: {
      // lParam is a button index, not a menu position; the button's subMenu gives the position. An
      // index out of range answers 0.
      if (lParam < 0 || static_cast<size_t>(lParam) >= bar.buttons.size()) return 0;
      return reinterpret_cast<LRESULT>(GetSubMenu(bar.menu, bar.buttons[static_cast<size_t>(lParam)].subMenu));
    }
    case WM_KEYDOWN:
      if (wParam == VK_F1 || wParam == VK_F2) {
        // A soft key that reaches the bar while its menu is open (sent rather
        // than posted) acts inside the open menu, which runs on this thread.
        if (softKeyInOpenMenu(window, static_cast<uint32_t>(wParam))) return 0;
        // track returns only once the menu has closed, and the bar window may be gone by then, so
        // nothing here touches the bar record after it.
        if (barTakesInput(window)) track(window, wParam == VK_F1 ? 0 : 1);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (!barTakesInput(window)) return 0;
      // The x coordinate is the signed low word, so 0xFFFF reads as -1 and falls to the left
      // button.
      int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
      track(window, (bar.buttons.size() > 1 && x >= kScreenWidth / 2) ? 1 : 0);
      return 0;
    }
    default:
      return DefWindowProc(window, msg, wParam, lParam);
  }
}

}  // namespace

WNDPROC menuBarClassProcedure() { return controlProcedure<MenuBar, handleBar>; }

}  // namespace plat::ui

namespace plat {
using namespace ui;

// Builds the bar from its resource template and shows it. hwndMB is written only on success; a
// failure returns false and leaves info unchanged.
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
    // The bar record does not hold the menu yet, so WM_DESTROY would not free it and it has to be
    // destroyed here.
    DestroyMenu(menu);
    if (window) DestroyWindow(window);
    return false;
  }
  bar->owner = info->hwndParent;
  // From here on the window owns the menu, and WM_DESTROY frees it.
  bar->menu = menu;
  for (const SoftKeyButton& b : resource.buttons) {
    BarButton button;
    // Zeroed for each button, so a string that fails to load leaves an empty label instead of the
    // previous button's text. The buffer holds 63 characters and the terminator.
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
  // The open popups are separate windows, so repainting the bar alone would leave their items out
  // of date.
  notifyMenuChanged();
  return true;
}

}  // namespace plat
