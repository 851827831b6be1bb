// The headless host's input script: one command a line, run on a thread of
// its own while the program runs. After each input command the script waits
// until the program's window thread has nothing left to do.
#include "platform/host/script.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/clock_internal.h"
#include "platform/host.h"
#include "platform/host/host_internal.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/ui/window_system.h"
#include "platform/window.h"

namespace plat::host {
namespace {

constexpr auto kIdleLimit = std::chrono::seconds(10);
// waitlog gives up after two minutes of the host's clock (so a faster
// --time-scale gives up sooner), but never before 10 s of real time, so a
// busy machine at a high time scale still has its chance.
constexpr DWORD kLogWaitLimitClockMs = 120000;
constexpr auto kLogWaitLeastReal = std::chrono::seconds(10);

bool parseInt(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

bool keyByName(const std::string& rawName, uint32_t* virtualKey) {
  std::string name;
  for (char c : rawName) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    *virtualKey = static_cast<uint32_t>(name[0]);
    return true;
  }
  static const struct {
    const char* name;
    uint32_t key;
  } names[] = {{"left", VK_LEFT},       {"right", VK_RIGHT},    {"up", VK_UP},
               {"down", VK_DOWN},       {"enter", VK_RETURN},   {"return", VK_RETURN},
               {"action", VK_RETURN},   {"softleft", VK_F1},    {"f1", VK_F1},
               {"softright", VK_F2},    {"f2", VK_F2},          {"back", VK_ESCAPE},
               {"escape", VK_ESCAPE},   {"esc", VK_ESCAPE},     {"shift", VK_SHIFT},
               {"backspace", VK_BACK}};
  for (const auto& n : names)
    if (name == n.name) {
      *virtualKey = n.key;
      return true;
    }
  long v;
  if (parseInt(name, &v) && v > 0 && v < 256) {
    *virtualKey = static_cast<uint32_t>(v);
    return true;
  }
  return false;
}

Script::Script(std::shared_ptr<ui::Queue> program) : program_(std::move(program)) {}

Script::~Script() { stop(); }

bool Script::load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the script " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) lines_.push_back(line);
  return true;
}

void Script::loadText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines_.push_back(line);
}

void Script::start() {
  thread_ = std::thread([this] { run(); });
}

void Script::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool Script::pause(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> hold(lock_);
  wake_.wait_until(hold, until, [&] { return stopping_; });
  return !stopping_;
}

bool Script::waitIdle() {
  auto limit = std::chrono::steady_clock::now() + kIdleLimit;
  // Idle twice in a row, a moment apart: a message handled in between (such
  // as one posted by a worker thread) makes the wait go on.
  int calm = 0;
  while (calm < 2) {
    if (std::chrono::steady_clock::now() > limit) {
      log("script: the window thread stayed busy; going on");
      return !stopped();
    }
    if (!pause(std::chrono::steady_clock::now() + std::chrono::milliseconds(2))) return false;
    calm = program_->idle() ? calm + 1 : 0;
  }
  return true;
}

bool Script::stopped() {
  std::lock_guard<std::mutex> hold(lock_);
  return stopping_;
}

void Script::quitProgram() {
  HWND main = mainWindow();
  if (main && IsWindow(main)) PostMessage(main, WM_CLOSE, 0, 0);
  else ui::postQuitTo(*program_, 0);
}

void Script::run() {
  if (!waitIdle()) return;
  int number = 0;
  for (const std::string& raw : lines_) {
    ++number;
    std::istringstream words(raw);
    std::string command;
    if (!(words >> command) || command[0] == '#') continue;
    std::vector<std::string> args;
    std::string arg;
    while (words >> arg) args.push_back(arg);
    auto bad = [&](const char* why) {
      log("script: line " + std::to_string(number) + ": " + why + ": " + raw);
    };
    long a = 0, b = 0;
    if (command == "sleep") {
      if (args.size() != 1 || !parseInt(args[0], &a) || a < 0) {
        bad("sleep needs milliseconds");
        continue;
      }
      if (!pause(clock::deadline(static_cast<DWORD>(a)))) return;
      continue;
    } else if (command == "key" || command == "keydown" || command == "keyup") {
      uint32_t vk;
      if (args.size() != 1 || !keyByName(args[0], &vk)) {
        bad("unknown key");
        continue;
      }
      if (command != "keyup") keyDown(vk, false);
      if (command != "keydown") keyUp(vk);
    } else if (command == "tap" || command == "press" || command == "move" || command == "release") {
      if (args.size() != 2 || !parseInt(args[0], &a) || !parseInt(args[1], &b)) {
        bad("needs x and y");
        continue;
      }
      int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
      if (command == "tap" || command == "press") stylus(Stylus::Down, x, y);
      if (command == "move") stylus(Stylus::Move, x, y);
      if (command == "tap" || command == "release") stylus(Stylus::Up, x, y);
    } else if (command == "command") {
      if (args.size() != 1 || !parseInt(args[0], &a) || a < 0 || a > 0xFFFF) {
        bad("needs a command number");
        continue;
      }
      if (HWND main = mainWindow()) PostMessage(main, WM_COMMAND, static_cast<WPARAM>(a), 0);
      else bad("no main window");
    } else if (command == "answer") {
      if (args.size() == 1 && (args[0] == "ok" || args[0] == "OK")) queueScriptedAnswer(IDOK);
      else if (args.size() == 1 && (args[0] == "cancel" || args[0] == "Cancel")) queueScriptedAnswer(2);
      else bad("answer ok or cancel");
      continue;
    } else if (command == "screenshot") {
      if (args.size() != 1) {
        bad("needs a file name");
        continue;
      }
      if (!waitIdle()) return;
      if (!writeScreenshot(args[0])) bad("cannot write the screenshot");
      continue;
    } else if (command == "type") {
      // The rest of the line, as typed on the input panel.
      size_t at = raw.find("type");
      std::string text = raw.substr(at + 4);
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      for (char16_t ch : fromUtf8(text)) character(ch);
    } else if (command == "waitlog" || command == "drop") {
      // The rest of the line: text to wait for in the log, or a file's path.
      size_t at = raw.find(command);
      std::string text = raw.substr(at + command.size());
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      if (text.empty()) {
        bad("needs a text");
        continue;
      }
      if (command == "drop") {
        dropFile(text);
      } else {
        auto started = std::chrono::steady_clock::now();
        auto until = std::max(clock::deadline(kLogWaitLimitClockMs), started + kLogWaitLeastReal);
        size_t found = waitLogLine(text, logSeen_, until);
        if (found == 0) {
          auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
          log("script: line " + std::to_string(number) + ": waitlog gave up after " +
              std::to_string(waited.count()) + " ms of real time; quitting: " + raw);
          quitProgram();
          return;
        }
        logSeen_ = found;
      }
    } else if (command == "deactivate") {
      // Another application takes the focus from the program.
      ui::focusToOtherApplication();
    } else if (command == "activate") {
      // The program gets the focus back: its main window takes it.
      if (HWND main = mainWindow()) SetFocus(main);
      else bad("no main window");
    } else if (command == "idle") {
    } else if (command == "quit") {
      quitProgram();
      return;
    } else {
      bad("unknown command");
      continue;
    }
    if (!waitIdle()) return;
  }
}

}  // namespace plat::host
