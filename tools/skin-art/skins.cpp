// The two shipped skins. Each is drawn as a panel (what lies under every
// element), then the normal looks go into the Background picture and the
// pushed looks into the Buttons picture at the same place, so an element's
// PushedLeft and PushedTop are its own Left and Top. The bar buttons are the
// exception: their one look is drawn on a stretch of their track where the
// track looks the same all along, so it can be copied anywhere on it.
#include "skins.h"

#include <cmath>

#include "glyphs.h"

namespace art {

namespace {

// Whole pixels, with x and y at the top left corner. The right and bottom edges, x + w and y + h,
// lie just outside.
struct Rect {
  int x, y, w, h;
};

// The colours of a key in both states. The first four serve the normal look and the next four the
// pushed one, where light is both the outline and the glow around the symbol. radius has no effect
// when round is set.
struct KeyLook {
  Rgb faceTop, faceBottom, rim, symbol;
  Rgb pushTop, pushBottom, light, pushSymbol;
  float radius;
  bool round;
};

Shape keyShape(const Rect& r, const KeyLook& k, float inset) {
  if (k.round) {
    float d = std::fmin(r.w, r.h) / 2.0f - inset;
    return circle(r.x + r.w / 2.0f, r.y + r.h / 2.0f, d);
  }
  return box(r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset, k.radius);
}

// Paints one key in layers from back to front: outline, face one pixel smaller, symbol. The order
// matters because each layer covers the middle of the one before it. Each call is also given the
// key's own rectangle r.
void drawKey(Canvas& c, const Rect& r, const KeyLook& k, bool pushed, Glyph g, float size) {
  Shape face = keyShape(r, k, 0.5f);
  float cx = r.x + r.w / 2.0f, cy = r.y + r.h / 2.0f;
  if (!pushed) {
    c.fill(face, k.rim, 1, r.x, r.y, r.w, r.h);
    c.fill(keyShape(r, k, 1.5f), vertical(r.y, k.faceTop, r.y + r.h, k.faceBottom), 1, r.x, r.y,
           r.w, r.h);
    // A faint black copy of the symbol one pixel lower acts as its shadow, so it has to be drawn
    // before the symbol itself.
    c.fill(glyph(g, cx, cy + 1, size), rgb(0, 0, 0), 0.35f, r.x, r.y, r.w, r.h);
    c.fill(glyph(g, cx, cy, size), k.symbol, 1, r.x, r.y, r.w, r.h);
    return;
  }
  c.fill(face, k.light, 1, r.x, r.y, r.w, r.h);
  c.fill(keyShape(r, k, 1.5f), vertical(r.y, k.pushTop, r.y + r.h, k.pushBottom), 1, r.x, r.y,
         r.w, r.h);
  // The glow goes under the symbol and shares its half-pixel shift downwards, which makes the key
  // look pressed in. Change both offsets together.
  c.glow(glyph(g, cx, cy + 0.5f, size), k.light, 3.5f, 0.55f, r.x, r.y, r.w, r.h);
  c.fill(glyph(g, cx, cy + 0.5f, size), k.pushSymbol, 1, r.x, r.y, r.w, r.h);
}

// Gives the element a pushed place equal to its own place, which fits looks drawn by keyRow. Bar
// buttons overwrite pushedLeft or pushedTop on the returned reference, and must do so before the
// next element is added.
Element& button(SkinDesign& d, const std::string& name, const Rect& r) {
  Element& e = d.add(name);
  e.rect = true;
  e.left = r.x, e.top = r.y, e.width = r.w, e.height = r.h;
  e.pushed = true;
  e.pushedLeft = r.x, e.pushedTop = r.y;
  return e;
}

// An element with a rectangle but no pushed look, so no PushedLeft or PushedTop is written for it.
Element& area(SkinDesign& d, const std::string& name, const Rect& r) {
  Element& e = d.add(name);
  e.rect = true;
  e.left = r.x, e.top = r.y, e.width = r.w, e.height = r.h;
  return e;
}

void text(Element& e, const std::string& font, int points, Colour fg) {
  e.font = font;
  e.pointSize = points;
  e.textColour = true;
  e.fontRgb = fg;
}

void back(Element& e, Colour bg) {
  e.backColour = true;
  e.backRgb = bg;
}

struct KeySpec {
  const char* name;
  Glyph normal, pushed;
  float size;
};

// Registers each key and draws both its looks from the same rectangle, which keeps the skin text
// and the two pictures in step. x moves on by w + gap: seven keys of width 24 with gap 1, starting
// at 1, lie at 1, 26, 51 and so on to 151, and the last ends at 175, inside the 176-pixel picture.
void keyRow(SkinDesign& d, const KeyLook& look, const std::vector<KeySpec>& keys,
            int x, int y, int w, int h, int gap) {
  for (const KeySpec& k : keys) {
    Rect r{x, y, w, h};
    button(d, k.name, r);
    drawKey(d.background, r, look, false, k.normal, k.size);
    drawKey(d.buttons, r, look, true, k.pushed, k.size);
    x += w + gap;
  }
}

// Draws a sunken window as two boxes, the inner one a pixel smaller on each side, so that the rim
// shows as a one-pixel line. The inner radius is one less to keep the two corners parallel, so
// radius should be at least 1.
void inset(Canvas& c, const Rect& r, float radius, Rgb fillTop, Rgb fillBottom, Rgb rim) {
  c.fill(box(r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f, radius), rim);
  c.fill(box(r.x + 1.5f, r.y + 1.5f, r.w - 3.0f, r.h - 3.0f, radius - 1),
         vertical(r.y, fillTop, r.y + r.h, fillBottom));
}

// The empty picture area: a dark field with a faint light in the middle and
// the ring-and-triangle mark.
void pictureArea(Canvas& c, const Rect& r, Rgb edge, Rgb middle, Rgb mark) {
  float cx = r.x + r.w / 2.0f, cy = r.y + r.h / 2.0f;
  // Half the diagonal, the distance from the centre to a corner. For 176 x 144 that is about 113.7
  // pixels.
  float reach = std::hypot(r.w / 2.0f, r.h / 2.0f);
  c.fill(box(r.x, r.y, r.w, r.h),
         [=](float x, float y) {
           float t = std::hypot(x - cx, y - cy) / reach;
           // The factor 1.2 makes the fade reach the edge colour at about 83% of the way to a
           // corner, or roughly 95 pixels out in a 176 x 144 area. fmin holds the amount at 1
           // beyond that, so the corners stay evenly dark.
           return mix(middle, edge, std::fmin(1.0f, t * 1.2f));
         },
         1, r.x, r.y, r.w, r.h);
  // The mark follows the shorter side, so it keeps its proportion in either skin: 144 gives about
  // 54.7 and 130 gives 49.4.
  float s = std::fmin(r.w, r.h) * 0.38f;
  c.glow(glyph(Glyph::Logo, cx, cy, s), mark, 5, 0.35f, r.x, r.y, r.w, r.h);
  c.fill(glyph(Glyph::Logo, cx, cy, s), mark, 1, r.x, r.y, r.w, r.h);
}

}  // namespace

// Works in a fixed order: draw the whole panel, copy it into both pictures, then register the
// elements and draw their looks on top. Coordinates appear both in the drawing calls and in the
// element rectangles, so moving something means changing both.
SkinDesign makeLumivexor() {
  SkinDesign d;
  d.name = "Lumivexor";
  d.about = "Lumivexor default skin (graphite). Made by tools/skin-art: change the generator "
            "and run tools/skin-art/regenerate rather than editing this file.";
  Canvas panel(176, 200, rgb(30, 33, 40));
  panel.fill(box(0, 0, 176, 200), vertical(0, rgb(44, 48, 57), 200, rgb(20, 22, 27)));
  panel.fill(box(0, 0, 176, 16), vertical(0, rgb(26, 29, 35), 16, rgb(18, 20, 25)));

  // Title and time, each in its own dark window.
  inset(panel, {1, 0, 125, 16}, 3, rgb(6, 10, 16), rgb(14, 20, 28), rgb(60, 68, 82));
  inset(panel, {126, 0, 49, 16}, 3, rgb(4, 14, 20), rgb(10, 26, 34), rgb(60, 68, 82));

  pictureArea(panel, {0, 16, 176, 144}, rgb(3, 4, 6), rgb(16, 22, 30), rgb(34, 48, 62));

  // Seek groove: even all along except its rounded ends.
  panel.fill(box(2, 162, 172, 4, 2), rgb(8, 10, 13));
  panel.fill(box(3, 165, 170, 1), rgb(70, 78, 92), 0.5f);
  // Volume wedge, rising to the right.
  panel.fill(polygon({{129, 197}, {173, 186}, {173, 197}}), rgb(70, 78, 92));
  panel.fill(polygon({{130, 196}, {172, 187}, {172, 196}}), rgb(8, 10, 13));
  // The colour ramp runs over the wedge's own width: x - 134 goes from 0 to 37 between the corners
  // at 134 and 171, giving a mix from 0 to 1.
  panel.fill(polygon({{134, 195}, {171, 188}, {171, 195}}),
             [](float x, float) {
               return mix(rgb(0, 70, 100), rgb(60, 210, 255), (x - 134) / 37.0f);
             },
             0.55f);
  // From here the two pictures part. Anything added to panel after these copies would appear in
  // neither, and whatever lies around a rounded key is the same in both.
  d.background = panel;
  d.buttons = panel;

  Element& title = area(d, "InfoView", {3, 1, 121, 15});
  text(title, "Tahoma", 9, {214, 236, 248});
  title.scroll = true;
  title.scrollText = 1;
  text(area(d, "Time", {127, 1, 45, 15}), "Tahoma", 9, {96, 214, 255});
  area(d, "ViewPort", {0, 16, 176, 144});

  KeyLook look{rgb(72, 78, 90),  rgb(40, 44, 52), rgb(14, 16, 20),  rgb(222, 230, 238),
               rgb(10, 30, 42),  rgb(18, 46, 62), rgb(40, 190, 255), rgb(150, 236, 255),
               3,                false};
  // PlayButton is the key in this row whose symbol changes: its pushed look shows Pause, so the
  // pushed picture also tells that playback can be paused.
  keyRow(d, look,
         {{"PrevButton", Glyph::Prev, Glyph::Prev, 9},
          {"PlayButton", Glyph::Play, Glyph::Pause, 10},
          {"StopButton", Glyph::Stop, Glyph::Stop, 9},
          {"NextButton", Glyph::Next, Glyph::Next, 9},
          {"FFWDButton", Glyph::FastForward, Glyph::FastForward, 10},
          {"OpenButton", Glyph::Open, Glyph::Open, 10},
          {"PlaylistButton", Glyph::PlayAll, Glyph::PlayAll, 10}},
         1, 169, 24, 14, 1);
  // Five keys end at x = 125, which leaves the space from 128 on for the volume wedge. The row
  // starts at y = 185, two pixels below the end of the row above at 183.
  keyRow(d, look,
         {{"RotateButton", Glyph::Rotate, Glyph::Rotate, 11},
          {"FullScreenButton", Glyph::Zoom, Glyph::Zoom, 11},
          {"EQButton", Glyph::Equaliser, Glyph::Equaliser, 10},
          {"RepeatButton", Glyph::Repeat, Glyph::Repeat, 11},
          {"MuteButton", Glyph::Speaker, Glyph::Muted, 11}},
         1, 185, 24, 14, 1);

  area(d, "SeekArea", {2, 160, 172, 8});
  // Only pushedLeft is changed, so the look sits at (80, 160) in the Buttons picture, with
  // pushedTop still at the element's own 160. Its 14 pixels, 80 to 94, are well away from the
  // rounded groove ends at 2 and 174.
  Element& seek = button(d, "SeekButton", {2, 160, 14, 8});
  seek.pushedLeft = 80;
  seek.bigStep = 16;
  // The half-pixel offset and the width of 13 centre the knob within the 14 x 8 rectangle that
  // begins at (80, 160). If pushedLeft changes, both boxes have to move with it.
  d.buttons.fill(box(80.5f, 160.5f, 13, 7, 3.5f), rgb(0, 60, 90));
  d.buttons.fill(box(81.5f, 161.5f, 11, 5, 2.5f), vertical(160, rgb(150, 236, 255), 168, rgb(0, 150, 210)));

  area(d, "VolumeArea", {128, 185, 46, 14});
  // The wedge changes height along its length, so this look isn't drawn on the track. It lies at
  // (4, 20) in the Buttons picture, inside the picture area, where no other element has a pushed
  // look.
  Element& volume = button(d, "VolumeButton", {128, 185, 6, 14});
  volume.pushedLeft = 4;
  volume.pushedTop = 20;
  volume.bigStep = 8;
  // Covers the full 6 x 14 rectangle first, so that nothing of the picture area shows around the
  // rounded knob drawn over it.
  d.buttons.fill(box(4, 20, 6, 14), rgb(10, 12, 16));
  d.buttons.fill(box(5, 21, 4, 12, 1), vertical(20, rgb(240, 246, 250), 34, rgb(120, 150, 170)));
  d.buttons.fill(box(5, 26.5f, 4, 1), rgb(30, 150, 210));

  // PlaylistView and MediaView get no rectangle, so their sections hold just font and colour keys.
  Element& list = d.add("PlaylistView");
  text(list, "Tahoma", 8, {206, 232, 246});
  back(list, {12, 17, 24});
  Element& info = d.add("MediaView");
  text(info, "Tahoma", 8, {150, 222, 255});
  back(info, {12, 17, 24});
  return d;
}

// Follows the same order as makeLumivexor: panel, copies, elements. The picture area is 160 wide
// here, and the strip from 160 to 176 beside it carries the seek groove.
SkinDesign makeDaylight() {
  SkinDesign d;
  d.name = "Daylight";
  d.about = "Lumivexor skin Daylight (light, seek bar down the right). Made by tools/skin-art: "
            "change the generator and run tools/skin-art/regenerate rather than editing this file.";
  Canvas panel(176, 200, rgb(228, 229, 226));
  panel.fill(box(0, 0, 176, 200), vertical(0, rgb(244, 244, 240), 200, rgb(200, 203, 204)));
  panel.fill(box(0, 0, 176, 16), vertical(0, rgb(255, 180, 90), 16, rgb(236, 120, 40)));
  // A darker line on the last row of the title strip. InfoView is 15 high from y = 0, so it ends
  // just above this line.
  panel.fill(box(0, 15, 176, 1), rgb(170, 80, 20));

  pictureArea(panel, {0, 16, 160, 130}, rgb(16, 17, 20), rgb(44, 46, 52), rgb(96, 98, 106));
  panel.fill(box(160, 16, 16, 130), vertical(16, rgb(214, 216, 216), 146, rgb(196, 198, 200)));
  // Seek groove down the right: even all along except its rounded ends.
  panel.fill(box(166, 19, 5, 124, 2.5f), rgb(120, 122, 126));
  panel.fill(box(167, 20, 3, 122, 1.5f), rgb(70, 72, 76));

  // The time window: a greenish liquid-crystal panel.
  inset(panel, {1, 148, 65, 22}, 4, rgb(178, 196, 160), rgb(202, 216, 184), rgb(110, 118, 104));

  // Volume: a speaker mark and a flat track with a filling wedge.
  panel.fill(glyph(Glyph::Speaker, 11, 193.5f, 12), rgb(90, 94, 100));
  panel.fill(polygon({{22, 197}, {172, 189}, {172, 197}}), rgb(140, 143, 148));
  panel.fill(polygon({{25, 196}, {171, 190.5f}, {171, 196}}), vertical(190, rgb(190, 192, 196), 197, rgb(232, 233, 234)));
  d.background = panel;
  d.buttons = panel;

  Element& title = area(d, "InfoView", {3, 0, 170, 15});
  text(title, "Tahoma", 9, {255, 255, 255});
  title.scroll = true;
  title.scrollText = 0;
  Element& time = area(d, "Time", {3, 150, 60, 19});
  text(time, "Tahoma", 12, {24, 40, 26});
  area(d, "ViewPort", {0, 16, 160, 130});

  // The radius is 0 because keyShape doesn't read it for round keys.
  KeyLook round{rgb(255, 255, 255), rgb(206, 208, 212), rgb(130, 134, 140), rgb(52, 56, 64),
                rgb(255, 170, 80),  rgb(230, 106, 26),  rgb(170, 70, 10),   rgb(255, 255, 255),
                0,                  true};
  // Five 20-pixel keys with gap 1 run from 69 to 173, to the right of the time window, which ends
  // at 66.
  keyRow(d, round,
         {{"PrevButton", Glyph::Prev, Glyph::Prev, 9},
          {"PlayButton", Glyph::Play, Glyph::Pause, 10},
          {"StopButton", Glyph::Stop, Glyph::Stop, 8},
          {"NextButton", Glyph::Next, Glyph::Next, 9},
          {"FFWDButton", Glyph::FastForward, Glyph::FastForward, 10}},
         69, 149, 20, 20, 1);
  KeyLook flat{rgb(252, 252, 250), rgb(214, 216, 218), rgb(140, 144, 150), rgb(60, 64, 72),
               rgb(255, 170, 80),  rgb(230, 106, 26),  rgb(170, 70, 10),   rgb(255, 255, 255),
               3,                  false};
  keyRow(d, flat,
         {{"OpenButton", Glyph::Open, Glyph::Open, 10},
          {"PlaylistButton", Glyph::PlayAll, Glyph::PlayAll, 10},
          {"RotateButton", Glyph::Rotate, Glyph::Rotate, 11},
          {"FullScreenButton", Glyph::Zoom, Glyph::Zoom, 11},
          {"EQButton", Glyph::Equaliser, Glyph::Equaliser, 10},
          {"RepeatButton", Glyph::Repeat, Glyph::Repeat, 11},
          {"MuteButton", Glyph::Speaker, Glyph::Muted, 11}},
         1, 172, 24, 14, 1);

  area(d, "SeekArea", {163, 18, 11, 126});
  // The bar is vertical, so here pushedTop is the value that changes while pushedLeft stays at
  // 163. The look takes up y = 70 to 82, on the straight part of the groove between its rounded
  // ends at 19 and 143.
  Element& seek = button(d, "SeekButton", {163, 18, 11, 12});
  seek.pushedTop = 70;
  seek.bigStep = 16;
  d.buttons.fill(box(163.5f, 70.5f, 10, 11, 3), rgb(170, 70, 10));
  d.buttons.fill(box(164.5f, 71.5f, 8, 9, 2), vertical(70, rgb(255, 190, 110), 82, rgb(230, 106, 26)));
  d.buttons.fill(box(165, 75.5f, 7, 1), rgb(255, 255, 255), 0.7f);

  area(d, "VolumeArea", {22, 189, 150, 9});
  // The button is taller than its area by one pixel at the top and one at the bottom: 188 to 199
  // against 189 to 198.
  Element& volume = button(d, "VolumeButton", {22, 188, 8, 11});
  volume.pushedLeft = 4;
  volume.pushedTop = 20;
  volume.bigStep = 15;
  // Fills the whole 8 x 11 rectangle with the colour at the bottom of the panel's gradient, so the
  // corners left free by the rounded knob blend in with the panel near the volume track.
  d.buttons.fill(box(4, 20, 8, 11), rgb(200, 203, 204));
  d.buttons.fill(box(4.5f, 20.5f, 7, 10, 3), rgb(120, 124, 130));
  d.buttons.fill(box(5.5f, 21.5f, 5, 8, 2), vertical(20, rgb(255, 255, 255), 31, rgb(210, 212, 216)));

  Element& list = d.add("PlaylistView");
  text(list, "Tahoma", 8, {40, 44, 52});
  back(list, {250, 250, 246});
  Element& info = d.add("MediaView");
  text(info, "Tahoma", 8, {120, 60, 16});
  back(info, {250, 250, 246});
  return d;
}

}  // namespace art
