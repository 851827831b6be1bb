// Drawing contexts, GDI objects, bitmaps, block copies, pixels and fills.
//
// A window's context draws straight into the screen. Its clipping is the
// part of the window that is visible: inside every ancestor's client area,
// outside its own visible children, and outside every visible window above it
// (siblings later in the z-order, and higher top-level windows).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/gx.h"
#include "platform/ui/gdi_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {
namespace {

// The pointers that count as valid handles. The lock also guards the selections and doomed fields
// of the objects, which release(), retain() and DeleteObject() change together with the table.
struct ObjectTable {
  std::mutex lock;
  std::unordered_set<GdiObjectBase*> objects;
  std::unordered_set<DeviceContext*> contexts;
};
// Allocated once and never freed, so handles can still be looked up while other statics are
// destroyed at exit.
ObjectTable& table() {
  static ObjectTable* t = new ObjectTable;
  return *t;
}

// Limits a bitmap to 8192 * 8192 = 67,108,864 pixels, which keeps index sums within range.
constexpr int32_t kMaxBitmapSide = 8192;

}  // namespace

void registerObject(GdiObjectBase* object) {
  std::lock_guard<std::mutex> hold(table().lock);
  table().objects.insert(object);
}

// Takes the pointer out of the table without deleting the object.
void forgetObject(GdiObjectBase* object) {
  std::lock_guard<std::mutex> hold(table().lock);
  table().objects.erase(object);
}

GdiObjectBase* liveObject(const void* handle, GdiKind kind) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> hold(table().lock);
  auto* object = static_cast<GdiObjectBase*>(const_cast<void*>(handle));
  // Look the pointer up before touching it: a stale handle is never read.
  if (!table().objects.count(object)) return nullptr;
  // A live handle of another kind counts as no handle, which is what lets callers cast the result
  // straight to Font, Brush or Bitmap.
  return object->kind == kind ? object : nullptr;
}

