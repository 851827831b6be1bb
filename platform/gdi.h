#pragma once
// Drawing on the one 176 x 220 screen of 16-bit pixels (B bits 15-11, G 10-5,
// R 4-0), the same pixels the frame buffer (gx.h) exposes. Windows draw
// straight into the screen, clipped to what of them is visible (their
// children and the windows above them are left alone); memory drawing
// contexts draw into bitmaps. Fonts come from FreeType and fontconfig: a face
// that is not installed falls back to the closest installed one.
#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"

namespace plat {

struct DeviceContext;
using HDC = DeviceContext*;
struct Bitmap;
using HBITMAP = Bitmap*;
struct Font;
using HFONT = Font*;
struct Brush;
using HBRUSH = Brush*;
using HGDIOBJ = void*;  // a bitmap, font or brush

// 0x00BBGGRR.
using COLORREF = uint32_t;
constexpr COLORREF RGB(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr uint32_t GetRValue(COLORREF c) { return c & 0xFF; }
constexpr uint32_t GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr uint32_t GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// The screen's pixel format.
constexpr uint16_t toPixel(COLORREF c) {
  return static_cast<uint16_t>(((GetBValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                               (GetRValue(c) >> 3));
}
constexpr COLORREF fromPixel(uint16_t p) {
  uint32_t b = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, r = p & 0x1F;
  return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// Drawing contexts.
HDC GetDC(HWND window);           // the client area; null window: the whole screen
HDC GetWindowDC(HWND window);     // the whole window, frame included
int ReleaseDC(HWND window, HDC dc);
struct PAINTSTRUCT {
  HDC hdc;
  bool fErase;
  RECT rcPaint;
};
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// Returns the object of the same kind that was selected, or null (and
// changes nothing) for an object that is not a live bitmap, font or brush.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
bool DeleteObject(HGDIOBJ object);

constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
              BLACK_BRUSH = 4, NULL_BRUSH = 5, SYSTEM_FONT = 13;
HGDIOBJ GetStockObject(int object);

// Bitmaps. CreateBitmap copies the caller's bits: 16 bits a pixel in the
// screen's format, or 24 (B, G, R bytes) or 32 (B, G, R, unused); rows are
// padded to an even number of bytes. Sizes above 8192 on a side are refused.
HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                     const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
struct BITMAP {
  int32_t bmType;
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes;
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void* bmBits;
};
// Fills a BITMAP for a bitmap; returns the bytes written (0 on failure).
int GetObject(HGDIOBJ object, int size, void* out);

constexpr DWORD SRCCOPY = 0x00CC0020;
bool BitBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
            int32_t sourceX, int32_t sourceY, DWORD rop);
bool StretchBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                DWORD rop);
// CLR_INVALID outside the surface or the clipping.
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);

HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

constexpr int TRANSPARENT = 1, OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, LOGPIXELSX = 88, LOGPIXELSY = 90;
int GetDeviceCaps(HDC dc, int index);

// Fonts. lfHeight < 0: character height (em) in pixels; > 0: cell height
// (ascent + descent); 0: the default size.
constexpr int32_t FW_NORMAL = 400, FW_BOLD = 700;
struct LOGFONT {
  int32_t lfHeight;
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char16_t lfFaceName[32];
};
HFONT CreateFontIndirect(const LOGFONT* font);
// The family the font was resolved to (after any fallback), in UTF-8.
const char* fontFamilyName(HFONT font);

struct SIZE {
  int32_t cx, cy;
};
struct TEXTMETRIC {
  int32_t tmHeight;
  int32_t tmAscent;
  int32_t tmDescent;
  int32_t tmAveCharWidth;
  int32_t tmMaxCharWidth;
};
bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
bool GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size);

constexpr uint32_t ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
// Text with the top of its cell at y.
bool ExtTextOut(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                const char16_t* text, uint32_t count, const int32_t* dx);

constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2,
                   DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
                   DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                   DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
// count -1: the text is terminated. Returns the height of the text drawn.
int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format);

// Outline helpers the built-in controls use: a one-pixel frame, and the
// sunken two-pixel edge of WS_EX_CLIENTEDGE.
void FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void drawSunkenEdge(HDC dc, const RECT& rect);

}  // namespace plat
