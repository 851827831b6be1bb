// Fonts through fontconfig and FreeType, and text output: ExtTextOut,
// DrawText, extents and metrics.
//
// fontconfig picks the installed face closest to the one asked for, so a
// program that asks for a face the desktop does not have (such as "Tahoma")
// still gets a font of the asked size and weight. Glyphs are rendered as
// grey-level coverage and blended over the surface.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/text.h"
#include "platform/ui/gdi_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {

// Guards the FreeType library, the faces and the glyph caches inside each Font. The mutex is not
// recursive, so code that holds it must not reach makeFont() or destroy a Font with an open face,
// since both lock it again. It is allocated once and never freed, so it stays usable while other
// statics are torn down at exit.
std::mutex& fontLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

namespace {

constexpr int32_t kDefaultEmPixels = 12;
// Text placed this far out, or longer than this, is refused: the pen
// positions stay far from the ends of 32 bits.
constexpr int32_t kFarAway = 1 << 24;
constexpr uint32_t kLongestRun = 1 << 16;
constexpr int32_t kMaxEmPixels = 400;

// One FreeType library serves all faces. If it fails to start, the null result is kept for the
// rest of the run, and each later open() fails, which leads callers to the faceless default font.
FT_Library library() {
  // Created under fontLock() by the first font.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    FcInit();
    return l;
  }();
  return lib;
}

FT_Face faceOf(const Font* f) { return static_cast<FT_Face>(f->face); }

// Asks fontconfig for the closest installed face. fontLock() held.
bool resolve(Font* font, const std::string& family, int32_t weight, bool italic, double pixels) {
  // Builds a query pattern, lets fontconfig complete it, and copies file, index and family out of
  // the best match. An empty family is left out of the pattern, so that the choice rests on
  // weight, slant and size.
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // The caller's weight is on the 1 to 1000 scale, while fontconfig has its own: 400 becomes 80
  // and 700 becomes 200.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch(): the first applies the configured aliases
  // and rules, the second fills in whatever the pattern still lacks.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  int index = 0, matchedWeight = FC_WEIGHT_REGULAR;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // The strings belong to the match pattern, so they are copied into the font before
    // FcPatternDestroy() frees them.
    font->file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) font->index = index;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      font->family = reinterpret_cast<const char*>(name);
    // Here weight is still on the caller's scale and matchedWeight on fontconfig's, so each is
    // compared with a constant of its own scale. Asking for 700 and getting a regular face (80)
    // turns on synthetic bold in glyph().
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight) == FcResultMatch)
      font->embolden = weight >= FW_BOLD && matchedWeight < FC_WEIGHT_DEMIBOLD;
  }
  FcPatternDestroy(match);
  return ok;
}

// Opens the face and sets the pixel size. fontLock() held.
bool open(Font* font, int32_t lfHeight) {
  // Needs the file and index that resolve() stored. The face is handed to the font only after its
  // size has been set, so on a failing path font->face has not been set here.
  FT_Library lib = library();
  if (!lib) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, font->file.c_str(), font->index, &face) != 0) return false;
  int32_t em = kDefaultEmPixels;
  // A negative height gives the em size directly: -12 means 12 pixels. Zero keeps the default.
  if (lfHeight < 0) {
    em = -lfHeight;
  } else if (lfHeight > 0) {
    // A positive height is the cell (ascent + descent).
    int32_t cell = face->ascender - face->descender;
    // Scales the cell down to an em. With 2048 units per em, ascender 1900 and descender -500, the
    // cell is 2400 units, so a height of 24 gives 24 * 2048 / 2400 = 20.48, rounded to 20 pixels.
    em = (FT_IS_SCALABLE(face) && cell > 0)
             ? static_cast<int32_t>(std::lround(static_cast<double>(lfHeight) * face->units_per_EM / cell))
             : lfHeight;
  }
  em = std::clamp(em, 1, kMaxEmPixels);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) {
    FT_Done_Face(face);
    return false;
  }
  font->face = face;
  font->emPixels = em;
  // FreeType metrics are in 1/64 pixel. Adding 63 before the shift rounds up, so no part of a row
  // is lost: 650 becomes 713 >> 6 = 11. The descender is negative below the baseline, hence the
  // sign change.
  font->ascent = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
  font->descent = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
  font->maxWidth = static_cast<int32_t>((face->size->metrics.max_advance + 63) >> 6);
  // Has to come after font->face is set, because glyph() renders through it. The width of a small
  // x stands in for the average.
  font->averageWidth = font->glyph(U'x').advance;
  return true;
}

