#pragma once
// The button symbols, each drawn in a square of side s centred on (cx, cy).
#include "canvas.h"

namespace art {

enum class Glyph {
  Play,
  Pause,
  Stop,
  Next,
  Prev,
  FastForward,
  Rotate,
  Zoom,
  Equaliser,
  Repeat,
  Speaker,   // sound on
  Muted,     // speaker with a cross
  Open,      // a folder
  PlayAll,   // a list with a play mark
  Logo,      // the ring-and-triangle mark in an empty picture area
};

Shape glyph(Glyph g, float cx, float cy, float s);

}  // namespace art
