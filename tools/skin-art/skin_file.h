#pragma once
// One skin as the generator makes it: its elements with the keys it gives,
// written out as a ".vxs" text with CR LF line ends.
#include <string>
#include <vector>

#include "canvas.h"

namespace art {

struct Colour {
  int r = 0, g = 0, b = 0;
};

struct Element {
  std::string name;
  bool rect = false;
  int left = 0, top = 0, width = 0, height = 0;
  bool pushed = false;
  int pushedLeft = 0, pushedTop = 0;
  int bigStep = 0;  // written when nonzero
  std::string font;  // written with PointSize when not empty
  int pointSize = 0;
  bool textColour = false, backColour = false;
  Colour fontRgb, backRgb;
  bool scroll = false;  // written as "ScrollText="
  int scrollText = 0;
};

struct SkinDesign {
  std::string name;  // file stem: <name>.vxs
  std::string about; // a line ahead of the marker, ignored by the loader
  std::vector<Element> elements;
  Canvas background{176, 200, {}};
  Canvas buttons{176, 200, {}};

  Element& add(const std::string& element);
  std::string backgroundFile() const { return name + "-back.png"; }
  std::string buttonsFile() const { return name + "-buttons.png"; }
  // The ".vxs" text; fails (empty) when an element is missing or a name or
  // key would be found in the wrong place by the loader.
  std::string vxsText(std::string* problem) const;
};

// The 21 element names, in the order the loader reads them.
extern const std::vector<std::string> kElementNames;

}  // namespace art
