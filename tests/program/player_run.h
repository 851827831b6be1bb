#pragma once
// Runs the real `lumivexor` on the headless host in a temporary home: a
// script of input commands, a host log, screenshots and the WAV of the sound,
// the saved settings read back afterwards.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace lvx::test {

struct PlayerResult {
  int exitCode = -1;  // -1: killed or not run
  std::string log;    // the --log file
  std::string err;    // stderr
};

class PlayerHome {
 public:
  PlayerHome();
  const TempHome& home() const { return home_; }
  std::string file(const std::string& name) const { return home_.path() + "/" + name; }

  // Runs the player to its end: host options, the script's text (written to
  // a file) and the player's own command line.
  PlayerResult run(const std::string& script, const std::vector<std::string>& commandLine,
                   const std::vector<std::string>& hostOptions = {}) const;

  // Starts the player and returns at once (its log is file("<tag>.log")).
  pid_t start(const std::string& tag, const std::string& script,
              const std::vector<std::string>& commandLine,
              const std::vector<std::string>& hostOptions = {}) const;
  // Waits for a started player's end; its exit code, -1 when it was killed.
  static int wait(pid_t pid);
  // Waits until the file holds `text` (or the player `pid` ended); true when it does.
  static bool waitForText(const std::string& path, const std::string& text, pid_t pid);

  // A value of the saved settings ("" when missing).
  std::string setting(const std::string& name) const;
  // Writes settings over the defaults the first run would get.
  void writeSettings(const std::vector<std::pair<std::string, std::string>>& values) const;

  // Makes a media file with ffmpeg (arguments between the inputs and the output).
  std::string makeMedia(const std::string& name, const std::string& ffmpegArguments) const;

 private:
  std::vector<std::string> arguments(const std::string& tag, const std::string& script,
                                     const std::vector<std::string>& commandLine,
                                     const std::vector<std::string>& hostOptions) const;
  TempHome home_;
};

// The player program of this build.
std::string playerPath();

}  // namespace lvx::test
