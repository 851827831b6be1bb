/*
 * Redirects the config, state and runtime folders to a new temporary directory through environment
 * variables, and reads and writes test files. The variables must be set before the registry
 * reloads, and the registry is detached before the folder is deleted.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/registry.h"

namespace fs = std::filesystem;

namespace lvx::test {

TempHome::TempHome() {
  std::string pattern = (fs::temp_directory_path() / "lvx-test-XXXXXX").string();
  // mkdtemp fills in the six X characters in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  setenv("LUMIVEXOR_CONFIG_DIR", config().c_str(), 1);
  setenv("LUMIVEXOR_STATE_DIR", (path_ + "/state").c_str(), 1);
  setenv("LUMIVEXOR_RUNTIME_DIR", (path_ + "/runtime").c_str(), 1);
  plat::registry::reload();
}

TempHome::~TempHome() {
  plat::registry::resetForTests();
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempHome::write(const std::string& relative, const std::string& contents) const {
  fs::path file = fs::path(path_) / relative;
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the contents are flushed before
  // the path is returned.
  std::ofstream(file, std::ios::binary) << contents;
  return file.string();
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace lvx::test
