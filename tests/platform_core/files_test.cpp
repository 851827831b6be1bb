/*
 * Runs the host file layer against real files in a temporary home: device-style paths become host
 * paths, files are written, read, sought and listed, and replacing a file is shown to be all or
 * nothing. The mount table draws on an environment variable and on registry values, so the path
 * test sets both. Replacement fills a temporary file and then renames it, and the last test stops
 * a child process between those two steps.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"
#include "tests/support/temp_home.h"

using namespace plat;
using lvx::test::readText;

namespace {

class Files : public ::testing::Test {
 protected:
  lvx::test::TempHome home;
};

}  // namespace

TEST_F(Files, DevicePathsMapThroughTheMountTable) {
  // The card maps to the user's music folder, so the variable is pinned to keep the expected paths
  // the same on each machine.
  setenv("XDG_MUSIC_DIR", "/home/u/Music", 1);
  struct Case {
    const char16_t* device;
    std::string host;
  } defaults[] = {
      {u"\\Storage Card\\Music\\a.mp3", "/home/u/Music/Music/a.mp3"},
      {u"\\storage card", "/home/u/Music"},
      {u"/STORAGE CARD/x", "/home/u/Music/x"},
      {u"\\SDMMC Disk\\film.avi", "/media/film.avi"},
      {u"\\Storage Cards\\x", "/Storage Cards/x"},  // only the whole folder name maps
      {u"\\tmp\\f\u00E9.avi", "/tmp/f\xC3\xA9.avi"},
      {u"relative\\x", "relative/x"},
  };
  for (const Case& c : defaults) EXPECT_EQ(hostPath(c.device), c.host) << toUtf8(c.device);

  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"software\\Lumivexor\\mounts", 0, nullptr, 0, 0,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size passed below is in bytes and counts the terminator: 11 units, 22 bytes. The trailing
  // slash must not be doubled when the rest of the path is joined on.
  const char16_t target[] = u"/srv/card/";
  RegSetValueEx(key, u"storage card", 0, REG_SZ, target, sizeof target);
  RegCloseKey(key);
  EXPECT_EQ(hostPath(u"\\Storage Card\\a.mp3"), "/srv/card/a.mp3");
  unsetenv("XDG_MUSIC_DIR");
}

TEST_F(Files, ReadWriteSeekAndSize) {
  std::string path = home.path() + "/data.bin";
  File out;
  ASSERT_TRUE(out.openHost(path, File::Mode::Write));
  EXPECT_EQ(out.write("0123456789", 10), 10u);
  out.close();
  File in;
  ASSERT_TRUE(in.open(fromUtf8(path)));
  EXPECT_EQ(in.size(), 10);
  EXPECT_EQ(in.seek(4, 0), 4);
  char buf[8] = {};
  EXPECT_EQ(in.read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "456");
  // Origin 2 counts from the end, so -2 in a 10-byte file lands on 8. Only two bytes are left
  // there: a read of 8 gives 2, and the next gives 0.
  EXPECT_EQ(in.seek(-2, 2), 8);
  EXPECT_EQ(in.read(buf, 8), 2u);
  EXPECT_EQ(in.read(buf, 8), 0u);
  EXPECT_EQ(in.seek(0, 7), -1);
  File moved = std::move(in);
  EXPECT_FALSE(in.isOpen());
  EXPECT_TRUE(moved.isOpen());
  File none;
  EXPECT_FALSE(none.openHost(home.path() + "/missing"));
  EXPECT_FALSE(none.openHost(home.path()));  // a folder is not a file
  EXPECT_EQ(none.read(buf, 1), 0u);
  EXPECT_EQ(none.size(), -1);
}

TEST_F(Files, WholeFileHonoursItsCap) {
  std::string path = home.write("f.txt", "hello");
  // The cap is inclusive: five bytes pass a cap of 5, while a cap of 4 refuses the file instead of
  // cutting it short.
  auto data = readWholeFile(path, 5);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "hello");
  EXPECT_FALSE(readWholeFile(path, 4));
  EXPECT_FALSE(readWholeFile(home.path() + "/missing"));
}

TEST_F(Files, AtomicWriteReplacesWholly) {
  std::string path = home.write("settings.txt", "old contents");
  ASSERT_TRUE(writeFileAtomic(path, "new", 3));
  EXPECT_EQ(readText(path), "new");
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(home.path())) count += e.is_regular_file();
  EXPECT_EQ(count, 1);  // no temporary file left behind
  EXPECT_FALSE(writeFileAtomic(home.path() + "/no/such/folder/x", "a", 1));
  EXPECT_EQ(readText(path), "new");
}

TEST_F(Files, ListsAFolder) {
  home.write("music/a.mp3", "x");
  home.write("music/b.ogg", "x");
  home.write("music/sub/c.mp3", "x");
  auto entries = listFolder(fromUtf8(home.path() + "/music"));
  ASSERT_TRUE(entries);
  // Sorted first, so the test does not depend on the order in which the folder is read. The file
  // inside sub is not listed, which leaves three entries.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, u"a.mp3");
  EXPECT_FALSE((*entries)[0].isFolder);
  EXPECT_EQ((*entries)[2].name, u"sub");
  EXPECT_TRUE((*entries)[2].isFolder);
  EXPECT_FALSE(listFolder(fromUtf8(home.path() + "/none")));
}

// EXPECT_EXIT runs its block in a child process, so the hook set there does not reach this one.
// Exit code 5 comes only from the hook, which proves that the write got that far, and _exit ends
// the child without any cleanup that could remove the temporary file.
TEST_F(Files, AtomicWriteCutShortBeforeTheRenameKeepsTheOldFile) {
  std::string path = home.write("settings.txt", "old contents");
  // The child writes and syncs the new contents, then dies before the rename.
  EXPECT_EXIT(
      {
        setAtomicWriteHookForTests([](const std::string&) { _exit(5); });
        writeFileAtomic(path, "new contents", 12);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(readText(path), "old contents");
  // What the dead writer left is a separate, complete temporary file.
  int temporaries = 0;
  for (const auto& e : std::filesystem::directory_iterator(home.path())) {
    if (e.path().filename().string().rfind("settings.txt.tmp-", 0) == 0) {
      ++temporaries;
      EXPECT_EQ(readText(e.path().string()), "new contents");
    }
  }
  EXPECT_EQ(temporaries, 1);
}
