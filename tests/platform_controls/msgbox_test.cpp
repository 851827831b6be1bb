// Message boxes: logged with caption and text; a scripted answer or the
// not-waiting mode answers at once; a waiting box is drawn on the screen,
// takes the focus and the keypad, and returns only once it is answered.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/platform_controls/controls_fixture.h"
#include "tests/support/host_session.h"

namespace lvx_test_controls {
namespace {

using namespace plat;

class MessageBoxTest : public ControlsTest {
 protected:
  void TearDown() override {
    host::setLogFile("");
    if (!logPath.empty()) std::remove(logPath.c_str());
    ControlsTest::TearDown();
  }

  std::string logged() {
    std::ifstream in(logPath);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  void logToFile() {
    // One file per test process: the tests of this program run side by side.
    logPath = lvx::test::scratchPath("controls-box", "log.txt");
    host::setLogFile(logPath);
  }

  std::string logPath;
};

TEST_F(MessageBoxTest, WithoutWaitingTheBoxIsLoggedAndAnsweredOk) {
  logToFile();
  HWND o = makeOwner();
  settle();
  EXPECT_EQ(MessageBox(o, u"Failed to load file, Please check available memory.", u"Load Error", MB_OK), IDOK);
  EXPECT_NE(logged().find("[MessageBox] Load Error: Failed to load file, Please check available memory."),
            std::string::npos);
  EXPECT_EQ(FindWindow(u"MessageBox", nullptr), nullptr);
  EXPECT_EQ(GetFocus(), o);
}

TEST_F(MessageBoxTest, AScriptedAnswerIsTakenAtOnceEvenWhileBoxesWait) {
  logToFile();
  setMessageBoxesWait(true);
  HWND o = makeOwner();
  host::queueScriptedAnswer(IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, u"Error in Audio", u"Wave Open Error", MB_OK), IDCANCEL);
  EXPECT_NE(logged().find("[MessageBox] Wave Open Error: Error in Audio"), std::string::npos);
  // The answer was used up: the next box waits again (answered below by a key).
  owner().onTimer = [] { press(VK_RETURN); };
  SetTimer(o, 1, 10, nullptr);
  EXPECT_EQ(MessageBox(nullptr, u"again", u"Box", MB_OK), IDOK);
}

TEST_F(MessageBoxTest, AWaitingBoxIsModalUntilOk) {
  setMessageBoxesWait(true);
  HWND o = makeOwner();
  settle();
  int ticks = 0;
  bool answered = false;
  HWND box = nullptr;
  RECT boxRect{};
  COLORREF caption = 0, icon = 0;
  int focusLost = 0;
  owner().onTimer = [&] {
    ++ticks;
    if (ticks == 1) {
      box = FindWindow(u"MessageBox", nullptr);
      if (!box) return;
      boxRect = rectOf(box);
      caption = screenPixel(boxRect.right - 3, boxRect.top + 3);
      icon = screenPixel(boxRect.left + 4 + 2, boxRect.top + 16 + 4 + 7);  // the disc, beside the "i"
      focusLost = owner().killFocus;
      // A digit, a tap beside the box and a soft key that is not for it:
      // none of them answer the box or reach the owner.
      press(0x35);
      tap(2, 2);
    } else if (ticks == 2) {
      answered = true;
      press(VK_RETURN);
    }
  };
  SetTimer(o, 1, 10, nullptr);
  int result = MessageBox(o, u"No file loaded", u"Media Info", MB_OK | MB_ICONINFORMATION);
  KillTimer(o, 1);
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(answered) << "the box returned before it was answered";
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(caption, onScreen(ui::kCaptionColor));
  EXPECT_EQ(icon, onScreen(RGB(0, 64, 192)));
  EXPECT_EQ(focusLost, 1);
  EXPECT_TRUE(owner().keys.empty());
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(GetFocus(), o);
  settle();
  // What the box covered is the owner's again.
  EXPECT_EQ(countColor(boxRect, onScreen(owner().paint)),
            (boxRect.right - boxRect.left) * (boxRect.bottom - boxRect.top));
}

TEST_F(MessageBoxTest, SoftKeyTapOnOkAndALateScriptedAnswerAnswerTheBox) {
  setMessageBoxesWait(true);
  HWND o = makeOwner();
  struct Case {
    const char* name;
    std::function<void()> answer;
    int expected;
  };
  const Case cases[] = {
      {"soft key", [] { press(VK_F1); }, IDOK},
      {"tap on OK",
       [] {
         RECT r = rectOf(FindWindow(u"MessageBox", nullptr));
         tap((r.left + r.right) / 2, r.bottom - 4 - 8);
       },
       IDOK},
      {"scripted", [] { host::queueScriptedAnswer(IDCANCEL); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    bool given = false;
    owner().onTimer = [&] {
      if (given || !FindWindow(u"MessageBox", nullptr)) return;
      given = true;
      c.answer();
    };
    SetTimer(o, 1, 10, nullptr);
    EXPECT_EQ(MessageBox(o, u"KEYS :\r\n\r\nUp/Down : Volume", u"HELP", MB_OK), c.expected) << c.name;
    EXPECT_TRUE(given) << c.name;
    KillTimer(o, 1);
  }
}

TEST_F(MessageBoxTest, ALongTextScrollsLineByLineWithUpAndDown) {
  setMessageBoxesWait(true);
  HWND o = makeOwner();
  WString text;
  for (int i = 1; i <= 30; ++i) text += wformatString(u"Line %d of the text\r\n", i);
  int ticks = 0;
  RECT box{};
  std::vector<COLORREF> before, after;
  int lineHeight = 0;
  auto grab = [&](int top, int rows) {
    std::vector<COLORREF> out;
    for (int y = top; y < top + rows; ++y)
      for (int x = box.left + 4; x < box.right - 10; ++x) out.push_back(screenPixel(x, y));
    return out;
  };
  owner().onTimer = [&] {
    HWND w = FindWindow(u"MessageBox", nullptr);
    if (!w) return;
    ++ticks;
    if (ticks == 1) {
      box = rectOf(w);
      HDC dc = GetDC(nullptr);
      HGDIOBJ old = SelectObject(dc, ui::controlFont());
      lineHeight = ui::lineHeight(dc);
      SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
      // Text rows from just below the caption, for five lines.
      before = grab(box.top + 20 + 3 * lineHeight, 5 * lineHeight);
      press(VK_DOWN);
      press(VK_DOWN);
      press(VK_DOWN);
    } else if (ticks == 2) {
      after = grab(box.top + 20, 5 * lineHeight);
      press(VK_RETURN);
    }
  };
  SetTimer(o, 1, 10, nullptr);
  EXPECT_EQ(MessageBox(o, text.c_str(), u"Long", MB_OK), IDOK);
  KillTimer(o, 1);
  EXPECT_EQ(box.bottom - box.top, 200) << "the box fills the space above the soft-key bar";
  ASSERT_FALSE(before.empty());
  // Three lines down: what was three lines lower is now at the top.
  EXPECT_EQ(after, before);
}

TEST_F(MessageBoxTest, QuitWhileABoxWaitsEndsTheBoxAndKeepsTheQuit) {
  setMessageBoxesWait(true);
  HWND o = makeOwner();
  owner().onTimer = [] { PostQuitMessage(4); };
  SetTimer(o, 1, 10, nullptr);
  MessageBox(o, u"text", u"caption", MB_OK);
  KillTimer(o, 1);
  EXPECT_EQ(FindWindow(u"MessageBox", nullptr), nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  EXPECT_EQ(m.wParam, 4u);
}

}  // namespace
}  // namespace lvx_test_controls
