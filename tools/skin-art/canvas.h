#pragma once
// A small anti-aliased painter for the skin pictures: shapes are signed
// distance functions (negative inside, in pixels), filled with a flat colour
// or a gradient, blended over an RGB canvas. Everything is deterministic, so
// the same source always makes the same PNG bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb rgb(int r, int g, int b);
Rgb mix(Rgb a, Rgb b, float t);

struct Pt {
  float x = 0, y = 0;
};

// Signed distance from a pixel centre to a shape's edge.
using Shape = std::function<float(float x, float y)>;
// Colour at a pixel centre.
using Paint = std::function<Rgb(float x, float y)>;

Shape box(float x, float y, float w, float h, float radius = 0);
Shape circle(float cx, float cy, float r);
Shape segment(Pt a, Pt b, float thickness);
Shape polygon(std::vector<Pt> points);
// Part of a ring of radius r around (cx, cy) from angle a0 to a1 (radians,
// y pointing down, so positive angles turn clockwise on screen).
Shape arc(float cx, float cy, float r, float a0, float a1, float thickness);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
// The band of width w just inside a shape's edge.
Shape outline(Shape s, float w);

Paint flat(Rgb c);
Paint vertical(float y0, Rgb top, float y1, Rgb bottom);

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill);
  int width() const { return w_; }
  int height() const { return h_; }

  // Fills the shape inside the clip box (x, y, w, h) with the paint.
  void fill(const Shape& s, const Paint& p, float opacity = 1, int x = 0, int y = 0, int w = -1,
            int h = -1);
  void fill(const Shape& s, Rgb c, float opacity = 1, int x = 0, int y = 0, int w = -1, int h = -1) {
    fill(s, flat(c), opacity, x, y, w, h);
  }
  // A soft halo outside (and inside) the shape's edge, fading over radius.
  void glow(const Shape& s, Rgb c, float radius, float opacity, int x, int y, int w, int h);
  // Copies a block from another canvas of the same size.
  void copy(const Canvas& from, int x, int y, int w, int h);

  // The picture as 8-bit RGB rows, and written as a PNG file.
  std::vector<uint8_t> rgbBytes() const;
  bool writePng(const std::string& path) const;

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

}  // namespace art
