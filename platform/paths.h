#pragma once
// Where the player keeps its files on the host. Every folder can be moved by
// an environment variable so tests run in temporary folders:
//   LUMIVEXOR_CONFIG_DIR  (else $XDG_CONFIG_HOME/lumivexor, else ~/.config/lumivexor)
//   LUMIVEXOR_STATE_DIR   (else $XDG_STATE_HOME/lumivexor, else ~/.local/state/lumivexor)
//   LUMIVEXOR_RUNTIME_DIR (else $XDG_RUNTIME_DIR/lumivexor, else /tmp/lumivexor-<uid>)
//   LUMIVEXOR_PROGRAM_DIR (else the folder of the running executable)
#include <string>

namespace plat {

// Host folders, without a trailing '/'; created on first use.
std::string configDir();
std::string stateDir();
std::string runtimeDir();
// The program folder: the folder holding the executable, plugins/, Skins/ and
// default.reg. No trailing '/'.
std::string programDir();

}  // namespace plat
