// A message box shown by a worker thread (the player's audio and playback
// threads do this): it is modal on that thread, the keypad reaches it while
// the window thread goes on serving its own messages, and the worker gets
// the answer.
#include <atomic>
#include <thread>

#include "tests/platform_controls/controls_fixture.h"

namespace lvx_test_controls {
namespace {

using namespace plat;

class WorkerBoxTest : public ControlsTest {};

TEST_F(WorkerBoxTest, AWorkersBoxTakesTheKeysAndAnswersTheWorker) {
  setMessageBoxesWait(true);
  HWND o = makeOwner();
  settle();
  std::atomic<int> result{0};
  std::atomic<bool> shown{false};
  std::thread worker([&] {
    result = MessageBox(o, u"Error in Audio", u"Wave Open Error", MB_OK);
  });
  // Serve the window thread (the box's focus change sends it WM_KILLFOCUS)
  // until the box is up, then answer it from the keypad.
  bool answered = false;
  for (int i = 0; i < 4000 && result == 0; ++i) {
    settle();
    if (!answered && FindWindow(u"MessageBox", nullptr) && GetFocus() == FindWindow(u"MessageBox", nullptr)) {
      shown = true;
      press(0x35);  // not an answer
      press(VK_RETURN);
      answered = true;
    }
    Sleep(1);
  }
  worker.join();
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, IDOK);
  EXPECT_GE(owner().killFocus, 1);
  EXPECT_TRUE(owner().keys.empty());
  settle();
  EXPECT_EQ(GetFocus(), o);
  EXPECT_EQ(FindWindow(u"MessageBox", nullptr), nullptr);
}

TEST_F(WorkerBoxTest, AWorkerRefillsAListThroughItsMessages) {
  // The audio thread refills the media-information list with sent messages
  // that carry pointers into its own stack; the window thread handles them.
  HWND o = makeOwner();
  HWND list = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 176, 100, o, 3, nullptr);
  LVCOLUMN column{LVCF_WIDTH, LVCFMT_LEFT, 150, nullptr, 0, 0};
  SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int round = 0; round < 20; ++round) {
      SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
      for (int i = 0; i < 7; ++i) {
        WString text = wformatString(u"LINE=%d.%d", round, i);
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text.data();
        SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      }
    }
    done = true;
  });
  while (!done) {
    settle();
    Sleep(1);
  }
  worker.join();
  ASSERT_EQ(ListView_GetItemCount(list), 7);
  EXPECT_EQ(ListView_GetItemText(list, 0), u"LINE=19.0");
  EXPECT_EQ(ListView_GetItemText(list, 6), u"LINE=19.6");
}

TEST_F(WorkerBoxTest, OtherThreadsMayAskForAndChangeTheOpenMenu) {
  // While the window thread opens and closes sub-menus, a worker asks which
  // menu is open and changes check marks (each change redraws the open menus).
  registerMenuResource(907, {
      {MF_POPUP, 0, u"Settings", {
          {MF_STRING, 101, u"1) Shuffle", {}},
          {MF_POPUP, 0, u"2) View", {{MF_STRING, 110, u"Playlist", {}}}},
      }},
  });
  registerStringResource(43, u"Settings");
  registerSoftKeyBarResource(907, SoftKeyBarTemplate{907, {
      {I_IMAGENONE, 0, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 43, 0},
  }});
  HWND o = makeOwner();
  SHMENUBARINFO info{sizeof(SHMENUBARINFO), o, 0, 907, nullptr, 0, 0, nullptr, 0};
  ASSERT_TRUE(SHCreateMenuBar(&info));
  HMENU menu = reinterpret_cast<HMENU>(SendMessage(info.hwndMB, SHCMBM_GETMENU, 0, 0));
  HMENU settings = GetSubMenu(menu, 0);
  HMENU view = GetSubMenu(settings, 1);
  settle();
  std::atomic<bool> stop{false};
  std::atomic<int> strange{0};
  std::thread worker([&] {
    for (bool on = false; !stop; on = !on) {
      HMENU open = openMenu();
      if (open != nullptr && open != settings && open != view) ++strange;
      CheckMenuItem(menu, 110, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
  });
  for (int round = 0; round < 20; ++round) {
    press(VK_F1);
    press(VK_DOWN);
    for (int i = 0; i < 10; ++i) {
      press(VK_RIGHT);
      press(VK_LEFT);
    }
    press(VK_ESCAPE);
    settle();
  }
  stop = true;
  worker.join();
  settle();
  EXPECT_EQ(strange.load(), 0);
  EXPECT_EQ(owner().menusOpened.size(), 20u * 11u);  // each round: Settings, then View ten times
  EXPECT_EQ(openMenu(), nullptr);
  EXPECT_EQ(FindWindow(u"MenuPopup", nullptr), nullptr);
  EXPECT_TRUE(owner().commands.empty());
  EXPECT_TRUE(owner().keys.empty());
}

}  // namespace
}  // namespace lvx_test_controls
