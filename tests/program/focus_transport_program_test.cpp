// Through the real player on the headless host: which focus changes pause
// (only another application taking the focus; the player's own dialogs and
// boxes do not, the settings dialogs pause a video by their own rule), Jump
// To going on playing at the new place, Play after a Stop starting the item
// again, the backlight option surviving restarts, and an item resumed
// without auto play waiting paused at its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gdi.h"
#include "tests/program/player_run.h"
#include "tests/support/host_session.h"

namespace lvx::test {
namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class FocusAndTransport : public ::testing::Test {
 protected:
  // 100 s at 10 fps, every frame a key frame: second t is t percent.
  std::string slowClip() {
    std::string clip =
        player.makeMedia("slow.avi", "-f lavfi -i testsrc=size=32x24:rate=10 -t 100 -c:v mpeg4 -g 1 -q:v 31");
    EXPECT_FALSE(clip.empty());
    return clip;
  }
  // Two 3 s songs in a playlist.
  std::string twoSongs() {
    first = player.makeMedia("a.mp3", "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 3 -c:a libmp3lame");
    EXPECT_FALSE(first.empty());
    second = player.file("b.mp3");
    std::system(("cp '" + first + "' '" + second + "'").c_str());
    return player.home().write("two.vxl", first + "\r\n" + second + "\r\n");
  }
  PlayerHome player;
  std::string first, second;
};

TEST_F(FocusAndTransport, JumpToWhilePlayingSeeksAndGoesOnPlaying) {
  std::string clip = slowClip();
  PlayerResult r = player.run("waitlog [Playback] started\ncommand 40055\ntype 75\nkey softleft\nsleep 2000\n"
                              "command 40002\n",
                              {clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The seek itself pauses and resumes around the move; afterwards the item
  // plays: the last word before its end is "resumed".
  size_t end = r.log.find("[End] " + clip + ": stopped");
  ASSERT_NE(end, std::string::npos) << r.log;
  size_t paused = r.log.rfind("[Playback] paused", end), resumed = r.log.rfind("[Playback] resumed", end);
  ASSERT_NE(resumed, std::string::npos) << r.log;
  EXPECT_TRUE(paused == std::string::npos || paused < resumed) << r.log;
  // At 75 s, and two seconds of playing later still further on.
  EXPECT_GE(std::stoi(player.setting("lastPosition")), 76) << r.log;
}

TEST_F(FocusAndTransport, ThePlayersOwnDialogsAndBoxesDoNotPause) {
  std::string list = twoSongs();
  // The file dialog (cancelled), Media Info and the key help while the first
  // song plays: it plays to its end and the second one opens.
  PlayerResult r = player.run("waitlog [Playback] started\nanswer cancel\ncommand 40010\ncommand 40037\n"
                              "command 40039\nwaitlog [Open] " + second + "\ncommand 40002\n",
                              {list});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.log.find("[Playback] paused"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[End] " + first + ": played to its end"), std::string::npos) << r.log;
}

TEST_F(FocusAndTransport, AnotherApplicationTakingTheFocusPausesUntilPlayPressed) {
  std::string list = twoSongs();
  player.writeSettings({{"keepBacklight", "1"}});
  PlayerResult r = player.run("waitlog [Playback] started\ndeactivate\nwaitlog [Playback] paused\nactivate\n"
                              "sleep 4000\nkey enter\nwaitlog [Open] " + second + "\ncommand 40002\n",
                              {list});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Paused once, by the focus loss, with the hold released; getting the
  // focus back does not resume: Action does.
  EXPECT_EQ(count(r.log, "[Playback] paused"), 1u) << r.log;
  size_t paused = r.log.find("[Playback] paused");
  EXPECT_NE(r.log.find("[Backlight] hold released", paused), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[Playback] resumed", paused), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[End] " + first + ": played to its end"), std::string::npos) << r.log;
}

TEST_F(FocusAndTransport, ConfigurePausesAVideoAndItStaysPaused) {
  std::string clip = slowClip();
  PlayerResult r = player.run("waitlog [Playback] started\ncommand 40029\nkey softright\nsleep 3000\ncommand 40002\n",
                              {clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count(r.log, "[Playback] paused"), 1u) << r.log;
  EXPECT_EQ(r.log.find("[Playback] resumed"), std::string::npos) << r.log;
  EXPECT_LE(std::stoi(player.setting("lastPosition")), 1) << r.log;
}

TEST_F(FocusAndTransport, ConfigureLeavesAnAudioOnlyItemPlaying) {
  std::string list = twoSongs();
  PlayerResult r = player.run("waitlog [Playback] started\ncommand 40029\nkey softright\nwaitlog [Open] " + second +
                                  "\ncommand 40002\n",
                              {list});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.log.find("[Playback] paused"), std::string::npos) << r.log;
}

TEST_F(FocusAndTransport, PlayAfterStopStartsTheItemAgainFromItsStart) {
  std::string clip = slowClip();
  // Stop; Next does nothing while the stop holds; Action, key 2, the Play
  // command and a tap on the skin's PlayButton (26, 169, 24 x 14) each
  // start the item again.
  PlayerResult r = player.run("waitlog [Playback] started\nsleep 1500\ncommand 40008\nwaitlog [End]\n"
                              "command 40026\nkey enter\nwaitlog [Playback] started\n"
                              "command 40008\nwaitlog [End]\nkey 2\nwaitlog [Playback] started\n"
                              "command 40008\nwaitlog [End]\ncommand 40004\nwaitlog [Playback] started\n"
                              "command 40008\nwaitlog [End]\ntap 38 176\nwaitlog [Playback] started\n"
                              "command 40002\n",
                              {clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count(r.log, "[Open] " + clip), 5u) << r.log;
  EXPECT_EQ(count(r.log, "[End] " + clip + ": stopped"), 5u) << r.log;
  // Started again from its start: the last run ended near 0 percent.
  EXPECT_LE(std::stoi(player.setting("lastPosition")), 1) << r.log;
}

TEST_F(FocusAndTransport, TheBacklightOptionSurvivesRestartsUnchanged) {
  for (const char* stored : {"1", "0"}) {
    player.writeSettings({{"keepBacklight", stored}});
    for (int run = 0; run < 4; ++run) {
      PlayerResult r = player.run("command 40002\n", {});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(player.setting("keepBacklight"), stored) << "run " << run;
      // The check mark shows the value as loaded.
      EXPECT_NE(r.log.find(std::string("[Option] 40059 ") + (stored[0] == '1' ? "checked" : "unchecked")),
                std::string::npos)
          << r.log;
    }
  }
}

TEST_F(FocusAndTransport, AResumedItemWithoutAutoPlayWaitsPausedAtItsPlace) {
  std::string clip = slowClip();
  player.writeSettings({{"resumeLast", "1"}, {"lastFile", clip}, {"lastPosition", "40"}, {"autoPlay", "0"}});
  std::string shot = player.file("resumed.png");
  PlayerResult r = player.run("waitlog [Playback] paused\nsleep 3000\nscreenshot " + shot + "\ncommand 40002\n", {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.log.find("[Playback] resumed"), std::string::npos) << r.log;
  EXPECT_EQ(player.setting("lastPosition"), "40") << r.log;
  // The still picture of that place is on the screen: the test pattern's
  // colours fill part of the ViewPort.
  Screenshot picture(shot);
  ASSERT_NE(picture.dc(), nullptr);
  int coloured = 0;
  for (int y = 16; y < 160; ++y)
    for (int x = 0; x < 176; ++x) {
      plat::COLORREF c = plat::GetPixel(picture.dc(), x, y);
      int r8 = c & 0xFF, g8 = (c >> 8) & 0xFF, b8 = (c >> 16) & 0xFF;
      if (std::max({r8, g8, b8}) - std::min({r8, g8, b8}) > 100) ++coloured;
    }
  EXPECT_GT(coloured, 100);
}

TEST_F(FocusAndTransport, AWaitForALogLineThatNeverComesGivesUpAndSaysSo) {
  PlayerResult r = player.run("waitlog this text never comes\ncommand 40057\n", {}, {"--time-scale=1000"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("waitlog gave up after"), std::string::npos) << r.err;
  EXPECT_NE(r.log.find("waitlog gave up after"), std::string::npos) << r.log;
}

}  // namespace
}  // namespace lvx::test
