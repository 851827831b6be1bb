#pragma once
// Helpers shared by the skin's own files; not for callers of the skin.
#include <cstdint>
#include <string_view>

#include "platform/gdi.h"
#include "platform/text.h"
#include "skin/skin.h"

namespace skin::detail {

// The longest prefix of `text` of at most `units` UTF-16 units that does not
// end inside a surrogate pair.
std::u16string_view cutUnits(std::u16string_view text, size_t units);

// A colour given by the skin: at least one component nonzero; only the low
// 8 bits of each enter the colour.
bool colourGiven(int32_t red, int32_t green, int32_t blue);
plat::COLORREF colourOf(int32_t red, int32_t green, int32_t blue);
inline bool textColourGiven(const SkinElement& e) { return colourGiven(e.FontRed, e.FontGreen, e.FontBlue); }
inline bool backColourGiven(const SkinElement& e) { return colourGiven(e.BackRed, e.BackGreen, e.BackBlue); }
inline plat::COLORREF textColour(const SkinElement& e) { return colourOf(e.FontRed, e.FontGreen, e.FontBlue); }
inline plat::COLORREF backColour(const SkinElement& e) { return colourOf(e.BackRed, e.BackGreen, e.BackBlue); }

// A drawing context of the main window (the screen when there is none),
// released when it goes.
class WindowDC {
 public:
  WindowDC();
  ~WindowDC();
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  plat::HDC get() const { return dc_; }

 private:
  plat::HWND window_;
  plat::HDC dc_;
};

// The transport calls through the link, or the engine's own.
void playPause();
void seekPercent(int32_t percent);
double position();
int32_t playlistIndex();
int32_t playlistLast();
bool paused();
bool fastForward();

// Sends a command to the main window (WM_COMMAND, lParam 0).
void sendCommand(uint32_t command);

// Copies a rectangle of a picture to the main window through the shared
// memory surface (nothing when the window has no memory surface yet).
void copyPicture(plat::HBITMAP picture, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t sourceX, int32_t sourceY);

}  // namespace skin::detail
