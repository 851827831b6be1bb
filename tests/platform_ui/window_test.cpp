// Windows and messages on one thread: retrieval order, the quit message,
// painting, timers (also across the 32-bit wrap), focus, subclassing,
// finding and destroying windows.
#include <algorithm>

#include "tests/platform_ui/ui_fixture.h"

namespace lvx_test_ui {
namespace {

using namespace plat;

class WindowTest : public UiTest {};

TEST_F(WindowTest, PostedMessagesComeFirstThenPaintThenTimers) {
  HWND w = make(0, 0, 176, 200);
  ASSERT_NE(w, nullptr);
  pump();
  journal().take();
  clock::setScale(50);
  SetTimer(w, 7, 100, nullptr);
  Sleep(150);  // the timer is due
  PostMessage(w, WM_USER + 1, 0, 0);
  InvalidateRect(w, nullptr, false);
  PostMessage(w, WM_USER + 2, 0, 0);
  // A message sent on the owner's thread is handled at once, before anything queued.
  SendMessage(w, WM_USER + 3, 0, 0);
  pump();
  KillTimer(w, 7);
  // The range is by message number and takes in WM_TIMER as well as the user messages. Anything
  // else numbered in between would also be listed and fail the comparison.
  std::vector<uint32_t> order = journal().numbers(WM_PAINT, WM_USER + 3);
  // A slow machine may see the timer come round again; only the first counts.
  auto firstTimer = std::find(order.begin(), order.end(), WM_TIMER);
  if (firstTimer != order.end()) order.erase(firstTimer + 1, order.end());
  // Not the order of the calls: WM_USER + 3 was sent last but handled inside SendMessage, before
  // pump() ran. The paint was requested between the two posts yet waits for both, and the timer,
  // due before any of them, comes last.
  std::vector<uint32_t> expected{WM_USER + 3, WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER};
  EXPECT_EQ(order, expected);
}

TEST_F(WindowTest, QuitComesAfterPostedMessagesWithItsCode) {
  HWND w = make(0, 0, 10, 10);
  pump();
  PostMessage(w, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  // Posted after the quit request and still retrieved before it: the quit is held back until no
  // posted message is left. Only then does GetMessage return false, with the code 3 in wParam.
  PostMessage(w, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 2u);
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
}

// Journals WM_PAINT but skips BeginPaint, so the window's paint request is never answered.
LRESULT lazyPainter(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    journal().add(Seen{w, msg, wp, lp});
    return 0;  // never validates
  }
  return DefWindowProc(w, msg, wp, lp);
}

TEST_F(WindowTest, PaintIsDeliveredOnceEvenIfNotValidated) {
  // A static, so that the class is registered once even if the test is repeated within one
  // process.
  static bool registered = [] {
    WNDCLASS c{0, lazyPainter, u"LazyPainter"};
    return RegisterClass(&c);
  }();
  ASSERT_TRUE(registered);
  HWND w = CreateWindowEx(0, u"LazyPainter", u"", WS_VISIBLE, 0, 0, 50, 50, nullptr, 0, nullptr);
  // pump() ends only when PeekMessage finds nothing, so if an unvalidated window kept producing
  // WM_PAINT this call would never return.
  pump();
  EXPECT_EQ(journal().numbers(WM_PAINT, WM_PAINT).size(), 1u);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  InvalidateRect(w, nullptr, true);
  pump();
  // The journal was not emptied in between, so 2 is the paint from creation plus the one
  // InvalidateRect asked for.
  EXPECT_EQ(journal().numbers(WM_PAINT, WM_PAINT).size(), 2u);
}

TEST_F(WindowTest, HiddenWindowsGetNoPaint) {
  HWND parent = make(0, 0, 100, 100, nullptr, 0);  // hidden
  // The child has WS_VISIBLE itself, yet counts as hidden while its parent is. Its paint is held
  // back until the parent is shown, and then each window gets exactly one.
  HWND child = make(0, 0, 10, 10, parent);
  pump();
  EXPECT_TRUE(journal().numbers(WM_PAINT, WM_PAINT).empty());
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  pump();
  auto seen = journal().take();
  int parentPaints = 0, childPaints = 0;
  for (const Seen& s : seen)
    if (s.message == WM_PAINT) (s.window == parent ? parentPaints : childPaints)++;
  EXPECT_EQ(parentPaints, 1);
  EXPECT_EQ(childPaints, 1);
}

struct TimerCase {
  const char* name;
  DWORD startTick;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerTest : public UiTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTest, FiresWhenDueOnceAndStopsWhenKilled) {
  // The clock is set up before SetTimer, so that the timer's due time is worked out on the tick
  // count under test.
  clock::setStartTick(GetParam().startTick);
  clock::setScale(20);
  HWND w = make(0, 0, 10, 10);
  pump();
  journal().take();
  ASSERT_EQ(SetTimer(w, 5, 1000, nullptr), 5u);
  pump();
  EXPECT_TRUE(journal().numbers(WM_TIMER, WM_TIMER).empty()) << "fired before it was due";
  // Past the first period at 1000 but short of the second at 2000, so exactly one WM_TIMER is
  // expected.
  Sleep(1100);
  pump();
  auto seen = journal().take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_TIMER);
  EXPECT_EQ(seen[0].wParam, 5u);
  // GetMessage waits for the next period.
  MSG m;
  // The message is retrieved but not dispatched, so it never reaches the journal and the last
  // check counts only what comes after KillTimer.
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_TRUE(KillTimer(w, 5));
  EXPECT_FALSE(KillTimer(w, 5));
  // More than two periods pass, so a timer still running would show up.
  Sleep(2100);
  pump();
  EXPECT_TRUE(journal().numbers(WM_TIMER, WM_TIMER).empty()) << "fired after KillTimer";
}

// In the second case a 1000 ms timer set at tick 0xFFFFFFFF - 500 falls due at tick 499, after the
// wrap. A plain "now >= due" comparison would call it due at once, which the "fired before it was
// due" check catches.
INSTANTIATE_TEST_SUITE_P(Clock, TimerTest,
                         ::testing::Values(TimerCase{"start", 0},
                                           TimerCase{"acrossWrap", 0xFFFFFFFFu - 500}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(WindowTest, FirstTopLevelWindowShownIsActiveAndHasTheFocus) {
  HWND hidden = make(0, 0, 50, 50, nullptr, 0);
  EXPECT_EQ(GetFocus(), nullptr) << "a hidden window took the focus";
  HWND main = make(0, 0, 176, 200);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), main);
  EXPECT_EQ(journal().numbers(WM_SETFOCUS, WM_SETFOCUS).size(), 1u);
  // Later windows and pop-ups leave it where it is.
  make(0, 0, 50, 50);
  ShowWindow(hidden, SW_SHOW);
  CreateWindowEx(0, u"Recording", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, main, 0, nullptr);
  EXPECT_EQ(GetFocus(), main);
}

TEST_F(WindowTest, FocusMovesWithKillThenSet) {
  HWND top = make(0, 0, 176, 200);
  HWND a = make(0, 0, 10, 10, top);
  HWND b = make(10, 0, 10, 10, top);
  SetFocus(a);
  // Drops the focus messages from creating the windows and from SetFocus(a), leaving only the move
  // from a to b.
  journal().take();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  auto seen = journal().take();
  std::vector<Seen> focus;
  for (const Seen& s : seen)
    if (s.message == WM_SETFOCUS || s.message == WM_KILLFOCUS) focus.push_back(s);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].window, a);
  EXPECT_EQ(focus[0].message, WM_KILLFOCUS);
  // Each message names the other window in wParam: WM_KILLFOCUS the one gaining the focus,
  // WM_SETFOCUS the one losing it.
  EXPECT_EQ(focus[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(focus[1].window, b);
  EXPECT_EQ(focus[1].message, WM_SETFOCUS);
  EXPECT_EQ(focus[1].wParam, reinterpret_cast<WPARAM>(a));
  // Setting the same focus again sends nothing.
  SetFocus(b);
  // WM_SETFOCUS and WM_KILLFOCUS have adjacent numbers, so this range holds just these two.
  EXPECT_TRUE(journal().numbers(WM_SETFOCUS, WM_KILLFOCUS).empty());
  // Destroying the focus window takes the focus away first.
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
  auto after = journal().numbers(WM_SETFOCUS, WM_KILLFOCUS);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], WM_KILLFOCUS);
}

