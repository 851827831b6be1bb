#pragma once
// Test helper: a registry store in a temporary config folder, filled from
// .reg text, so tests never touch the user's files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace lvxtest {

class TempRegistry {
 public:
  TempRegistry() {
    char pattern[] = "/tmp/lvx-codecs-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("LUMIVEXOR_CONFIG_DIR", dir_.c_str(), 1);
    plat::registry::resetForTests();
  }
  ~TempRegistry() {
    plat::registry::resetForTests();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The program folder's default.reg, as a first run seeds the store, and
  // the program folder itself so its plug-ins load by name.
  void loadDefaults() {
    const char* program = std::getenv("LVX_PROGRAM_DIR");
    ASSERT_NE(program, nullptr);
    setenv("LUMIVEXOR_PROGRAM_DIR", program, 1);
    std::ifstream in(std::string(program) + "/default.reg", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(plat::registry::importText(text));
  }
  void load(const std::string& body) {
    ASSERT_TRUE(plat::registry::importText("Windows Registry Editor Version 5.00\n\n" + body))
        << body;
  }

 private:
  std::string dir_;
};

}  // namespace lvxtest
