#pragma once
// The shell library's dialogs driven as a user drives them: a list of steps
// runs from the owner's timer while the dialog is up (each step after the
// keys of the one before have been handled and painted), with the keypad,
// the stylus and typed text of the host.
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "shell/dialogs.h"
#include "shell/shell.h"
#include "tests/platform_controls/controls_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/host_session.h"

namespace lvx_test_shell {

using Step = std::function<void()>;

class ShellDialogTest : public lvx_test_controls::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    owner_ = makeOwner(0, 0, 176, 220);
    settle();
  }

  // Opens the dialog with `open` and runs the steps, one per timer tick.
  intptr_t drive(const std::function<intptr_t(plat::HWND)>& open, std::vector<Step> steps) {
    size_t next = 0;
    lvx_test_controls::owner().onTimer = [&] {
      if (next < steps.size()) steps[next++]();
    };
    plat::SetTimer(owner_, 1, 10, nullptr);
    intptr_t result = open(owner_);
    plat::KillTimer(owner_, 1);
    lvx_test_controls::owner().onTimer = nullptr;
    EXPECT_EQ(next, steps.size()) << "the dialog closed before every step ran";
    return result;
  }

  static void type(const std::u16string& text) {
    for (char16_t c : text) plat::host::character(c);
  }
  static void keys(std::initializer_list<uint32_t> list) {
    for (uint32_t k : list) press(k);
  }
  // The dialog window up now, or null.
  static plat::HWND dialog() { return plat::FindWindow(u"Dialog", nullptr); }

  // A step that compares the screen with the golden picture `name`.
  static Step shot(const std::string& name, std::string* verdict) {
    return [name, verdict] {
      std::string path = lvx::test::scratchPath("lvx-shell", name + ".png");
      if (!plat::writeScreenshot(path)) *verdict = "cannot write " + path;
      else *verdict = lvx::test::compareWithGolden(name, path);
    };
  }

  plat::HWND owner_ = nullptr;
};

}  // namespace lvx_test_shell
