#pragma once
#include "skin_file.h"

namespace art {

// The default skin: graphite with a cyan light, a 176 x 144 picture area,
// seek bar across, volume wedge across.
SkinDesign makeLumivexor();
// A light skin with round transport keys, a large time display, a 160 x 130
// picture area and the seek bar running down its right side.
SkinDesign makeDaylight();

}  // namespace art