Font* makeFont(const std::string& family, int32_t lfHeight, int32_t weight, bool italic) {
  auto* font = new Font;
  std::lock_guard<std::mutex> hold(fontLock());
  double pixels = lfHeight < 0 ? -lfHeight : (lfHeight > 0 ? lfHeight : kDefaultEmPixels);
  // A weight of zero or less means normal. Deleting the font under the lock works because a failed
  // resolve() or open() has stored no face, so the destructor does not try to lock again.
  if (!resolve(font, family, weight <= 0 ? FW_NORMAL : weight, italic, pixels) || !open(font, lfHeight)) {
    delete font;
    return nullptr;
  }
  return font;
}

}  // namespace

// Built on the first call and shared from then on. That first call takes fontLock() through
// makeFont(), so callers must not hold the lock. The stock mark makes DeleteObject() refuse it.
Font* defaultFont() {
  static Font* font = [] {
    Font* f = makeFont("Tahoma", -kDefaultEmPixels, FW_NORMAL, false);
    if (!f) {
      // No usable font at all: an empty face that draws nothing but still
      // measures, so text calls never fail on a bare machine.
      f = new Font;
      f->family = "";
      // With these numbers glyph() returns a blank of 6 pixels for each character, so ten
      // characters measure 60 by 12.
      f->ascent = 10;
      f->descent = 2;
      f->averageWidth = 6;
      f->maxWidth = 12;
    }
    f->stock = true;
    registerObject(f);
    return f;
  }();
  return font;
}

Font* currentFont(DeviceContext* dc) {
  // A font deleted while selected has left the object table, so its context falls back to the
  // default font here.
  if (dc && dc->font && liveObject(dc->font, GdiKind::Font)) return dc->font;
  return defaultFont();
}

// Joins surrogate pairs and replaces a lone surrogate with U+FFFD, so the result can be shorter
// than count but never longer.
std::u32string toCodePoints(const char16_t* text, size_t count) {
  std::u32string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step skips
      // the second half of the pair.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace plat::ui

namespace plat {
using namespace ui;

Font::~Font() {
  if (face) {
    // Closing a face changes the shared library, so it needs the lock. Whoever deletes a font with
    // a face must not already hold it.
    std::lock_guard<std::mutex> hold(fontLock());
    FT_Done_Face(static_cast<FT_Face>(face));
  }
}

// Renders a character once and answers from the cache afterwards. fontLock() must be held, as the
// cache and the face's single glyph slot are shared.
const Glyph& Font::glyph(char32_t ch) {
  auto found = cache.find(ch);
  if (found != cache.end()) return found->second;
  // The entry is stored before rendering is tried. A character that fails to load or render
  // therefore stays cached as it is and is not tried again.
  Glyph& g = cache[ch];
  FT_Face f = faceOf(this);
  if (!f) {
    g.advance = averageWidth;
    return g;
  }
  if (FT_Load_Char(f, ch, FT_LOAD_DEFAULT) != 0) return g;
  // Emboldening works on the loaded glyph and also widens its advance, so it comes before the
  // render and before the advance is read.
  if (embolden) FT_GlyphSlot_Embolden(f->glyph);
  if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = f->glyph->bitmap;
  // Rounds 1/64 pixels to the nearest whole one: 480 (7.5 pixels) plus 32, shifted by 6, is 8.
  g.advance = static_cast<int32_t>((f->glyph->advance.x + 32) >> 6);
  g.left = f->glyph->bitmap_left;
  g.top = f->glyph->bitmap_top;
  g.width = static_cast<int32_t>(bm.width);
  g.rows = static_cast<int32_t>(bm.rows);
  g.coverage.assign(static_cast<size_t>(g.width) * g.rows, 0);
  for (int32_t y = 0; y < g.rows; ++y) {
    // Rows are stepped by pitch, not by width, because a bitmap row can be padded.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int32_t x = 0; x < g.width; ++x) {
      uint8_t v;
      // In a one-bit bitmap the highest bit is the leftmost pixel: x = 10 tests bit 0x20 of the
      // second byte.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = row[x];
      else v = 0;
      g.coverage[static_cast<size_t>(y) * g.width + x] = v;
    }
  }
  return g;
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) return nullptr;
  std::string family = toUtf8(wview(font->lfFaceName));
  Font* f = makeFont(family, font->lfHeight, font->lfWeight, font->lfItalic != 0);
  if (!f) return nullptr;
  // From here on the pointer is accepted as a handle; liveObject() turns away whatever is not in
  // the table.
  registerObject(f);
  return f;
}

