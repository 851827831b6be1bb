#pragma once
// Pieces the tests of a whole hosted program share: the program's main
// window and message loop, a per-process scratch file name, and a screenshot
// read back into a memory DC so its pixels can be checked.
#include <string>

#include "platform/gdi.h"
#include "platform/window.h"

namespace lvx::test {

// Registers `className` with `procedure` (a class already registered under
// that name is kept), opens a visible 176-wide top-level window of `height`
// and runs the message loop until WM_QUIT. Returns the quit code, or 1 when
// the window cannot be made.
int runMainWindow(const char16_t* className, plat::WNDPROC procedure, int32_t height);

// A file name in $TMPDIR (or /tmp) unique to this process: "<tag>-<pid>-<name>".
std::string scratchPath(const std::string& tag, const std::string& name);

// A PNG screenshot read from a host file, decoded to 24 bits and selected
// into a memory DC for GetPixel.
class Screenshot {
 public:
  explicit Screenshot(const std::string& path);
  ~Screenshot();
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  // The file's bytes ("" when missing).
  const std::string& png() const { return png_; }
  // nullptr when the file is missing or does not decode.
  plat::HBITMAP bitmap() const { return bitmap_; }
  // nullptr whenever bitmap() is.
  plat::HDC dc() const { return dc_; }

 private:
  std::string png_;
  plat::HBITMAP bitmap_ = nullptr;
  plat::HDC dc_ = nullptr;
  plat::HGDIOBJ old_ = nullptr;
};

}  // namespace lvx::test