// Where subclassProc passes on what it does not answer. It must be set from SetWindowLong's return
// value before the window is sent anything.
LRESULT (*previousProc)(HWND, uint32_t, WPARAM, LPARAM) = nullptr;
int subclassCalls = 0;
LRESULT subclassProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 9) {
    ++subclassCalls;
    return 42;
  }
  return CallWindowProc(previousProc, w, msg, wp, lp);
}

TEST_F(WindowTest, SubclassingReplacesTheProcedureAndChainsToThePrevious) {
  HWND w = make(0, 0, 10, 10);
  previousProc = reinterpret_cast<WNDPROC>(SetWindowLong(w, GWL_WNDPROC, reinterpret_cast<intptr_t>(subclassProc)));
  EXPECT_EQ(previousProc, &recordingProc);
  journal().take();
  subclassCalls = 0;
  EXPECT_EQ(SendMessage(w, WM_USER + 9, 0, 0), 42);
  EXPECT_EQ(SendMessage(w, WM_USER + 8, 0, 0), 0);
  EXPECT_EQ(subclassCalls, 1);
  // WM_USER + 9 is missing because subclassProc answers it without chaining, so recordingProc
  // never sees it.
  EXPECT_EQ(journal().numbers(WM_USER + 8, WM_USER + 9), std::vector<uint32_t>{WM_USER + 8});
}

