// The open command in its six modes, with a scripted stand-in for the
// file-name dialog that records what it was asked and answers as told.
#include "engine/state.h"
#include "platform/device.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "playlist/open_command.h"
#include "playlist/playlist_file.h"
#include "tests/playlist/fixture.h"

namespace playlisttest {
namespace {

using playlist::OpenMode;
using playlist::state;

// The first three fields are the answer a test prepares, the rest is what the fake dialog saw. The
// start value -1 of urlFlag lets a dialog that never ran be told from one called with 0.
struct DialogScript {
  int32_t result = 0;
  std::string name;
  std::string list;  // CR LF text handed back as the list (empty: none)
  // What the command asked.
  int calls = 0;
  std::string filter, folder;
  int32_t capacity = 0, option = 0, urlFlag = -1;
  bool buttonShown = false;
  int released = 0;
} script;

// Stands in for the file-name dialog: it records its arguments in the script, copies the prepared
// name into the caller's buffer, hands out a list if there is one, and returns the prepared
// result.
int32_t fakeDialog(plat::HWND, const char16_t* filter, const char16_t* folder, char16_t* name, int32_t capacity,
                   char16_t** list, int32_t option, int32_t urlFlag) {
  ++script.calls;
  script.filter = utf8(filter ? filter : u"");
  // A null folder is recorded as "(none)", so a test can tell it from an empty string.
  script.folder = folder ? utf8(folder) : "(none)";
  script.capacity = capacity;
  script.option = option;
  script.urlFlag = urlFlag;
  // Sampled during the call because the command has hidden the button again by the time it
  // returns; a test could not see this state afterwards.
  script.buttonShown = plat::inputPanelButtonVisible();
  plat::wcopy(name, static_cast<size_t>(capacity), wide(script.name));
  // Without a prepared list the caller's pointer is left untouched.
  if (!script.list.empty()) {
    // The array has one extra element for the terminator and passes to the caller, who must give
    // it back through fakeRelease, where delete[] matches this new[].
    plat::WString text = wide(script.list);
    *list = new char16_t[text.size() + 1];
    std::copy(text.begin(), text.end(), *list);
    (*list)[text.size()] = 0;
  }
  return script.result;
}
void fakeRelease(char16_t* list) {
  ++script.released;
  delete[] list;
}

// Adds the scripted dialog to the playlist bench. A test calls answer, runs OpenCommand, then
// compares the script, the playlist, the session and the recorded calls.
class OpenCommandTest : public PlaylistTest {
 protected:
  void SetUp() override {
    PlaylistTest::SetUp();
    // The script is a file-level object, so counts and answers from the test before would
    // otherwise carry over.
    script = DialogScript{};
    playlist::setFileNameDialogForTests(fakeDialog, fakeRelease);
    plat::resetDeviceForTest();
    // No "SupportedExtensions" (the bundled registry has one): the filter
    // stays the built-in one unless a test sets it.
    plat::HKEY key = nullptr;
    // Opens the key only if it exists; when that fails there is no value to remove.
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0, plat::KEY_WRITE,
                           &key) == plat::ERROR_SUCCESS) {
      plat::RegDeleteValue(key, u"SupportedExtensions");
      plat::RegCloseKey(key);
    }
  }
  void TearDown() override {
    playlist::setFileNameDialogForTests(nullptr, nullptr);
    PlaylistTest::TearDown();
  }
  // Replaces only the answer. The records stay, so calls and released keep adding up when a test
  // runs the command several times.
  void answer(int32_t result, std::string name, std::string list = "") {
    script.result = result;
    script.name = std::move(name);
    script.list = std::move(list);
  }
  // A playlist of two entries, playing the second, as a baseline.
  void existingPlaylist() {
    load("/old/one.avi\r\n/old/two.avi\r\n");
    // Stepping from index 0 makes entry 1 current and also sets startPlaying to 1. The calls made
    // by loading are then dropped, so a test sees only those of the command.
    state.index.store(0);
    playlist::Advance(1);
    calls().clear();
  }
};

