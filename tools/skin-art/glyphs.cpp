/*
 * Builds the button symbols as distance shapes that Canvas can fill. glyph picks the symbol, gives
 * its parts in fractions of the size, and lets G turn them into pixels before they are united into
 * one shape. Parts that should look joined overlap a little, because two edges that merely touch
 * are each only half covered and would show a seam. The y axis points down, so negative y is the
 * upper half and growing angles turn clockwise.
 */
#include "glyphs.h"

#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;

// Shapes are built in a unit square (-0.5 .. 0.5) and placed by G.
struct G {
  float cx, cy, s;
  // Maps a point: with cx = 20 and s = 16, x = -0.5 lands at 12. Lengths go through d, which
  // scales without moving.
  Pt p(float x, float y) const { return {cx + x * s, cy + y * s}; }
  float d(float v) const { return v * s; }
  // Takes points in unit coordinates and maps them itself; points already passed through p would
  // be scaled twice.
  Shape tri(Pt a, Pt b, Pt c) const { return polygon({p(a.x, a.y), p(b.x, b.y), p(c.x, c.y)}); }
  Shape rect(float x, float y, float w, float h, float r = 0) const {
    return box(cx + x * s, cy + y * s, w * s, h * s, r * s);
  }
  Shape line(float x0, float y0, float x1, float y1, float t) const {
    return segment(p(x0, y0), p(x1, y1), t * s);
  }
  // An arrow head with its tip at (x, y) pointing along angle a.
  Shape head(float x, float y, float a, float len) const {
    float bx = x - std::cos(a) * len, by = y - std::sin(a) * len;
    float nx = -std::sin(a) * len * 0.75f, ny = std::cos(a) * len * 0.75f;
    return tri({x, y}, {bx + nx, by + ny}, {bx - nx, by - ny});
  }
};

// Shared by Speaker and Muted, so the body keeps its place when one symbol replaces the other. The
// box ends at -0.24 and the cone starts at -0.26, which closes the seam.
Shape speakerBody(const G& g) {
  return unite(g.rect(-0.46f, -0.15f, 0.22f, 0.3f, 0.02f),
               polygon({g.p(-0.26f, -0.15f), g.p(0.02f, -0.42f), g.p(0.02f, 0.42f),
                        g.p(-0.26f, 0.15f)}));
}

}  // namespace

