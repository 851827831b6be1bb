// The menu commands through the real player on the headless host: the
// boxes (Media Info with both formats, the key help, About), the options and
// their check marks with the backlight hold, the key lock, Stop then Next,
// fast forward on an audio-only item and Play ALL with nothing to play.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "skin/skin.h"
#include "tests/program/player_run.h"
#include "tests/support/golden.h"
#include "tests/support/host_session.h"

namespace lvx::test {
namespace {

// The log lines that start with one of the prefixes, in order.
std::vector<std::string> linesOf(const std::string& log, const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(at, end - at);
    for (const std::string& p : prefixes)
      if (line.rfind(p, 0) == 0) out.push_back(line);
    at = end + 1;
  }
  return out;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Commands : public ::testing::Test {
 protected:
  PlayerHome player;
};

TEST_F(Commands, MediaInfoShowsBothFormatsWithTheRunningTime) {
  PlayerResult none = player.run("command 40037\ncommand 40002\n", {});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_NE(none.log.find("[MessageBox] Media Info: No file loaded"), std::string::npos) << none.log;

  // 1500 frames at 25 fps.
  std::string clip = player.makeMedia("minute.avi", "-f lavfi -i color=c=gray:size=64x48:rate=25 -t 60 -c:v mpeg4 -q:v 31");
  ASSERT_FALSE(clip.empty());
  PlayerResult video = player.run("waitlog [Open]\ncommand 40037\ncommand 40002\n", {clip});
  ASSERT_EQ(video.exitCode, 0) << video.err;
  EXPECT_NE(video.log.find("Media Info: File Name: " + clip + "\r\nResolution: 64 X 48\r\nFrames: 1500\r\nFPS: 25.00\r\n"),
            std::string::npos) << video.log;
  EXPECT_NE(video.log.find("Running Time: 01:00\r\nFourCC: FMP4\r\nAudio Format: 0"), std::string::npos) << video.log;

  // 30 s at 128 kbit/s: 30 x 16000 bytes of audio.
  std::string song = player.makeMedia(
      "song.mp3", "-f lavfi -i sine=frequency=440:sample_rate=16000 -t 30 -ac 1 -c:a libmp3lame -b:a 128k "
                  "-metadata title=Tone -metadata artist=Sine -metadata album=Tests");
  ASSERT_FALSE(song.empty());
  PlayerResult audio = player.run("waitlog [Playback] started\ncommand 40037\ncommand 40002\n", {song});
  ASSERT_EQ(audio.exitCode, 0) << audio.err;
  EXPECT_NE(audio.log.find("Media Info: File Name: " + song +
                           "\r\nTitle: Tone\r\nArtist: Sine\r\nAlbum: Tests\r\nAudio Bitrate: 128Kbps\r\n"
                           "Audio Rate: 16Khz\r\nChannels: 1\r\nRunning Time: 00:30\r\nAudio Format: 85"),
            std::string::npos)
      << audio.log;
}

TEST_F(Commands, KeyHelpAndAboutBoxes) {
  PlayerResult r = player.run("command 40039\ncommand 40030\ncommand 40002\n", {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.log.find("[MessageBox] HELP: KEYS :\r\n\r\nUp/Down : Volume\r\nLeft/Right : Brightness\r\n"
                       "Action/2 : Pause/Play\r\n1/3 : Seek\r\n4/6 : Prev/Next\r\n5 : Stop\r\n"
                       "7 : Backlight On/Off\r\n8 : Zoom\r\n9 : Rotate\n"),
            std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[MessageBox] Lumivexor: Lumivexor " LVX_VERSION_FOR_TESTS "\r\n"), std::string::npos) << r.log;
  for (const char* library : {"FFmpeg", "mpg123", "libvorbis", "SDL2", "FreeType"})
    EXPECT_NE(r.log.find(library), std::string::npos) << library;
}

TEST_F(Commands, BacklightOptionAndItsHoldThroughEveryCommandThatTouchesIt) {
  // Stored set, the option keeps its value and its check mark as the window
  // is made.
  player.writeSettings({{"keepBacklight", "1"}});
  const std::string script =
      "command 40059\n"           // off
      "command 40059\n"           // on again
      "answer cancel\ncommand 40056\n"  // opening an audio file clears it
      "command 40059\n"
      "answer cancel\ncommand 40040\n"  // so does opening a playlist
      "command 40059\n"
      "command 40061\n"           // and locking the keys
      "key 2\n"                   // unlocks
      "command 40061\n"           // locking again with the option clear
      "key 2\n"
      "command 40002\n";
  PlayerResult r = player.run(script, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> expected = {
      "[Option] 40059 checked",                              // creation
      "[Option] 40059 unchecked", "[Option] 40059 checked",  // 40059 twice
      "[Option] 40059 unchecked",                            // Audio File
      "[Option] 40059 checked",   "[Option] 40059 unchecked",  // Playlist
      "[Option] 40059 checked",
      "[Option] 40061 checked",   "[Option] 40059 unchecked",  // KeyLock
      "[Option] 40061 unchecked",                            // key 2
      "[Option] 40061 checked",                              // KeyLock, backlight already clear
      "[Option] 40061 unchecked",
  };
  std::vector<std::string> lines = linesOf(r.log, {"[Option]", "[Backlight]"});
  std::vector<std::string> options;
  for (const std::string& line : lines)
    if (line.rfind("[Option]", 0) == 0) options.push_back(line);
  EXPECT_EQ(options, expected) << r.log;
  // Each change of the option after creation (line 0) switches the hold to
  // match at once.
  for (size_t i = 1; i < lines.size(); ++i) {
    bool on = lines[i] == "[Option] 40059 checked", off = lines[i] == "[Option] 40059 unchecked";
    if (!on && !off) continue;
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i + 1], on ? "[Backlight] hold taken" : "[Backlight] hold released") << "after line " << i;
  }
  EXPECT_EQ(lines.back(), "[Backlight] hold released") << "shutdown releases the hold";
  // Released at the end: the fixed values.
  std::string registry = readText(player.home().config() + "/registry.reg");
  EXPECT_NE(registry.find("\"BatteryTimeout\"=dword:00002710"), std::string::npos) << registry;
  EXPECT_NE(registry.find("\"Mode\"=dword:00000002"), std::string::npos) << registry;
}

TEST_F(Commands, TheViewAndPlaylistOptionsMoveOnlyThroughTheirCommands) {
  PlayerResult r = player.run("command 40049\ncommand 40050\ncommand 40054\ncommand 40054\ncommand 40028\n"
                              "command 40012\ncommand 40053\ncommand 40002\n",
                              {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The backlight option (stored set) shows its mark as the window starts.
  std::vector<std::string> expected = {"[Option] 40059 checked", "[Option] 40049 unchecked",
                                       "[Option] 40050 unchecked", "[Option] 40054 checked",
                                       "[Option] 40054 unchecked", "[Option] 40028 checked",
                                       "[Option] 40012 unchecked", "[Option] 40053 checked"};
  EXPECT_EQ(linesOf(r.log, {"[Option]"}), expected) << r.log;
  EXPECT_EQ(player.setting("showPlaylist"), "0");
  EXPECT_EQ(player.setting("showMediaInfo"), "0");
  EXPECT_EQ(player.setting("repeat"), "0");
  EXPECT_EQ(player.setting("shuffle"), "1");
  EXPECT_EQ(player.setting("filtering"), "0");
  EXPECT_EQ(player.setting("sizeToViewport"), "1");
}

TEST_F(Commands, StopThenNextDoesNothingUntilANewPlaybackStarts) {
  std::string song = player.makeMedia("long.mp3", "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 20 -c:a libmp3lame");
  ASSERT_FALSE(song.empty());
  PlayerResult r = player.run("waitlog [Playback] started\ncommand 40008\nwaitlog [End]\ncommand 40026\ncommand 40032\n"
                              "command 40008\nsleep 500\ncommand 40002\n",
                              {song});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count(r.log, "[Open]"), 1u) << r.log;
  EXPECT_NE(r.log.find("[End] " + song + ": stopped"), std::string::npos) << r.log;
}

TEST_F(Commands, FastForwardOnAnAudioOnlyItemDoesNothingAtAll) {
  std::string song = player.makeMedia("tone.mp3", "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 20 -c:a libmp3lame");
  ASSERT_FALSE(song.empty());
  // Resumed paused (no auto play), so nothing moves on the screen by itself.
  player.writeSettings({{"resumeLast", "1"}, {"lastFile", song}, {"autoPlay", "0"}});
  std::string before = player.file("before.png"), after = player.file("after.png");
  PlayerResult r = player.run("waitlog [Open]\nsleep 1200\nscreenshot " + before + "\ncommand 40016\nsleep 1200\n"
                              "screenshot " + after + "\ncommand 40002\n",
                              {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Screenshot a(before), b(after);
  ASSERT_NE(a.dc(), nullptr);
  ASSERT_NE(b.dc(), nullptr);
  // The FFWDButton of the default skin is not drawn pushed: every pixel stays.
  char16_t path[skin::kSkinPathChars];
  plat::wcopy(path, plat::WView(skin::defaultSkinPath()));
  ASSERT_TRUE(skin::LoadSkin(path));
  const skin::SkinElement ffwd = skin::theSkin.FFWDButton;
  skin::resetSkinForTest();
  ASSERT_GT(ffwd.Width, 0);
  int differing = 0;
  for (int y = ffwd.Top; y < ffwd.Top + ffwd.Height; ++y)
    for (int x = ffwd.Left; x < ffwd.Left + ffwd.Width; ++x)
      if (plat::GetPixel(a.dc(), x, y) != plat::GetPixel(b.dc(), x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(count(r.log, "[Open]"), 1u) << r.log;
}

TEST_F(Commands, PlayAllWithNoAudioFilesSaysSoAndStartsNothing) {
  // Both storage cards are empty folders of the test's home.
  std::string cards = player.file("cards");
  player.home().write("cards/storage/readme.txt", "no audio here");
  player.home().write("cards/sdmmc/picture.jpg", "not audio");
  std::string registry = readText(std::string(LVX_PROGRAM_DIR_FOR_TESTS) + "/default.reg");
  ASSERT_FALSE(registry.empty());
  registry += "\n[HKEY_CURRENT_USER\\software\\Lumivexor\\mounts]\n\"Storage Card\"=\"" + cards +
              "/storage\"\n\"SDMMC Disk\"=\"" + cards + "/sdmmc\"\n";
  player.home().write("config/registry.reg", registry);
  PlayerResult r = player.run("command 40034\nsleep 300\ncommand 40002\n", {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.log.find("[MessageBox] Play ALL: No audio files were found on the storage cards."), std::string::npos)
      << r.log;
  EXPECT_EQ(count(r.log, "[Open]"), 0u) << r.log;

  // With files there, the first of them plays.
  player.home().write("cards/storage/b.txt", "");
  std::string song = player.makeMedia("cards/sdmmc/one.mp3", "-f lavfi -i sine=duration=2 -c:a libmp3lame");
  ASSERT_FALSE(song.empty());
  PlayerResult found = player.run("command 40034\nwaitlog [Open]\ncommand 40002\n", {});
  ASSERT_EQ(found.exitCode, 0) << found.err;
  EXPECT_NE(found.log.find("[Open] \\SDMMC Disk\\one.mp3: "), std::string::npos) << found.log;
}

TEST_F(Commands, PictureSoundAndPlayButtonsFlipTheirOptions) {
  player.writeSettings({{"rotate", "0"}, {"zoom", "0"}, {"equalizerOn", "0"}, {"muted", "0"}});
  PlayerResult r = player.run("command 40005\ncommand 40011\ncommand 40033\ncommand 40033\ncommand 40033\n"
                              "command 40002\n",
                              {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(player.setting("rotate"), "1");
  EXPECT_EQ(player.setting("zoom"), "1");
  EXPECT_EQ(player.setting("equalizerOn"), "1");
  // None of them is a menu option with a check mark.
  EXPECT_EQ(linesOf(r.log, {"[Option]"}), (std::vector<std::string>{"[Option] 40059 checked"}))
      << "only the start's mark of the stored backlight option: " << r.log;

  // The playlist tap's command pauses and resumes a playing item.
  std::string song = player.makeMedia("tap.mp3", "-f lavfi -i sine=duration=20 -c:a libmp3lame");
  ASSERT_FALSE(song.empty());
  PlayerResult tap = player.run("waitlog [Playback] started\ncommand 40004\nwaitlog [Playback] paused\ncommand 40004\n"
                                "waitlog [Playback] resumed\ncommand 40002\n",
                                {song});
  ASSERT_EQ(tap.exitCode, 0) << tap.err;
  EXPECT_NE(tap.log.find("[Playback] resumed"), std::string::npos) << tap.log;
}

TEST_F(Commands, ResumeLastOpensTheLastFileAndReinitRegistryReloadsTheStore) {
  std::string song = player.makeMedia("last.mp3", "-f lavfi -i sine=duration=3 -c:a libmp3lame");
  ASSERT_FALSE(song.empty());
  // "Resume last file" is off: the command opens it all the same.
  player.writeSettings({{"resumeLast", "0"}, {"lastFile", song}, {"shuffle", "0"}});
  PlayerResult r = player.run("command 40057\nwaitlog [Open]\ncommand 40002\n", {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.log.find("[Open] " + song), std::string::npos) << r.log;
  // Without a last file it does nothing.
  player.writeSettings({{"lastFile", ""}});
  PlayerResult none = player.run("command 40057\nsleep 1500\ncommand 40002\n", {});
  EXPECT_EQ(count(none.log, "[Open]"), 0u) << none.log;
  // Shuffle switched on in this run, then the record reloaded from the store
  // (and stored again): the change is gone.
  player.writeSettings({{"shuffle", "0"}, {"repeat", "1"}});
  PlayerResult reinit = player.run("command 40028\ncommand 40058\ncommand 40002\n", {});
  ASSERT_EQ(reinit.exitCode, 0) << reinit.err;
  EXPECT_EQ(player.setting("shuffle"), "0");
  EXPECT_EQ(player.setting("repeat"), "1");
}

// An item with three chapters (a test reader registered for ".chap"): the
// Chapters menu lists chapter 0, 1 and 2 above "(End of List)"; the first
// item, and 40060 + 3 sent bare, seek to chapter 0; the third item (40061,
// the number "KeyLock" also has) seeks to chapter 2 and leaves the key lock
// alone, while a bare 40061 is "KeyLock".
TEST_F(Commands, ChapterItemsAreListedInOrderAndSeekToTheirChapter) {
  std::string registry = readText(std::string(LVX_PROGRAM_DIR_FOR_TESTS) + "/default.reg");
  ASSERT_FALSE(registry.empty());
  registry += "\n[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\format]\n\"chap\"=\"" +
              std::string(LVX_CHAPTER_READER) + "\"\n";
  player.home().write("config/registry.reg", registry);
  std::string item = player.home().write("three.chap", "chapters");
  std::string seeks = player.file("seeks.txt");
  setenv("LVX_TEST_CHAPTER_LOG", seeks.c_str(), 1);
  std::string shot = player.file("chapters.png");
  PlayerResult r = player.run("waitlog [Playback] started\nkey softright\nkey down\nkey right\nscreenshot " + shot +
                                  "\nkey enter\nkey softright\nkey down\nkey right\nkey down\nkey down\nkey enter\n"
                                  "command 40063\ncommand 40061\nkey 2\ncommand 40002\n",
                              {item});
  unsetenv("LVX_TEST_CHAPTER_LOG");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The two menus; behind them the title scrolls with time.
  EXPECT_EQ(compareWithGolden("chapters-menu", shot, GoldenRegion{84, 70, 176, 200}), "");
  EXPECT_EQ(readText(seeks), "SeekChapter 0\nSeekChapter 2\nSeekChapter 0\n") << r.log;
  std::vector<std::string> keyLock = linesOf(r.log, {"[Option] 40061"});
  EXPECT_EQ(keyLock, (std::vector<std::string>{"[Option] 40061 checked", "[Option] 40061 unchecked"})) << r.log;
}

}  // namespace
}  // namespace lvx::test
