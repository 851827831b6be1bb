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
// A key's ancestors exist through it and are kept only when they were made
// themselves (or hold values): a deep key costs its own path, not one full
// path for every level above it.
using Tree = std::map<WString, Key>;

// The registry's own limits: a key name of at most 255 characters, at most
// 512 levels below the root.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxKeyLevels = 512;

// Cleans a path: drops empty components; returns "" when the root is not
// HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, or when the path as written is
// beyond the limits above (its levels counted with the empty ones).
WString normalPath(WView path);
// Adds the key (its ancestors exist through it); returns the key.
Key& addKey(Tree& tree, WView normalisedPath);
// The key is in the tree, or some key below it is.
bool keyExists(const Tree& tree, WView normalisedPath);

// Applies .reg text to the tree; false (tree unchanged) when malformed.
bool parse(std::string_view bytes, Tree& tree);
std::string format(const Tree& tree);

}  // namespace plat::reg