namespace {

// For callers that take several kinds of object and look at the kind themselves, as SelectObject()
// does.
GdiObjectBase* anyLiveObject(const void* handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> hold(table().lock);
  auto* object = static_cast<GdiObjectBase*>(const_cast<void*>(handle));
  return table().objects.count(object) ? object : nullptr;
}

// An object that was deleted while selected goes when its last context lets
// it go.
void release(GdiObjectBase* object) {
  if (!object) return;
  bool destroy = false;
  {
    // Example: a font selected in two contexts and then deleted is doomed with a count of 2. The
    // first release leaves 1, the second reaches 0 and destroys it.
    std::lock_guard<std::mutex> hold(table().lock);
    if (object->selections > 0) --object->selections;
    destroy = object->doomed && object->selections == 0;
  }
  // Deleting happens after the table lock is dropped, because a Font's destructor takes fontLock()
  // and the two locks should not nest.
  if (destroy) delete object;
}

// Each call must be matched by one release(), or a deleted object is never freed. Null is
// accepted, since a context may have no font.
void retain(GdiObjectBase* object) {
  if (!object) return;
  std::lock_guard<std::mutex> hold(table().lock);
  ++object->selections;
}

Brush* stockBrush(COLORREF color, bool hollow) {
  auto* b = new Brush;
  b->color = color;
  b->hollow = hollow;
  b->stock = true;
  registerObject(b);
  return b;
}

// Removes `cut` from every rectangle of `region`.
void subtract(std::vector<RECT>& region, const RECT& cut) {
  // Each rectangle that is hit is replaced by up to four pieces: full-width strips above and below
  // the cut, then the parts to its left and right. Cutting 40..60 on both axes from a 100 by 100
  // square leaves rows 0..40 and 60..100 whole, and columns 0..40 and 60..100 of the rows between.
  // The pieces never overlap, so a blended pixel is not blended twice.
  if (rectEmpty(cut)) return;
  std::vector<RECT> out;
  out.reserve(region.size() + 4);
  for (const RECT& r : region) {
    RECT i = intersect(r, cut);
    if (rectEmpty(i)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
    if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
  }
  region.swap(out);
}

// The visible part of `area` (screen coordinates) of window w. Tree lock held.
std::vector<RECT> visibleRegion(Window* w, RECT area, bool clipChildren) {
  std::vector<RECT> region;
  if (!reallyVisible(w)) return region;
  // Keeps each clip rectangle within the screen, because drawing code such as FillRect() indexes
  // pixels by these coordinates without a further check.
  area = intersect(area, RECT{0, 0, kScreenWidth, kScreenHeight});
  for (Window* a = w->parent; a; a = a->parent) area = intersect(area, clientScreenRect(a));
  if (rectEmpty(area)) return region;
  region.push_back(area);
  if (clipChildren)
    for (Window* c : w->children)
      if (c->visible) subtract(region, screenRect(c));
  // Everything above w and above each of its ancestors.
  for (Window* level = w; level; level = level->parent) {
    const auto& siblings = level->parent ? level->parent->children : windows().topLevel;
    auto it = std::find(siblings.begin(), siblings.end(), level);
    if (it == siblings.end()) continue;
    for (++it; it != siblings.end(); ++it)
      if ((*it)->visible) subtract(region, screenRect(*it));
  }
  return region;
}

// The context is live as soon as it is returned; freeContext() is its counterpart.
DeviceContext* newContext() {
  auto* dc = new DeviceContext;
  std::lock_guard<std::mutex> hold(table().lock);
  table().contexts.insert(dc);
  return dc;
}

// A context on the screen for a window: its client area, or the whole window.
HDC windowContext(HWND handle, bool client, const RECT* paintRect) {
  DeviceContext* dc;
  {
    // Held while the rectangles and the region are worked out, so that they all describe the same
    // state of the window tree.
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = nullptr;
    if (handle) {
      w = live(handle);
      // Returns before a context is created, so a dead window leaves nothing to free. A null
      // handle, in contrast, stands for the whole screen.
      if (!w) return nullptr;
    }
    dc = newContext();
    dc->surface = &screen();
    dc->window = handle;
    if (!w) {
      dc->clip.push_back(RECT{0, 0, kScreenWidth, kScreenHeight});
    } else {
      RECT base = client ? clientScreenRect(w) : screenRect(w);
      dc->originX = base.left;
      dc->originY = base.top;
      RECT area = client ? base : intersect(base, screenRect(w));
      // The paint rectangle is relative to the window, so it is moved to screen coordinates before
      // it narrows the area.
      if (paintRect) area = intersect(area, offset(*paintRect, base.left, base.top));
      dc->clip = visibleRegion(w, area, true);
      if (w->font && liveObject(w->font, GdiKind::Font)) dc->font = w->font;
    }
  }
  // Counts the window's font as selected; freeContext() gives it back.
  retain(dc->font);
  return dc;
}

void freeContext(DeviceContext* dc) {
  {
    // Leaves the table first, so that liveDC() no longer accepts the handle while its parts are
    // released.
    std::lock_guard<std::mutex> hold(table().lock);
    table().contexts.erase(dc);
  }
  // Only a bitmap that came through SelectObject() was counted. The screen is shared, and the
  // default bitmap belongs to the context and is deleted below.
  if (dc->surface && !dc->surface->screen && dc->surface != dc->defaultBitmap) release(dc->surface);
  release(dc->font);
  release(dc->brush);
  delete dc->defaultBitmap;
  delete dc;
}

bool inClip(const DeviceContext* dc, int32_t sx, int32_t sy) {
  for (const RECT& c : dc->clip)
    if (sx >= c.left && sx < c.right && sy >= c.top && sy < c.bottom) return true;
  return false;
}

// The surface pixel (*sx, *sy) a DC's point (x, y) stands on; false when it
// falls off the surface or outside the clip.
bool surfacePixel(const DeviceContext* d, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  // Summed in 64 bits, because a caller's x near the end of 32 bits plus the origin would
  // overflow.
  int64_t sx64 = int64_t{x} + d->originX, sy64 = int64_t{y} + d->originY;
  if (sx64 < 0 || sy64 < 0 || sx64 >= d->surface->width || sy64 >= d->surface->height) return false;
  *sx = static_cast<int32_t>(sx64);
  *sy = static_cast<int32_t>(sy64);
  return inClip(d, *sx, *sy);
}

}  // namespace

DeviceContext* liveDC(HDC dc) {
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> hold(table().lock);
  // Compares the pointer with the table and does not read through it, so a context that was
  // already freed is turned down.
  return table().contexts.count(dc) ? dc : nullptr;
}

std::vector<RECT> windowVisibleRegion(HWND handle) {
  std::lock_guard<std::recursive_mutex> hold(windows().lock);
  Window* w = live(handle);
  if (!w) return {};
  // The result is in screen coordinates and leaves out the window's visible children.
  return visibleRegion(w, clientScreenRect(w), true);
}

// Takes surface coordinates that must already lie within the surface. Coverage 0 leaves the pixel
// alone and 255 replaces it, so neither needs the old colour.
void blendPixel(Bitmap* surface, int32_t x, int32_t y, COLORREF color, uint32_t coverage) {
  if (coverage == 0) return;
  if (coverage >= 255) {
    surface->set(x, y, color);
    return;
  }
  COLORREF under = surface->get(x, y);
  // A weighted mean per channel; the 127 rounds to nearest. Coverage 128 of 255 over 0 gives
  // (32640 + 127) / 255 = 128.
  auto mix = [&](uint32_t a, uint32_t b) { return (a * coverage + b * (255 - coverage) + 127) / 255; };
  surface->set(x, y, RGB(mix(GetRValue(color), GetRValue(under)), mix(GetGValue(color), GetGValue(under)),
                         mix(GetBValue(color), GetBValue(under))));
}

}  // namespace plat::ui

