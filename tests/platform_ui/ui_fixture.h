/*
 * Gives each window test a reset window system, host and clock, and a journal of the messages its
 * windows receive. UiTest::SetUp registers the "Recording" class, whose procedure recordingProc
 * journals a message before answering it. A test creates windows with make(), lets pump() dispatch
 * what is queued, then reads the journal back. The journal is one object shared by the whole
 * process, so its methods take a lock.
 */
#pragma once
// A clean window manager and screen for each test, and a procedure that
// records the messages it gets.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/gdi.h"
#include "platform/host/host_internal.h"
#include "platform/threads.h"
#include "platform/ui/gdi_internal.h"
#include "platform/ui/window_system.h"
#include "platform/window.h"

namespace lvx_test_ui {

struct Seen {
  plat::HWND window;
  uint32_t message;
  plat::WPARAM wParam;
  plat::LPARAM lParam;
};

// Every message the recording class gets, in order, from any thread.
struct Journal {
  std::mutex lock;
  std::vector<Seen> seen;
  void add(const Seen& s) {
    std::lock_guard<std::mutex> hold(lock);
    seen.push_back(s);
  }
  // Swapping under the lock means a message arriving from another thread lands in this batch or
  // the next, never in both.
  std::vector<Seen> take() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<Seen> out;
    out.swap(seen);
    return out;
  }
  // The messages with numbers in [first, last], in order.
  std::vector<uint32_t> numbers(uint32_t first, uint32_t last) {
    // Unlike take(), this leaves the journal as it is, so a later count in the same test includes
    // the earlier messages.
    std::lock_guard<std::mutex> hold(lock);
    std::vector<uint32_t> out;
    for (const Seen& s : seen)
      if (s.message >= first && s.message <= last) out.push_back(s.message);
    return out;
  }
};

inline Journal& journal() {
  static Journal j;
  return j;
}

// Answers WM_PAINT by filling the window's whole client area in one colour.
inline void paintSolid(plat::HWND w, plat::COLORREF color) {
  plat::PAINTSTRUCT ps;
  plat::HDC dc = plat::BeginPaint(w, &ps);
  plat::RECT c;
  plat::GetClientRect(w, &c);
  plat::HBRUSH b = plat::CreateSolidBrush(color);
  plat::FillRect(dc, &c, b);
  plat::DeleteObject(b);
  plat::EndPaint(w, &ps);
}

inline plat::LRESULT recordingProc(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  // Recorded before it is handled, so messages sent during the handling are journalled after the
  // one that caused them.
  journal().add(Seen{w, msg, wp, lp});
  if (msg == plat::WM_PAINT) {
    plat::PAINTSTRUCT ps;
    // Nothing is drawn, but the pair validates the window; without it the paint request would stay
    // open.
    plat::BeginPaint(w, &ps);
    plat::EndPaint(w, &ps);
    return 0;
  }
  return plat::DefWindowProc(w, msg, wp, lp);
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ui::resetWindowsForTest();
    plat::host::resetForTest();
    plat::clock::setScale(1);
    // The static runs the registration in the first test only, so it relies on
    // resetWindowsForTest() leaving registered classes in place.
    static const bool registered = [] {
      plat::WNDCLASS c{0, recordingProc, u"Recording"};
      return plat::RegisterClass(&c);
    }();
    ASSERT_TRUE(registered);
    journal().take();
    clearScreen(plat::RGB(0, 0, 0));
  }
  void TearDown() override { plat::ui::resetWindowsForTest(); }

  static plat::HWND make(int x, int y, int w, int h, plat::HWND parent = nullptr,
                         uint32_t style = plat::WS_VISIBLE) {
    // With a parent, WS_CHILD is added and x and y count from the parent's client area. Passing
    // style 0 makes a hidden window.
    return plat::CreateWindowEx(0, u"Recording", u"", style | (parent ? plat::WS_CHILD : 0), x, y, w,
                                h, parent, 0, nullptr);
  }

  // Handles whatever is queued now, without waiting.
  static void pump() {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    }
  }

  static void clearScreen(plat::COLORREF c) {
    plat::HDC dc = plat::GetDC(nullptr);
    plat::HBRUSH b = plat::CreateSolidBrush(c);
    // Right and bottom are exclusive: columns 0 to 175 and rows 0 to 219 are filled.
    plat::RECT all{0, 0, 176, 220};
    plat::FillRect(dc, &all, b);
    plat::DeleteObject(b);
    plat::ReleaseDC(nullptr, dc);
  }

  static plat::COLORREF screenPixel(int x, int y) {
    plat::HDC dc = plat::GetDC(nullptr);
    plat::COLORREF c = plat::GetPixel(dc, x, y);
    plat::ReleaseDC(nullptr, dc);
    return c;
  }
};

}  // namespace lvx_test_ui
