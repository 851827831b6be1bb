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

#include <string_view>

namespace plat {

// The user's own folders, for dialogs that start somewhere useful: the
// XDG_<KIND>_DIR environment variable, else the line of
// $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else
// ~/Music or ~/Videos when it exists, else the home folder.
enum class UserFolder { Home, Music, Videos };
std::string userFolder(UserFolder kind);

// The folder a user-dirs.dirs text gives for a key ("XDG_MUSIC_DIR"), with
// "$HOME" at its start replaced by `home`; "" when the text has no usable
// line for it (only "$HOME/..." and absolute paths are, as xdg-user-dirs
// writes them).
std::string parseUserDirs(std::string_view text, std::string_view key, const std::string& home);

}  // namespace plat