TEST_F(WindowTest, FindWindowByClassAndTitle) {
  // Both windows are created hidden, so the lookups also show that FindWindow does not need a
  // visible window. A null class matches on the title alone.
  HWND a = CreateWindowEx(0, u"Recording", u"Alpha", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
  HWND b = CreateWindowEx(0, u"Recording", u"Beta", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
  EXPECT_EQ(FindWindow(u"Recording", u"Alpha"), a);
  EXPECT_EQ(FindWindow(u"Recording", u"Beta"), b);
  EXPECT_EQ(FindWindow(nullptr, u"Beta"), b);
  EXPECT_EQ(FindWindow(u"Recording", u"Gamma"), nullptr);
  EXPECT_EQ(FindWindow(u"NoSuchClass", nullptr), nullptr);
  DestroyWindow(a);
  EXPECT_EQ(FindWindow(u"Recording", u"Alpha"), nullptr);
}

TEST_F(WindowTest, TheTaskBarExistsAndTakesNoRoom) {
  HWND main = make(0, 0, 176, 200);
  // Nothing in this test creates the bar; the window system supplies it.
  HWND bar = FindWindow(u"HHTaskbar", nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(FindWindow(u"HHTaskbar", nullptr), bar) << "a second task bar";
  EXPECT_EQ(host::mainWindow(), main);
  EXPECT_TRUE(IsWindowVisible(bar));
  ShowWindow(bar, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(bar));
  ShowWindow(bar, SW_SHOWNORMAL);
  EXPECT_TRUE(UpdateWindow(bar));
  EXPECT_EQ(GetFocus(), main) << "showing the task bar took the focus";
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), main) << "the task bar covers the program";
}

TEST_F(WindowTest, DestroyReachesParentThenChildrenAndStaleHandlesAreRefused) {
  HWND top = make(0, 0, 100, 100);
  HWND child = make(0, 0, 10, 10, top);
  journal().take();
  EXPECT_TRUE(DestroyWindow(top));
  auto seen = journal().take();
  std::vector<HWND> destroyed;
  for (const Seen& s : seen)
    if (s.message == WM_DESTROY) destroyed.push_back(s.window);
  EXPECT_EQ(destroyed, (std::vector<HWND>{top, child}));
  // Both handles are stale from here on. Calls on them must fail through their return value:
  // false, or 0 from SendMessage.
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(PostMessage(top, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(top));
  RECT r;
  EXPECT_FALSE(GetWindowRect(child, &r));
}

TEST_F(WindowTest, GeometryOfChildrenAndBorders) {
  HWND top = make(10, 20, 100, 100);
  HWND child = CreateWindowEx(WS_EX_CLIENTEDGE, u"Recording", u"", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, top,
                              0, nullptr);
  RECT r;
  ASSERT_TRUE(GetWindowRect(child, &r));
  // The child's place counts from its parent: 10 + 5 = 15 and 20 + 6 = 26, and the right edge is
  // 15 + 50 = 65.
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.right, 65);
  ASSERT_TRUE(GetClientRect(child, &r));
  EXPECT_EQ(r.right, 46);  // the sunken edge takes two pixels a side
  EXPECT_EQ(r.bottom, 36);
  POINT p{20, 30};
  ASSERT_TRUE(ScreenToClient(child, &p));
  // The client area starts inside the two-pixel edge, at 15 + 2 = 17 and 26 + 2 = 28, so screen
  // point 20,30 becomes 3,2.
  EXPECT_EQ(p.x, 20 - 17);
  EXPECT_EQ(p.y, 30 - 28);
  EXPECT_EQ(WindowFromPoint(POINT{20, 30}), child);
  // Inside the parent, which starts at 10,20, but left of and above the child at 15,26.
  EXPECT_EQ(WindowFromPoint(POINT{12, 22}), top);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
}

HWND popupMade = nullptr;
LRESULT makesPopupProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  // WM_CREATE arrives while the owner's own CreateWindowEx is still running, so the pop-up is
  // finished first. Picking the main window by whose creation ends first would choose the pop-up.
  // With WS_POPUP, w is its owner, not its parent.
  if (msg == WM_CREATE)
    popupMade = CreateWindowEx(0, u"Recording", u"bar", WS_POPUP | WS_VISIBLE, 0, 200, 176, 20, w, 0, nullptr);
  return DefWindowProc(w, msg, wp, lp);
}