namespace plat {
using namespace ui;

HDC GetDC(HWND window) { return windowContext(window, true, nullptr); }
// The origin is the corner of the whole window, frame included, instead of that of the client
// area.
HDC GetWindowDC(HWND window) { return windowContext(window, false, nullptr); }

int ReleaseDC(HWND window, HDC dc) {
  (void)window;
  DeviceContext* d = liveDC(dc);
  // A memory context is refused here and has to go through DeleteDC().
  if (!d || d->memory) return 0;
  freeContext(d);
  return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!paint) return nullptr;
  RECT area;
  bool erase;
  {
    // The update state is taken and cleared in one step under the lock, so an area invalidated
    // later sets it anew and is not lost.
    std::lock_guard<std::recursive_mutex> hold(windows().lock);
    Window* w = live(window);
    if (!w) return nullptr;
    // The region handed out with WM_PAINT, plus anything invalidated since.
    area = w->painting;
    if (w->updatePending) area = unite(area, w->update);
    w->updatePending = false;
    w->painting = RECT{0, 0, 0, 0};
    erase = w->eraseBackground;
    w->eraseBackground = false;
  }
  // The tree lock is already released, so the WM_ERASEBKGND handler below runs without it.
  HDC dc = windowContext(window, true, &area);
  if (!dc) return nullptr;
  paint->hdc = dc;
  paint->rcPaint = area;
  paint->fErase = erase;
  // A nonzero answer means the handler has painted the background; otherwise fErase stays true and
  // leaves that to the caller.
  if (erase && SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0)
    paint->fErase = false;
  return dc;
}

bool EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return false;
  return ReleaseDC(window, paint->hdc) != 0;
}

HDC CreateCompatibleDC(HDC dc) {
  (void)dc;
  // The given context is not used. Until a bitmap is selected, drawing reaches a single pixel.
  DeviceContext* d = newContext();
  d->memory = true;
  d->defaultBitmap = new Bitmap;  // 1 x 1, never registered as a handle
  d->defaultBitmap->width = 1;
  d->defaultBitmap->height = 1;
  d->defaultBitmap->pixels16.assign(1, 0);
  d->surface = d->defaultBitmap;
  d->clip.push_back(RECT{0, 0, 1, 1});
  return d;
}

bool DeleteDC(HDC dc) {
  DeviceContext* d = liveDC(dc);
  if (!d) return false;
  freeContext(d);
  return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = liveDC(dc);
  GdiObjectBase* o = anyLiveObject(object);
  if (!d || !o) return nullptr;
  switch (o->kind) {
    case GdiKind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      // Bitmaps go into memory contexts alone: a window's context has to stay on the screen, and
      // the screen's own bitmap cannot be selected.
      if (!d->memory || b->screen) return nullptr;
      Bitmap* old = d->surface;
      // The new object is counted before the old one is let go, so selecting the same one again
      // goes from 1 to 2 and back to 1.
      retain(b);
      d->surface = b;
      // The clip is replaced by the whole bitmap, since the old one was cut to the size of the
      // previous surface.
      d->clip.assign(1, RECT{0, 0, b->width, b->height});
      // The default bitmap is no handle, so the first selection returns null even though it
      // succeeded. It was never counted either, so it is not released.
      if (old == d->defaultBitmap) return nullptr;
      release(old);
      return old;
    }
    case GdiKind::Font: {
      Font* old = d->font;
      retain(o);
      d->font = static_cast<Font*>(o);
      release(old);
      // With no font chosen before, the default font is returned, so a caller can always select
      // the result back. Brushes do the same with the white stock brush.
      return old ? static_cast<HGDIOBJ>(old) : static_cast<HGDIOBJ>(defaultFont());
    }
    case GdiKind::Brush: {
      Brush* old = d->brush;
      retain(o);
      d->brush = static_cast<Brush*>(o);
      release(old);
      return old ? static_cast<HGDIOBJ>(old) : GetStockObject(WHITE_BRUSH);
    }
  }
  return nullptr;
}

