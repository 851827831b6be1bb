#pragma once
// Inside the drawing layer: GDI object records, surfaces, drawing contexts,
// the screen and its lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi.h"

namespace plat::ui {

enum class GdiKind : uint8_t { Bitmap, Brush, Font };

struct GdiObjectBase {
  GdiKind kind;
  bool stock = false;
  int selections = 0;   // drawing contexts that hold it selected
  bool doomed = false;  // deleted while selected: freed on the last release
  explicit GdiObjectBase(GdiKind k) : kind(k) {}
  virtual ~GdiObjectBase() = default;
};

// Registry of live objects, so stale or foreign handles are refused.
void registerObject(GdiObjectBase* object);
void forgetObject(GdiObjectBase* object);
GdiObjectBase* liveObject(const void* handle, GdiKind kind);

// Glyph coverage of one character, rendered at the font's size.
struct Glyph {
  int32_t width = 0, rows = 0, left = 0, top = 0, advance = 0;
  std::vector<uint8_t> coverage;  // rows x width, 0..255
};

}  // namespace plat::ui

namespace plat {

struct Bitmap : ui::GdiObjectBase {
  int32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 16;      // 16 (screen format) or 24 (kept as COLORREF)
  std::vector<uint16_t> pixels16;  // width x height when 16 bits
  std::vector<uint32_t> pixels24;  // width x height COLORREFs when 24 bits
  bool screen = false;
  Bitmap() : GdiObjectBase(ui::GdiKind::Bitmap) {}

  COLORREF get(int32_t x, int32_t y) const {
    size_t i = static_cast<size_t>(y) * width + x;
    return bitsPerPixel == 16 ? fromPixel(pixels16[i]) : pixels24[i];
  }
  void set(int32_t x, int32_t y, COLORREF c) {
    size_t i = static_cast<size_t>(y) * width + x;
    if (bitsPerPixel == 16) pixels16[i] = toPixel(c);
    else pixels24[i] = c & 0xFFFFFF;
  }
};

struct Brush : ui::GdiObjectBase {
  COLORREF color = 0;
  bool hollow = false;
  Brush() : GdiObjectBase(ui::GdiKind::Brush) {}
};

struct Font : ui::GdiObjectBase {
  std::string family;   // resolved family, UTF-8
  std::string file;
  int index = 0;
  void* face = nullptr;  // the FreeType face, owned
  bool embolden = false; // bold asked for, the face found is not
  int32_t emPixels = 12;
  int32_t ascent = 0, descent = 0;
  int32_t averageWidth = 0, maxWidth = 0;
  Font() : GdiObjectBase(ui::GdiKind::Font) {}
  ~Font() override;
  // Rendered glyph (cached). Call with fontLock() held.
  const ui::Glyph& glyph(char32_t ch);
  std::unordered_map<char32_t, ui::Glyph> cache;
};

struct DeviceContext {
  bool memory = false;
  bool painting = false;
  HWND window = nullptr;
  Bitmap* surface = nullptr;  // the screen, or the selected bitmap
  Bitmap* defaultBitmap = nullptr;
  int32_t originX = 0, originY = 0;  // surface position of logical (0, 0)
  std::vector<RECT> clip;            // surface coordinates
  Font* font = nullptr;
  Brush* brush = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF backColor = RGB(255, 255, 255);
  int backMode = OPAQUE;
};

}  // namespace plat

namespace plat::ui {

// The screen: one 176 x 220 16-bit bitmap.
Bitmap& screen();
// Drawing into the screen and the frame-buffer access take this lock, so the
// host's presenter and screenshots never see half a drawing. It is held by
// one thread at a time, recursively.
void lockScreen();
void unlockScreen();
class ScreenGuard {
 public:
  explicit ScreenGuard(bool needed) : held_(needed) {
    if (held_) lockScreen();
  }
  ~ScreenGuard() {
    if (held_) unlockScreen();
  }
  ScreenGuard(const ScreenGuard&) = delete;
  ScreenGuard& operator=(const ScreenGuard&) = delete;

 private:
  bool held_;
};
// A copy of the screen's pixels, taken under the lock.
std::vector<uint16_t> snapshotScreen();
// Bumped on every drawing into the screen (the presenter's hint).
uint64_t screenGeneration();
void touchScreen();

// A drawing context that is live, or null.
DeviceContext* liveDC(HDC dc);
Font* defaultFont();
// The visible part of a window's client area, in screen coordinates.
std::vector<RECT> windowVisibleRegion(HWND window);
// Serialises FreeType (its library and faces are not thread-safe).
std::mutex& fontLock();
Font* currentFont(DeviceContext* dc);

// Clipped pixel loops: calls f(x, y) for each surface pixel of a logical
// rectangle that lies inside the context's clipping.
template <typename F>
void forEachClipped(DeviceContext* dc, RECT logical, F&& f) {
  // In 64 bits, so rectangles near the ends of the 32-bit range cannot wrap.
  int64_t left = int64_t{logical.left} + dc->originX, top = int64_t{logical.top} + dc->originY;
  int64_t right = int64_t{logical.right} + dc->originX, bottom = int64_t{logical.bottom} + dc->originY;
  for (const RECT& c : dc->clip) {
    int64_t l64 = left > c.left ? left : c.left, t64 = top > c.top ? top : c.top;
    int64_t r64 = right < c.right ? right : c.right, b64 = bottom < c.bottom ? bottom : c.bottom;
    if (l64 >= r64 || t64 >= b64) continue;
    // Now inside the clipping rectangle, so within 32 bits.
    int32_t l = static_cast<int32_t>(l64), t = static_cast<int32_t>(t64);
    int32_t rt = static_cast<int32_t>(r64), b = static_cast<int32_t>(b64);
    for (int32_t y = t; y < b; ++y)
      for (int32_t x = l; x < rt; ++x) f(x, y);
  }
}

// Blends a colour over a surface pixel with coverage 0..255.
void blendPixel(Bitmap* surface, int32_t x, int32_t y, COLORREF color, uint32_t coverage);

// Decodes UTF-16 into code points (unpaired surrogates become U+FFFD).
std::u32string toCodePoints(const char16_t* text, size_t count);

}  // namespace plat::ui
