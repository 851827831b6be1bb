#pragma once
// The program's entry once the host runs: the single-instance guard, the
// command line, the settings, the main window and the message loop.
#include <cstdint>

namespace app {

// The whole run; returns the exit code.
int runPlayer(const char16_t* commandLine);

// The single-instance guard: true for the first instance; false when this
// start must end (another instance was brought forward, or none answered in
// five attempts, or the lock cannot be made). `waitMs` is the pause between
// two looks for the running instance's window.
bool guardSingleInstance(uint32_t waitMs = 500);

// The text --help prints after the host options.
extern const char* const kHelpText;

}  // namespace app
