#pragma once
// The registry's tree in memory and its .reg text form.
#include <map>
#include <string>

#include "platform/text.h"
#include "platform/types.h"

namespace plat::reg {

struct Value {
  WString name;  // as written; the map key is the lower-case form
  DWORD type = 0;
  WString text;  // REG_SZ
  DWORD number = 0;  // REG_DWORD
};

struct Key {
  WString path;  // full path with its root, as written
  std::map<WString, Value> values;
};

// Keys by their lower-case full path ("hkey_local_machine\software\...").
using Tree = std::map<WString, Key>;

// Cleans a path: drops empty components; returns "" when the root is not
// HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
WString normalPath(WView path);
// Adds the key and every ancestor below its root; returns the key.
Key& addKey(Tree& tree, WView normalisedPath);

// Applies .reg text to the tree; false (tree unchanged) when malformed.
bool parse(std::string_view bytes, Tree& tree);
std::string format(const Tree& tree);

}  // namespace plat::reg
