#pragma once
// Starting the program under a host. The executable's main() hands its
// arguments and the program's entry to runProgram, which reads the host
// options, sets up the chosen host and runs the entry:
//
//   int main(int argc, char** argv) { return plat::runProgram(argc, argv, playerMain); }
//
// Host options come first, in mpv's style; the first argument that is not
// one, or everything after "--", is the player's own command line, joined by
// spaces:
//   --headless                 no window, no sound card (tests, automation)
//   --script=FILE              the input script (see below), headless or sdl
//   --scale=N                  sdl: the desktop window shows the screen N times (1..8, default 2)
//   --screenshot-on-exit=FILE  writes the screen as a PNG when the program ends
//   --time-scale=X             every clock runs X times faster (0.01..1000)
//   --start-tick=N             the tick count starts at N (to cross the 32-bit wrap early)
//   --oem-info=TEXT            the device's OEM information text
//   --log=FILE                 also write the host log to FILE
//   --ao=sdl|pcm|null --ao-pcm-file=FILE --ao-untimed --ao-refuse-rate=R[,R...]
//                              the wave-out back end (headless default: null)
//
// A script has one command a line; blank lines and lines starting
// with '#' are skipped. After each input command the host waits until the
// program's window thread has nothing left to do, so a script needs no
// sleeps to be deterministic.
//   sleep MS                   waits MS clock milliseconds
//   key NAME                   press and release: 0-9, left, right, up, down, enter,
//                              softleft (F1), softright (F2), back (Esc), or a number (0x25)
//   keydown NAME / keyup NAME
//   tap X Y                    stylus press and release at screen coordinates
//   press X Y / move X Y / release X Y
//   type TEXT                  the rest of the line as WM_CHAR to the focus window
//   command N                  WM_COMMAND N to the main window
//   answer ok|cancel           the answer for the next dialog or message box
//   screenshot FILE            the screen as a PNG (176 x 220)
//   idle                       waits until the window thread has nothing to do
//   waitlog TEXT               waits until a host log line (after the one the last
//                              waitlog found) contains TEXT; when none comes within
//                              120 s of the host's clock (120 s / X with --time-scale=X,
//                              but at least 10 s of real time) it logs
//                              "script: line N: waitlog gave up after ..." and quits
//   drop PATH                  the file dropped on the window (WM_DROPFILES)
//   deactivate                 another application takes the focus (the window
//                              and its focus window hear WM_ACTIVATE / WM_KILLFOCUS)
//   activate                   the program's main window gets the focus back
//   quit                       closes the main window (WM_CLOSE)
// Message boxes are answered (OK unless an answer is queued) and logged as
//   [MessageBox] caption: text
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_devices.h"
#include "platform/text.h"

namespace plat {

// The program's entry: the command line (host options removed); the result
// is the process's exit code.
using ProgramMain = int (*)(const char16_t* commandLine);

// `programHelp` (optional) follows the host options in the --help text: the
// program's own command line, keys and menus.
int runProgram(int argc, char** argv, ProgramMain program, const char* programHelp = nullptr);

struct HostOptions {
  bool headless = false;
  std::string script;
  int scale = 2;
  std::string screenshotOnExit;
  double timeScale = 1;
  std::optional<uint32_t> startTick;
  std::optional<std::string> oemInfo;
  std::string logFile;
  bool audioGiven = false;
  AudioOutputOptions audio;
  bool help = false;
  WString commandLine;
};

// Reads the host options from argv[1..]. nullopt with *error set for an
// unknown or malformed host option.
std::optional<HostOptions> parseHostOptions(int argc, const char* const* argv, std::string* error);
// The usage text printed for --help and after a bad option.
std::string hostUsage();

// Appends a line to the host's log: stderr, and the --log file if one is open.
// What a user debugging a file needs: message boxes, items opened, item ends.
void hostLog(const std::string& line);

// Writes 16-bit screen pixels (B 15-11, G 10-5, R 4-0) as an 8-bit RGB PNG.
// Returns false when the file cannot be written.
bool writePng(const std::string& path, const uint16_t* pixels, int width, int height);
// Writes the screen as it is now.
bool writeScreenshot(const std::string& path);

}  // namespace plat
