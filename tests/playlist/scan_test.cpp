// The folder scan of Play ALL over a temporary tree mounted as the two
// storage cards.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <cstdlib>

#include "engine/state.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "playlist/scan.h"
#include "tests/playlist/fixture.h"

namespace playlisttest {
namespace {

namespace fs = std::filesystem;
using playlist::state;

// Builds small file trees in a temporary home and checks which names the scan puts in the
// playlist, in what order, and what it leaves in the shared state. SetUp enters two host folders
// in the registry as device names, so the tests write through host paths but scan and expect
// backslash paths. The order of a folder listing is not fixed, so walk derives the expected order
// from a listing of the same tree.
class ScanTest : public PlaylistTest {
 protected:
  void SetUp() override {
    PlaylistTest::SetUp();
    card = home.path() + "/card";
    disk = home.path() + "/disk";
    fs::create_directories(card);
    fs::create_directories(disk);
    mount(u"Storage Card", card);
    mount(u"SDMMC Disk", disk);
  }
  void mount(const char16_t* name, const std::string& target) {
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, u"software\\Lumivexor\\mounts", 0, nullptr, 0,
                                   plat::KEY_WRITE, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    plat::WString value = wide(target);
    // The size is in bytes and counts the terminating null: a target of 7 characters gives (7 + 1)
    // * 2 = 16.
    plat::RegSetValueEx(key, name, 0, plat::REG_SZ, value.c_str(),
                        static_cast<plat::DWORD>((value.size() + 1) * sizeof(char16_t)));
    plat::RegCloseKey(key);
  }
  void file(const std::string& path) { home.write(path, "x"); }

  // The files a depth-first walk in the file system's own order meets, for
  // the names the scan collects.
  void walk(const std::string& device, std::vector<std::string>& out,
            const std::vector<std::string>& wanted) {
    auto entries = plat::listFolder(wide(device));
    if (!entries) return;
    for (const plat::FolderEntry& e : *entries) {
      std::string path = device + "\\" + utf8(e.name);
      if (e.isFolder) {
        // Recursing where the folder is met puts its files before later siblings. "loop" is
        // skipped because this helper has no guard against cycles and would follow the link back
        // up.
        if (e.name != u"loop") walk(path, out, wanted);
      } else if (std::find(wanted.begin(), wanted.end(), utf8(e.name)) != wanted.end()) {
        out.push_back(path);
      }
    }
  }

  std::string card, disk;
};

TEST_F(ScanTest, CollectsByTheNameRulesDepthFirstInEnumerationOrder) {
  // Seven of these twelve are expected: ".mp3" or ".ogg" counts anywhere in the name, so
  // "a.mp3.bak" is in, but mixed case such as "Mixed.Mp3" is out, and so is a name with ".lnk" in
  // either case.
  for (const char* name : {"card/a.mp3", "card/sub/B.OGG", "card/sub/deeper/c.ogg", "card/sub/z.MP3",
                           "card/Mixed.Mp3", "card/song.mp3.lnk", "card/a.mp3.bak", "card/x.LNK.mp3",
                           "card/readme.txt", "card/tune.Ogg", "card/other/e.ogg.txt", "disk/d.mp3"})
    file(name);
  fs::create_directory_symlink("..", card + "/sub/loop");  // a loop back to the card

  int32_t found = playlist::PlayAllScan();

  std::vector<std::string> expected;
  const std::vector<std::string> collected{"a.mp3", "B.OGG", "c.ogg", "z.MP3", "a.mp3.bak", "e.ogg.txt",
                                           "d.mp3"};
  walk("\\Storage Card", expected, collected);
  walk("\\SDMMC Disk", expected, collected);
  ASSERT_EQ(expected.size(), 7u);
  EXPECT_EQ(found, 7);
  EXPECT_EQ(paths(), expected);
  // After PlayAllScan this is the last index, 7 files giving 6. The index stands there too, so the
  // step below has to wrap to entry 0.
  EXPECT_EQ(state.last.load(), 6);
  EXPECT_EQ(state.index.load(), 6);
  // The subfolder's files sit together, where the subfolder was met.
  auto at = [&](const std::string& tail) {
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i].size() >= tail.size() && expected[i].substr(expected[i].size() - tail.size()) == tail)
        return static_cast<int>(i);
    return -1;
  };
  // "deeper/c.ogg" may be listed between these two, hence a distance of up to 2.
  EXPECT_EQ(std::abs(at("\\sub\\B.OGG") - at("\\sub\\z.MP3")) <= 2, true);
  EXPECT_EQ(at("\\SDMMC Disk\\d.mp3"), 6);
  // Every entry was listed after the list was emptied.
  ASSERT_EQ(calls().size(), 8u);
  EXPECT_EQ(calls()[0], "Clear");
  EXPECT_EQ(calls()[1], "Add " + expected[0]);
  // The step then starts at the first file.
  playlist::Advance(1);
  EXPECT_EQ(current(), expected[0]);
}

TEST_F(ScanTest, AFolderThatCannotBeEnumeratedAddsNothing) {
  file("card/sub/kept.mp3");
  EXPECT_EQ(playlist::ScanFolder(u"\\Storage Card\\missing"), 0);
  // Called directly, ScanFolder leaves a running count here, not the last index that PlayAllScan
  // ends with.
  EXPECT_EQ(state.last.load(), 0);
  if (geteuid() != 0) {  // root reads a folder whatever its mode says
    file("card/locked/hidden.mp3");
    chmod((card + "/locked").c_str(), 0);
    EXPECT_EQ(playlist::ScanFolder(u"\\Storage Card"), 1);
    chmod((card + "/locked").c_str(), 0755);
  }
}

TEST_F(ScanTest, NoFilesLeaveAnEmptyPlaylistThatTheStepLeavesAlone) {
  file("card/notes.txt");
  // A marker text, so that a path left alone can be told from one that was cleared.
  plat::wcopy(engine::session.currentPath, u"before");
  EXPECT_EQ(playlist::PlayAllScan(), 0);
  EXPECT_EQ(state.last.load(), -1);
  playlist::Advance(1);
  EXPECT_EQ(current(), "before");
  EXPECT_EQ(engine::session.startPlaying.load(), 0);
}

TEST_F(ScanTest, ANameThatIsNotUtf8IsShownAndStillOpens) {
  // The byte EA would need two continuation bytes in UTF-8, and "t" is not one.
  std::ofstream(card + "/f\xeate.mp3") << "data";
  EXPECT_EQ(playlist::PlayAllScan(), 1);
  EXPECT_EQ(calls().back(), "Add \\Storage Card\\f\xc3\xaate.mp3");  // shown as Latin-1
  plat::File f;
  // The entry holds the shown text, so opening it must lead back to the name's original byte.
  EXPECT_TRUE(f.open(playlist::EntryPath(0)));
}

TEST_F(ScanTest, ALinkLoopIsWalkedOnce) {
  file("card/one/a.mp3");
  fs::create_directory_symlink(card, card + "/one/back");
  fs::create_directory_symlink(card + "/one", card + "/again");
  EXPECT_EQ(playlist::ScanFolder(u"\\Storage Card"), 1);
  EXPECT_EQ(state.last.load(), 1);  // the running count
  // The file can be reached through "one" or "again", whichever is listed first, so only the 14
  // characters of the device prefix are compared.
  EXPECT_EQ(utf8(playlist::EntryPath(0)).substr(0, 14), "\\Storage Card\\");
}

}  // namespace
}  // namespace playlisttest