TEST_F(OpenCommandTest, OneMediaFileEmptiesThePlaylistAndBecomesCurrent) {
  existingPlaylist();
  // The baseline left startPlaying at 1, so the 0 expected below shows that the command replaced
  // it with autoPlay.
  settings.autoPlay = 0;
  settings.openDialogOption = 7;
  answer(1, "/films/movie.avi");
  playlist::OpenCommand(window, OpenMode::MediaFile);
  EXPECT_EQ(script.filter, "*.divx,*.avi");
  EXPECT_EQ(script.folder, "(none)");
  EXPECT_EQ(script.capacity, 200);
  EXPECT_EQ(script.option, 7);
  EXPECT_EQ(script.urlFlag, 0);
  EXPECT_TRUE(script.buttonShown);
  EXPECT_FALSE(plat::inputPanelButtonVisible());
  // A single file is held as no entries with last and index both 0, unlike an empty playlist,
  // where last is -1.
  EXPECT_EQ(state.entries, nullptr);
  EXPECT_EQ(state.last.load(), 0);
  EXPECT_EQ(state.index.load(), 0);
  EXPECT_EQ(current(), "/films/movie.avi");
  EXPECT_EQ(engine::session.startPlaying.load(), 0);
  EXPECT_EQ(engine::session.isStream.load(), 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"stopOrStart"});
}

TEST_F(OpenCommandTest, ThreeFilesBuildAPlaylistAndTheListIsReleasedByItsLibrary) {
  // With several files the name stays empty and the paths arrive in the list, one per CR LF line;
  // the result is 3, the number of files.
  answer(3, "", "/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
  playlist::OpenCommand(window, OpenMode::AudioFile);
  EXPECT_EQ(script.filter, "AUDIO");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
  EXPECT_EQ(state.index.load(), 0);
  EXPECT_EQ(current(), "/m/a.mp3");
  EXPECT_EQ(engine::session.startPlaying.load(), 1);  // autoPlay
  EXPECT_EQ(script.released, 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Clear", "Add /m/a.mp3", "Add /m/b.mp3", "Add /m/c.mp3",
                                               "stopOrStart"}));
}

