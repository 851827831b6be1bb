#pragma once
// Direct access to the screen's frame buffer: 176 x 220 pixels of 16 bits
// (B bits 15-11, G 10-5, R 4-0), rows 176 pixels apart, top-left first. It is
// the same screen that GDI draws into.
#include <cstdint>

#include "platform/types.h"

namespace plat {

constexpr int kScreenWidth = 176;
constexpr int kScreenHeight = 220;

constexpr DWORD GX_FULLSCREEN = 0x01;
int GXOpenDisplay(HWND window, DWORD flags);
int GXCloseDisplay();
// The frame buffer's first pixel, or null when the display is not open.
void* GXBeginDraw();
int GXEndDraw();
// Keyboard mode for the key lock: every key comes to the player.
int GXOpenInput();
int GXCloseInput();

}  // namespace plat
