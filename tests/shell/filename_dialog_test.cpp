// The file-name dialog library's filters, folders and entries, without the
// screen: what a filter admits, where the browser starts, what a folder
// shows, names that are not UTF-8, and the answers for names that do not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "platform/registry.h"
#include "shell/filename_dialog.h"
#include "shell/filename_internal.h"
#include "tests/support/temp_home.h"

namespace {

using filename::Filter;

TEST(FileNameFilter, PatternsAndKeywords) {
  plat::HKEY key = nullptr;
  // The registry store lives in the config folder, so the temporary home has to exist before the
  // key is created.
  lvx::test::TempHome home;
  ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0, nullptr, 0,
                                 plat::KEY_WRITE, nullptr, &key, nullptr),
            plat::ERROR_SUCCESS);
  // The extensions are the value names; the data is a dummy, four bytes for one character and its
  // terminator. "OGG" against song.ogg shows that case is ignored, while avi, divx and
  // SupportedExtensions are registered here to show that AUDIO still refuses them.
  for (const char16_t* ext : {u"mp3", u"OGG", u"avi", u"divx", u"SupportedExtensions"})
    plat::RegSetValueEx(key, ext, 0, plat::REG_SZ, u"x", 4);
  plat::RegCloseKey(key);

  struct Case {
    const char16_t* filter;
    const char16_t* name;
    bool admitted;
  } cases[] = {
      {u"*.divx,*.avi", u"Movie.AVI", true}, {u"*.divx,*.avi", u"clip.divx", true},
      {u"*.divx,*.avi", u"a.avi.txt", false}, {u"*.divx, *.avi", u"b.avi", true},
      {u"*.vxs", u"Blue.vxs", true},          {u"*.vxs", u"Blue.bmp", false},
      {u"AUDIO", u"song.mp3", true},          {u"AUDIO", u"song.ogg", true},
      {u"AUDIO", u"movie.avi", false},        {u"AUDIO", u"movie.divx", false},
      {u"AUDIO", u"SupportedExtensions", false},
      {u"VXL", u"list.vxl", true},            {u"VXL", u"list.M3U8", true},
      {u"VXL", u"list.m3u", true},            {u"VXL", u"list.txt", false},
      {u"", u"anything", true},               {u"a?c*", u"abcdef", true},
      {u"*a*b*c", u"xaybzc", true},           {u"*a*b*c", u"xaybz", false},
  };
  for (const Case& c : cases) {
    // A pattern has to cover the whole name: "*.avi" refuses a.avi.txt. In "a?c*" the question
    // mark takes "b" and the star takes "def". An empty filter admits everything.
    Filter f = filename::parseFilter(c.filter);
    EXPECT_EQ(filename::admits(f, c.name), c.admitted)
        << plat::toUtf8(c.filter) << " " << plat::toUtf8(c.name);
  }
}

TEST(FileNameFolders, RowsStartFoldersAndPaths) {
  lvx::test::TempHome home;
  for (const char* f : {"v/b.avi", "v/A.avi", "v/notes.txt", "v/Zed/x.avi", "v/alpha/y.avi"}) home.write(f, "x");
  std::string bad = home.path() + "/v/caf\xe9.avi";  // a name in Latin-1
  std::ofstream(bad) << "x";
  std::ofstream(home.path() + "/v/two\rlines.avi") << "x";  // never offered
  plat::WString folder = plat::fromUtf8(home.path() + "/v");
  // Folders are listed whatever the filter says, after ".." and before the files, and each group
  // is sorted without regard to case: alpha before Zed, A.avi before b.avi. The filter drops
  // notes.txt.
  std::vector<filename::Row> rows = filename::listRows(folder, filename::parseFilter(u"*.avi"));
  std::vector<std::string> names;
  // Row names can hold bytes that are not UTF-8, so they pass through displayName before being
  // converted for the comparison.
  for (const auto& r : rows) names.push_back(plat::toUtf8(plat::displayName(r.name)));
  EXPECT_EQ(names, (std::vector<std::string>{"..", "alpha", "Zed", "A.avi", "b.avi", "caf\xc3\xa9.avi"}));
  // The Latin-1 name is shown, and its path names the very file.
  plat::WString path = filename::joinPath(folder, rows.back().name);
  // Opening the file proves that the row kept the original byte; a path built from the display
  // text would name a different file.
  plat::File file;
  EXPECT_TRUE(file.open(path)) << plat::toUtf8(plat::displayName(path));

  // A trailing separator does not count as a level, the root ends the climb, and backslash paths
  // keep their backslashes.
  EXPECT_EQ(filename::parentOf(u"/a/b/"), u"/a");
  EXPECT_EQ(filename::parentOf(u"/a"), u"/");
  EXPECT_EQ(filename::parentOf(u"\\Storage Card\\x"), u"\\Storage Card");
  EXPECT_EQ(filename::joinPath(u"/", u"x"), u"/x");
  // The root has no parent row. The pattern is meant to match no file, so the first row is
  // expected to be a folder.
  EXPECT_EQ(filename::listRows(u"/", filename::parseFilter(u"*.none")).front().name == u"..", false);

  // Where the browser starts: the given folder, else the last one, else the
  // user's folder for the kind of file.
  setenv("XDG_MUSIC_DIR", (home.path() + "/v/alpha").c_str(), 1);
  setenv("XDG_VIDEOS_DIR", (home.path() + "/v/Zed").c_str(), 1);
  Filter audio = filename::parseFilter(u"AUDIO"), media = filename::parseFilter(u"*.divx,*.avi");
  Filter skins = filename::parseFilter(u"*.vxs");
  // The folder passed in wins even though a music folder is set.
  EXPECT_EQ(filename::startFolder(folder.c_str(), audio), folder);
  EXPECT_EQ(plat::toUtf8(filename::startFolder(nullptr, audio)), home.path() + "/v/alpha");
  // An empty folder name counts as none given, just like null.
  EXPECT_EQ(plat::toUtf8(filename::startFolder(u"", media)), home.path() + "/v/Zed");
  const char* homeVar = std::getenv("HOME");
  // Skins are neither sound nor video, so neither variable applies and the home folder is used.
  EXPECT_EQ(plat::toUtf8(filename::startFolder(nullptr, skins)), std::string(homeVar ? homeVar : "/tmp"));
  // This has to come after the checks above, because a remembered folder takes precedence over the
  // user's music and video folders.
  filename::rememberFolder(folder);
  EXPECT_EQ(filename::startFolder(nullptr, audio), folder);
  // A given folder that does not exist is passed over for the remembered one.
  EXPECT_EQ(filename::startFolder(u"/no/such/folder", media), folder);
  // Both variables point into this test's temporary home, so they must not outlast it.
  unsetenv("XDG_MUSIC_DIR");
  unsetenv("XDG_VIDEOS_DIR");
}

TEST(FileNameEntries, ABadCallIsRefusedAndAListIsReleased) {
  char16_t name[4] = u"abc";
  // Starts as a non-null dummy, so the null check below proves that the refused call itself
  // cleared the pointer.
  char16_t* list = reinterpret_cast<char16_t*>(1);
  EXPECT_EQ(GetFileName(nullptr, u"*.avi", nullptr, name, 0, &list, 0, 0), 0);
  EXPECT_EQ(list, nullptr);
  // Nothing to compare: the check is that releasing a null list returns normally.
  FreeFileNameList(nullptr);
}

}  // namespace
