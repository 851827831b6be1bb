/*
 * Checks where the program's folders end up under different environment variables: its own
 * override comes first, then the XDG variable, then a default under the home folder. Folders are
 * worked out at each call, so a test can change a variable and ask again. Changes go through a
 * guard object that undoes them when it leaves scope.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "tests/support/temp_home.h"

using namespace plat;

namespace {

// Sets or clears environment variables for one test and restores them after.
class Env {
 public:
  // Puts back each saved value and unsets the variables that did not exist before.
  ~Env() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const char* value) {
    // Only the first change to a name saves its value, so setting it twice still restores the
    // original and not the test's own first value.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(Paths, OverrideThenXdgThenHome) {
  lvx::test::TempHome home;
  const std::string h = home.path();
  // The cases below hold pointers into these strings, so both must outlive the loop.
  const std::string xdg = h + "/xdg", mine = h + "/mine//";
  struct Case {
    const char* override;
    const char* xdg;
    std::string expected;
  } cases[] = {
      {nullptr, nullptr, h + "/home/.config/lumivexor"},
      {nullptr, "", h + "/home/.config/lumivexor"},  // empty counts as unset
      {nullptr, xdg.c_str(), h + "/xdg/lumivexor"},
      {"", xdg.c_str(), h + "/xdg/lumivexor"},
      {mine.c_str(), xdg.c_str(), h + "/mine"},  // trailing '/' dropped
  };
  for (const Case& c : cases) {
    // One guard per case, so that nothing set for one case leaks into the next.
    Env env;
    env.set("HOME", (h + "/home").c_str());
    env.set("LUMIVEXOR_CONFIG_DIR", c.override);
    env.set("XDG_CONFIG_HOME", c.xdg);
    std::string dir = configDir();
    EXPECT_EQ(dir, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;  // made on first use
  }
}

TEST(Paths, StateAndRuntimeFoldersFollowTheirVariables) {
  lvx::test::TempHome home;
  const std::string h = home.path();
  Env env;
  env.set("LUMIVEXOR_STATE_DIR", nullptr);
  env.set("LUMIVEXOR_RUNTIME_DIR", nullptr);
  env.set("XDG_STATE_HOME", (h + "/state-home").c_str());
  env.set("XDG_RUNTIME_DIR", (h + "/run").c_str());
  EXPECT_EQ(stateDir(), h + "/state-home/lumivexor");
  EXPECT_EQ(runtimeDir(), h + "/run/lumivexor");
  env.set("LUMIVEXOR_RUNTIME_DIR", (h + "/rt").c_str());
  // An override is taken as the folder itself, with no lumivexor added, unlike the XDG path above.
  EXPECT_EQ(runtimeDir(), h + "/rt");
  EXPECT_EQ(std::filesystem::status(h + "/rt").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);  // private to the user
}

TEST(Paths, ProgramFolderIsTheExecutablesUnlessOverridden) {
  Env env;
  env.set("LUMIVEXOR_PROGRAM_DIR", nullptr);
  // Both variables are cleared so that nothing but the executable's own location can decide the
  // result.
  env.set("LVX_PROGRAM_DIR", nullptr);
  std::string exe = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(programDir(), exe);
  env.set("LUMIVEXOR_PROGRAM_DIR", "/opt/lumivexor/");
  EXPECT_EQ(programDir(), "/opt/lumivexor");
}
