// The controls under the headless host, driven by a script the way a user
// automates the player: soft keys open the menus, keys choose, a tap picks a
// list row, message boxes are logged and answered, and the screenshot taken
// while a menu is open shows it.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "tests/platform_controls/controls_fixture.h"
#include "tests/support/host_session.h"
#include "tests/support/temp_home.h"

namespace lvx_test_controls {
namespace {

using namespace plat;

constexpr uint32_t kMenuId = 950;
constexpr uint32_t kCmdShuffle = 40028, kCmdInfo = 40037, kCmdExit = 40002, kCmdAsk = 900;

// Filled by sessionProc while runProgram runs and read by the test once it has returned. It is a
// global because a window procedure is handed no pointer to test state.
struct Session {
  HWND list = nullptr;
  HWND bar = nullptr;
  std::vector<uint32_t> commands;
  std::vector<int32_t> clicks;
  std::vector<int> boxAnswers;
  int initMenus = 0;
  bool shuffle = false;
} session;

LRESULT sessionProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      // The list covers y 20 to 139 of the window and has no column header, so rows start near its
      // top edge. The script's tap at (40, 45) relies on this: 25 pixels below that edge it has to
      // land on row index 1.
      session.list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, u"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_NOCOLUMNHEADER |
                                        LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                                    0, 20, 176, 120, w, 5, nullptr);
      LVCOLUMN column{LVCF_WIDTH, LVCFMT_LEFT, 176 - 19, nullptr, 0, 0};
      SendMessage(session.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
      for (int i = 0; i < 4; ++i) {
        WString text = wformatString(u"track %d.mp3", i);
        LVITEM item{LVIF_TEXT, i, 0, 0, 0, text.data(), 0, 0, 0};
        ListView_InsertItem(session.list, &item);
      }
      // The bar handle is kept because WM_COMMAND asks the bar for its menu and WM_DESTROY
      // destroys the bar.
      SHMENUBARINFO info{sizeof(SHMENUBARINFO), w, 0, kMenuId, nullptr, 0, 0, nullptr, 0};
      if (SHCreateMenuBar(&info)) session.bar = info.hwndMB;
      return 0;
    }
    case WM_PAINT:
      lvx_test_ui::paintSolid(w, RGB(0, 64, 0));
      return 0;
    case WM_INITMENUPOPUP:
      ++session.initMenus;
      return 0;
    case WM_NOTIFY: {
      auto* note = reinterpret_cast<const NMITEMACTIVATE*>(lp);
      if (note->hdr.code == NM_CLICK) session.clicks.push_back(note->iItem);
      return 0;
    }
    case WM_COMMAND: {
      // The command id sits in the low 16 bits of wParam, so ids used in these menus must stay
      // below 65536; the largest here is 40037.
      uint32_t id = static_cast<uint32_t>(wp) & 0xFFFF;
      // Recorded before the command is handled, so the order holds even though MessageBox below
      // returns only once it has its answer.
      session.commands.push_back(id);
      if (id == kCmdShuffle) {
        // The flag is flipped first and the check mark then set from it, so the two agree after
        // each command. One Shuffle command leaves it true.
        session.shuffle = !session.shuffle;
        auto menu = reinterpret_cast<HMENU>(SendMessage(session.bar, SHCMBM_GETMENU, 0, 0));
        CheckMenuItem(menu, kCmdShuffle, MF_BYCOMMAND | (session.shuffle ? MF_CHECKED : MF_UNCHECKED));
      } else if (id == kCmdInfo || id == kCmdAsk) {
        session.boxAnswers.push_back(MessageBox(w, u"No file loaded", u"Media Info", MB_OK));
      } else if (id == kCmdExit) {
        DestroyWindow(w);
      }
      return 0;
    }
    case WM_DESTROY:
      if (session.bar) DestroyWindow(session.bar);
      // The quit code 3 is what the test expects back from runProgram, which shows that the run
      // ended through Exit and this handler.
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProc(w, msg, wp, lp);
  }
}

int sessionMain(const char16_t*) { return lvx::test::runMainWindow(u"ControlsSession", sessionProc, 200); }

std::string tempPath(const std::string& name) { return lvx::test::scratchPath("lvx-controls", name); }

class SessionTest : public ControlsTest {};

