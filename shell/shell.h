#pragma once
// The shell library's entries that the program calls. On the device they were
// numbered; here each is a named export and its comment gives the number.
// Every entry works on the program's one settings record.
#include <cstdint>

#include "shell/settings.h"

#define LVX_SHELL_API extern "C" __attribute__((visibility("default")))

// Entry 2: keeps the record for the next run. The caller has already put the
// current volume and the last file's position into it. Returns 1 when the
// record was stored, 0 when it could not be (the stored copy is then the
// previous one, untouched); the program does not examine the result.
LVX_SHELL_API int32_t saveSettings(const Settings* settings);

// Entry 3: fills the whole record with the stored settings, and with defaults
// for every field the store lacks. What the record held before is not used
// (the "Reinit Registry" command clears it first). A store that is corrupt or
// truncated is renamed aside ("settings.txt.bad-<n>") and the defaults are
// loaded. Returns 1 when stored settings were read, 0 when defaults were used.
LVX_SHELL_API int32_t loadSettings(Settings* settings);
