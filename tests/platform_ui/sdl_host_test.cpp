// The sdl host on SDL's dummy video driver (no display needed): the program
// runs, the window shows the screen scaled, and closing the desktop window
// ends the program the normal way.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "tests/platform_ui/ui_fixture.h"
#include "tests/support/host_session.h"
#include "tests/support/temp_home.h"

namespace lvx_test_ui {
namespace {

using namespace plat;

struct KeyCase {
  int32_t sdl;
  uint32_t vk;
};

TEST(SdlKeys, KeyboardIsTheKeypad) {
  const KeyCase cases[] = {{SDLK_0, 0x30},         {SDLK_9, 0x39},        {SDLK_KP_0, 0x30},
                           {SDLK_KP_1, 0x31},      {SDLK_KP_9, 0x39},     {SDLK_LEFT, VK_LEFT},
                           {SDLK_UP, VK_UP},       {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN},
                           {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_F1, VK_F1},
                           {SDLK_F2, VK_F2},       {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_a, 0},
                           {SDLK_F3, 0}};
  for (const KeyCase& c : cases) EXPECT_EQ(host::keypadKey(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

bool closedByHost = false;

LRESULT redProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      paintSolid(w, RGB(255, 0, 0));
      // Once drawn, the user closes the desktop window.
      SetTimer(w, 1, 100, nullptr);
      return 0;
    }
    case WM_TIMER: {
      KillTimer(w, 1);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return 0;
    }
    case WM_CLOSE:
      closedByHost = true;
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(5);
      return 0;
    default:
      return DefWindowProc(w, msg, wp, lp);
  }
}

int redMain(const char16_t*) { return lvx::test::runMainWindow(u"SdlRed", redProc, 220); }

class SdlHostTest : public UiTest {};

TEST_F(SdlHostTest, ShowsTheScreenScaledAndClosingEndsTheProgram) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  closedByHost = false;
  std::string shot = lvx::test::scratchPath("lvx-sdl", "shot.png");
  std::string shotArg = "--screenshot-on-exit=" + shot;
  const char* argv[] = {"lumivexor", "--scale=3", "--ao=null", shotArg.c_str()};
  int code = runProgram(4, const_cast<char**>(argv), redMain);
  if (code == 1 && !closedByHost) GTEST_SKIP() << "SDL's dummy video driver is not available";
  EXPECT_EQ(code, 5);
  EXPECT_TRUE(closedByHost) << "closing the desktop window did not reach the main window";
  lvx::test::Screenshot picture(shot);
  ASSERT_FALSE(picture.png().empty());
  ASSERT_NE(picture.bitmap(), nullptr);
  BITMAP info;
  GetObject(picture.bitmap(), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 176 * 3);
  EXPECT_EQ(info.bmHeight, 220 * 3);
  HDC dc = picture.dc();
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 527, 659), RGB(255, 0, 0));
  std::remove(shot.c_str());
}

// The registry's backlight hold keeps the desktop awake: while the program
// holds it the SDL host turns the screen saver off, and on again when the
// hold is released.
bool screenSaverOffWhileHeld = false, screenSaverOnAfterRelease = false;

void writeMode(DWORD mode) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, u"ControlPanel\\ScreenSaver", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueEx(key, u"Mode", 0, REG_DWORD, &mode, sizeof mode);
  RegCloseKey(key);
}

// Waits for the host to follow (a generous bound only for a host that never does).
bool waitForScreenSaver(bool enabled) {
  for (int i = 0; i < 6000; ++i) {
    if ((SDL_IsScreenSaverEnabled() == SDL_TRUE) == enabled) return true;
    Sleep(5);
  }
  return false;
}

int holdMain(const char16_t*) {
  writeMode(1);
  screenSaverOffWhileHeld = waitForScreenSaver(false);
  writeMode(2);
  screenSaverOnAfterRelease = waitForScreenSaver(true);
  return 7;
}

TEST_F(SdlHostTest, TheBacklightHoldTurnsTheScreenSaverOffUntilItIsReleased) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  lvx::test::TempHome home;
  const char* argv[] = {"lumivexor", "--ao=null"};
  int code = runProgram(2, const_cast<char**>(argv), holdMain);
  if (code == 1) GTEST_SKIP() << "SDL's dummy video driver is not available";
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(screenSaverOffWhileHeld);
  EXPECT_TRUE(screenSaverOnAfterRelease);
}

}  // namespace
}  // namespace lvx_test_ui
