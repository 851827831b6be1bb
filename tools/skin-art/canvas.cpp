/*
 * Draws distance-function shapes into a float RGB buffer and turns that buffer into dithered 8-bit
 * rows for a PNG. The shape functions return closures that hold their parameters by value, so they
 * can be nested freely and outlive the call that made them. Canvas::fill and Canvas::glow evaluate
 * a shape at pixel centres and blend over what is already there, so the order of calls decides
 * what ends up on top. Rounding to screen levels happens only in rgbBytes, which leaves the canvas
 * itself unchanged.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Projects the point on the line and clamps the position to the segment. For a (0, 0), b (10, 0)
// and the point (13, 4), t is 1.3, clamped to 1, and the distance is 5. When both ends coincide, t
// is 0 and the distance to a remains.
float segmentDistance(float x, float y, Pt a, Pt b) {
  float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
  float len2 = bx * bx + by * by;
  float t = len2 > 0 ? clamp01((px * bx + py * by) / len2) : 0;
  float dx = px - bx * t, dy = py - by * t;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

Rgb rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

// t is not clamped here; values outside 0 to 1 extrapolate.
Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Measures to a rectangle shrunk by the radius and then subtracts the radius, which rounds the
// corners. The radius should be at most half the shorter side, or the inner extent goes negative.
Shape box(float x, float y, float w, float h, float radius) {
  float cx = x + w / 2, cy = y + h / 2, hw = w / 2 - radius, hh = h / 2 - radius;
  return [=](float px, float py) {
    float qx = std::fabs(px - cx) - hw, qy = std::fabs(py - cy) - hh;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // The first term is the distance outside, the second the negative depth inside. For a 10 x 10
    // box at the origin without radius, (13, 5) gives 3 and (5, 4) gives -4.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape segment(Pt a, Pt b, float thickness) {
  return [=](float x, float y) { return segmentDistance(x, y, a, b) - thickness / 2; };
}

// The last point is joined to the first. An empty list keeps the distance at 1e9, so nothing is
// painted.
Shape polygon(std::vector<Pt> pts) {
  return [pts](float x, float y) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      d = std::min(d, segmentDistance(x, y, pts[j], pts[i]));
      // Even-odd test with a ray to the right. A horizontal edge fails the first condition, so the
      // division never sees equal y values.
      if ((pts[i].y > y) != (pts[j].y > y) &&
          x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
        inside = !inside;
    }
    return inside ? -d : d;
  };
}

// Expects a0 of at least -pi and a1 not below a0, since the angle from atan2 is only ever raised.
// Outside the sweep the nearer end point counts, which gives round ends.
Shape arc(float cx, float cy, float r, float a0, float a1, float thickness) {
  Pt p0{cx + r * std::cos(a0), cy + r * std::sin(a0)};
  Pt p1{cx + r * std::cos(a1), cy + r * std::sin(a1)};
  return [=](float x, float y) {
    float a = std::atan2(y - cy, x - cx);
    while (a < a0) a += 2 * kPi;
    if (a <= a1) return std::fabs(std::hypot(x - cx, y - cy) - r) - thickness / 2;
    float d0 = std::hypot(x - p0.x, y - p0.y), d1 = std::hypot(x - p1.x, y - p1.y);
    return std::min(d0, d1) - thickness / 2;
  };
}

Shape unite(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

// With w = 2, a depth of -1 gives -1 and stays inside, while a depth of -3 gives 1 and falls
// outside the band.
Shape outline(Shape s, float w) {
  return [=](float x, float y) {
    float d = s(x, y);
    return std::max(d, -d - w);
  };
}

Paint flat(Rgb c) {
  return [c](float, float) { return c; };
}

// y0 and y1 must differ because their difference is the divisor. Beyond them the end colours
// continue.
Paint vertical(float y0, Rgb top, float y1, Rgb bottom) {
  return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

// Pixel (x, y) is stored at y * w_ + x; the drawing, copying and export code relies on this
// layout.
Canvas::Canvas(int width, int height, Rgb fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width * height), fill) {}

void Canvas::fill(const Shape& s, const Paint& p, float opacity, int x, int y, int w, int h) {
  if (w < 0) w = w_ - x;
  if (h < 0) h = h_ - y;
  int x1 = std::min(w_, x + w), y1 = std::min(h_, y + h);
  for (int j = std::max(0, y); j < y1; ++j) {
    for (int i = std::max(0, x); i < x1; ++i) {
      float cx = i + 0.5f, cy = j + 0.5f;
      // Coverage falls across one pixel at the edge: distance -0.5 gives 1, 0 gives 0.5 and 0.5
      // gives 0. This holds only if the shape measures in pixels.
      float a = clamp01(0.5f - s(cx, cy)) * opacity;
      if (a <= 0) continue;
      Rgb& d = px_[static_cast<size_t>(j * w_ + i)];
      d = mix(d, p(cx, cy), a);
    }
  }
}

// Unlike fill, a negative w or h has no special meaning here and draws nothing. The radius must be
// above zero.
void Canvas::glow(const Shape& s, Rgb c, float radius, float opacity, int x, int y, int w,
                  int h) {
  int x1 = std::min(w_, x + w), y1 = std::min(h_, y + h);
  for (int j = std::max(0, y); j < y1; ++j) {
    for (int i = std::max(0, x); i < x1; ++i) {
      float d = std::fabs(s(i + 0.5f, j + 0.5f));
      float a = clamp01(1 - d / radius);
      // Squaring softens the fade: halfway out, 0.5 becomes 0.25 of the opacity.
      a = a * a * opacity;
      if (a <= 0) continue;
      Rgb& px = px_[static_cast<size_t>(j * w_ + i)];
      px = mix(px, c, a);
    }
  }
}

// Both canvases are indexed with this one's width, so a source of another size would give wrong
// pixels or reads out of range.
void Canvas::copy(const Canvas& from, int x, int y, int w, int h) {
  for (int j = std::max(0, y); j < std::min(h_, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(w_, x + w); ++i)
      px_[static_cast<size_t>(j * w_ + i)] = from.px_[static_cast<size_t>(j * w_ + i)];
}

std::vector<uint8_t> Canvas::rgbBytes() const {
  // The screen shows 5 bits of red and blue and 6 of green: the colours are
  // put on those levels here, with an ordered dither, so gradients do not
  // band on the device and the picture shows exactly as drawn.
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The threshold t stays between 0 and 1, so 0 and 1 map exactly to the lowest and highest level.
  // With 0.5 and top 31, 15.5 + t gives 15 for half of the pattern and 16 for the rest.
  auto level = [](float v, int top, float t) {
    int l = static_cast<int>(std::floor(clamp01(v) * top + t));
    return std::min(top, std::max(0, l));
  };
  std::vector<uint8_t> bytes(static_cast<size_t>(w_ * h_ * 3));
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      size_t i = static_cast<size_t>(y * w_ + x);
      float t = (kBayer[y & 3][x & 3] + 0.5f) / 16;
      int r = level(px_[i].r, 31, t), g = level(px_[i].g, 63, t), b = level(px_[i].b, 31, t);
      // Repeating the high bits in the low ones stretches the level to the full byte: 31 becomes
      // 255 and 16 becomes 132.
      bytes[i * 3 + 0] = static_cast<uint8_t>((r << 3) | (r >> 2));
      bytes[i * 3 + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
      bytes[i * 3 + 2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
  }
  return bytes;
}

bool Canvas::writePng(const std::string& path) const {
  std::vector<uint8_t> bytes = rgbBytes();
  return stbi_write_png(path.c_str(), w_, h_, 3, bytes.data(), w_ * 3) != 0;
}

}  // namespace art
