// The shell library's dialogs inside the real player on the headless host:
// Configure changes an option on OK and not on Cancel, Jump To seeks to the
// typed time (seconds or minutes and seconds) and Cancel changes nothing,
// and the equaliser's bands reach the playing MP3 decoder, whose sound
// changes in the bands that were cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/program/player_run.h"

namespace lvx::test {
namespace {

class Dialogs : public ::testing::Test {
 protected:
  PlayerHome player;
};

TEST_F(Dialogs, ConfigureWritesTheOptionOnOkAndNotOnCancel) {
  player.writeSettings({{"autoPlay", "1"}, {"showStatistics", "0"}});
  PlayerResult cancelled = player.run("command 40029\nkey down\nkey enter\nkey softright\ncommand 40002\n", {});
  ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
  EXPECT_EQ(player.setting("autoPlay"), "1");
  // Down to "Auto play", Action clears it; down past "Resume last file",
  // "Cache" and its size to "Statistics after video", checked; OK.
  PlayerResult ok = player.run(
      "command 40029\nkey down\nkey enter\nkey down\nkey down\nkey down\nkey down\nkey enter\nkey softleft\n"
      "command 40002\n",
      {});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(player.setting("autoPlay"), "0");
  EXPECT_EQ(player.setting("showStatistics"), "1");
  // The backlight option as the dialog left it decides the hold at once.
  EXPECT_NE(ok.log.find("[Backlight] hold"), std::string::npos) << ok.log;
}

// 100 s at 10 fps, each frame a key frame, paused at its start: second t is
// t percent (the paused picture shown there adds a tenth of one).
class JumpTo : public Dialogs {
 protected:
  void SetUp() override {
    clip = player.makeMedia("slow.avi", "-f lavfi -i testsrc=size=32x24:rate=10 -t 100 -c:v mpeg4 -g 1 -q:v 31");
    ASSERT_FALSE(clip.empty());
  }
  int positionAfter(const std::string& dialogKeys) {
    PlayerResult r = player.run("waitlog [Playback] started\nkey enter\nwaitlog [Playback] paused\ncommand 40055\n" +
                                    dialogKeys + "command 40002\n",
                                {clip});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return std::stoi(player.setting("lastPosition"));
  }
  std::string clip;
};

TEST_F(JumpTo, SecondsOrMinutesAndSecondsSeekThereAndCancelChangesNothing) {
  EXPECT_EQ(positionAfter("type 75\nkey softleft\n"), 75);
  EXPECT_EQ(positionAfter("type 1:15\nkey enter\n"), 75);
  EXPECT_EQ(positionAfter("type 75\nkey softright\n"), 0);
  EXPECT_EQ(positionAfter("answer cancel\n"), 0);
}

// Energy of one frequency in 16-bit mono samples (Goertzel).
double energyAt(const int16_t* samples, size_t count, double frequency, double rate) {
  double k = 2 * std::cos(2 * M_PI * frequency / rate), s1 = 0, s2 = 0;
  for (size_t i = 0; i < count; ++i) {
    double s0 = samples[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(count) / double(count);
}

TEST_F(Dialogs, TheEqualiserDialogsBandsReachThePlayingMp3Decoder) {
  // 300 Hz lies in the lowest band, 8 kHz in band 8 of 11.
  std::string song = player.makeMedia(
      "two.mp3", "-f lavfi -i 'aevalsrc=0.3*sin(2*PI*300*t)+0.3*sin(2*PI*8000*t):s=44100:d=8' -c:a libmp3lame -b:a 192k");
  ASSERT_FALSE(song.empty());
  player.writeSettings({{"volume", "0xFFFFFFFF"}, {"equalizerOn", "0"}});
  // On; down past "Flat" to the bars; the lowest band 12 dB down; OK. An
  // item without video plays on through the dialog.
  std::string keys = "key enter\nkey down\nkey down\n";
  for (int i = 0; i < 12; ++i) keys += "key down\n";
  keys += "key softleft\n";
  std::string wav = player.file("out.wav");
  PlayerResult r = player.run("waitlog [Playback] started\nsleep 1500\ncommand 40031\n" + keys + "waitlog [End]\ncommand 40002\n",
                              {song}, {"--ao=pcm", "--ao-pcm-file=" + wav});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(player.setting("equalizerOn"), "1");
  EXPECT_EQ(player.setting("equalizerBands"), "244,0,0,0,0,0,0,0,0,0,0") << "-12 as the store writes a byte";
  std::string pcm = readText(wav);
  ASSERT_GT(pcm.size(), 44u + 6 * 44100 * 2);
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.data() + 44);
  size_t total = (pcm.size() - 44) / 2, second = 44100;
  // The first second against the last: the low tone falls by about 12 dB,
  // the high one stays.
  double lowBefore = energyAt(samples + second / 2, second, 300, 44100);
  double lowAfter = energyAt(samples + total - second - second / 2, second, 300, 44100);
  double highBefore = energyAt(samples + second / 2, second, 8000, 44100);
  double highAfter = energyAt(samples + total - second - second / 2, second, 8000, 44100);
  EXPECT_LT(lowAfter, lowBefore / 8) << lowBefore << " -> " << lowAfter;
  EXPECT_GT(highAfter, highBefore / 2) << highBefore << " -> " << highAfter;
}

}  // namespace
}  // namespace lvx::test
