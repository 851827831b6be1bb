#pragma once
// The shell library's entries that the program calls. On the device they were
// numbered; here each is a named export and its comment gives the number.
// Every entry works on the program's one settings record.
#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"
#include "shell/settings.h"

#define LVX_SHELL_API extern "C" __attribute__((visibility("default")))

// Entry 1: creates the main window, class "LumivexorClass" and title
// "Lumivexor", with `procedure` receiving every one of its messages (creation
// included), then its soft-key menu bar from the program's bar resource 106
// (menu 106 with its "Settings" and "File" buttons), whose handle is stored in
// *menuBar before the window is shown with `showState`. The menu bar answers
// message 1426 (SHCMBM_GETMENU) with its menu. The first argument is 0;
// `actionNames` are the eight names of the actions a key may be bound to.
// Returns the window, or null when it cannot be made (*menuBar is then null).
LVX_SHELL_API plat::HWND createMainWindow(int32_t reserved, void* instance, int32_t showState,
                                          Settings* settings, plat::HWND* menuBar,
                                          plat::WNDPROC procedure,
                                          const char16_t* const* actionNames);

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

// Entry 4: the configuration dialog, modal over `owner`: every option the
// menus do not toggle (sound, auto play, resume last, the cache and its
// size, statistics after a video, the lateness limit, full-screen video, AVI
// files through the stream reader, the backlight hold, the brightness).
// Returns after the user closed it: IDOK with the record updated, IDCANCEL
// with the record untouched. The first argument is 0 and not used.
LVX_SHELL_API int32_t configurationDialog(int32_t zero, void* instance, plat::HWND owner, Settings* settings);

// Entry 5: the equaliser dialog, the same way: `equalizerOn` and the 11
// `equalizerBands` (signed dB, -12 to +12) updated on IDOK, untouched on
// IDCANCEL.
LVX_SHELL_API int32_t equalizerDialog(int32_t zero, void* instance, plat::HWND owner, Settings* settings);

// "JumpTo": asks for the time to go to, starting from `now` (seconds).
// Returns the chosen time in seconds, or -1 when the user cancelled.
LVX_SHELL_API int32_t JumpTo(plat::HWND owner, int32_t now);
