#pragma once
// A test window standing in for the player's main window: visible at (0, 0),
// 176 x 200, with the shared memory surface, the skin's link filled in, and
// recorders for the transport calls the controls make. Pictures are made in
// memory: a Background of one colour and a Buttons picture of another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/state.h"
#include "platform/gdi.h"
#include "platform/waveout.h"
#include "shell/settings.h"
#include "skin/controls.h"
#include "skin/layout.h"
#include "skin/skin.h"
#include "skin/text.h"
#include "tests/platform_ui/ui_fixture.h"
#include "tests/support/temp_home.h"

namespace skin_test {

constexpr plat::COLORREF kBackground = plat::RGB(0, 0, 248);
constexpr plat::COLORREF kButtons = plat::RGB(248, 0, 0);
constexpr plat::COLORREF kCleared = plat::RGB(0, 0, 0);

struct Calls {
  int playPause = 0;
  std::vector<int32_t> seeks;
  double position = 0;
};
inline Calls& calls() {
  static Calls c;
  return c;
}

// A picture of one colour, 16 bits a pixel.
inline plat::HBITMAP solidBitmap(int32_t width, int32_t height, plat::COLORREF colour) {
  std::vector<uint16_t> bits(static_cast<size_t>(width) * height, plat::toPixel(colour));
  return plat::CreateBitmap(width, height, 1, 16, bits.data());
}

// A 24-bit BMP file of the given size; pixel (x, y) is colour(x, y).
template <typename Colour>
std::string bmpFile(int32_t width, int32_t height, Colour colour) {
  int32_t stride = (width * 3 + 3) & ~3;
  std::string b;
  auto put16 = [&](uint32_t v) { b.push_back(char(v & 0xFF)); b.push_back(char((v >> 8) & 0xFF)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  b += "BM";
  put32(54 + stride * height);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      plat::COLORREF c = colour(x, y);
      b.push_back(char(plat::GetBValue(c)));
      b.push_back(char(plat::GetGValue(c)));
      b.push_back(char(plat::GetRValue(c)));
    }
    for (int32_t p = width * 3; p < stride; ++p) b.push_back(0);
  }
  return b;
}

inline bool same(plat::COLORREF a, plat::COLORREF b) { return plat::toPixel(a) == plat::toPixel(b); }

class SkinTest : public lvx_test_ui::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    engine::resetState();
    skin::resetSkinForTest();
    skin::resetLayoutForTest();
    skin::resetTextForTest();
    calls() = Calls{};
    settings_ = Settings{};
    window_ = make(0, 0, 176, 200);
    ASSERT_NE(window_, nullptr);
    plat::HDC dc = plat::GetDC(window_);
    memory_ = plat::CreateCompatibleDC(dc);
    plat::ReleaseDC(window_, dc);
    skin::WindowLink& link = skin::windowLink();
    link.mainWindow = window_;
    link.memoryDC = memory_;
    link.settings = &settings_;
    link.playPauseButton = [] { ++calls().playPause; };
    link.seekTo = [](int32_t p) { calls().seeks.push_back(p); };
    link.positionPercent = [] { return calls().position; };
    plat::waveOutSetVolume(nullptr, 0xFFFFFFFFu);
    lvx_test_ui::journal().take();
  }
  void TearDown() override {
    skin::resetTextForTest();
    skin::resetSkinForTest();
    skin::resetLayoutForTest();
    engine::resetState();
    if (memory_) plat::DeleteDC(memory_);
    UiTest::TearDown();
  }

  // Gives the skin the two one-colour pictures.
  void usePictures() {
    skin::theSkin.BackgroundImage = solidBitmap(176, 220, kBackground);
    skin::theSkin.ButtonsImage = solidBitmap(176, 220, kButtons);
  }

  static skin::SkinElement element(int32_t left, int32_t top, int32_t width, int32_t height) {
    skin::SkinElement e{};
    e.Left = left;
    e.Top = top;
    e.Width = width;
    e.Height = height;
    e.Vertical = height > width ? 1 : 0;
    e.StepSign = -1;
    return e;
  }

  // The WM_COMMAND numbers the window received since the last call.
  static std::vector<uint32_t> commands() {
    std::vector<uint32_t> out;
    for (const lvx_test_ui::Seen& s : lvx_test_ui::journal().take())
      if (s.message == plat::WM_COMMAND) out.push_back(static_cast<uint32_t>(s.wParam));
    return out;
  }

  plat::HWND window_ = nullptr;
  plat::HDC memory_ = nullptr;
  Settings settings_{};
};

}  // namespace skin_test
