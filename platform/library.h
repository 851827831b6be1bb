#pragma once
// Dynamic libraries loaded by name, as the player loads its plug-ins.
//
// A name ending in ".dll" (any case) means "<name>.so", searched in the
// program folder's plugins/ and then in the program folder itself; a name that
// is a path (contains '/' or '\') is used as given. Before any file is tried,
// the in-process table is consulted: tests and fuzzers register libraries
// there under a name (compared without regard to case, with or without
// ".dll"), so the real loading path runs with fake plug-ins.
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/text.h"
#include "platform/types.h"

namespace plat {

// Null on failure; the reason is then in lastErrorText().
HMODULE LoadLibrary(const char16_t* name);
void* GetProcAddress(HMODULE module, const char* exportName);
BOOL FreeLibrary(HMODULE module);

// The text of the last library error on this thread (dlerror's text, or the
// player's own text for a missing in-process library or export), as the
// system's message text for the last error.
WString lastErrorText();

// In-process table of libraries.
struct Export {
  const char* name;
  void* address;
};
void registerInProcessLibrary(WView name, std::initializer_list<Export> exports);
void unregisterInProcessLibrary(WView name);
// Host path that LoadLibrary would try for a name (empty for in-process).
std::string libraryPathFor(WView name);

}  // namespace plat
