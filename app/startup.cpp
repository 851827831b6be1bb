// Start-up: the single-instance guard, the command line, the settings, the
// main window through the shell library, and the message loop.
#include "app/startup.h"

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "platform/host.h"
#include "platform/instance.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "platform/waveout.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace app {

namespace {

// Each attempt that finds a silent instance sleeps once, so with the default 500 ms a start gives
// up after about 2.5 seconds plus the time of the calls.
constexpr int kAttempts = 5;
constexpr const char* kLockName = "LumivexorClass";

// Handed to the shell library with the window; in this order.
const char16_t* const actionNames[8] = {u"",           u"Play",        u"Stop",
                                        u"Fast Forward", u"Equalizer", u"Full Screen",
                                        u"PlayerOptions.Rotate", u"Next Item"};

void logAttempt(int attempt) {
  plat::hostLog("[Instance] another instance holds the lock and no window answered (attempt " +
                std::to_string(attempt) + " of " + std::to_string(kAttempts) + ")");
}

}  // namespace

// The claim is made anew in each round, so if the other instance ends while this one waits, a
// later round can come back as First and this start goes on as the running one.
bool guardSingleInstance(uint32_t waitMs) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    plat::InstanceClaim claim = plat::claimInstance(kLockName);
    if (claim == plat::InstanceClaim::Failed) return false;
    if (claim == plat::InstanceClaim::First) {
      // From here on this instance answers the raise requests that later starts send under the
      // same lock name.
      plat::serveInstanceRequests(kLockName);
      return true;
    }
    // Another instance: bring its window forward and end; this start's
    // command line is not passed on.
    bool raised = plat::askInstanceToRaise(kLockName, kWindowClass, kWindowTitle);
    // The other instance may hold the lock before its window exists, so it gets a pause and a
    // second look.
    if (!raised) {
      plat::Sleep(waitMs);
      raised = plat::askInstanceToRaise(kLockName, kWindowClass, kWindowTitle);
    }
    if (raised) {
      plat::hostLog("[Instance] brought the running instance's window forward");
      return false;
    }
    logAttempt(attempt);
  }
  return false;
}

int runPlayer(const char16_t* commandLine) {
  if (!guardSingleInstance()) return 0;

  plat::WView text = commandLine ? plat::WView(commandLine) : plat::WView();
  // This empties the session's current path, so it has to run before the command line is applied.
  // The errors found there are kept until a window exists to own their message boxes.
  startUpState();
  std::vector<plat::WString> errors;
  if (!text.empty()) errors = applyCommandLine(parseCommandLine(text));
  settings.audioOn = 1;

  start.aygshell = plat::LoadLibrary(u"aygshell.dll");
  if (!start.aygshell) return 1;
  start.fullScreen = reinterpret_cast<FullScreenFn>(plat::GetProcAddress(start.aygshell, "SHFullScreen"));
  start.instance = &start;  // resources are one table per process; any handle will do

  plat::DWORD volume = 0;
  plat::waveOutGetVolume(nullptr, &volume);
  // The device volume is saved before the player's own setting replaces it below; in the other
  // order the original level would be lost.
  start.savedDeviceVolume = volume;
  loadSettings(&settings);
  plat::waveOutSetVolume(nullptr, settings.volume);
  // Cleared after loadSettings, so a run starts unmuted whatever was loaded.
  settings.muted = 0;

  registerResources();
  window.mainWindow = createMainWindow(0, start.instance, plat::SW_SHOW, &settings, &window.menuBar,
                                       mainWindowProc, actionNames);
  // Harmless if creation failed, since repaintWhole checks the handle itself.
  repaintWhole();
  if (!window.mainWindow) return 0;
  showStartOptions();
  for (const plat::WString& error : errors)
    plat::MessageBox(window.mainWindow, error.c_str(), u"Load Error", plat::MB_OK);

  plat::MSG msg{};
  // GetMessage returns 0 on WM_QUIT, whose wParam is the exit code returned below.
  while (plat::GetMessage(&msg, nullptr, 0, 0)) {
    plat::TranslateMessage(&msg);
    plat::DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace app
