// The real player's command-line forms: the skin override with and without a
// file (and the end of the program after the file), playlists with a start
// entry, paths that contain the option texts, and texts too long to use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/program/player_run.h"

namespace lvx::test {
namespace {

const char* kShortClip = "-f lavfi -i testsrc=size=96x64:rate=10 -t 0.5 -c:v mpeg4 -q:v 4";

// The search resumes one character after each hit, so overlapping matches count too.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ProgramCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test makes its own clip of half a second, 5 frames at 10 per second. A failed ffmpeg
    // gives an empty path, and the assertion then keeps the test body from running.
    clip = player.makeMedia("clip.avi", kShortClip);
    ASSERT_FALSE(clip.empty());
    daylight = std::string(LVX_PROGRAM_DIR_FOR_TESTS) + "/Skins/Daylight.vxs";
  }
  // A playlist of `n` copies of the clip, each under its own name.
  std::string playlist(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      // The log names files by path, so separate copies show which entry was opened. Numbering
      // starts at 0, as the start entry on the command line does: 3 copies are entry0 to entry2.
      std::string entry = player.file("entry" + std::to_string(i) + ".avi");
      std::system(("cp '" + clip + "' '" + entry + "'").c_str());
      text += entry + "\r\n";
    }
    return player.home().write("list.vxl", text);
  }
  PlayerHome player;
  std::string clip, daylight;
};

TEST_F(ProgramCommandLine, SkinOverrideWithAFilePlaysItAndEndsTheProgram) {
  // No quit in the script: the program ends itself after the item.
  PlayerResult r = player.run("", {"-ts", daylight, clip});
  // The run waits for the process to end, so reaching this line already shows that the player
  // stopped without being told to by the script.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count(r.log, "[End] " + clip + ": played to its end"), 1) << r.log;
  // The override is not remembered.
  EXPECT_EQ(player.setting("skinPath").find("Daylight"), std::string::npos);
}

TEST_F(ProgramCommandLine, SkinOverrideAloneShowsTheSkinAndPlaysNothing) {
  std::string shot = player.file("daylight.png"), plain = player.file("default.png");
  PlayerResult r = player.run("screenshot " + shot + "\ncommand 40002\n", {"-ts", daylight});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.log.find("[Open]"), std::string::npos) << r.log;
  // Both runs share one home, so this one also shows that the skin given to the first run was not
  // kept for the next start.
  PlayerResult d = player.run("screenshot " + plain + "\ncommand 40002\n", {});
  EXPECT_NE(readText(shot), readText(plain));  // another skin was shown
}

TEST_F(ProgramCommandLine, SkinOptionWithoutASkinFileIsIgnored) {
  // The clip stands where the skin file would, right after the option, and must still be played as
  // the item.
  PlayerResult r = player.run("waitlog [End]\nsleep 300\ncommand 40002\n", {"-ts", clip});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.log.find("[End] " + clip + ": played to its end"), std::string::npos) << r.log;
}

TEST_F(ProgramCommandLine, PlaylistIndexStartsAtThatEntryAndPlaysOnToTheLast) {
  std::string list = playlist(5);
  // The pause after the last entry's end gives a wrongly chosen further entry time to open before
  // the log is counted.
  PlayerResult r = player.run("waitlog [End] " + player.file("entry4.avi") + "\nsleep 300\ncommand 40002\n",
                              {list, "3"}, {"--time-scale=4"});
  EXPECT_EQ(r.exitCode, 0);
  size_t first = r.log.find("[Open] ");
  ASSERT_NE(first, std::string::npos) << r.log;
  // 7 is the length of "[Open] ", so the comparison covers the prefix and the whole path. Looking
  // at the first such line proves where playback began, not merely that entry3 was opened at some
  // point.
  EXPECT_EQ(r.log.compare(first, 7 + player.file("entry3.avi").size(), "[Open] " + player.file("entry3.avi")), 0)
      << r.log;
  EXPECT_EQ(count(r.log, "[Open] "), 2) << r.log;  // entries 3 and 4, then it stops
}