TEST_F(SessionTest, AScriptDrivesTheMenusTheListAndTheBoxes) {
  // The state is global, so it is cleared here to keep counts from an earlier run in the same
  // process out of the checks.
  session = Session{};
  // Item order matters to the script: Settings opens with the grayed item lit, so one Down reaches
  // Shuffle. In File, the digits 1 and 2 pick Media Info and Ask by position, and Up from the
  // first item wraps round to Exit.
  registerMenuResource(kMenuId, {
      {MF_POPUP, 0, u"Settings", {{MF_GRAYED, 40012, u"1) Filtering", {}}, {0, kCmdShuffle, u"3) Shuffle", {}}}},
      {MF_POPUP, 0, u"File", {{0, kCmdInfo, u"Media Info", {}}, {0, kCmdAsk, u"Ask", {}}, {0, kCmdExit, u"Exit", {}}}},
  });
  registerStringResource(40042, u"Settings");
  registerStringResource(40025, u"File");
  registerSoftKeyBarResource(kMenuId, SoftKeyBarTemplate{kMenuId, {
      {I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40042, 0},
      {I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40025, 1},
  }});
  std::string script = tempPath("script.txt"), shot = tempPath("menu.png"), log = tempPath("log.txt");
  {
    // The inner scope closes the stream, so the whole script is on disk before runProgram reads
    // it.
    std::ofstream out(script);
    // "answer cancel" comes after the first box and before the second, which is why the recorded
    // answers are IDOK and then IDCANCEL.
    out << "key softleft\n"
           "screenshot " << shot << "\n"
           "key down\n"
           "key enter\n"      // 3) Shuffle: checked
           "tap 40 45\n"      // the second row of the list
           "key softright\n"
           "key 1\n"          // Media Info: a box, answered OK and logged
           "answer cancel\n"
           "key softright\n"
           "key 2\n"          // Ask: a box that takes the queued answer
           "key softright\n"
           "key up\n"
           "key enter\n";     // Exit
  }
  // Named strings keep the characters alive, since argv holds only pointers into them.
  std::string scriptArg = "--script=" + script, logArg = "--log=" + log;
  const char* argv[] = {"lumivexor", "--headless", scriptArg.c_str(), logArg.c_str()};
  int code = runProgram(4, const_cast<char**>(argv), sessionMain);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(session.commands, (std::vector<uint32_t>{kCmdShuffle, kCmdInfo, kCmdAsk, kCmdExit}));
  EXPECT_TRUE(session.shuffle);
  EXPECT_EQ(session.clicks, std::vector<int32_t>{1});
  EXPECT_EQ(session.boxAnswers, (std::vector<int>{IDOK, IDCANCEL}));
  // One for each soft key press in the script: softleft once and softright three times.
  EXPECT_EQ(session.initMenus, 4);
  std::string logged = lvx::test::readText(log);
  EXPECT_NE(logged.find("[MessageBox] Media Info: No file loaded"), std::string::npos) << logged;

  // The screenshot shows the Settings menu above the left soft key, with
  // its first (grayed) item lit.
  lvx::test::Screenshot picture(shot);
  ASSERT_FALSE(picture.png().empty()) << "no screenshot written";
  ASSERT_NE(picture.bitmap(), nullptr);
  HDC dc = picture.dc();
  int lit = 0, menuWhite = 0;
  // Samples the 60 by 50 pixels just above the left soft key, where the menu stands. More than 100
  // of these 3000 pixels must match each color, so exact text and borders don't matter.
  for (int y = 150; y < 200; ++y)
    for (int x = 0; x < 60; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (c == onScreen(ui::kHighlightColor)) ++lit;
      if (c == onScreen(ui::kWindowColor)) ++menuWhite;
    }
  EXPECT_GT(lit, 100);
  EXPECT_GT(menuWhite, 100);
  // The bar's open button is lit too; the list shows above the menu.
  EXPECT_EQ(GetPixel(dc, 2, 210), onScreen(ui::kHighlightColor));
  EXPECT_EQ(GetPixel(dc, 150, 30), onScreen(RGB(255, 255, 255)));
  std::remove(script.c_str());
  std::remove(shot.c_str());
  std::remove(log.c_str());
}

}  // namespace
}  // namespace lvx_test_controls