bool DeleteObject(HGDIOBJ object) {
  GdiObjectBase* o = anyLiveObject(object);
  if (!o || o->stock) return false;
  bool destroy;
  {
    std::lock_guard<std::mutex> hold(table().lock);
    // The handle is dead from this point, but the memory stays while a context still has the
    // object selected; the last release() then frees it.
    table().objects.erase(o);
    o->doomed = true;
    destroy = o->selections == 0;
  }
  if (destroy) delete o;
  return true;
}

HGDIOBJ GetStockObject(int object) {
  // Created on the first call and indexed by the stock number, so the order here must follow the
  // constants from WHITE_BRUSH to NULL_BRUSH. The last one is hollow and paints nothing.
  static Brush* brushes[6] = {
      stockBrush(RGB(255, 255, 255), false), stockBrush(RGB(192, 192, 192), false),
      stockBrush(RGB(128, 128, 128), false), stockBrush(RGB(64, 64, 64), false),
      stockBrush(RGB(0, 0, 0), false),       stockBrush(0, true)};
  if (object >= WHITE_BRUSH && object <= NULL_BRUSH) return brushes[object];
  if (object == SYSTEM_FONT) return defaultFont();
  return nullptr;
}

HBITMAP CreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                     const void* bits) {
  // Checked before the sizes are multiplied or memory is taken.
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
  if (planes != 1) return nullptr;
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  auto* b = new Bitmap;
  b->width = width;
  b->height = height;
  size_t count = static_cast<size_t>(width) * height;
  const auto* src = static_cast<const uint8_t*>(bits);
  // Source rows are padded to an even number of bytes: three 24-bit pixels take 9 bytes and are
  // stored in 10.
  size_t stride = (static_cast<size_t>(width) * (bitsPerPixel / 8) + 1) & ~size_t{1};
  if (bitsPerPixel == 16) {
    b->bitsPerPixel = 16;
    b->pixels16.assign(count, 0);
    if (src)
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(&b->pixels16[static_cast<size_t>(y) * width], src + y * stride,
                    static_cast<size_t>(width) * 2);
  } else {
    b->bitsPerPixel = 24;
    // 32-bit input ends up here as well and loses its fourth byte, so GetObject() reports 24 bits
    // for it. Without source bits the pixels stay zero, which is black.
    b->pixels24.assign(count, 0);
    if (src) {
      size_t bytes = bitsPerPixel / 8;
      for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + y * stride;
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* p = row + x * bytes;
          // The source holds blue, green, red in that order.
          b->pixels24[static_cast<size_t>(y) * width + x] = RGB(p[2], p[1], p[0]);
        }
      }
    }
  }
  // Registered last, so that the handle becomes valid when the pixels are complete.
  registerObject(b);
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
  (void)dc;
  // Uses the 16 bits that GetDeviceCaps() reports for the screen, whatever the context, and
  // returns null for sizes CreateBitmap() refuses.
  return CreateBitmap(width, height, 1, 16, nullptr);
}

