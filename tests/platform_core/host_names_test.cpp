// Host file names that are not UTF-8, the user's folders, folder identity
// and the registry's value enumeration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace {

using namespace plat;

// The round trip must be exact, because a name taken from a listing is later turned back into
// bytes to open the file. The bytes ED B2 80 would decode to the lone surrogate U+DC80, which is
// not valid UTF-8, so they have to be kept as three separate bytes.
TEST(HostNames, EveryByteSequenceComesBackWhole) {
  for (std::string bytes : {std::string("plain.mp3"), std::string("caf\xc3\xa9"), std::string("caf\xe9"),
                            std::string("\xff\xfe\x80"), std::string("\xed\xb2\x80"),  // an encoded surrogate
                            std::string("a\xf0\x9f\x8e\xb5z")}) {
    WString name = fromHostName(bytes);
    EXPECT_EQ(toHostName(name), bytes);
  }
  EXPECT_EQ(fromHostName("caf\xc3\xa9"), u"caf\u00e9");
  // For display, bytes that are not UTF-8 are read as Windows-1252: E9 becomes U+00E9 and 80
  // becomes the euro sign, where Latin-1 would give a control character.
  EXPECT_EQ(displayName(fromHostName("caf\xe9 \x80")), u"caf\u00e9 \u20ac");
  // A real surrogate pair is not taken for an escaped byte.
  EXPECT_EQ(toHostName(u"\U0001F3B5"), "\xf0\x9f\x8e\xb5");
}

TEST(HostNames, AFolderListsANonUtf8NameThatOpensAgain) {
  lvx::test::TempHome home;
  // E9 opens a three-byte sequence in UTF-8, but a plain letter follows it, so this name cannot be
  // decoded as UTF-8.
  std::string raw = home.path() + "/f\xe9te.mp3";
  std::ofstream(raw) << "data";
  auto entries = listFolder(fromUtf8(home.path()));
  ASSERT_TRUE(entries);
  bool found = false;
  for (const FolderEntry& e : *entries) {
    if (toHostName(e.name) != "f\xe9te.mp3") continue;
    found = true;
    File f;
    // Joining the listed name to a folder must keep its odd byte intact, or the open would look
    // for another file.
    EXPECT_TRUE(f.open(fromUtf8(home.path()) + u"/" + e.name));
  }
  EXPECT_TRUE(found);
}

TEST(UserFolders, UserDirsLinesAndFallbacks) {
  const char* text =
      "# written by xdg-user-dirs-update\n"
      "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
      "XDG_VIDEOS_DIR=\"/srv/videos\"\n"
      "XDG_DESKTOP_DIR=\"$HOMEx/no\"\n"
      "XDG_PICTURES_DIR=relative\n";
  EXPECT_EQ(parseUserDirs(text, "XDG_MUSIC_DIR", "/home/u"), "/home/u/Musik");
  EXPECT_EQ(parseUserDirs(text, "XDG_VIDEOS_DIR", "/home/u"), "/srv/videos");
  // Only $HOME followed by a slash is expanded, so $HOMEx gives an empty result, as do the
  // relative path and the escaped quote below.
  EXPECT_EQ(parseUserDirs(text, "XDG_DESKTOP_DIR", "/home/u"), "");
  EXPECT_EQ(parseUserDirs(text, "XDG_PICTURES_DIR", "/home/u"), "");
  EXPECT_EQ(parseUserDirs("XDG_MUSIC_DIR=\"$HOME/a\\\"b\"", "XDG_MUSIC_DIR", "/h"), "");

  lvx::test::TempHome home;
  // Copied before HOME is changed, since the pointer from getenv may not outlive a setenv.
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_MUSIC_DIR");
  unsetenv("XDG_VIDEOS_DIR");
  setenv("XDG_CONFIG_HOME", (home.path() + "/cfg").c_str(), 1);
  home.write("cfg/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  std::filesystem::create_directories(home.path() + "/Tunes");
  EXPECT_EQ(userFolder(UserFolder::Music), home.path() + "/Tunes");
  // The user-dirs file has no line for videos. Once the folder is made below, the same call
  // returns it, so the answer follows the disk and is not remembered.
  EXPECT_EQ(userFolder(UserFolder::Videos), home.path());  // no ~/Videos: home
  std::filesystem::create_directories(home.path() + "/Videos");
  EXPECT_EQ(userFolder(UserFolder::Videos), home.path() + "/Videos");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(FolderIdentities, ALinkedFolderIsTheSameFolder) {
  lvx::test::TempHome home;
  std::filesystem::create_directories(home.path() + "/real");
  std::filesystem::create_directory_symlink(home.path() + "/real", home.path() + "/link");
  auto a = folderIdentity(fromUtf8(home.path() + "/real"));
  auto b = folderIdentity(fromUtf8(home.path() + "/link"));
  ASSERT_TRUE(a && b);
  // Identities are compared by order alone: two are the same when neither is less than the other.
  EXPECT_FALSE(*a < *b || *b < *a);
  EXPECT_FALSE(folderIdentity(fromUtf8(home.path() + "/none")));
}

TEST(RegistryEnumeration, ValueNamesByIndex) {
  lvx::test::TempHome home;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"software\\enum", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, u"Beta", 0, REG_SZ, u"b", 4);
  DWORD one = 1;
  RegSetValueEx(key, u"alpha", 0, REG_DWORD, &one, sizeof one);
  std::vector<std::pair<WString, DWORD>> seen;
  // The name length goes in as the buffer's room and comes back as the name's length, so it is set
  // afresh on each pass.
  for (DWORD i = 0;; ++i) {
    char16_t name[16];
    DWORD chars = 16, type = 0;
    long r = RegEnumValue(key, i, name, &chars, nullptr, &type, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    seen.emplace_back(WString(name, chars), type);
  }
  // The order is by name without regard to case, not by insertion. By plain character codes Beta
  // would come before alpha.
  EXPECT_EQ(seen, (std::vector<std::pair<WString, DWORD>>{{u"alpha", REG_DWORD}, {u"Beta", REG_SZ}}));
  char16_t small[3];
  DWORD chars = 3;
  // The name alpha needs 5 units and a terminator. On failure the count includes the terminator,
  // giving 6, while on success it leaves it out.
  EXPECT_EQ(RegEnumValue(key, 0, small, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(chars, 6u);
  RegCloseKey(key);
}

}  // namespace