const char* fontFamilyName(HFONT font) {
  auto* f = static_cast<Font*>(liveObject(font, GdiKind::Font));
  // The text belongs to the font, so the pointer must not be used after the font is deleted. A
  // dead handle gives an empty string.
  return f ? f->family.c_str() : "";
}

namespace {

// Adds the same whole-pixel advances that drawRun() moves its pen by, so measured and drawn widths
// agree when no dx is given.
int32_t measure(Font* font, const std::u32string& text) {
  int32_t width = 0;
  for (char32_t c : text) width += font->glyph(c).advance;
  return width;
}

// Draws a run of text with the top of its cell at (x, y), clipped to the
// context and, when given, to `limit` (logical). Screen and font locks held.
void drawRun(DeviceContext* dc, Font* font, int32_t x, int32_t y, const std::u32string& text,
             const RECT* limit, const int32_t* dx) {
  RECT box{x, y, x, y + font->ascent + font->descent};
  int32_t pen = x;
  // The full width is needed before anything is drawn, because the opaque background covers the
  // whole run.
  for (size_t i = 0; i < text.size(); ++i) pen += dx ? dx[i] : font->glyph(text[i]).advance;
  box.right = pen;
  // A copy, so that narrowing the clip to the limit leaves the caller's context as it was.
  DeviceContext clipped = *dc;
  if (limit) {
    // Clip rectangles are in surface coordinates while the limit is logical, so it is moved by the
    // context's origin first.
    RECT l = offset(*limit, dc->originX, dc->originY);
    std::vector<RECT> c;
    for (const RECT& r : dc->clip) {
      RECT i = intersect(r, l);
      if (!rectEmpty(i)) c.push_back(i);
    }
    clipped.clip.swap(c);
  }
  // The background goes down for the whole run before the first glyph. Filling it glyph by glyph
  // would wipe out parts that reach into a neighbour's cell.
  if (dc->backMode == OPAQUE) {
    COLORREF back = dc->backColor;
    forEachClipped(&clipped, box, [&](int32_t px, int32_t py) { dc->surface->set(px, py, back); });
  }
  int32_t baseline = y + font->ascent;
  pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph& g = font->glyph(text[i]);
    // The glyph's top counts upwards from the baseline, so it is subtracted: baseline 20 and top 9
    // start the bitmap at row 11.
    int32_t gx = pen + g.left, gy = baseline - g.top;
    if (g.width > 0 && g.rows > 0) {
      forEachClipped(&clipped, RECT{gx, gy, gx + g.width, gy + g.rows}, [&](int32_t px, int32_t py) {
        // The callback gets surface coordinates; taking off the origin and the glyph's corner
        // gives the index into its coverage.
        int32_t cx = px - dc->originX - gx, cy = py - dc->originY - gy;
        blendPixel(dc->surface, px, py, dc->textColor, g.coverage[static_cast<size_t>(cy) * g.width + cx]);
      });
    }
    pen += dx ? dx[i] : g.advance;
  }
}

}  // namespace

bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  DeviceContext* d = liveDC(dc);
  if (!d || !metrics) return false;
  Font* f = currentFont(d);
  *metrics = TEXTMETRIC{f->ascent + f->descent, f->ascent, f->descent, f->averageWidth, f->maxWidth};
  return true;
}

bool GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size) {
  DeviceContext* d = liveDC(dc);
  if (!d || !size || count < 0 || (!text && count > 0)) return false;
  // Fetched before fontLock() is taken, since the first use of the default font locks it too.
  Font* f = currentFont(d);
  std::lock_guard<std::mutex> hold(fontLock());
  size->cx = measure(f, toCodePoints(text, static_cast<size_t>(count)));
  // The height is that of the cell, whatever the text, so an empty string still reports it.
  size->cy = f->ascent + f->descent;
  return true;
}

bool ExtTextOut(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                const char16_t* text, uint32_t count, const int32_t* dx) {
  DeviceContext* d = liveDC(dc);
  if (!d || (!text && count > 0)) return false;
  if (x > kFarAway || x < -kFarAway || y > kFarAway || y < -kFarAway || count > kLongestRun) return false;
  Font* f = currentFont(d);
  // The screen guard comes before fontLock(), in the same order as in DrawText(). Taking them the
  // other way round in one place could leave two threads waiting for each other.
  ScreenGuard guard(d->surface->screen);
  if ((options & ETO_OPAQUE) && rect) {
    COLORREF back = d->backColor;
    forEachClipped(d, *rect, [&](int32_t px, int32_t py) { d->surface->set(px, py, back); });
  }
  // With ETO_OPAQUE the rectangle is already filled; the run itself draws
  // transparently.
  DeviceContext run = *d;
  if ((options & ETO_OPAQUE) && rect) run.backMode = TRANSPARENT;
  std::lock_guard<std::mutex> hold(fontLock());
  // dx holds one advance per UTF-16 unit; code points from pairs take the
  // first unit's entry.
  std::u32string points = toCodePoints(text, count);
  std::vector<int32_t> advances;
  if (dx) {
    // Pairs must be recognised exactly as in toCodePoints(), so that there is one advance per code
    // point. Units A, D83D, DE00, B with dx 7, 12, 0, 7 give 7, 12, 7.
    for (uint32_t i = 0, p = 0; i < count && p < points.size(); ++i, ++p) {
      advances.push_back(dx[i]);
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF)
        ++i;
    }
  }
  drawRun(&run, f, x, y, points, (options & ETO_CLIPPED) ? rect : nullptr, dx ? advances.data() : nullptr);
  return true;
}

