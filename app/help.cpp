// The player's part of --help: its command line, keys and menus.
#include "app/startup.h"

namespace app {

// Adjacent literals join into one string with nothing between them, so each piece has to end its
// own line with \n. main hands the text to plat::runProgram. It is written by hand: a change to
// kKeyMap in keypad.cpp does not show up here until the key table is edited too. The first two key
// rows are set in two columns, so the note on brightness runs on into the row for Action. Being a
// const pointer, it needs an extern declaration before it to be visible in main.cpp.
const char* const kHelpText =
    "\n"
    "player command line (after the host options):\n"
    "  FILE                 plays a file (AVI, DivX, MP3, Ogg) or a stream (http://...)\n"
    "  LIST.vxl [N]         plays a playlist, starting at entry N (counted from 0)\n"
    "  -ts SKIN.vxs [FILE]  uses that skin; with FILE, plays it and ends afterwards\n"
    "  (nothing)            opens the player; resumes the last file when that is set\n"
    "\n"
    "keys (desktop keyboard: digits, arrows, Enter or Space = Action, F1 / F2 = soft keys,\n"
    "Escape = back, mouse = stylus):\n"
    "  Up / Down     volume              Left / Right  brightness (next / previous\n"
    "  Action, 2     pause / play                      entry without video)\n"
    "  1 / 3         seek back / forward 10 %        5  stop\n"
    "  6             fast forward        7  backlight on / off\n"
    "  8             zoom                9  rotate\n"
    "  F1            Settings menu       F2  File menu\n"
    "\n"
    "menus:\n"
    "  Settings: Filtering, Size to Viewport, Shuffle, Repeat, Backlight, Equalizer,\n"
    "            Configure..., Reinit Registry, View (Playlist, Media Info), KeyLock\n"
    "  File:     Open (File, Audio File, Play ALL, Resume Last, URL, Receive, Skin,\n"
    "            Playlist), Chapters, Jump To, Media Info, Help, About, Exit\n"
    "\n"
    "A file dropped on the window plays. Settings live in $XDG_CONFIG_HOME/lumivexor/.\n"
    "Only one player runs: a second start brings the running one forward.\n";

}  // namespace app