TEST_F(ProgramCommandLine, ThreeEntriesPlayThroughAndStopAfterTheLastOrStartAgainWithRepeat) {
  std::string list = playlist(3);
  PlayerResult r = player.run("waitlog [End] " + player.file("entry2.avi") + "\nsleep 500\ncommand 40002\n",
                              {list}, {"--time-scale=4"});
  EXPECT_EQ(r.exitCode, 0);
  // One end for each entry rules out skipped and repeated ones; the total of three opens below
  // rules out a fourth start that never reached its end.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(count(r.log, "[End] " + player.file("entry" + std::to_string(i) + ".avi") + ": played to its end"), 1)
        << r.log;
  EXPECT_EQ(count(r.log, "[Open] "), 3) << r.log;

  // The second run uses the same home, so it reads this value at its start.
  player.writeSettings({{"repeat", "1"}});
  PlayerResult again = player.run("waitlog [End] " + player.file("entry2.avi") + "\nwaitlog [Open] " +
                                      player.file("entry0.avi") + "\ncommand 40002\n",
                                  {list}, {"--time-scale=4"});
  EXPECT_EQ(again.exitCode, 0);
  // The first open is the normal start and the second comes from going round after entry2, which
  // makes 2.
  EXPECT_EQ(count(again.log, "[Open] " + player.file("entry0.avi")), 2) << again.log;
}

TEST_F(ProgramCommandLine, ASingleFileWithRepeatPlaysAgainAndWithoutItStops) {
  player.writeSettings({{"repeat", "1"}});
  PlayerResult again = player.run("waitlog [End] " + clip + "\nwaitlog [Open] " + clip + "\ncommand 40002\n", {clip});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(count(again.log, "[Open] " + clip), 2) << again.log;

  // The home still holds the settings of the run before, so repeat has to be turned off
  // explicitly.
  player.writeSettings({{"repeat", "0"}});
  // After the only end the script waits on, so that a repeat would show up as a second open.
  PlayerResult once = player.run("waitlog [End] " + clip + "\nsleep 1000\ncommand 40002\n", {clip});
  EXPECT_EQ(once.exitCode, 0);
  EXPECT_EQ(count(once.log, "[Open] " + clip), 1) << once.log;
}

TEST_F(ProgramCommandLine, AFileDroppedOnTheWindowPlaysAsASingleFile) {
  // With two entries, one is still left to open after the drop if the playlist were not given up.
  std::string list = playlist(2);
  std::string other = player.file("dropped.avi");
  std::system(("cp '" + clip + "' '" + other + "'").c_str());
  // Dropped while the playlist plays: the playback stops and the dropped
  // file plays on its own, the playlist gone.
  // On a busy machine the first entry may end (and the second open) before
  // the drop arrives; either way nothing of the playlist opens after the
  // dropped file, which plays to its end.
  PlayerResult r = player.run("waitlog [Open] " + player.file("entry0.avi") + "\ndrop " + other +
                                  "\nwaitlog [End] " + other + "\nsleep 1000\ncommand 40002\n",
                              {list});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.log.find("[End] " + other + ": played to its end"), std::string::npos) << r.log;
  size_t dropped = r.log.find("[Open] " + other);
  ASSERT_NE(dropped, std::string::npos) << r.log;
  // The search starts at the dropped file's line, and the shared prefix "entry" catches either
  // playlist entry. Opens before the drop are allowed.
  EXPECT_EQ(r.log.find("[Open] " + player.file("entry"), dropped), std::string::npos) << r.log;
  // Starting one character further skips the dropped file's own line, so even a second open of
  // that same file would fail here.
  EXPECT_EQ(r.log.find("[Open] ", dropped + 1), std::string::npos) << "only the dropped file after the drop\n" << r.log;
  EXPECT_EQ(player.setting("lastFile"), other);
}

TEST_F(ProgramCommandLine, AnM3uPlaylistPlaysItsEntriesFromTheNamedOne) {
  std::string list = playlist(3);
  // The entries mix bare names with one absolute path. The player inherits the test's working
  // directory, not the playlist's folder, so bare names have to be resolved against the playlist.
  // Index 1 means entry1, so the header line is not counted as an entry.
  std::string m3u = player.home().write("list.m3u", "#EXTM3U\nentry0.avi\n" + player.file("entry1.avi") + "\nentry2.avi\n");
  PlayerResult r = player.run("waitlog [End] " + player.file("entry2.avi") + "\ncommand 40002\n", {m3u, "1"},
                              {"--time-scale=4"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.log.find("Video Error"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("[Open] " + player.file("entry0.avi")), std::string::npos) << r.log;
  size_t one = r.log.find("[Open] " + player.file("entry1.avi"));
  ASSERT_NE(one, std::string::npos) << r.log;
  // Searching from entry1's open onwards proves the order: entry2 ended after entry1 had started.
  EXPECT_NE(r.log.find("[End] " + player.file("entry2.avi") + ": played to its end", one), std::string::npos) << r.log;
}

TEST_F(ProgramCommandLine, ARelativePathIsRememberedAbsolute) {
  namespace fs = std::filesystem;
  // The child keeps the test's working directory, so a path relative to it names the same clip in
  // the player.
  std::string relative = fs::relative(clip, fs::current_path()).string();
  ASSERT_NE(relative.front(), '/');
  PlayerResult r = player.run("waitlog [End]\ncommand 40002\n", {relative});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.log.find(": played to its end"), std::string::npos) << r.log;
  std::string saved = player.setting("lastFile");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.front(), '/') << saved;
  // Compares the files themselves rather than the spelling, so a saved path written differently
  // still passes if it leads to the clip.
  EXPECT_TRUE(fs::equivalent(saved, clip)) << saved;
}

