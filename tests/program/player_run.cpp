/*
 * Runs the player as a child process and reads back what it left in a temporary home. A run writes
 * the script to a file, builds the argument list, forks and execs, waits for the exit code, then
 * reads the log and stderr files that carry the run's tag. Settings pass through
 * config/settings.txt, written before a run and read after it. Starting and waiting are separate
 * steps, so a caller can watch the log while the player still runs.
 */
#include "tests/program/player_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace lvx::test {

std::string playerPath() { return std::string(LVX_PROGRAM_DIR) + "/lumivexor"; }

PlayerHome::PlayerHome() {}

std::vector<std::string> PlayerHome::arguments(const std::string& tag, const std::string& script,
                                               const std::vector<std::string>& commandLine,
                                               const std::vector<std::string>& hostOptions) const {
  std::string scriptPath = home_.write(tag + ".script", script);
  std::vector<std::string> args{playerPath(), "--headless", "--script=" + scriptPath,
                                "--log=" + file(tag + ".log")};
  args.insert(args.end(), hostOptions.begin(), hostOptions.end());
  args.push_back("--");
  args.insert(args.end(), commandLine.begin(), commandLine.end());
  return args;
}

pid_t PlayerHome::start(const std::string& tag, const std::string& script,
                        const std::vector<std::string>& commandLine,
                        const std::vector<std::string>& hostOptions) const {
  std::vector<std::string> args = arguments(tag, script, commandLine, hostOptions);
  std::string errPath = file(tag + ".err");
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 2);
    // The pointers lead into args, which must stay unchanged until execv has replaced the process;
    // execv finds the end of the list by the null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which must not run or be flushed twice.
    _exit(127);
  }
  return pid;
}

int PlayerHome::wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PlayerHome::waitForText(const std::string& path, const std::string& text, pid_t pid) {
  // A generous bound for a hung program only; the condition ends the wait.
  auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (std::chrono::steady_clock::now() < limit) {
    if (readText(path).find(text) != std::string::npos) return true;
    // This reaps an ended player, so a later wait() on the same pid gives -1. The file is read
    // again because the text may have arrived between the read above and the player's end.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) return readText(path).find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

PlayerResult PlayerHome::run(const std::string& script, const std::vector<std::string>& commandLine,
                             const std::vector<std::string>& hostOptions) const {
  // Shared by all homes in the process, so each run has its own tag and a second run in one home
  // leaves the first one's log alone.
  static int runs = 0;
  std::string tag = "run" + std::to_string(++runs);
  PlayerResult r;
  r.exitCode = wait(start(tag, script, commandLine, hostOptions));
  r.log = readText(file(tag + ".log"));
  r.err = readText(file(tag + ".err"));
  return r;
}

std::string PlayerHome::setting(const std::string& name) const {
  std::istringstream in(readText(home_.config() + "/settings.txt"));
  std::string line;
  // rfind at position 0 matches only the start of a line; the first match wins, and "repeat=1"
  // gives "1" for "repeat".
  while (std::getline(in, line))
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

void PlayerHome::writeSettings(const std::vector<std::pair<std::string, std::string>>& values) const {
  std::string text = "Lumivexor settings 1\n";
  for (const auto& [name, value] : values) text += name + "=" + value + "\n";
  text += "end\n";
  home_.write("config/settings.txt", text);
}

std::string PlayerHome::makeMedia(const std::string& name, const std::string& ffmpegArguments) const {
  std::string out = file(name);
  std::string command = "ffmpeg -v error -y " + ffmpegArguments + " '" + out + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? out : "";
}

}  // namespace lvx::test
