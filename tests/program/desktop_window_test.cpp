// The same player in a real SDL desktop window on a virtual X server: it
// starts, shows the skin, plays a clip, and a scripted Exit closes it with
// status 0 and the settings saved.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/program/player_run.h"
#include "tests/support/host_session.h"

namespace lvx::test {
namespace {

TEST(DesktopWindow, PlaysAClipAndExitsThroughTheScriptWithTheSettingsSaved) {
  PlayerHome player;
  std::string clip = player.makeMedia("clip.avi", "-f lavfi -i testsrc=size=160x120:rate=10 -f lavfi "
                                                  "-i sine=frequency=440:sample_rate=22050 -t 1.5 -c:v mpeg4 "
                                                  "-q:v 4 -c:a pcm_s16le -ac 1");
  ASSERT_FALSE(clip.empty());
  std::string screen = player.file("screen.png"), window = player.file("window.png");
  std::string script = player.home().write(
      "desktop.script", "waitlog [End]\nscreenshot " + screen + "\ncommand 40002\n");
  std::string log = player.file("desktop.log");
  // No sound card: the null device; the clip's sound still paces it.
  std::string command = "xvfb-run -a -s '-screen 0 640x480x24 -nolisten tcp' " + playerPath() +
                        " --scale=2 --ao=null --script=" + script + " --log=" + log +
                        " --screenshot-on-exit=" + window + " -- '" + clip + "' 2>" + player.file("desktop.err");
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readText(player.file("desktop.err"));
  std::string text = readText(log);
  EXPECT_NE(text.find("[End] " + clip + ": played to its end"), std::string::npos) << text;
  EXPECT_EQ(player.setting("lastFile"), clip);

  // The phone screen with the skin, and the desktop window showing it twice the size.
  Screenshot phone(screen);
  ASSERT_NE(phone.dc(), nullptr);
  plat::BITMAP info{};
  plat::GetObject(phone.bitmap(), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 176);
  Screenshot desktop(window);
  ASSERT_NE(desktop.dc(), nullptr);
  plat::GetObject(desktop.bitmap(), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 352);
  EXPECT_EQ(info.bmHeight, 440);
  // The skin reads the same in both at scale 2 (the window's renderer widens
  // the 16-bit colours its own way, so within a step of 5 or 6 bits).
  auto near = [](plat::COLORREF a, plat::COLORREF b) {
    auto d = [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; };
    return d(plat::GetRValue(a), plat::GetRValue(b)) <= 8 && d(plat::GetGValue(a), plat::GetGValue(b)) <= 8 &&
           d(plat::GetBValue(a), plat::GetBValue(b)) <= 8;
  };
  int same = 0, total = 0;
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 176; x += 5, ++total)
      same += near(plat::GetPixel(phone.dc(), x, y), plat::GetPixel(desktop.dc(), 2 * x, 2 * y));
  EXPECT_EQ(same, total);
}

}  // namespace
}  // namespace lvx::test
