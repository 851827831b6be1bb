// The open command with the real file-name dialog on the headless host: a
// script sends the Open commands and drives the dialog with the keypad and
// the stylus, and the screenshots of the dialog are compared with the
// committed pictures in tests/playlist/golden/ (scripts/update-golden
// writes them anew).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/state.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "playlist/open_command.h"
#include "tests/playlist/fixture.h"
#include "tests/support/host_session.h"

namespace playlisttest {
namespace {

namespace fs = std::filesystem;
using playlist::OpenMode;

// The state after each open command.
struct Snapshot {
  uint32_t command;
  std::string current;
  std::vector<std::string> entries;
  bool hasEntries;
  uint8_t startPlaying, isStream;
  std::vector<std::string> calls;
};
std::vector<Snapshot> snapshots;
std::string homePath;
Settings* programSettings = nullptr;

void setLastFolder(const std::string& folder) {
  plat::HKEY key = nullptr;
  plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, u"software\\Lumivexor\\filedialog", 0, nullptr, 0, plat::KEY_WRITE,
                       nullptr, &key, nullptr);
  plat::WString value = wide(folder);
  plat::RegSetValueEx(key, u"LastFolder", 0, plat::REG_SZ, value.c_str(),
                      static_cast<plat::DWORD>((value.size() + 1) * sizeof(char16_t)));
  plat::RegCloseKey(key);
}

plat::LRESULT sessionProc(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  if (msg == plat::WM_CREATE) {
    playlist::PlaylistLink link = playlist::playlistLink();
    link.mainWindow = w;
    playlist::setPlaylistLink(link);
    return 0;
  }
  if (msg == plat::WM_COMMAND) {
    uint32_t id = static_cast<uint32_t>(wp) & 0xFFFF;
    struct {
      uint32_t command;
      OpenMode mode;
    } const table[] = {{40010, OpenMode::MediaFile}, {40027, OpenMode::StreamAddress}, {40035, OpenMode::Receive},
                       {40036, OpenMode::Skin},      {40056, OpenMode::AudioFile},     {40040, OpenMode::Playlist}};
    for (const auto& row : table) {
      if (row.command != id) continue;
      calls().clear();
      playlist::OpenCommand(w, row.mode);
      std::vector<std::string> entries;
      for (int32_t i = 0; i < playlist::EntryCount(); ++i) entries.push_back(utf8(playlist::EntryPath(i)));
      snapshots.push_back({id, utf8(plat::wview(engine::session.currentPath)), entries,
                           playlist::state.entries != nullptr, engine::session.startPlaying.load(),
                           engine::session.isStream.load(), calls()});
      return 0;
    }
    // 900 + n: the dialog last showed folder n (so each scene starts where it wants).
    const std::string folders[] = {"media", "audio", "lists", "long/" + std::string(190, 'n')};
    if (id >= 900 && id < 904) setLastFolder(homePath + "/" + folders[id - 900]);
    if (id == 910 && programSettings) programSettings->shuffle = 0;
    return 0;
  }
  if (msg == plat::WM_DESTROY) {
    plat::PostQuitMessage(0);
    return 0;
  }
  return plat::DefWindowProc(w, msg, wp, lp);
}

int sessionMain(const char16_t*) { return lvx::test::runMainWindow(u"PlaylistDialogSession", sessionProc, 220); }

// Pixel-for-pixel comparison with the committed picture; with
// LVX_UPDATE_GOLDEN=1 the committed picture is replaced instead.
void expectGolden(const std::string& shot, const std::string& name) {
  std::string golden = std::string(LVX_SOURCE_DIR) + "/tests/playlist/golden/" + name + ".png";
  const char* update = std::getenv("LVX_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(fs::path(golden).parent_path());
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    return;
  }
  lvx::test::Screenshot actual(shot), expected(golden);
  ASSERT_NE(actual.dc(), nullptr) << "no screenshot " << shot;
  ASSERT_NE(expected.dc(), nullptr) << "no golden picture " << golden << " (run scripts/update-golden)";
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 176; ++x)
      if (plat::GetPixel(actual.dc(), x, y) != plat::GetPixel(expected.dc(), x, y)) {
        if (differing++ == 0) firstX = x, firstY = y;
      }
  EXPECT_EQ(differing, 0) << name << ": " << differing << " pixels differ, the first at " << firstX << ","
                          << firstY;
}