TEST_F(ProgramCommandLine, APathContainingAnOptionTextIsTakenAsTheOption) {
  // ".vxl" inside a folder name: a playlist that cannot be read.
  std::string folder = player.file("lists.vxl.d");
  // The path is cut right after ".vxl": ".../lists.vxl.d/clip.avi" becomes ".../lists.vxl", the
  // name the message must show. Neither the folder nor that file is created.
  PlayerResult r = player.run("command 40002\n", {folder + "/clip.avi"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.log.find("[MessageBox] Load Error: The playlist " + player.file("lists.vxl") + " cannot be read."),
            std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("[Open]"), std::string::npos);
}

TEST_F(ProgramCommandLine, AnUnreadablePlaylistSaysSoOnceAndPlaysNothing) {
  // The wait leaves time for a second box or a late open, which the checks below would then find.
  PlayerResult r = player.run("sleep 1500\ncommand 40002\n", {player.file("missing.vxl")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(count(r.log, "[MessageBox] Load Error"), 1) << r.log;
  EXPECT_EQ(r.log.find("[Open]"), std::string::npos);
}

TEST_F(ProgramCommandLine, APathTooLongIsRefusedWithItsStart) {
  // The path has 235 characters: the slash, 230 times x and the extension. The check below matches
  // only the first few, since the message shows just the start.
  std::string longPath = "/" + std::string(230, 'x') + ".avi";
  PlayerResult r = player.run("sleep 1500\ncommand 40002\n", {longPath});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.log.find("[MessageBox] Load Error: The command line names a file too long to open: /xxxx"),
            std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("[Open]"), std::string::npos);
  // Counts boxes of every title, so a second complaint about the same path under another heading
  // would fail too.
  EXPECT_EQ(count(r.log, "[MessageBox]"), 1) << r.log;
}

TEST_F(ProgramCommandLine, EveryEntryFailingStopsWithOneBox) {
  // Neither file is created, so both entries fail to open and the list runs out without anything
  // having played.
  std::string list = player.home().write("bad.vxl", player.file("a.avi") + "\r\n" + player.file("b.avi") + "\r\n");
  // The script waits for the box itself, then a little longer, so that a second round through the
  // list could still add another box to the count.
  PlayerResult r = player.run("waitlog No entry of the playlist\nsleep 300\ncommand 40002\n", {list},
                              {"--time-scale=20"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(count(r.log, "[MessageBox] Load Error: No entry of the playlist could be played."), 1) << r.log;
}

TEST_F(ProgramCommandLine, OnlyLowerCaseHttpIsAStream) {
  // Nothing listens on port 9: both fail, but only "http://" goes to the
  // stream reader; "HTTP://" is a local file name for the built-in reader.
  PlayerResult lower = player.run("sleep 2500\ncommand 40002\n", {"http://127.0.0.1:9/a.avi"});
  PlayerResult upper = player.run("sleep 2500\ncommand 40002\n", {"HTTP://127.0.0.1:9/a.avi"});
  EXPECT_EQ(lower.exitCode, 0);
  EXPECT_EQ(upper.exitCode, 0);
  // The two addresses differ only in the case of the scheme, so the reader named in the log
  // depends on that alone.
  EXPECT_NE(lower.log.find("[Open] http://127.0.0.1:9/a.avi"), std::string::npos) << lower.log;
  EXPECT_EQ(lower.log.find("by built-in AVI reader"), std::string::npos) << lower.log;
  EXPECT_NE(upper.log.find("[Open] HTTP://127.0.0.1:9/a.avi: could not be opened by built-in AVI reader"),
            std::string::npos) << upper.log;
}

}  // namespace
}  // namespace lvx::test
