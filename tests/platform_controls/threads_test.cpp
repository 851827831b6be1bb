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

}  // namespace
}  // namespace lvx_test_controls
