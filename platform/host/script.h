#pragma once
// The headless host's input script (the commands are listed in host.h).
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::ui {
struct Queue;
}

namespace plat::host {

// A key name of the script ("5", "left", "softleft", "0x25") as a virtual key.
bool keyByName(const std::string& name, uint32_t* virtualKey);

class Script {
 public:
  // `program` is the queue of the program's window thread.
  explicit Script(std::shared_ptr<ui::Queue> program);
  ~Script();
  bool load(const std::string& path, std::string* error);
  void loadText(const std::string& text);
  void start();
  // Ends the script early (the program ended) and joins its thread.
  void stop();

 private:
  void run();
  bool pause(std::chrono::steady_clock::time_point until);  // false once stopped
  bool waitIdle();
  bool stopped();
  void quitProgram();

  std::shared_ptr<ui::Queue> program_;
  std::vector<std::string> lines_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  size_t logSeen_ = 0;  // waitlog looks at the lines after the one it found last
  std::thread thread_;
};

}  // namespace plat::host
