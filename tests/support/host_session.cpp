/*
 * Runs the message loop of a test's main window, builds scratch paths and owns the GDI handles of
 * a decoded screenshot. Screenshot makes its bitmap, then a DC, then selects one into the other,
 * and its destructor undoes this in reverse.
 */
#include "tests/support/host_session.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/image.h"
#include "tests/support/temp_home.h"

namespace lvx::test {

int runMainWindow(const char16_t* className, plat::WNDPROC procedure, int32_t height) {
  plat::WNDCLASS c{0, procedure, className};
  plat::RegisterClass(&c);
  plat::HWND w = plat::CreateWindowEx(0, className, u"Session", plat::WS_VISIBLE, 0, 0, 176, height, nullptr, 0,
                                      nullptr);
  if (!w) return 1;
  plat::MSG m;
  // GetMessage returns 0 on WM_QUIT, whose wParam carries the quit code returned below.
  while (plat::GetMessage(&m, nullptr, 0, 0)) {
    plat::TranslateMessage(&m);
    plat::DispatchMessage(&m);
  }
  return static_cast<int>(m.wParam);
}

std::string scratchPath(const std::string& tag, const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + tag + "-" + std::to_string(getpid()) + "-" + name;
}

Screenshot::Screenshot(const std::string& path) : png_(readText(path)) {
  if (png_.empty()) return;
  bitmap_ = plat::decodeImage(reinterpret_cast<const uint8_t*>(png_.data()), png_.size(), 24, 0, 0);
  if (!bitmap_) return;
  dc_ = plat::CreateCompatibleDC(nullptr);
  old_ = plat::SelectObject(dc_, bitmap_);
}

Screenshot::~Screenshot() {
  if (dc_) {
    // A bitmap should not be deleted while a DC holds it, so the old object goes back first.
    plat::SelectObject(dc_, old_);
    plat::DeleteDC(dc_);
  }
  if (bitmap_) plat::DeleteObject(bitmap_);
}

}  // namespace lvx::test
