#pragma once
// The traps of the skin reading rules that a loaded skin fell into, found
// from what the player's loader reported (no second parser).
#include <string>
#include <vector>

#include "skin/skin.h"

namespace skin_check {

std::vector<std::string> findTraps(const skin::Skin& loaded, const skin::LoadReport& report);

}  // namespace skin_check
