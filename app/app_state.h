#pragma once
// The application's shared state: the start state the command line fills,
// the main window's own state, and the numbers of its private messages and
// timers. One instance of each, alive for the whole run, used on the window
// thread. The engine's flags (paused, stopRequested, presentMode, ...) live in
// engine/state.h and video/presentation.h; the skin with its two list views
// in skin/; the playlist in playlist/.
#include <cstdint>

#include "engine/engine.h"
#include "engine/state.h"
#include "platform/gdi.h"
#include "platform/threads.h"
#include "platform/types.h"
#include "platform/window.h"
#include "shell/settings.h"
#include "skin/skin.h"

namespace app {

// The one settings record, loaded at start-up and saved at window destruction.
extern Settings settings;

// Private messages of the main window.
constexpr uint32_t kMsgBusyCursor = engine::kMsgBusyCursor;        // 1134, lParam nonzero: on
constexpr uint32_t kMsgPlaybackEnded = engine::kMsgPlaybackEnded;  // 1135, from the playback thread
constexpr uint32_t kMsgEngineUiCall = engine::kMsgEngineUiCall;    // 1137, a worker's posted UI call
constexpr uint32_t kMsgListFocus = 1325;        // a list gained the focus
constexpr uint32_t kMsgListFocusLost = 1326;    // a list lost the focus
constexpr uint32_t kMsgRefreshPlaylist = skin::kMsgRefreshPlaylist;  // 1425, refill the playlist list

// Timers of the main window.
constexpr uintptr_t kTimerKeepAwake = 10;    // 60 s, repeating
constexpr uintptr_t kTimerSeekTick = skin::kTimerSeekTick;  // 11: 1 s, repeating (started by the skin)
constexpr uintptr_t kTimerAutoStart = 222;   // 1 s, once
constexpr uintptr_t kTimerAutoResume = 223;  // 1 s, once
constexpr uint32_t kKeepAwakeMs = 60000;
constexpr uint32_t kAutoStartMs = 1000;

// The window's identity, which the single-instance guard looks for.
inline constexpr const char16_t* kWindowClass = u"LumivexorClass";
inline constexpr const char16_t* kWindowTitle = u"Lumivexor";

// The task bar entry of "aygshell.dll", kept for the layout and the commands;
// may be null.
using FullScreenFn = plat::BOOL (*)(plat::HWND window, plat::DWORD state);

// What start-up fills and keeps.
struct StartState {
  void* instance = nullptr;
  uint32_t savedDeviceVolume = 0;   // device volume found at start-up, restored at exit
  FullScreenFn fullScreen = nullptr;
  plat::HMODULE aygshell = nullptr;
};
extern StartState start;

// The main window's state.
struct WindowState {
  plat::HWND mainWindow = nullptr;
  plat::HWND menuBar = nullptr;
  plat::HDC memoryDC = nullptr;          // every skin picture is copied through it
  plat::CRITICAL_SECTION frameLock{};    // held around every decode-and-convert step
  engine::Events events;                 // the four named events
  uint8_t KeyLock = 0;                   // keys locked (flag byte: 0 or 1)
  bool Oem740Or750 = false;              // OEM text holds "740" or "750"
  uintptr_t keepAwakeTimer = 0;          // TimerKeepAwake's identifier, 0 when off
  plat::HCURSOR savedCursor = nullptr;   // the cursor the busy cursor replaced
  plat::COLORREF viewportBackground = 0; // sampled one pixel inside the ViewPort
  bool created = false;                  // creation finished (before: nothing to paint)
};
extern WindowState window;

// presentMode (0: decode only, 2: draw) is the video output's counter.
void setPresentMode(int32_t mode);
int32_t presentMode();

// Back to the start-up state (tests).
void resetAppState();

}  // namespace app