// cx and cy are the centre and s the size, in canvas pixels. The returned shape holds its own
// copies of the numbers, so it does not depend on the local G.
Shape glyph(Glyph kind, float cx, float cy, float s) {
  G g{cx, cy, s};
  switch (kind) {
    case Glyph::Play:
      return g.tri({-0.32f, -0.45f}, {0.46f, 0}, {-0.32f, 0.45f});
    case Glyph::Pause:
      return unite(g.rect(-0.36f, -0.42f, 0.26f, 0.84f, 0.04f),
                   g.rect(0.1f, -0.42f, 0.26f, 0.84f, 0.04f));
    case Glyph::Stop:
      return g.rect(-0.38f, -0.38f, 0.76f, 0.76f, 0.06f);
    case Glyph::Next:
      // The tip ends at 0.22 and the bar begins at 0.24. Prev mirrors these x values, so change
      // both together.
      return unite(g.tri({-0.42f, -0.42f}, {0.22f, 0}, {-0.42f, 0.42f}),
                   g.rect(0.24f, -0.42f, 0.18f, 0.84f));
    case Glyph::Prev:
      return unite(g.tri({0.42f, -0.42f}, {-0.22f, 0}, {0.42f, 0.42f}),
                   g.rect(-0.42f, -0.42f, 0.18f, 0.84f));
    case Glyph::FastForward:
      // The second triangle reaches 0.52, slightly beyond the unit square: at size 50 that is one
      // pixel, which a clip box must leave room for.
      return unite(g.tri({-0.5f, -0.38f}, {0.02f, 0}, {-0.5f, 0.38f}),
                   g.tri({0, -0.38f}, {0.52f, 0}, {0, 0.38f}));
    case Glyph::Rotate: {
      // A ring turning clockwise from the top, ending in a head at the
      // upper left that points on round.
      float a0 = -kPi / 2 + 0.45f, a1 = kPi * 1.5f - 0.75f;
      // The ring sweeps from about -1.12 to 3.96 radians, leaving a gap of 1.2 at the top for the
      // arrow head.
      float r = g.d(0.32f);
      Shape ring = arc(cx, cy, r, a0, a1, g.d(0.13f));
      float ex = cx + r * std::cos(a1), ey = cy + r * std::sin(a1);
      // Adding a quarter turn to the end angle gives the clockwise tangent, the direction in which
      // the head points.
      float tx = std::cos(a1 + kPi / 2), ty = std::sin(a1 + kPi / 2);
      // The base of the head lies along the radius, 0.24 to each side, so it stands out from a
      // ring only 0.13 thick.
      float rx = std::cos(a1), ry = std::sin(a1), half = g.d(0.24f), len = g.d(0.3f);
      Shape arrow = polygon({{ex + tx * len, ey + ty * len},
                             {ex + rx * half, ey + ry * half},
                             {ex - rx * half, ey - ry * half}});
      return unite(ring, arrow);
    }
    case Glyph::Zoom:
      // A sweep from -pi to pi closes the ring. The lens sits 0.08 up and left of the centre, the
      // plus sign crosses at that same point, and the handle starts within the ring's band.
      return unite(arc(cx - g.d(0.08f), cy - g.d(0.08f), g.d(0.28f), -kPi, kPi, g.d(0.12f)),
                   unite(g.line(0.14f, 0.14f, 0.42f, 0.42f, 0.17f),
                         unite(g.line(-0.22f, -0.08f, 0.06f, -0.08f, 0.09f),
                               g.line(-0.08f, -0.22f, -0.08f, 0.06f, 0.09f))));
    case Glyph::Equaliser:
      // The three bars share a bottom at 0.45, so a change of a bar's top needs the opposite
      // change of its height.
      return unite(g.rect(-0.45f, -0.05f, 0.22f, 0.5f, 0.03f),
                   unite(g.rect(-0.11f, -0.45f, 0.22f, 0.9f, 0.03f),
                         g.rect(0.23f, -0.2f, 0.22f, 0.65f, 0.03f)));
    // The lower half is the upper one turned by 180 degrees, with each coordinate negated; edit
    // the two together. The round line ends fill the corners.
    case Glyph::Repeat: {
      float t = 0.11f;
      Shape top = unite(g.line(-0.4f, 0.06f, -0.4f, -0.24f, t), g.line(-0.4f, -0.24f, 0.16f, -0.24f, t));
      Shape bottom = unite(g.line(0.4f, -0.06f, 0.4f, 0.24f, t), g.line(0.4f, 0.24f, -0.16f, 0.24f, t));
      return unite(unite(top, bottom),
                   unite(g.tri({0.1f, -0.44f}, {0.46f, -0.24f}, {0.1f, -0.04f}),
                         g.tri({-0.1f, 0.04f}, {-0.46f, 0.24f}, {-0.1f, 0.44f})));
    }
    case Glyph::Speaker:
      // The waves are centred on the wide end of the cone at x = 0.02 and open 54 degrees to
      // either side.
      return unite(speakerBody(g),
                   unite(arc(g.p(0.02f, 0).x, cy, g.d(0.18f), -kPi * 0.3f, kPi * 0.3f, g.d(0.09f)),
                         arc(g.p(0.02f, 0).x, cy, g.d(0.38f), -kPi * 0.3f, kPi * 0.3f, g.d(0.09f))));
    case Glyph::Muted:
      return unite(speakerBody(g), unite(g.line(0.16f, -0.16f, 0.46f, 0.16f, 0.1f),
                                         g.line(0.16f, 0.16f, 0.46f, -0.16f, 0.1f)));
    case Glyph::Open:
      // The tab reaches down to -0.16 and the body starts at -0.24, so they merge into one
      // outline.
      return unite(g.rect(-0.46f, -0.36f, 0.38f, 0.2f, 0.04f),
                   g.rect(-0.46f, -0.24f, 0.92f, 0.6f, 0.05f));
    case Glyph::PlayAll:
      // The third line stops at -0.04 to leave room for the triangle that starts at 0.08.
      return unite(unite(g.line(-0.44f, -0.32f, 0.2f, -0.32f, 0.1f), g.line(-0.44f, -0.04f, 0.2f, -0.04f, 0.1f)),
                   unite(g.line(-0.44f, 0.24f, -0.04f, 0.24f, 0.1f),
                         g.tri({0.08f, 0.06f}, {0.48f, 0.26f}, {0.08f, 0.46f})));
    case Glyph::Logo:
      return unite(arc(cx, cy, g.d(0.44f), -kPi, kPi, g.d(0.06f)),
                   g.tri({-0.14f, -0.24f}, {0.26f, 0}, {-0.14f, 0.24f}));
  }
  // Reached only for a value without a case. A circle of radius zero covers at most half of a
  // pixel whose centre it hits.
  return circle(cx, cy, 0);
}

}  // namespace art
