// The real lumivexor on the headless host: a command-line AVI plays to its
// end with the default skin, its sound is the file's PCM, the settings are
// saved at Exit and the next start resumes the last file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "skin/layout.h"
#include "skin/skin.h"
#include "tests/program/player_run.h"
#include "tests/support/host_session.h"

namespace lvx::test {
namespace {

// 2 s of a solid red picture (160 x 120, 10 fps) with a 440 Hz tone.
const char* kRedClip =
    "-f lavfi -i color=c=red:size=160x120:rate=10 -f lavfi -i sine=frequency=440:sample_rate=22050 "
    "-t 2 -c:v mpeg4 -q:v 2 -c:a pcm_s16le -ac 1";

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The bounding box of the clearly red pixels of a screenshot.
Box redBox(const Screenshot& shot) {
  Box b;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 176; ++x) {
      plat::COLORREF c = plat::GetPixel(shot.dc(), x, y);
      if (plat::GetRValue(c) > 200 && plat::GetGValue(c) < 60 && plat::GetBValue(c) < 60) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
    }
  return b;
}

// Where the default skin's layout puts a picture of that size.
void expectedOrigin(int16_t width, int16_t height, int* left, int* top) {
  Settings settings{};
  skin::windowLink().settings = &settings;
  char16_t path[skin::kSkinPathChars];
  plat::wcopy(path, plat::WView(skin::defaultSkinPath()));
  ASSERT_TRUE(skin::LoadSkin(path));
  skin::LayOutPicture(width, height);
  *left = skin::layout.pictureLeft.load();
  *top = skin::layout.pictureTop.load();
  skin::windowLink().settings = nullptr;
  skin::resetSkinForTest();
}

class Program : public ::testing::Test {
 protected:
  PlayerHome player;
};

TEST_F(Program, CommandLineAviPlaysToItsEndWithTheDefaultSkinAndSavesAtExit) {
  std::string clip = player.makeMedia("red.avi", kRedClip);
  ASSERT_FALSE(clip.empty());
  // At full volume the device's gain leaves the samples as they are.
  player.writeSettings({{"volume", "0xFFFFFFFF"}});
  std::string shot = player.file("end.png"), wav = player.file("out.wav");
  PlayerResult r = player.run("waitlog [End]\nscreenshot " + shot + "\ncommand 40002\n", {clip},
                              {"--ao=pcm", "--ao-pcm-file=" + wav});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.log.find("[Open] " + clip + ": reader built-in AVI reader; video FMP4 160x120, 20 frames"),
            std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[End] " + clip + ": played to its end; frames shown 20 of 20"), std::string::npos)
      << r.log;

  // The last frame stays where the layout put it, framed by the skin.
  int left = 0, top = 0;
  expectedOrigin(160, 120, &left, &top);
  Screenshot picture(shot);
  ASSERT_NE(picture.dc(), nullptr);
  Box b = redBox(picture);
  EXPECT_EQ(b.left, left);
  EXPECT_EQ(b.top, top);
  EXPECT_EQ(b.right - b.left, 160);
  EXPECT_EQ(b.bottom - b.top, 120);
  // The menu bar at the bottom is the skin's and the platform's, not red.
  EXPECT_LT(b.bottom, 200);

  // The sound is the PCM track from byte 8192 on.
  std::string raw = player.file("track.raw");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + clip + "' -f s16le -acodec copy '" + raw + "'").c_str()), 0);
  std::string track = readText(raw), played = readText(wav);
  ASSERT_GT(track.size(), 8192u);
  ASSERT_GT(played.size(), 44u);
  EXPECT_EQ(played.substr(44), track.substr(8192));

  // Exit saved the file, its position and the device volume.
  EXPECT_EQ(player.setting("lastFile"), clip);
  EXPECT_EQ(player.setting("lastPosition"), "100");
  EXPECT_EQ(player.setting("volume"), "0xFFFFFFFF");
}

TEST_F(Program, ResumeLastStartsTheLastFileAtItsPositionAndAutoPlayDecidesWhetherItPlays) {
  // 10 s at 10 fps; resumed at 60 %.
  std::string clip = player.makeMedia(
      "long.avi", "-f lavfi -i testsrc=size=160x120:rate=10 -t 10 -c:v mpeg4 -q:v 4");
  ASSERT_FALSE(clip.empty());
  player.writeSettings({{"resumeLast", "1"}, {"lastFile", clip}, {"lastPosition", "60"}, {"autoPlay", "1"}});
  PlayerResult played = player.run("waitlog [End]\ncommand 40002\n", {}, {"--time-scale=4"});
  ASSERT_EQ(played.exitCode, 0) << played.err;
  EXPECT_NE(played.log.find("[Open] " + clip), std::string::npos) << played.log;
  EXPECT_NE(played.log.find("played to its end"), std::string::npos) << played.log;
  // From 60 % on: at most the last 40 frames (and a key frame's worth) show.
  size_t at = played.log.find("frames shown ");
  ASSERT_NE(at, std::string::npos);
  int shown = std::stoi(played.log.substr(at + 13));
  EXPECT_GT(shown, 0);
  EXPECT_LE(shown, 45) << played.log;

  // With autoPlay off the item opens paused at its position and stays there.
  player.writeSettings({{"resumeLast", "1"}, {"lastFile", clip}, {"lastPosition", "60"}, {"autoPlay", "0"}});
  PlayerResult paused = player.run("waitlog [Open]\nsleep 1500\ncommand 40002\n", {}, {"--time-scale=4"});
  ASSERT_EQ(paused.exitCode, 0) << paused.err;
  EXPECT_NE(paused.log.find("[End] " + clip + ": stopped; frames shown 0 of 100"), std::string::npos)
      << paused.log;
  // The position kept is where the seek landed: the key frame at or after 60 %.
  int kept = std::stoi(player.setting("lastPosition"));
  EXPECT_GE(kept, 60);
  EXPECT_LT(kept, 75);
}