namespace {

// The width belongs to the text as it stands, so code that changes one has to measure again, as
// ellipsize() does.
struct Line {
  std::u32string text;
  int32_t width;
};

// Turns "&File" into "File" and "A && B" into "A & B"; a single & at the end is dropped. It runs
// before layout() so that the marks take up no width.
std::u32string stripPrefixes(const std::u32string& in) {
  std::u32string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == U'&') {
      if (i + 1 < in.size()) out.push_back(in[++i]);
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

// Cuts a line down to fit `width` with "..." at its end.
void ellipsize(Font* f, Line& line, int32_t width) {
  if (line.width <= width) return;
  const std::u32string dots = U"...";
  // With 8-pixel letters, 3-pixel dots and a width of 50, eight letters (64) are cut to five: 40 +
  // 9 = 49. When even the dots do not fit, they are kept alone and the line stays too wide.
  int32_t dotsWidth = measure(f, dots);
  while (!line.text.empty() && measure(f, line.text) + dotsWidth > width) line.text.pop_back();
  line.text += dots;
  line.width = measure(f, line.text);
}

std::vector<Line> layout(Font* f, const std::u32string& text, uint32_t format, int32_t width) {
  std::vector<Line> lines;
  // Line ends are removed, not replaced by a space: "a", CR, LF, "b" becomes "ab".
  if (format & DT_SINGLELINE) {
    std::u32string one;
    for (char32_t c : text)
      if (c != U'\r' && c != U'\n') one.push_back(c);
    lines.push_back(Line{one, measure(f, one)});
    return lines;
  }
  // Starting with one paragraph gives empty text one empty line. CR, LF and the pair CR LF each
  // end a paragraph, so a trailing one adds an empty line.
  std::vector<std::u32string> paragraphs(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r') {
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      paragraphs.emplace_back();
    } else if (text[i] == U'\n') {
      paragraphs.emplace_back();
    } else {
      paragraphs.back().push_back(text[i]);
    }
  }
  for (const auto& p : paragraphs) {
    if (!(format & DT_WORDBREAK)) {
      lines.push_back(Line{p, measure(f, p)});
      continue;
    }
    // Breaks after the last space that keeps the line inside the width; a
    // word longer than the width is broken where it overflows.
    size_t start = 0;
    while (start < p.size() || (start == 0 && p.empty())) {
      if (p.empty()) {
        lines.push_back(Line{U"", 0});
        break;
      }
      size_t end = start, lastSpace = std::u32string::npos;
      int32_t w = 0;
      while (end < p.size()) {
        int32_t a = f->glyph(p[end]).advance;
        // The first character is taken even if it is too wide, so each pass moves forward and the
        // loop ends at a width of zero too.
        if (w + a > width && end > start) break;
        if (p[end] == U' ') lastSpace = end;
        w += a;
        ++end;
      }
      size_t cut = end;
      // With 10-pixel letters and a width of 50, "aaa bbb" overflows at index 5 and is cut at the
      // space, index 3, giving "aaa" and "bbb". A space at the very start is not used, as it would
      // leave an empty piece.
      if (end < p.size() && lastSpace != std::u32string::npos && lastSpace > start) cut = lastSpace;
      std::u32string piece = p.substr(start, cut - start);
      while (!piece.empty() && piece.back() == U' ') piece.pop_back();
      lines.push_back(Line{piece, measure(f, piece)});
      // The spaces at the break belong to neither line; those that open a paragraph are kept.
      start = cut;
      while (start < p.size() && p[start] == U' ') ++start;
    }
  }
  return lines;
}

}  // namespace

int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, uint32_t format) {
  DeviceContext* d = liveDC(dc);
  if (!d || !rect || !text) return 0;
  for (int32_t v : {rect->left, rect->top, rect->right, rect->bottom})
    if (v > kFarAway || v < -kFarAway) return 0;
  // A negative count means the text ends with a zero unit.
  size_t length = count < 0 ? wlen(text) : static_cast<size_t>(count);
  Font* f = currentFont(d);
  // Measuring with DT_CALCRECT draws nothing, so it leaves the screen unlocked.
  ScreenGuard guard(!(format & DT_CALCRECT) && d->surface->screen);
  std::lock_guard<std::mutex> hold(fontLock());
  std::u32string points = toCodePoints(text, length);
  if (!(format & DT_NOPREFIX)) points = stripPrefixes(points);
  int32_t width = rect->right - rect->left;
  std::vector<Line> lines = layout(f, points, format, width);
  if (format & DT_END_ELLIPSIS)
    for (Line& l : lines) ellipsize(f, l, width);
  int32_t lineHeight = f->ascent + f->descent;
  int32_t total = lineHeight * static_cast<int32_t>(lines.size());
  // Changes only the right and bottom sides. The width passed in has already served to wrap the
  // lines, so it matters in this mode too.
  if (format & DT_CALCRECT) {
    int32_t widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int32_t y = rect->top;
  // Vertical placement applies to a single line alone: a 15-pixel line centred in a height of 30
  // starts 7 pixels down.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  const RECT* limit = (format & DT_NOCLIP) ? nullptr : rect;
  for (const Line& l : lines) {
    int32_t x = rect->left;
    // For a line wider than the rectangle the offset is negative, so it runs over both sides and
    // is clipped unless DT_NOCLIP is set.
    if (format & DT_CENTER) x = rect->left + (width - l.width) / 2;
    else if (format & DT_RIGHT) x = rect->right - l.width;
    drawRun(d, f, x, y, l.text, limit, nullptr);
    y += lineHeight;
  }
  return total;
}

}  // namespace plat