TEST_F(WindowTest, MainWindowIsTheFirstTopLevelEvenWhenItsCreationMakesAnother) {
  static bool registered = [] {
    WNDCLASS c{0, makesPopupProc, u"MakesPopup"};
    return RegisterClass(&c);
  }();
  ASSERT_TRUE(registered);
  HWND main = CreateWindowEx(0, u"MakesPopup", u"main", WS_VISIBLE, 0, 0, 176, 200, nullptr, 0, nullptr);
  EXPECT_EQ(host::mainWindow(), main);
  ASSERT_TRUE(IsWindow(popupMade));
  EXPECT_EQ(GetParent(popupMade), nullptr) << "a pop-up is top level";
  DestroyWindow(main);
  EXPECT_EQ(host::mainWindow(), nullptr);
  EXPECT_FALSE(IsWindow(popupMade)) << "an owned pop-up outlived its owner";
}

TEST_F(WindowTest, TranslateTurnsDigitKeysIntoCharacters) {
  HWND w = make(0, 0, 10, 10);
  SetFocus(w);
  pump();
  journal().take();
  // 0x35 is the virtual key of the digit 5. WM_CHAR appears only because pump() calls
  // TranslateMessage, and it follows WM_KEYDOWN although the translation runs before the key
  // message is dispatched.
  host::keyDown(0x35, false);
  pump();
  auto seen = journal().take();
  std::vector<uint32_t> msgs;
  for (const Seen& s : seen)
    if (s.message == WM_KEYDOWN || s.message == WM_CHAR) msgs.push_back(s.message);
  EXPECT_EQ(msgs, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR}));
}

}  // namespace
}  // namespace lvx_test_ui