class DialogSessionTest : public PlaylistTest {};

TEST_F(DialogSessionTest, AScriptDrivesTheRealDialogThroughEveryMode) {
  // The program's own window is the main window the script closes.
  plat::DestroyWindow(window);
  window = nullptr;
  homePath = home.path();
  programSettings = &settings;
  snapshots.clear();
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_VIDEOS_DIR", (home.path() + "/media").c_str(), 1);
  setenv("XDG_MUSIC_DIR", (home.path() + "/audio").c_str(), 1);
  setenv("LUMIVEXOR_PROGRAM_DIR", (home.path() + "/prog").c_str(), 1);
  for (const char* f : {"media/a.avi", "media/b.avi", "media/c.divx", "media/notes.txt", "media/Clips/d.avi",
                        "audio/x.mp3", "audio/y.ogg", "audio/z.mp3", "audio/w.wav", "audio/v.avi",
                        "prog/Skins/Blue.vxs", "prog/Skins/Red.vxs", "prog/Skins/Blue.bmp"})
    home.write(f, "x");
  home.write("long/" + std::string(190, 'n') + "/far.mp3", "x");  // a path beyond 199 characters
  home.write("lists/mix.vxl", "/v/one.avi\r\nhttp://radio/two\r\n");
  home.write("lists/mix.m3u", "#EXTM3U\n../audio/x.mp3\n../audio/y.ogg\n");
  // The format key registers mp3 and ogg readers beside the AVI extensions.
  plat::HKEY key = nullptr;
  plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0, nullptr, 0,
                       plat::KEY_WRITE, nullptr, &key, nullptr);
  for (const char16_t* ext : {u"mp3", u"ogg", u"avi"}) {
    const char16_t value[] = u"reader.dll";
    plat::RegSetValueEx(key, ext, 0, plat::REG_SZ, value, sizeof value);
  }
  const char16_t extensions[] = u"*.divx,*.avi,*.mp3,*.ogg";
  plat::RegSetValueEx(key, u"SupportedExtensions", 0, plat::REG_SZ, extensions, sizeof extensions);
  plat::RegCloseKey(key);

  std::string listing = lvx::test::scratchPath("lvx-dialog", "listing.png");
  std::string marked = lvx::test::scratchPath("lvx-dialog", "marked.png");
  std::string address = lvx::test::scratchPath("lvx-dialog", "address.png");
  std::string scriptPath = lvx::test::scratchPath("lvx-dialog", "script.txt");
  {
    std::ofstream out(scriptPath);
    out << "command 40010\n"              // media file: starts in the Videos folder
           "screenshot " << listing << "\n"
           "key down\n"                   // b.avi
           "key enter\n"
           "command 40010\n"              // three files, marked with "0"
           "key 0\n"
           "key down\n"
           "key 0\n"
           "key down\n"
           "key 0\n"
           "screenshot " << marked << "\n"
           "key softleft\n"
           "command 40010\n"              // into a folder, then back up to cancel
           "key up\n"
           "key up\n"
           "key enter\n"
           "key softright\n"
           "command 901\n"
           "command 40056\n"              // audio: a tap marks y.ogg, OK chooses it
           "tap 60 " << 16 + 16 + 3 * 14 + 6 << "\n"
           "tap 20 210\n"
           "command 40036\n"              // skin: the program's Skins folder
           "key down\n"
           "key enter\n"
           "command 902\n"
           "command 40040\n"              // an m3u playlist
           "key enter\n"
           "command 902\n"
           "command 40040\n"              // a vxl playlist
           "key down\n"
           "key enter\n"
           "command 40027\n"              // a typed stream address
           "type http://radio.example/live\n"
           "screenshot " << address << "\n"
           "key enter\n"
           "command 40010\n"              // cancelled
           "key softright\n"
           "command 40035\n"              // receive: no dialog
           "command 903\n"
           "command 40056\n"              // a file whose path does not fit 200 units
           "key enter\n"
           "quit\n";
  }
  std::string scriptArg = "--script=" + scriptPath;
  const char* argv[] = {"lumivexor", "--headless", scriptArg.c_str()};
  int code = plat::runProgram(3, const_cast<char**>(argv), sessionMain);
  EXPECT_EQ(code, 0);
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
  unsetenv("XDG_VIDEOS_DIR");
  unsetenv("XDG_MUSIC_DIR");

  const std::string media = home.path() + "/media", audio = home.path() + "/audio";
  ASSERT_EQ(snapshots.size(), 11u);
  // One media file: no playlist, that file current, startPlaying from autoPlay.
  EXPECT_EQ(snapshots[0].current, media + "/b.avi");
  EXPECT_FALSE(snapshots[0].hasEntries);
  EXPECT_EQ(snapshots[0].startPlaying, 1);
  EXPECT_EQ(snapshots[0].calls, std::vector<std::string>{"stopOrStart"});
  // Three marked files: three entries, the first current.
  EXPECT_EQ(snapshots[1].entries, (std::vector<std::string>{media + "/a.avi", media + "/b.avi", media + "/c.divx"}));
  EXPECT_EQ(snapshots[1].current, media + "/a.avi");
  // Into Clips and cancelled there: nothing changed.
  EXPECT_EQ(snapshots[2].current, media + "/a.avi");
  EXPECT_EQ(snapshots[2].entries, snapshots[1].entries);
  EXPECT_TRUE(snapshots[2].calls.empty());
  // Audio: the tapped file alone (v.avi is not offered; w.wav, registered
  // in the format key, is, in the row above x.mp3).
  EXPECT_EQ(snapshots[3].current, audio + "/y.ogg");
  EXPECT_FALSE(snapshots[3].hasEntries);
  // Skin: applied and laid out; the playlist and the item stay.
  EXPECT_EQ(snapshots[4].calls, (std::vector<std::string>{"ApplySkin " + home.path() + "/prog/Skins/Red.vxs",
                                                          "LayOutPicture", "Repaint 1", "LayOutLists"}));
  EXPECT_EQ(snapshots[4].current, audio + "/y.ogg");
  // The m3u playlist, relative names under its folder.
  EXPECT_EQ(snapshots[5].entries,
            (std::vector<std::string>{home.path() + "/lists/../audio/x.mp3", home.path() + "/lists/../audio/y.ogg"}));
  EXPECT_EQ(snapshots[5].current, home.path() + "/lists/../audio/x.mp3");
  // The vxl playlist.
  EXPECT_EQ(snapshots[6].entries, (std::vector<std::string>{"/v/one.avi", "http://radio/two"}));
  EXPECT_EQ(snapshots[6].current, "/v/one.avi");
  EXPECT_EQ(snapshots[6].isStream, 0);
  // The typed address is a stream.
  EXPECT_EQ(snapshots[7].current, "http://radio.example/live");
  EXPECT_EQ(snapshots[7].isStream, 1);
  EXPECT_FALSE(snapshots[7].hasEntries);
  // Cancelled: nothing changed.
  EXPECT_EQ(snapshots[8].current, "http://radio.example/live");
  EXPECT_TRUE(snapshots[8].calls.empty());
  // Receive.
  EXPECT_EQ(snapshots[9].current, "Broadcast");
  EXPECT_EQ(snapshots[9].startPlaying, 1);

  // The path too long for the name buffer: never truncated, an empty entry
  // and a Load Error naming its start.
  EXPECT_EQ(snapshots[10].current, "");
  EXPECT_EQ(snapshots[10].entries, std::vector<std::string>{""});
  auto shown = boxes.calls();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Load Error");
  std::string text = utf8(shown[0].text);
  EXPECT_EQ(text.rfind("Path too long: " + home.path() + "/long/nnn", 0), 0u) << text;
  EXPECT_EQ(text.find("far.mp3"), std::string::npos);  // beyond the start shown

  expectGolden(listing, "dialog_listing");
  expectGolden(marked, "dialog_marked");
  expectGolden(address, "dialog_address");
  for (const std::string& f : {listing, marked, address, scriptPath}) std::remove(f.c_str());
}

}  // namespace
}  // namespace playlisttest