int GetObject(HGDIOBJ object, int size, void* out) {
  auto* b = static_cast<Bitmap*>(liveObject(object, GdiKind::Bitmap));
  // Answers for bitmaps alone; a font or brush gives 0, as does a buffer smaller than BITMAP.
  if (!b || !out || size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP info{};
  info.bmWidth = b->width;
  info.bmHeight = b->height;
  info.bmPlanes = 1;
  info.bmBitsPixel = static_cast<uint16_t>(b->bitsPerPixel);
  info.bmWidthBytes = b->width * static_cast<int32_t>(b->bitsPerPixel / 8);
  info.bmBits = nullptr;  // the pixels stay private to the bitmap
  std::memcpy(out, &info, sizeof info);
  return sizeof info;
}

namespace {

// Copies with a nearest-pixel mapping; BitBlt is the 1:1 case. The source is
// read from a snapshot, so a copy within one surface may overlap itself.
bool copyBlock(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
               int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, DWORD rop) {
  DeviceContext* d = liveDC(destination);
  DeviceContext* s = liveDC(source);
  if (!d || !s || rop != SRCCOPY) return false;
  // A destination side of zero counts as done. Otherwise a size of zero or less fails, so a
  // negative size does not mirror the picture.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return width == 0 || height == 0;
  // Far outside any surface: refused before the sums below could overflow.
  constexpr int32_t kFar = 1 << 24;
  for (int32_t v : {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight})
    if (v > kFar || v < -kFar) return false;
  // Needed if either side is the screen, since reading it must not meet a half-finished change.
  ScreenGuard guard(d->surface->screen || s->surface->screen);
  Bitmap* src = s->surface;
  Bitmap* dst = d->surface;
  // Only the source pixels that exist are read.
  int32_t sx0 = sourceX + s->originX, sy0 = sourceY + s->originY;
  RECT srcBounds{std::max(0, sx0), std::max(0, sy0), std::min(src->width, sx0 + sourceWidth),
                 std::min(src->height, sy0 + sourceHeight)};
  // The source is bounded by its surface, not by its clip. If nothing of it exists, the
  // destination is left alone and the call still succeeds.
  if (rectEmpty(srcBounds)) return true;
  int32_t bw = srcBounds.right - srcBounds.left, bh = srcBounds.bottom - srcBounds.top;
  // Between two 16-bit surfaces the raw pixels are copied, without a detour through COLORREF.
  bool sixteen = src->bitsPerPixel == 16 && dst->bitsPerPixel == 16;
  std::vector<uint16_t> copy16;
  std::vector<COLORREF> copy24;
  if (sixteen) copy16.resize(static_cast<size_t>(bw) * bh);
  else copy24.resize(static_cast<size_t>(bw) * bh);
  for (int32_t yy = 0; yy < bh; ++yy) {
    int32_t py = srcBounds.top + yy;
    if (sixteen) {
      std::memcpy(&copy16[static_cast<size_t>(yy) * bw],
                  &src->pixels16[static_cast<size_t>(py) * src->width + srcBounds.left], static_cast<size_t>(bw) * 2);
      continue;
    }
    for (int32_t xx = 0; xx < bw; ++xx) copy24[static_cast<size_t>(yy) * bw + xx] = src->get(srcBounds.left + xx, py);
  }
  bool oneToOne = width == sourceWidth && height == sourceHeight;
  RECT target{x + d->originX, y + d->originY, x + d->originX + width, y + d->originY + height};
  // Source column of a destination column (surface coordinates).
  auto mapX = [&](int32_t px) {
    int32_t dx = px - target.left;
    return oneToOne ? sx0 + dx
                    : sx0 + static_cast<int32_t>((2 * static_cast<int64_t>(dx) + 1) * sourceWidth / (2 * width));
  };
  auto mapY = [&](int32_t py) {
    int32_t dy = py - target.top;
    return oneToOne ? sy0 + dy
                    : sy0 + static_cast<int32_t>((2 * static_cast<int64_t>(dy) + 1) * sourceHeight / (2 * height));
  };
  for (const RECT& c : d->clip) {
    RECT r = intersect(target, c);
    if (rectEmpty(r)) continue;
    for (int32_t py = r.top; py < r.bottom; ++py) {
      int32_t my = mapY(py);
      // Rows without a source leave the destination as it was.
      if (my < srcBounds.top || my >= srcBounds.bottom) continue;
      size_t srcRow = static_cast<size_t>(my - srcBounds.top) * bw;
      // With a source that starts at -5, the first five columns do not exist, so copying begins at
      // target.left + 5. Both ends are also held inside the clip rectangle.
      if (oneToOne && sixteen) {
        // Whole rows at once: the columns whose source exists.
        int32_t left = std::max(r.left, srcBounds.left - sx0 + target.left);
        int32_t right = std::min(r.right, srcBounds.right - sx0 + target.left);
        if (left >= right) continue;
        std::memcpy(&dst->pixels16[static_cast<size_t>(py) * dst->width + left],
                    &copy16[srcRow + (mapX(left) - srcBounds.left)], static_cast<size_t>(right - left) * 2);
        continue;
      }
      for (int32_t px = r.left; px < r.right; ++px) {
        int32_t mx = mapX(px);
        if (mx < srcBounds.left || mx >= srcBounds.right) continue;
        size_t i = srcRow + (mx - srcBounds.left);
        if (sixteen) dst->pixels16[static_cast<size_t>(py) * dst->width + px] = copy16[i];
        else dst->set(px, py, copy24[i]);
      }
    }
  }
  return true;
}

}  // namespace

bool BitBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
            int32_t sourceX, int32_t sourceY, DWORD rop) {
  return copyBlock(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

bool StretchBlt(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                DWORD rop) {
  return copyBlock(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                   sourceHeight, rop);
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
  DeviceContext* d = liveDC(dc);
  int32_t sx = 0, sy = 0;
  // A point that is covered by another window or off the surface gives CLR_INVALID, just like a
  // dead context.
  if (!d || !surfacePixel(d, x, y, &sx, &sy)) return CLR_INVALID;
  ScreenGuard guard(d->surface->screen);
  return d->surface->get(sx, sy);
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
  DeviceContext* d = liveDC(dc);
  int32_t sx = 0, sy = 0;
  if (!d || !surfacePixel(d, x, y, &sx, &sy)) return CLR_INVALID;
  ScreenGuard guard(d->surface->screen);
  d->surface->set(sx, sy, color);
  // Returns the colour as the surface holds it, which on 16 bits can differ from the one asked
  // for.
  return d->surface->get(sx, sy);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new Brush;
  b->color = color & 0xFFFFFF;
  registerObject(b);
  return b;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = liveDC(dc);
  auto* b = static_cast<Brush*>(liveObject(brush, GdiKind::Brush));
  if (!d || !rect || !b) return 0;
  // A hollow brush succeeds without painting.
  if (b->hollow) return 1;
  ScreenGuard guard(d->surface->screen);
  Bitmap* surface = d->surface;
  // Converted once here, not for each pixel of the fill.
  uint16_t pixel = toPixel(b->color);
  forEachClipped(d, *rect, [&](int32_t px, int32_t py) {
    if (surface->bitsPerPixel == 16) surface->pixels16[static_cast<size_t>(py) * surface->width + px] = pixel;
    else surface->set(px, py, b->color);
  });
  return 1;
}

namespace {
// A one-pixel frame just inside r: the top and left sides in one brush, then
// the bottom and right sides in the other, which takes the two corners they
// share.
void frameSides(HDC dc, const RECT& r, HBRUSH topLeft, HBRUSH bottomRight) {
  const RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
  const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
  // The order decides the shared corners: in a 4 by 3 frame at the origin, (3, 0) and (0, 2) are
  // painted twice and keep the second brush.
  FillRect(dc, &top, topLeft);
  FillRect(dc, &left, topLeft);
  FillRect(dc, &bottom, bottomRight);
  FillRect(dc, &right, bottomRight);
}
}  // namespace

void FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  // An empty rectangle has to stop here, as the one-pixel sides built from it would not be empty.
  if (!rect || rectEmpty(*rect)) return;
  frameSides(dc, *rect, brush, brush);
}

void drawSunkenEdge(HDC dc, const RECT& r) {
  if (rectEmpty(r)) return;
  HBRUSH dark = CreateSolidBrush(RGB(128, 128, 128));
  HBRUSH darker = CreateSolidBrush(RGB(64, 64, 64));
  HBRUSH light = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH face = CreateSolidBrush(RGB(212, 208, 200));
  // Outer edge: shadow top-left, highlight bottom-right; inner edge likewise.
  frameSides(dc, r, dark, light);
  frameSides(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, darker, face);
  // The brushes were never selected into a context, so these calls free them at once.
  DeleteObject(dark);
  DeleteObject(darker);
  DeleteObject(light);
  DeleteObject(face);
}

namespace {
// Sets one of a live DC's colours (kept to 24 bits) and returns the one it
// had, or CLR_INVALID for a DC that is not live.
COLORREF replaceColor(HDC dc, COLORREF DeviceContext::*slot, COLORREF color) {
  DeviceContext* d = liveDC(dc);
  if (!d) return CLR_INVALID;
  // The slot names which colour field to swap, so text and background share this code.
  COLORREF old = d->*slot;
  d->*slot = color & 0xFFFFFF;
  return old;
}
}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) { return replaceColor(dc, &DeviceContext::textColor, color); }

COLORREF SetBkColor(HDC dc, COLORREF color) { return replaceColor(dc, &DeviceContext::backColor, color); }

int SetBkMode(HDC dc, int mode) {
  DeviceContext* d = liveDC(dc);
  // Zero is the failure value; it differs from both modes, so a caller can tell it from an old
  // mode.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->backMode;
  d->backMode = mode;
  return old;
}

int GetDeviceCaps(HDC dc, int index) {
  (void)dc;
  switch (index) {
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    // Matches the depth that CreateCompatibleBitmap() uses; the two have to change together.
    case BITSPIXEL: return 16;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

}  // namespace plat
