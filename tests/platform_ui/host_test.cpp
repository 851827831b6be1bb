// The hosts: host options against the player's command line, and a scripted
// headless session whose screenshot must match pixel for pixel.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/msgbox.h"
#include "tests/platform_ui/ui_fixture.h"
#include "tests/support/host_session.h"
#include "tests/support/temp_home.h"

namespace lvx_test_ui {
namespace {

using namespace plat;

// The fields headless and commandLine are compared only when ok is true; for refused options they
// are placeholders.
struct OptionCase {
  const char* name;
  std::vector<const char*> args;
  bool ok;
  bool headless;
  const char16_t* commandLine;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class HostOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(HostOptionsTest, SplitsHostOptionsFromThePlayersCommandLine) {
  const OptionCase& c = GetParam();
  // The parser expects argv as main receives it, with the program name first, so that name is
  // added before the arguments of the case.
  std::vector<const char*> argv{"lumivexor"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::string error;
  auto o = parseHostOptions(static_cast<int>(argv.size()), argv.data(), &error);
  ASSERT_EQ(o.has_value(), c.ok) << error;
  // A refusal must come with a message, and there is no options object to look at afterwards.
  if (!o) {
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(o->headless, c.headless);
  EXPECT_EQ(o->commandLine, WString(c.commandLine));
}

// Player arguments are joined with single spaces. Host options end at the first player argument or
// at a double dash, which is itself dropped. The start tick 4294967296 is 2 to the power 32, one
// more than a 32-bit tick can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostOptionsTest,
    ::testing::Values(
        OptionCase{"none", {}, true, false, u""},
        OptionCase{"playerOnly", {"movie.avi"}, true, false, u"movie.avi"},
        OptionCase{"joined", {"--headless", "My", "Movie.avi"}, true, true, u"My Movie.avi"},
        OptionCase{"afterFirstPlayerArgumentNoMoreOptions", {"a.avi", "--headless"}, true, false,
                   u"a.avi --headless"},
        OptionCase{"doubleDashEnds", {"--headless", "--", "--weird.avi"}, true, true, u"--weird.avi"},
        OptionCase{"unknownOption", {"--frobnicate"}, false, false, u""},
        OptionCase{"badScale", {"--scale=0"}, false, false, u""},
        OptionCase{"scaleTooBig", {"--scale=9"}, false, false, u""},
        OptionCase{"badTimeScale", {"--time-scale=fast"}, false, false, u""},
        OptionCase{"negativeTimeScale", {"--time-scale=-2"}, false, false, u""},
        OptionCase{"startTickTooBig", {"--start-tick=4294967296"}, false, false, u""},
        OptionCase{"emptyScript", {"--script="}, false, false, u""},
        OptionCase{"badAudio", {"--ao=loud"}, false, false, u""},
        OptionCase{"audio", {"--headless", "--ao=pcm", "--ao-pcm-file=x.wav", "f.mp3"}, true, true,
                   u"f.mp3"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(HostOptions, ValuesAreRead) {
  const char* argv[] = {"lumivexor", "--headless", "--scale=3", "--time-scale=2.5", "--start-tick=0xFFFFF000",
                        "--oem-info=HTC 750", "--ao=null", "--ao-untimed", "--screenshot-on-exit=s.png", "x"};
  std::string error;
  // The count must match the ten entries of argv above, so adding an option means changing both.
  auto o = parseHostOptions(10, argv, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->scale, 3);
  EXPECT_DOUBLE_EQ(o->timeScale, 2.5);
  ASSERT_TRUE(o->startTick);
  // The tick may be given in hexadecimal, and values above the signed 32-bit range must come
  // through unchanged.
  EXPECT_EQ(*o->startTick, 0xFFFFF000u);
  EXPECT_EQ(o->oemInfo.value_or(""), "HTC 750");
  EXPECT_TRUE(o->audioGiven);
  EXPECT_EQ(o->audio.driver, "null");
  EXPECT_TRUE(o->audio.untimed);
  EXPECT_EQ(o->screenshotOnExit, "s.png");
  EXPECT_EQ(o->commandLine, u"x");
}

// The program the scripted session runs: the background shows how many
// digit keys came (black, then red, then green...), each tap leaves a 6 x 6
// white square at the stylus point, command 40001 shows a message box, and
// closing ends the program with code 7.
int digitKeys = 0;
int answered = 0;
WString typed;
std::vector<POINT> taps;
WString commandLineSeen;

constexpr COLORREF kBackgrounds[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

LRESULT sessionProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT all;
      GetClientRect(w, &all);
      // The remainder keeps the index within the four colours, so a fourth digit key brings black
      // back.
      HBRUSH back = CreateSolidBrush(kBackgrounds[digitKeys % 4]);
      FillRect(dc, &all, back);
      DeleteObject(back);
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      for (POINT p : taps) {
        // Right and bottom are exclusive, so a tap at (20, 30) paints columns 17 to 22 and rows 27
        // to 32.
        RECT r{p.x - 3, p.y - 3, p.x + 3, p.y + 3};
        FillRect(dc, &r, white);
      }
      DeleteObject(white);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      // The virtual key codes 0x30 to 0x39 are the digits 0 to 9. Other keys, such as the arrows,
      // leave both the count and the picture alone.
      if (wp >= 0x30 && wp <= 0x39) {
        ++digitKeys;
        InvalidateRect(w, nullptr, true);
      }
      return 0;
    case WM_CHAR:
      // A digit key can also arrive as a character, so digits are left out here; otherwise "key 5"
      // would add to the text from the "type" line.
      if (wp < u'0' || wp > u'9') typed += static_cast<char16_t>(wp);
      return 0;
    case WM_LBUTTONUP:
      // The point is packed with x in the low 16 bits and y in the high 16, so (120, 160) arrives
      // as 0x00A00078. The casts to int16_t keep the sign of a negative coordinate.
      taps.push_back(POINT{static_cast<int16_t>(lp & 0xFFFF), static_cast<int16_t>((lp >> 16) & 0xFFFF)});
      InvalidateRect(w, nullptr, true);
      return 0;
    case WM_COMMAND:
      if (wp == 40001) MessageBox(w, u"Hello from the script", u"Session", MB_OK | MB_ICONINFORMATION);
      // Only the second box stores its result, so the test can tell which button answered it.
      if (wp == 40002) answered = MessageBox(w, u"Second box", u"Session", MB_OK);
      return 0;
    case WM_DESTROY:
      // This code ends the message loop and comes back through sessionMain as the result of
      // runProgram.
      PostQuitMessage(7);
      return 0;
    default:
      return DefWindowProc(w, msg, wp, lp);
  }
}

int sessionMain(const char16_t* commandLine) {
  commandLineSeen = commandLine;
  return lvx::test::runMainWindow(u"Session", sessionProc, 220);
}

std::string tempPath(const std::string& name) { return lvx::test::scratchPath("lvx-ui", name); }

class HeadlessTest : public UiTest {};

TEST_F(HeadlessTest, ScriptedSessionGivesTheExactScreenshot) {
  digitKeys = 0;
  answered = 0;
  typed.clear();
  taps.clear();
  std::string script = tempPath("session.txt"), shot = tempPath("shot.png"), log = tempPath("log.txt");
  {
    // The inner block closes the stream, which flushes the script to disk before runProgram opens
    // it.
    std::ofstream out(script);
    // One digit key gives a red background. The drag leaves its square at the release point (120,
    // 160), because sessionProc records the stylus on button up; the press and move points must
    // leave no mark. The cancel answer is queued before command 40002 opens its box.
    out << "# a scripted session\n"
           "key 5\n"
           "key left\n"  // not a digit: changes nothing
           "tap 20 30\n"
           "press 100 150\n"
           "move 101 151\n"
           "release 120 160\n"
           "command 40001\n"
           "type Hi there\n"
           "answer cancel\n"
           "command 40002\n"
           "\n"
           "screenshot " << shot << "\n"
           "quit\n"
           "key 6\n";  // after quit: never run
  }
  // Named strings are needed because argv holds only their c_str() pointers, which must stay valid
  // throughout runProgram.
  std::string scriptArg = "--script=" + script, logArg = "--log=" + log;
  const char* argv[] = {"lumivexor", "--headless", scriptArg.c_str(), logArg.c_str(), "--time-scale=10",
                        "--", "clip.avi"};
  int code = runProgram(7, const_cast<char**>(argv), sessionMain);
  // The session ran with a time scale of 10, so the clock is set back for the tests that follow in
  // this process.
  clock::setScale(1);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(commandLineSeen, u"clip.avi");
  EXPECT_EQ(digitKeys, 1);
  EXPECT_EQ(typed, u"Hi there");
  // The value 2 is IDCANCEL, returned although the box offers only an OK button.
  EXPECT_EQ(answered, 2) << "the queued answer (Cancel) did not answer the box";
  std::string logged = lvx::test::readText(log);
  EXPECT_NE(logged.find("[MessageBox] Session: Hello from the script"), std::string::npos) << logged;

  lvx::test::Screenshot picture(shot);
  ASSERT_FALSE(picture.png().empty()) << "no screenshot written";
  ASSERT_NE(picture.bitmap(), nullptr);
  BITMAP info;
  ASSERT_TRUE(GetObject(picture.bitmap(), sizeof info, &info));
  ASSERT_EQ(info.bmWidth, 176);
  ASSERT_EQ(info.bmHeight, 220);
  HDC dc = picture.dc();
  // Repeats the square from sessionProc with the same exclusive right and bottom edges, so a
  // change of size there has to be made here too.
  auto white = [](int x, int y) {
    for (POINT p : {POINT{20, 30}, POINT{120, 160}})
      if (x >= p.x - 3 && x < p.x + 3 && y >= p.y - 3 && y < p.y + 3) return true;
    return false;
  };
  int wrong = 0;
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 176; ++x) {
      COLORREF expected = white(x, y) ? RGB(255, 255, 255) : RGB(255, 0, 0);
      // The counter rises only on a mismatch, so all wrong pixels are counted but just the first
      // five are reported one by one.
      if (GetPixel(dc, x, y) != expected && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << GetPixel(dc, x, y);
    }
  EXPECT_EQ(wrong, 0);
  std::remove(script.c_str());
  std::remove(shot.c_str());
  std::remove(log.c_str());
}

TEST_F(HeadlessTest, MissingScriptIsAnError) {
  const char* argv[] = {"lumivexor", "--headless", "--script=/nonexistent/script.txt"};
  // Code 2 has to come from the host itself, as a session that ran and closed normally would end
  // with 7.
  EXPECT_EQ(runProgram(3, const_cast<char**>(argv), sessionMain), 2);
}

}  // namespace
}  // namespace lvx_test_ui
