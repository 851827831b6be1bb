#pragma once
// A fresh temporary folder holding the player's config, state and runtime
// folders for one test, so tests never touch the user's files and can run in
// parallel. The registry is reloaded from it (and seeded from the program
// folder's default.reg) on construction, and detached from it on destruction.
#include <string>

namespace lvx::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  std::string config() const { return path_ + "/config"; }
  // Writes a file below path() (creating its folders) and returns its path.
  std::string write(const std::string& relative, const std::string& contents) const;

 private:
  std::string path_;
};

// Reads a whole host file as text ("" when missing).
std::string readText(const std::string& path);

}  // namespace lvx::test
