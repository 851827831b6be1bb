/*
 * Drives the registry calls and the text store behind them: values set through a key are saved to
 * a file, and a reload reads that file back. The same text form is used for import, export and the
 * defaults that seed a first run, so many tests write text, load it and query the result through
 * the ordinary calls. Text that cannot be parsed must leave the store as it was, and a store file
 * that cannot be parsed is moved aside and replaced from the defaults. The fixture's temporary
 * home keeps all of this away from the user's own store.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

using namespace plat;
using lvx::test::readText;

namespace {

class Registry : public ::testing::Test {
 protected:
  lvx::test::TempHome home;

  // Failures come back as marker texts in angle brackets, so one comparison tells a missing key
  // from a missing value or a wrong type. Text that does not fit the 256 units, terminator
  // included, also reads as no value.
  static WString queryText(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY key;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    char16_t buf[256];
    DWORD type = 0, size = sizeof buf;
    long r = RegQueryValueEx(key, name, nullptr, &type, buf, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return u"<no value>";
    return type == REG_SZ ? WString(buf) : u"<not text>";
  }

  // Any failure or wrong type gives 0xDEAD, so a test must not store that number and expect to
  // tell the two apart.
  static DWORD queryDword(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY key;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
    DWORD v = 0, type = 0, size = sizeof v;
    long r = RegQueryValueEx(key, name, nullptr, &type, &v, &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? v : 0xDEAD;
  }

  // The caller closes the key. If creation fails, the failure is recorded and the test goes on
  // with whatever the call left in the handle, null at the start.
  static HKEY create(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    return key;
  }

  static void setText(HKEY key, const char16_t* name, WView text) {
    // A view need not end in a terminator, so the text is copied to get one. The size is in bytes
    // with the terminator: 8 characters give (8 + 1) * 2 = 18.
    WString t(text);
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_SZ, t.c_str(), DWORD((t.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
};

// Import refuses text that does not begin with this header, so each sample is built on it.
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n";

}  // namespace

TEST_F(Registry, ValuesSurviveAReload) {
  HKEY key = create(HKEY_CURRENT_USER, u"software\\Lumivexor\\Test");
  setText(key, u"Path", u"C:\\dir\\\"quoted\" caf\u00E9");
  setText(key, nullptr, u"default value");
  DWORD ten = 10;
  EXPECT_EQ(RegSetValueEx(key, u"Count", 0, REG_DWORD, &ten, 4), ERROR_SUCCESS);
  RegCloseKey(key);

  // No save is asked for between setting the values and reading the file, so the changes must
  // already be on disk here.
  std::string file = readText(registry::storePath());
  // In the file backslashes and quotes are escaped and the text is UTF-8. Numbers take eight
  // hexadecimal digits, so 10 is 0000000a, and the unnamed value is written as @.
  EXPECT_NE(file.find("\"Path\"=\"C:\\\\dir\\\\\\\"quoted\\\" caf\xC3\xA9\""), std::string::npos) << file;
  EXPECT_NE(file.find("\"Count\"=dword:0000000a"), std::string::npos);
  EXPECT_NE(file.find("@=\"default value\""), std::string::npos);

  // Reading the file again shows that the values come from disk and not from memory. The lookups
  // then use other letter case, and an empty name finds the value that was set with a null one.
  registry::reload();
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"SOFTWARE\\lumivexor\\test", u"PATH"),
            u"C:\\dir\\\"quoted\" caf\u00E9");
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"software\\Lumivexor\\Test", u""), u"default value");
  EXPECT_EQ(queryDword(HKEY_CURRENT_USER, u"software\\Lumivexor\\Test", u"count"), 10u);
}

TEST_F(Registry, QuerySizesAndMoreData) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\video\\xvid");
  setText(key, u"Dll", u"xvid.dll");
  DWORD type = 0, size = 0;
  // With a null buffer the call only reports the type and the size needed, which lets a caller
  // allocate before asking again.
  EXPECT_EQ(RegQueryValueEx(key, u"Dll", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 18u);  // 8 units and the terminator, in bytes
  // Filled with ones so that a stray write would show. The buffer is 8 bytes against the 18
  // needed.
  char16_t small[4] = {1, 1, 1, 1};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, u"Dll", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(small[0], 1);  // nothing written on failure
  EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, &type, small, &size), ERROR_FILE_NOT_FOUND);
  // Deleting ignores case as well, so the second try under the original spelling finds nothing.
  EXPECT_EQ(RegDeleteValue(key, u"DLL"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, u"Dll"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // a second close is refused, not a crash
  HKEY none;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"software\\nothing", 0, KEY_READ, &none),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Registry, CreateReportsDisposition) {
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"a\\b", 0, nullptr, 0, 0, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  // The same path in other letter case is the same key, so it is opened and not created again.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"A\\B", 0, nullptr, 0, 0, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"a", 0, KEY_READ, &key), ERROR_SUCCESS);  // parent made
  RegCloseKey(key);
}

TEST_F(Registry, ParsesTheExportForm) {
  // The sample mixes what the parser must accept: a UTF-8 byte order mark, both kinds of line
  // ending, a comment, a blank line, capital hexadecimal digits and spaces around a name, its
  // equals sign and its value.
  std::string text = std::string("\xEF\xBB\xBF") + kHeader +
                     "; a comment\r\n"
                     "\r\n"
                     "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\format\\ogg]\r\n"
                     "@=\"ogg.dll\"\r\n"
                     "\"SupportedExtensions\"=\"*.ogg;*.oga\"\r\n"
                     "\"Escapes\"=\"back\\\\slash \\\"q\\\" line\\nbreak\"\r\n"
                     "\"Priority\"=dword:FFFFFFFF\r\n"
                     "  \"Spaced\" = \"yes\"  \r\n";
  ASSERT_TRUE(registry::importText(text));
  const char16_t* k = u"software\\Lumivexor\\plugins\\format\\ogg";
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, k, nullptr), u"ogg.dll");
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, k, u"supportedextensions"), u"*.ogg;*.oga");
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, k, u"Escapes"), u"back\\slash \"q\" line\nbreak");
  EXPECT_EQ(queryDword(HKEY_LOCAL_MACHINE, k, u"Priority"), 0xFFFFFFFFu);
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, k, u"Spaced"), u"yes");
  // What is exported reads back to the same store.
  std::string exported = registry::exportText();
  // The store is emptied first, so that what is found afterwards can only have come from the
  // exported text.
  registry::resetForTests();
  ASSERT_TRUE(registry::importText(exported));
  EXPECT_EQ(registry::exportText(), exported);
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, k, u"Escapes"), u"back\\slash \"q\" line\nbreak");
}

TEST_F(Registry, DeletionLinesAndUtf16Files) {
  ASSERT_TRUE(registry::importText(std::string(kHeader) + "[HKEY_CURRENT_USER\\x\\y]\n\"a\"=\"1\"\n\"b\"=\"2\"\n"));
  // A minus sign in place of a value removes that value alone, and b stays. A minus sign before
  // the root name, as used below, removes the key with everything under it.
  ASSERT_TRUE(registry::importText(std::string(kHeader) + "[HKEY_CURRENT_USER\\x\\y]\n\"a\"=-\n"));
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"x\\y", u"a"), u"<no value>");
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"x\\y", u"b"), u"2");
  ASSERT_TRUE(registry::importText(std::string(kHeader) + "[-HKEY_CURRENT_USER\\x]\n"));
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"x\\y", u"b"), u"<no key>");

  // FF FE marks little-endian UTF-16. Each character of the sample is ASCII, so its low byte is
  // the character and its high byte is zero.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string(kHeader) + "[HKEY_CURRENT_USER\\w]\n\"v\"=\"wide\"\n") {
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  ASSERT_TRUE(registry::importText(utf16));
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"w", u"v"), u"wide");
}

TEST_F(Registry, MalformedTextChangesNothing) {
  // The store is given a value first, so that there is something for a bad text to damage.
  ASSERT_TRUE(registry::importText(std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=\"1\"\n"));
  std::string before = registry::exportText();
  // Among these are an unsupported root, nine digits where a dword holds eight, and a value type
  // other than text or dword. The last one keeps 38 - 10 = 28 characters of the header and so ends
  // at "Vers".
  const std::string bad[] = {
      "",
      "not a registry file\n",
      std::string(kHeader) + "\"orphan\"=\"value before any key\"\n",
      std::string(kHeader) + "[HKEY_CLASSES_ROOT\\other]\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=\"unterminated\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=dword:123456789\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=dword:xyz\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=hex:01,02\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=\"1\" trailing\n",
      std::string(kHeader) + "[HKEY_CURRENT_USER\\keep]\n\"v\"=\"a\0b\"\n",
      std::string(kHeader, sizeof kHeader - 10),  // truncated header
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(registry::importText(text)) << text;
    EXPECT_EQ(registry::exportText(), before);
  }
}

TEST_F(Registry, SeedsFromTheProgramFoldersDefaults) {
  std::string program = home.path() + "/program";
  home.write("program/default.reg", std::string(kHeader) +
                                        "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio\\mp3]\n"
                                        "@=\"mp3.dll\"\n");
  setenv("LUMIVEXOR_PROGRAM_DIR", program.c_str(), 1);
  // The file must be gone before the reload, because the defaults are read only when no usable
  // store is found.
  std::filesystem::remove(registry::storePath());  // a first run
  registry::reload();
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\audio\\mp3", nullptr), u"mp3.dll");
  EXPECT_TRUE(std::filesystem::exists(registry::storePath()));  // the seeded store is saved

  // Later runs read the store, not the defaults.
  HKEY key = create(HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\audio\\mp3");
  setText(key, nullptr, u"mine.dll");
  RegCloseKey(key);
  // If the defaults were applied again, this reload would bring back mp3.dll.
  registry::reload();
  EXPECT_EQ(queryText(HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\audio\\mp3", nullptr), u"mine.dll");
  // The folder goes away with the fixture, so the variable must not keep pointing at it.
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
}

TEST_F(Registry, BadStoreFilesAreKeptAsideAndReseeded) {
  std::string program = home.path() + "/program";
  home.write("program/default.reg", std::string(kHeader) + "[HKEY_CURRENT_USER\\seeded]\n\"ok\"=dword:1\n");
  setenv("LUMIVEXOR_PROGRAM_DIR", program.c_str(), 1);
  // The literal is split because E is a hexadecimal digit and would be taken into the escape
  // before it. The explicit length of 10 keeps the zero bytes, where a plain C string would stop
  // at the first.
  std::string binary("\x7f" "ELF\0\0\x01\x02\xff\xfe", 10);
  // Well formed apart from its length: the value alone is 9 * 1,048,576 = 9,437,184 characters, so
  // only its size can get this store refused.
  std::string huge = std::string(kHeader) + "[HKEY_CURRENT_USER\\big]\n\"v\"=\"" +
                     std::string(9u << 20, 'x') + "\"\n";
  const std::string bad[] = {
      binary,
      std::string(kHeader) + "[HKEY_CURRENT_USER\\cut]\n\"v\"=\"trunc",
      "garbage",
      huge,
  };
  // Files set aside are numbered upwards, and earlier ones are not overwritten. The count follows
  // the order of the list, so the empty file tried after the loop becomes number 5.
  int n = 0;
  for (const std::string& contents : bad) {
    ++n;
    home.write("config/registry.reg", contents);
    registry::reload();
    EXPECT_EQ(queryDword(HKEY_CURRENT_USER, u"seeded", u"ok"), 1u) << n;
    std::string aside = registry::storePath() + ".bad-" + std::to_string(n);
    ASSERT_TRUE(std::filesystem::exists(aside)) << aside;
    // An equal size shows that the file was moved whole, with nothing cut off or rewritten.
    EXPECT_EQ(std::filesystem::file_size(aside), contents.size());
  }
  // An empty store file has no header either: it is kept aside too.
  home.write("config/registry.reg", "");
  registry::reload();
  EXPECT_TRUE(std::filesystem::exists(registry::storePath() + ".bad-5"));
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
}

// Found by fuzzing: one key path of about 2 500 characters in 768 levels as
// written (most of them empty). Beyond the registry's 512 levels, it is a
// bad store like any other: kept aside, and the defaults are used.
TEST_F(Registry, TheFuzzersDeepKeyIsABadStore) {
  std::string text = readText(LVX_CORE_FIXTURES "/registry-deep-key.reg");
  // An empty store file is also set aside, so without this check the test could pass on a fixture
  // that was empty.
  ASSERT_GT(text.size(), 2000u);
  std::string program = home.path() + "/program";
  home.write("program/default.reg", std::string(kHeader) + "[HKEY_CURRENT_USER\\seeded]\n\"ok\"=dword:1\n");
  setenv("LUMIVEXOR_PROGRAM_DIR", program.c_str(), 1);
  home.write("config/registry.reg", text);
  registry::reload();
  EXPECT_EQ(queryDword(HKEY_CURRENT_USER, u"seeded", u"ok"), 1u);
  std::string aside = registry::storePath() + ".bad-1";
  ASSERT_TRUE(std::filesystem::exists(aside));
  EXPECT_EQ(std::filesystem::file_size(aside), text.size());
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
}

// Key paths up to the limits (names of 255 characters, 512 levels below the
// root) are kept and read back; one step past either is refused, in a store
// text and through the calls alike.
TEST_F(Registry, KeyPathsAreHeldToTheRegistrysLimits) {
  // Builds a path whose levels have different names: the leading letters follow i % 26 and the
  // last letter follows i / 26. With three characters, level 0 is aaa, level 1 is bba and level 26
  // is aab. Names repeat only after 676 levels, more than the cases use.
  auto path = [](int levels, size_t nameChars) {
    WString p;
    for (int i = 0; i < levels; ++i) {
      if (i) p += u"\\";
      p += WString(nameChars - 1, u'a' + i % 26) + static_cast<char16_t>(u'a' + i / 26 % 26);
    }
    return p;
  };
  struct Case {
    const char* name;
    int levels;
    size_t nameChars;
    bool kept;
  };
  // The first case is the longest path allowed: 512 * 255 characters and 511 separators, 131,071
  // in all. The other two each pass one limit while staying within the other.
  const Case cases[] = {
      {"512 levels of 255 characters", 512, 255, true},
      {"513 levels", 513, 3, false},
      {"a name of 256 characters", 2, 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys from the case before would otherwise still be there and end up in the exported text.
    registry::resetForTests();
    WString sub = path(c.levels, c.nameChars);
    std::string text = std::string(kHeader) + "[HKEY_CURRENT_USER\\" + toUtf8(sub) + "]\n\"v\"=\"deep\"\n";
    EXPECT_EQ(registry::importText(text), c.kept);
    HKEY key = nullptr;
    // For a kept path this opens the key that the import made. For a refused one it shows that the
    // call applies the same limits as the parser.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr),
              c.kept ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER);
    if (key) RegCloseKey(key);
    if (!c.kept) continue;
    EXPECT_EQ(queryText(HKEY_CURRENT_USER, sub.c_str(), u"v"), u"deep");
    // Every level above exists through the deep key; the text names it once.
    WString upper = sub.substr(0, sub.rfind(u'\\'));
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, upper.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string exported = registry::exportText();
    // Writing out each of the 512 levels in full would take tens of millions of characters. The
    // margin of 200 leaves room only for small differences in form.
    EXPECT_LT(exported.size(), text.size() + 200);
    registry::resetForTests();
    ASSERT_TRUE(registry::importText(exported));
    EXPECT_EQ(registry::exportText(), exported);
  }
}

TEST_F(Registry, SavesAtomicallyWithoutLeftovers) {
  HKEY key = create(HKEY_CURRENT_USER, u"software\\Lumivexor");
  for (int i = 0; i < 20; ++i) {
    DWORD v = DWORD(i);
    RegSetValueEx(key, u"n", 0, REG_DWORD, &v, 4);
  }
  RegCloseKey(key);
  int files = 0;
  // After twenty changes the folder must hold the store and nothing else, so a temporary file left
  // by any save would be counted here.
  for (const auto& e : std::filesystem::directory_iterator(home.config())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "registry.reg");
  }
  EXPECT_EQ(files, 1);
  // The last value set was 19, which is 13 in hexadecimal.
  EXPECT_NE(readText(registry::storePath()).find("\"n\"=dword:00000013"), std::string::npos);
}

TEST_F(Registry, BadArgumentsAreRefused) {
  HKEY key = create(HKEY_CURRENT_USER, u"k");
  DWORD v = 1;
  // A dword must come with exactly its 4 bytes, so a size of 2 is refused. Types other than text
  // and dword are refused as well.
  EXPECT_EQ(RegSetValueEx(key, u"d", 0, REG_DWORD, &v, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key, u"b", 0, 3 /* binary */, &v, 4), ERROR_INVALID_PARAMETER);
  DWORD type, size = 4;
  // A buffer without a size is refused, because the call could not know how much room it has.
  EXPECT_EQ(RegQueryValueEx(key, u"d", nullptr, &type, &v, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(nullptr, u"d", nullptr, &type, &v, &size), ERROR_INVALID_HANDLE);
  // A text without a terminator within its size is cut at the size.
  const char16_t raw[3] = {u'a', u'b', u'c'};
  // The size of 4 bytes covers two units, so c lies outside it and the value reads back as ab,
  // with a terminator supplied.
  EXPECT_EQ(RegSetValueEx(key, u"t", 0, REG_SZ, raw, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(queryText(HKEY_CURRENT_USER, u"k", u"t"), u"ab");
}
