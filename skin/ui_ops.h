#pragma once
// The skin's part of the engine's table of UI entry points: the buttons the
// engine draws, the layout and its results, and the title. The application
// calls fillUiOps and adds the playlist, backlight and menu-bar entries.
#include "engine/ui_ops.h"

namespace skin {

void fillUiOps(engine::UiOps& ops);

}  // namespace skin