TEST_F(Program, AnAudioOnlyExitKeepsTheEarlierPosition) {
  std::string song = player.makeMedia("tone.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 6 -c:a libmp3lame");
  ASSERT_FALSE(song.empty());
  player.writeSettings({{"lastPosition", "42"}});
  PlayerResult r = player.run("waitlog [Open]\nsleep 1000\ncommand 40002\n", {song});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.log.find("no video"), std::string::npos) << r.log;
  EXPECT_EQ(player.setting("lastFile"), song);
  EXPECT_EQ(player.setting("lastPosition"), "42");
}

TEST_F(Program, ExitWhilePlayingStopsThePlaybackBeforeTheDisplayCloses) {
  std::string clip = player.makeMedia(
      "long.avi", "-f lavfi -i testsrc=size=160x120:rate=10 -t 10 -c:v mpeg4 -q:v 4");
  PlayerResult r = player.run("waitlog [Open]\nsleep 500\nquit\n", {clip});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t ended = r.log.find("[End] " + clip + ": stopped");
  size_t closed = r.log.find("[Display] closed");
  ASSERT_NE(ended, std::string::npos) << r.log;
  ASSERT_NE(closed, std::string::npos) << r.log;
  EXPECT_LT(ended, closed);
  // Closing the window was the Exit command: the settings were saved.
  EXPECT_EQ(player.setting("lastFile"), clip);
}

struct PausedCase {
  const char* size;
  int width, height;
  int left, top;      // in the default skin's ViewPort (0, 16, 176 x 144)
  int shownWidth, shownHeight;
};

TEST_F(Program, APausedPictureIsCopiedOrDoubledCentredInTheViewPort) {
  const PausedCase cases[] = {
      // 240 is not below 176: 1:1 at Left + 28, Top + 27 = 43, odd, so 44.
      {"120x90", 120, 90, 28, 44, 120, 90},
      // Doubled: 160 x 120 at Left + 8, Top + 12.
      {"80x60", 80, 60, 8, 28, 160, 120},
  };
  for (const PausedCase& c : cases) {
    SCOPED_TRACE(c.size);
    std::string clip = player.makeMedia(std::string("red") + c.size + ".avi",
                                        std::string("-f lavfi -i color=c=red:size=") + c.size +
                                            ":rate=10 -t 4 -c:v mpeg4 -q:v 2");
    ASSERT_FALSE(clip.empty());
    player.writeSettings({{"zoom", "1"}});
    std::string shot = player.file(std::string("paused") + c.size + ".png");
    // A tap on the ViewPort pauses; the paused picture is painted.
    PlayerResult r = player.run("waitlog [Open]\nsleep 500\ntap 88 80\nsleep 300\nscreenshot " + shot +
                                    "\ncommand 40002\n",
                                {clip});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.log.find("[End] " + clip + ": stopped"), std::string::npos) << r.log;
    Screenshot picture(shot);
    ASSERT_NE(picture.dc(), nullptr);
    Box b = redBox(picture);
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.right - b.left, c.shownWidth);
    EXPECT_EQ(b.bottom - b.top, c.shownHeight);
  }
}

class PausingProgram : public Program {
 protected:
  void SetUp() override {
    // Two 4 s songs: the lists show for items without video. The scripts
    // below wait 5 s after pausing, so an unpaused song would have ended and
    // the next entry would have opened.
    clip = player.makeMedia("a.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 4 -c:a libmp3lame");
    ASSERT_FALSE(clip.empty());
    std::system(("cp '" + clip + "' '" + player.file("b.mp3") + "'").c_str());
    list = player.home().write("two.vxl", clip + "\r\n" + player.file("b.mp3") + "\r\n");
    player.writeSettings({{"showPlaylist", "1"}, {"showMediaInfo", "0"}});
  }
  void expectPausedOnTheFirstEntry(const PlayerResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.log.find("[End] " + clip + ": stopped"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("[Open] " + player.file("b.mp3")), std::string::npos) << r.log;
  }
  std::string clip, list;
};

// The playlist covers the ViewPort (0, 16, 176 x 144): its first line is at
// rows 18 to 30, the second at 31 to 43.
TEST_F(PausingProgram, ATapBesideThePlaylistItemsTogglesPause) {
  PlayerResult r = player.run("waitlog [Open]\nsleep 500\ntap 88 120\nsleep 5000\ncommand 40002\n", {list});
  expectPausedOnTheFirstEntry(r);
}

TEST_F(PausingProgram, ATapOnAPlaylistLinePlaysThatEntry) {
  std::string second = player.file("b.mp3");
  PlayerResult r = player.run("waitlog [Open]\nsleep 500\ntap 40 38\nwaitlog [Open] " + second +
                                  "\ncommand 40002\n",
                              {list});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.log.find("[End] " + clip + ": stopped"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("[Open] " + second), std::string::npos) << r.log;
}

TEST_F(PausingProgram, LosingTheFocusPausesAndReleasesTheBacklightHold) {
  // Another application takes the focus (the playlist has it in the player).
  PlayerResult r = player.run("waitlog [Open]\nsleep 500\ndeactivate\nsleep 5000\ncommand 40002\n", {list});
  expectPausedOnTheFirstEntry(r);
  std::string registry = readText(player.home().config() + "/registry.reg");
  EXPECT_NE(registry.find("\"BatteryTimeout\"=dword:00002710"), std::string::npos) << registry;
  EXPECT_NE(registry.find("\"Mode\"=dword:00000002"), std::string::npos) << registry;
}

}  // namespace
}  // namespace lvx::test
