#pragma once
// The settings store behind the shell library's load and save entries: the
// record as readable text, one field per line, kept in the config folder.
//
//   Lumivexor settings 1
//   rotate=0
//   ...
//   skinPath=/usr/lib/lumivexor/Skins/Lumivexor.vxs
//   volume=0xCCCCCCCC
//   end
//
// Numbers are decimal or 0x-hexadecimal; texts are UTF-8 with '%', control
// characters and spaces at either end written as %XX. The "end" line marks a
// complete file, so a truncated file is recognised as such. Unknown names
// are ignored and missing fields keep their defaults.
#include <string>
#include <string_view>

#include "shell/settings.h"

#define LVX_SHELL_INTERNAL __attribute__((visibility("default")))

namespace shell {

// The store's host path: <config folder>/settings.txt.
LVX_SHELL_INTERNAL std::string settingsFilePath();

// Clears the whole record and fills the defaults a new user gets: audio and
// auto-play on, an audible volume, the program folder's default skin, both
// views shown.
LVX_SHELL_INTERNAL void fillDefaults(Settings& settings);

LVX_SHELL_INTERNAL std::string formatSettings(const Settings& settings);

// Reads the text form over the defaults. False when the text is not a
// complete settings file (no header, no end line, a line that is not
// name=value, a number out of range, bytes that are not UTF-8); `settings`
// then holds the defaults. Texts longer than their field are cut to fit.
LVX_SHELL_INTERNAL bool parseSettings(std::string_view text, Settings& settings);

}  // namespace shell
