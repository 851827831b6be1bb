// The program folder's default.reg, as the build writes it: it seeds every
// first run, so it must parse whole and every library it names must load.
#include <gtest/gtest.h>

#include <regex>

#include "platform/library.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/temp_home.h"

using namespace plat;

TEST(BundledDefaults, ParseAndEveryRegisteredLibraryLoads) {
  lvx::test::TempHome home;
  std::string file = programDir() + "/default.reg";
  std::string text = lvx::test::readText(file);
  ASSERT_FALSE(text.empty()) << file;
  ASSERT_TRUE(registry::importText(text));
  EXPECT_NE(registry::exportText().find("plugins\\video]"), std::string::npos);

  std::regex dll(R"re(=\s*"([^"\\]+\.[dD][lL][lL])")re");
  int checked = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), dll), end; it != end; ++it) {
    WString name = fromUtf8((*it)[1].str());
    HMODULE module = LoadLibrary(name.c_str());
    EXPECT_NE(module, nullptr) << toUtf8(name) << ": " << toUtf8(lastErrorText());
    if (module) FreeLibrary(module);
    ++checked;
  }
  EXPECT_GT(checked, 0);  // the bundled plug-ins are registered
}