TEST_F(OpenCommandTest, ThreeFilesWithShuffleMakeARandomOneCurrent) {
  settings.shuffle = 1;
  settings.autoPlay = 0;
  static std::vector<int32_t> values;
  // Each draw r picks old entry 3 * r / 32767, truncated: 98298 / 32767 gives 2, 0 gives 0, and
  // 48000 / 32767 gives 1. The new order is therefore c, a, b.
  values = {32766, 0, 16000};  // k = 2, 0, 1
  static size_t next;
  next = 0;
  // Static locals need no capture, so the lambda can still convert to a plain function pointer.
  // The remainder keeps the position inside the three values however many draws are made.
  playlist::setRandomSourceForTests([] { return values[next++ % values.size()]; });
  answer(3, "", "/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
  playlist::OpenCommand(window, OpenMode::MediaFile);
  EXPECT_EQ(paths(), (std::vector<std::string>{"/m/c.mp3", "/m/a.mp3", "/m/b.mp3"}));
  EXPECT_EQ(current(), "/m/c.mp3");
  EXPECT_EQ(engine::session.startPlaying.load(), 0);  // autoPlay, not the step's 1
  EXPECT_EQ(refreshesPosted(), 1);
}

TEST_F(OpenCommandTest, ASkinIsAppliedAndLaidOutLeavingPlaylistAndPlaybackAlone) {
  existingPlaylist();
  answer(1, "/skins/Blue.vxs");
  playlist::OpenCommand(window, OpenMode::Skin);
  EXPECT_EQ(script.filter, "*.vxs");
  EXPECT_EQ(script.folder, utf8(plat::fromUtf8(plat::programDir())) + "/Skins/");
  // Comparing the whole list fixes the order, with the skin applied before the layout and the
  // repaint between the two layout steps. It also shows that neither "Clear" nor "stopOrStart" was
  // asked for.
  EXPECT_EQ(calls(), (std::vector<std::string>{"ApplySkin /skins/Blue.vxs", "LayOutPicture", "Repaint 1",
                                               "LayOutLists"}));
  EXPECT_EQ(paths(), (std::vector<std::string>{"/old/one.avi", "/old/two.avi"}));
  EXPECT_EQ(current(), "/old/two.avi");
  EXPECT_FALSE(plat::inputPanelButtonVisible());
}

TEST_F(OpenCommandTest, PlaylistFilesInBothFormats) {
  std::string vxl = home.write("lists/mix.vxl", "/x/one.ogg\r\nhttp://radio/a\r\n");
  // The lines starting with # and the empty line give no entries, both LF and CR LF end a line,
  // and a relative path is joined to the folder of the list file.
  std::string m3u = home.write("lists/mix.m3u", "#EXTM3U\n#EXTINF:1,One\nsongs/one.mp3\n\n/abs/two.ogg\r\n");
  answer(1, vxl);
  playlist::OpenCommand(window, OpenMode::Playlist);
  EXPECT_EQ(script.filter, "VXL");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/x/one.ogg", "http://radio/a"}));
  EXPECT_EQ(current(), "/x/one.ogg");
  answer(1, m3u);
  playlist::OpenCommand(window, OpenMode::Playlist);
  EXPECT_EQ(paths(), (std::vector<std::string>{home.path() + "/lists/songs/one.mp3", "/abs/two.ogg"}));
  EXPECT_EQ(current(), home.path() + "/lists/songs/one.mp3");
}

TEST_F(OpenCommandTest, APlaylistThatCannotBeReadSaysSoAndKeepsThePlaylist) {
  existingPlaylist();
  // Nothing was written under this name, so the read fails.
  answer(1, home.path() + "/gone.vxl");
  playlist::OpenCommand(window, OpenMode::Playlist);
  auto shown = boxes.calls();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Load Error");
  EXPECT_NE(utf8(shown[0].text).find("gone.vxl"), std::string::npos);
  EXPECT_EQ(paths(), (std::vector<std::string>{"/old/one.avi", "/old/two.avi"}));
  EXPECT_EQ(current(), "/old/two.avi");
  // No "Clear" and no "stopOrStart": the failure leaves the shown list and playback as they were.
  EXPECT_TRUE(calls().empty());
}

TEST_F(OpenCommandTest, ATypedAddressIsAStreamOnlyWithHttp) {
  struct Case {
    const char* typed;
    uint8_t stream;
  } cases[] = {{"http://host:8000/live", 1}, {"/local/file.avi", 0}, {"HTTP://host/x", 0}, {"ftp://h/x", 0}};
  // The stream case comes first, so the later cases also check that isStream goes back to 0.
  for (const Case& c : cases) {
    answer(1, c.typed);
    playlist::OpenCommand(window, OpenMode::StreamAddress);
    EXPECT_EQ(script.urlFlag, 1);
    EXPECT_EQ(script.filter, "*.divx,*.avi");
    EXPECT_EQ(current(), c.typed);
    EXPECT_EQ(engine::session.isStream.load(), c.stream) << c.typed;
  }
}

TEST_F(OpenCommandTest, ACancelledDialogChangesNothing) {
  existingPlaylist();
  // The baseline set this to 1; from 0, a start wrongly caused by the cancelled dialog would show.
  engine::session.startPlaying.store(0);
  answer(0, "");
  playlist::OpenCommand(window, OpenMode::MediaFile);
  EXPECT_EQ(script.calls, 1);
  EXPECT_EQ(paths(), (std::vector<std::string>{"/old/one.avi", "/old/two.avi"}));
  EXPECT_EQ(current(), "/old/two.avi");
  EXPECT_EQ(engine::session.startPlaying.load(), 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(plat::inputPanelButtonVisible());
}

TEST_F(OpenCommandTest, ReceiveOpensNoDialogAndPlaysTheBroadcast) {
  existingPlaylist();
  // With autoPlay and startPlaying both 0, the 1 expected below can only come from the Receive
  // mode itself.
  settings.autoPlay = 0;
  engine::session.startPlaying.store(0);
  playlist::OpenCommand(window, OpenMode::Receive);
  EXPECT_EQ(script.calls, 0);
  EXPECT_EQ(current(), "Broadcast");
  EXPECT_EQ(engine::session.startPlaying.load(), 1);
  EXPECT_EQ(engine::session.isStream.load(), 0);
  EXPECT_EQ(state.last.load(), 0);
  EXPECT_EQ(state.index.load(), 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"stopOrStart"});
  EXPECT_FALSE(plat::inputPanelButtonVisible());
}

TEST_F(OpenCommandTest, SupportedExtensionsReplacesTheFilterWhole) {
  plat::HKEY key = nullptr;
  // SetUp only opens an existing key, so the test creates it in case it is not there.
  ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0, nullptr, 0,
                                 plat::KEY_WRITE, nullptr, &key, nullptr),
            plat::ERROR_SUCCESS);
  const char16_t value[] = u"*.mkv,*.mp3";
  // The size is in bytes and includes the terminator: 12 characters of 2 bytes, 24 in all.
  plat::RegSetValueEx(key, u"SupportedExtensions", 0, plat::REG_SZ, value, sizeof value);
  plat::RegCloseKey(key);
  for (OpenMode mode : {OpenMode::MediaFile, OpenMode::StreamAddress}) {
    // Cancelling is enough, since the filter is recorded before the dialog answers.
    answer(0, "");
    playlist::OpenCommand(window, mode);
    EXPECT_EQ(script.filter, "*.mkv,*.mp3");
  }
  answer(0, "");
  playlist::OpenCommand(window, OpenMode::AudioFile);
  EXPECT_EQ(script.filter, "AUDIO");
  // The value fills the 400-byte filter buffer at most: 199 characters are
  // taken, a longer value is never cut short (the built-in filter stays).
  for (auto [length, taken] : {std::pair{199, true}, {200, false}}) {
    // The prefix has 5 characters, so the padding brings the value to exactly the wanted length.
    // With its terminator, 199 characters take 400 bytes and just fit, while 200 take 402.
    plat::WString longValue = u"*.avi" + plat::WString(static_cast<size_t>(length) - 5, u'x');
    ASSERT_EQ(plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0,
                                 plat::KEY_WRITE, &key),
              plat::ERROR_SUCCESS);
    plat::RegSetValueEx(key, u"SupportedExtensions", 0, plat::REG_SZ, longValue.c_str(),
                        static_cast<plat::DWORD>((longValue.size() + 1) * sizeof(char16_t)));
    plat::RegCloseKey(key);
    answer(0, "");
    playlist::OpenCommand(window, OpenMode::MediaFile);
    EXPECT_EQ(script.filter, taken ? utf8(longValue) : "*.divx,*.avi") << length;
  }
}

TEST_F(OpenCommandTest, AChosenPathTooLongForTheBufferIsNeverTruncated) {
  // 6 + 220 + 9 makes 235 characters, more than the 200 the name buffer holds.
  std::string longPath = "/deep/" + std::string(220, 'd') + "/song.mp3";
  answer(1, "", longPath + "\r\n");  // the dialog's form for a name that does not fit
  playlist::OpenCommand(window, OpenMode::AudioFile);
  // The entry is stored empty rather than cut, so no wrong path becomes current; the message shows
  // the start of the real one.
  EXPECT_EQ(current(), "");
  auto shown = boxes.calls();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Load Error");
  EXPECT_NE(utf8(shown[0].text).find("/deep/ddd"), std::string::npos);
  // The list is given back even though its only path could not be used.
  EXPECT_EQ(script.released, 1);
}

}  // namespace
}  // namespace playlisttest
