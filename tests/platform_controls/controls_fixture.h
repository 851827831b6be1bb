#pragma once
// A clean window manager for each test, an owner window that records what
// the controls tell it (notification contents copied while they are valid),
// and helpers to drive the host's keypad and stylus.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/controls.h"
#include "platform/controls/controls_internal.h"
#include "platform/host/host_internal.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "tests/platform_ui/ui_fixture.h"

namespace lvx_test_controls {

struct Note {
  plat::HWND from;
  uintptr_t id;
  uint32_t code;
  int32_t item;
};

struct Owner {
  std::vector<Note> notes;
  std::vector<uint32_t> commands;           // WM_COMMAND wParam
  std::vector<plat::HMENU> menusOpened;     // WM_INITMENUPOPUP wParam
  std::vector<uint32_t> keys;               // WM_KEYDOWN wParam
  int killFocus = 0;
  plat::COLORREF paint = plat::RGB(0, 128, 0);
  // Runs when the owner receives WM_USER + 50 (tests post it to act inside
  // a modal loop) or its timer 1 fires.
  std::function<void()> onPoke;
  std::function<void()> onTimer;
  std::function<void(plat::HMENU)> onInitMenu;
};

inline Owner& owner() {
  static Owner o;
  return o;
}

constexpr uint32_t kPoke = plat::WM_USER + 50;

inline plat::LRESULT ownerProc(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  using namespace plat;
  Owner& o = owner();
  switch (msg) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      int32_t item = -100;
      if (hdr->code == NM_CLICK || hdr->code == NM_RETURN)
        item = reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem;
      o.notes.push_back(Note{hdr->hwndFrom, hdr->idFrom, hdr->code, item});
      return 0;
    }
    case WM_COMMAND: o.commands.push_back(static_cast<uint32_t>(wp)); return 0;
    case WM_INITMENUPOPUP: {
      auto menu = reinterpret_cast<HMENU>(wp);
      o.menusOpened.push_back(menu);
      if (o.onInitMenu) o.onInitMenu(menu);
      return 0;
    }
    case WM_KEYDOWN: o.keys.push_back(static_cast<uint32_t>(wp)); return 0;
    case WM_KILLFOCUS: ++o.killFocus; return 0;
    case WM_TIMER:
      if (o.onTimer) o.onTimer();
      return 0;
    case WM_PAINT:
      lvx_test_ui::paintSolid(w, o.paint);
      return 0;
    default:
      if (msg == kPoke && o.onPoke) {
        auto f = o.onPoke;
        f();
        return 0;
      }
      return DefWindowProc(w, msg, wp, lp);
  }
}

class ControlsTest : public lvx_test_ui::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    owner() = Owner{};
    static const bool registered = [] {
      plat::WNDCLASS c{0, ownerProc, u"ControlsOwner"};
      return plat::RegisterClass(&c);
    }();
    ASSERT_TRUE(registered);
    plat::setMessageBoxesWait(false);
  }
  void TearDown() override {
    plat::setMessageBoxesWait(false);
    UiTest::TearDown();
  }

  static plat::HWND makeOwner(int x = 0, int y = 0, int w = 176, int h = 200) {
    plat::HWND o = plat::CreateWindowEx(0, u"ControlsOwner", u"", plat::WS_VISIBLE, x, y, w, h, nullptr, 0,
                                        nullptr);
    plat::SetFocus(o);
    return o;
  }

  // Paints everything that is pending, so the screen shows the windows.
  static void settle() {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    }
  }

  static void tap(int x, int y) {
    plat::host::stylus(plat::host::Stylus::Down, x, y);
    plat::host::stylus(plat::host::Stylus::Up, x, y);
  }
  static void press(uint32_t vk) {
    plat::host::keyDown(vk, false);
    plat::host::keyUp(vk);
  }

  // The screen rectangle of a window.
  static plat::RECT rectOf(plat::HWND w) {
    plat::RECT r{};
    plat::GetWindowRect(w, &r);
    return r;
  }

  // How many pixels of a screen rectangle have exactly this colour.
  static int countColor(const plat::RECT& r, plat::COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (screenPixel(x, y) == c) ++n;
    return n;
  }

  // The colour as the 16-bit screen stores it.
  static plat::COLORREF onScreen(plat::COLORREF c) { return plat::fromPixel(plat::toPixel(c)); }
};

}  // namespace lvx_test_controls
