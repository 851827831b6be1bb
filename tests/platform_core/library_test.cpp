/*
 * Loads plug-ins by Windows-style names on a host where they are .so files, then looks up and
 * calls their exports. A name is tried against a table of in-process libraries before the program
 * folder's plugins are searched, and failures leave a text that the tests read back at once. The
 * fixture points the program folder at the test plug-ins, so each test depends on that variable
 * being set before its first load.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace plat;

namespace {

using AddFn = int32_t (*)(int32_t, int32_t);

// The value 77 shows that a call went through the in-process table, as the table holds this
// function's address.
int32_t fakeOpen() { return 77; }

// Points the program folder at the one the build made for these tests, with
// plugins/TestPlugin.so inside.
class Library : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LUMIVEXOR_PROGRAM_DIR", LVX_TEST_PROGRAM_DIR, 1); }
  void TearDown() override { unsetenv("LUMIVEXOR_PROGRAM_DIR"); }
};

}  // namespace

TEST_F(Library, LoadsAPluginByItsDllName) {
  // Case and the .dll ending do not matter: all three spellings reach the same plug-in.
  for (const char16_t* name : {u"TestPlugin.dll", u"testplugin.DLL", u"TestPlugin"}) {
    HMODULE module = LoadLibrary(name);
    ASSERT_NE(module, nullptr) << toUtf8(name) << ": " << toUtf8(lastErrorText());
    auto add = reinterpret_cast<AddFn>(GetProcAddress(module, "TestPluginAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_TRUE(FreeLibrary(module));
  }
  EXPECT_EQ(libraryPathFor(u"TestPlugin.dll"), std::string(LVX_TEST_PROGRAM_DIR) + "/plugins/TestPlugin.so");
}

TEST_F(Library, LoadsAPathAsGiven) {
  // The path ends in .dll although the file on disk ends in .so, so the ending is swapped for full
  // paths too.
  std::string path = std::string(LVX_TEST_PROGRAM_DIR) + "/plugins/TestPlugin.dll";
  HMODULE module = LoadLibrary(fromUtf8(path).c_str());
  ASSERT_NE(module, nullptr) << toUtf8(lastErrorText());
  HMODULE again = LoadLibrary(fromUtf8(path).c_str());
  EXPECT_EQ(again, module);  // one module, counted twice
  // Each load needs its own free. After this one a single count is left, and exports can still be
  // looked up.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_NE(GetProcAddress(module, "TestPluginAdd"), nullptr);  // still loaded
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Library, MissingLibraryAndExportGiveTheirTexts) {
  EXPECT_EQ(LoadLibrary(u"NoSuchPlugin.dll"), nullptr);
  EXPECT_EQ(lastErrorText(), u"The specified module could not be found: NoSuchPlugin.dll");
  // Empty and null names fail with a null module instead of crashing.
  EXPECT_EQ(LoadLibrary(u""), nullptr);
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(LoadLibrary(u"/no/such/folder/x.dll"), nullptr);
  EXPECT_FALSE(lastErrorText().empty());

  HMODULE module = LoadLibrary(u"TestPlugin.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "DecodeInit"), nullptr);
  EXPECT_EQ(lastErrorText(), u"The specified procedure could not be found: DecodeInit");
  EXPECT_EQ(GetProcAddress(nullptr, "DecodeInit"), nullptr);
  FreeLibrary(module);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(Library, NotALibraryGivesTheLoadersText) {
  // The build puts a text file named like a plug-in beside the real one.
  std::string path = std::string(LVX_TEST_PROGRAM_DIR) + "/plugins/NotALibrary.so";
  HMODULE module = LoadLibrary(fromUtf8(path).c_str());
  EXPECT_EQ(module, nullptr);
  EXPECT_NE(lastErrorText().find(u"NotALibrary.so"), WString::npos) << toUtf8(lastErrorText());
}

TEST_F(Library, InProcessTableIsConsultedFirst) {
  // Registered with the .dll ending but loaded without it and in capitals, so the table matches
  // names as loosely as the file search does.
  registerInProcessLibrary(u"TestPlugin.dll", {{"InputMediaOpen", reinterpret_cast<void*>(&fakeOpen)}});
  HMODULE module = LoadLibrary(u"TESTPLUGIN");
  ASSERT_NE(module, nullptr);
  // No file stands behind an in-process library, so its path is empty even though a plug-in of
  // that name is on disk.
  EXPECT_EQ(libraryPathFor(u"testplugin.dll"), "");
  auto open = reinterpret_cast<int32_t (*)()>(GetProcAddress(module, "InputMediaOpen"));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open(), 77);
  EXPECT_EQ(GetProcAddress(module, "TestPluginAdd"), nullptr);  // not the file's exports
  EXPECT_EQ(lastErrorText(), u"The specified procedure could not be found: TestPluginAdd");
  // Removing the entry affects later loads only, which is why the module loaded above is still
  // asked for its export.
  unregisterInProcessLibrary(u"testplugin");
  EXPECT_NE(GetProcAddress(module, "InputMediaOpen"), nullptr);  // a held handle stays usable
  FreeLibrary(module);
  HMODULE file = LoadLibrary(u"TestPlugin.dll");  // the file again
  ASSERT_NE(file, nullptr);
  EXPECT_NE(GetProcAddress(file, "TestPluginAdd"), nullptr);
  FreeLibrary(file);
}
