// The keypad through the real player on the headless host: the volume keys
// and mute with the device volume kept at exit, the key lock, the seek keys
// at their edges, and Left and Right moving through a playlist or changing
// the brightness of a playing video.
#include <gtest/gtest.h>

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

std::string hexWord(uint32_t level) {
  uint32_t channel = level * 65535u / 100u;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", channel * 65537u);
  return text;
}

class Keypad : public ::testing::Test {
 protected:
  // The volume saved at exit after the script's keys from a start volume.
  std::string volumeAfter(const std::string& startVolume, const std::string& keys) {
    player.writeSettings({{"volume", startVolume}});
    PlayerResult r = player.run(keys + "command 40002\n", {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return player.setting("volume");
  }
  PlayerHome player;
};

TEST_F(Keypad, VolumeKeysStepByFivePercentInBothChannels) {
  EXPECT_EQ(volumeAfter("0xFFFFFFFF", "key up\n"), "0xFFFFFFFF") << "at the top Up stays there";
  EXPECT_EQ(volumeAfter("0xFFFFFFFF", "key down\n"), hexWord(95));
  // Held at 98 %: auto-repeated presses act as presses and stop at 100.
  EXPECT_EQ(volumeAfter(hexWord(98), "keydown up\nkeydown up\nkeydown up\nkeyup up\n"), "0xFFFFFFFF");
  EXPECT_EQ(volumeAfter(hexWord(3), "key down\n"), "0x00000000");
  // Space is no volume key; 4 has no action.
  EXPECT_EQ(volumeAfter(hexWord(50), "key 4\n"), hexWord(50));
}

TEST_F(Keypad, MuteWritesZeroKeepsTheBarMovingAndUnmutingTakesTheBarsLevel) {
  // Unmuting sets the level the bar shows (placed at start-up, moved by the keys).
  EXPECT_EQ(volumeAfter("0xFFFFFFFF", "command 40038\ncommand 40038\n"), "0xFFFFFFFF");
  // Down twice from 100: 95, then 94 - 5 = 89 (the level read back from
  // 95 % truncates to 94), which puts the 6-wide button 35 pixels into the
  // 46-wide bar; unmuting reads 35 x 100 / 40 = 87 back from the bar.
  EXPECT_EQ(volumeAfter("0xFFFFFFFF", "key down\nkey down\ncommand 40038\ncommand 40038\n"), hexWord(87));
  // A run that ends muted stores volume 0 for the next run.
  EXPECT_EQ(volumeAfter("0xFFFFFFFF", "command 40038\n"), "0x00000000");
}

TEST_F(Keypad, TheKeyLockIgnoresEveryKeyButTwoWhichReleasesItWithoutPausing) {
  std::string clip = player.makeMedia("clip.avi", "-f lavfi -i testsrc=size=96x72:rate=10 -t 3 -c:v mpeg4 -q:v 8");
  ASSERT_FALSE(clip.empty());
  player.writeSettings({{"volume", "0xFFFFFFFF"}});
  PlayerResult r = player.run("waitlog [Open]\ncommand 40061\nkey enter\nkey up\nkey down\nkey down\nkey 5\nkey 2\n"
                              "waitlog [End]\ncommand 40002\n",
                              {clip}, {"--time-scale=4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Neither Action nor 5 stopped or paused it, and 2 did not pause it: it ran to its end.
  EXPECT_NE(r.log.find("[End] " + clip + ": played to its end"), std::string::npos) << r.log;
  EXPECT_EQ(player.setting("volume"), "0xFFFFFFFF") << "Up and Down were ignored";
  EXPECT_NE(r.log.find("[Option] 40061 checked"), std::string::npos);
  EXPECT_NE(r.log.find("[Option] 40061 unchecked"), std::string::npos);
}

// A video of 1000 frames, each a key frame, paused just after its start:
// each seek lands on its percentage, and the paused picture shown there
// moves the position on by one frame (0.1 %). The position kept at exit is
// where the keys took it. (The exact edges, 9.9, 10.0 and 90.0 %, are the
// seek-key table's unit test.)
class SeekKeys : public Keypad {
 protected:
  int positionAfter(const std::string& keys) {
    PlayerResult r = player.run("waitlog [Playback] started\nkey enter\nwaitlog [Playback] paused\n" + keys +
                                    "command 40002\n",
                                {clip});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(count(r.log, "[Playback] resumed"), 0u) << "the seeks were made paused";
    return std::stoi(player.setting("lastPosition"));
  }
  void SetUp() override {
    clip = player.makeMedia("intra.avi", "-f lavfi -i testsrc=size=32x24:rate=10 -t 100 -c:v mpeg4 -g 1 -q:v 31");
    ASSERT_FALSE(clip.empty());
  }
  std::string clip;
};

TEST_F(SeekKeys, TenPercentStepsAndTheirEnds) {
  const std::string three = "key 3\nkey 3\nkey 3\n";
  EXPECT_EQ(positionAfter(three), 30);
  EXPECT_EQ(positionAfter(three + "key 1\n"), 20);
  EXPECT_EQ(positionAfter("key 1\n"), 0) << "below 10 % key 1 goes to 0";
  EXPECT_EQ(positionAfter("key 3\nkey 1\n"), 0) << "at 10.1 % key 1 goes to 0";
  const std::string nine = three + three + three;
  EXPECT_EQ(positionAfter(nine), 90);
  EXPECT_EQ(positionAfter(nine + "key 3\n"), 95) << "above 90 % key 3 goes to 95";
  EXPECT_EQ(positionAfter(nine + "key 3\nkey 3\n"), 95);
}

TEST_F(Keypad, LeftAndRightMoveThroughThePlaylistOnAudio) {
  std::string a = player.makeMedia("a.mp3", "-f lavfi -i sine=frequency=300:duration=20 -c:a libmp3lame");
  std::string b = player.makeMedia("b.mp3", "-f lavfi -i sine=frequency=500:duration=20 -c:a libmp3lame");
  std::string c = player.makeMedia("c.mp3", "-f lavfi -i sine=frequency=700:duration=20 -c:a libmp3lame");
  ASSERT_FALSE(a.empty() || b.empty() || c.empty());
  std::string list = player.home().write("three.vxl", a + "\r\n" + b + "\r\n" + c + "\r\n");
  // Right steps on; Left steps back (from the last entry the end-of-item
  // rule would not step back without repeat, so it is pressed on the second).
  PlayerResult r = player.run("waitlog [Open] " + a + "\nkey right\nwaitlog [Open] " + b + "\nkey right\nwaitlog [Open] " +
                                  c + "\ncommand 40002\n",
                              {list});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t first = r.log.find("[Open] " + a), second = r.log.find("[Open] " + b), third = r.log.find("[Open] " + c);
  ASSERT_NE(third, std::string::npos) << r.log;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  PlayerResult back = player.run("waitlog [Open] " + a + "\nkey right\nwaitlog [Open] " + b + "\nkey left\nwaitlog [Open] " +
                                     a + "\ncommand 40002\n",
                                 {list});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(count(back.log, "[Open] " + a), 2u) << back.log;
  EXPECT_EQ(player.setting("brightness"), "0") << "no video: the brightness stays";
}

TEST_F(Keypad, RightOnAPlayingVideoDrawsTheNextFrameBrighter) {
  std::string clip = player.makeMedia("gray.avi", "-f lavfi -i color=c=0x606060:size=96x72:rate=10 -t 30 -c:v mpeg4 -q:v 2");
  ASSERT_FALSE(clip.empty());
  std::string before = player.file("before.png"), after = player.file("after.png"),
              darker = player.file("darker.png");
  PlayerResult r = player.run("waitlog [Playback] started\nsleep 600\nscreenshot " + before + "\nkey right\nkey right\nkey right\n"
                                  "sleep 600\nscreenshot " + after + "\nkey left\nkey left\nkey left\nkey left\n"
                                  "key left\nkey left\nsleep 600\nscreenshot " + darker + "\ncommand 40002\n",
                              {clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(player.setting("brightness"), "-30");
  EXPECT_EQ(count(r.log, "[Open]"), 1u) << "with video Left and Right do not step the playlist";
  Screenshot a(before), b(after), d(darker);
  ASSERT_TRUE(a.dc() && b.dc() && d.dc());
  // The middle of the picture (the layout centres it in the ViewPort).
  auto green = [](const Screenshot& s) {
    int64_t sum = 0;
    for (int y = 60; y < 80; ++y)
      for (int x = 78; x < 98; ++x) sum += plat::GetGValue(plat::GetPixel(s.dc(), x, y));
    return sum / 400;
  };
  EXPECT_GT(green(b), green(a) + 20) << "+30 brightness";
  EXPECT_LT(green(d), green(a) - 20) << "-30 brightness";
}

}  // namespace
}  // namespace lvx::test
