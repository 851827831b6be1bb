// Messages between threads: a send blocks until the owner handled it, the
// waiting thread serves sends made to it meanwhile, posts keep their order,
// and a send to a thread that has ended returns instead of hanging.
#include <atomic>
#include <memory>
#include <thread>

#include "tests/platform_ui/ui_fixture.h"

namespace lvx_test_ui {
namespace {

using namespace plat;

// A thread that owns one window and runs a message loop until WM_QUIT.
class WindowThread {
 public:
  explicit WindowThread(WNDPROC procedure) : procedure_(procedure) {
    ready_ = CreateEvent(nullptr, true, false, nullptr);
    thread_ = std::thread([this] {
      threadId = GetCurrentThreadId();
      WNDCLASS c{0, procedure_, u"ThreadWindow"};
      RegisterClass(&c);  // the first thread registers it; later ones find it
      window = CreateWindowEx(0, u"ThreadWindow", u"", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
      SetEvent(ready_);
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
      DestroyWindow(window);
    });
    WaitForSingleObject(ready_, INFINITE);
  }
  ~WindowThread() {
    PostMessage(window, WM_CLOSE_LOOP, 0, 0);
    thread_.join();
    CloseHandle(ready_);
  }
  static constexpr uint32_t WM_CLOSE_LOOP = WM_USER + 100;
  HWND window = nullptr;
  DWORD threadId = 0;

 private:
  WNDPROC procedure_;
  HANDLE ready_;
  std::thread thread_;
};

std::atomic<DWORD> handledOn{0};
std::atomic<HWND> replyTo{nullptr};
std::atomic<int> served{0};

LRESULT threadProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  if (msg == WindowThread::WM_CLOSE_LOOP) {
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_USER + 1) {
    handledOn = GetCurrentThreadId();
    Sleep(20);  // the sender must still be waiting after this
    return static_cast<LRESULT>(wp * 2);
  }
  if (msg == WM_USER + 2) {
    // While the sender waits, send back to a window of the sender's thread.
    return SendMessage(replyTo.load(), WM_USER + 3, wp, 0) + 1;
  }
  return DefWindowProc(w, msg, wp, lp);
}

LRESULT callerProc(HWND w, uint32_t msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 3) {
    ++served;
    return static_cast<LRESULT>(wp + 100);
  }
  return recordingProc(w, msg, wp, lp);
}

class ThreadsTest : public UiTest {};

TEST_F(ThreadsTest, SendFromAnotherThreadBlocksUntilTheOwnerHandledIt) {
  WindowThread owner(threadProc);
  handledOn = 0;
  LRESULT r = SendMessage(owner.window, WM_USER + 1, 21, 0);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(handledOn.load(), owner.threadId);
  EXPECT_NE(handledOn.load(), GetCurrentThreadId());
}

TEST_F(ThreadsTest, WaitingSenderServesSendsMadeToIt) {
  static bool registered = [] {
    WNDCLASS c{0, callerProc, u"Caller"};
    return RegisterClass(&c);
  }();
  ASSERT_TRUE(registered);
  WindowThread owner(threadProc);
  served = 0;
  // Without serving incoming sends while it waits, this deadlocks: the
  // owner's procedure waits on a send to this thread.
  std::atomic<bool> finished{false};
  std::atomic<LRESULT> result{0};
  auto sender = std::make_shared<std::thread>([&] {
    // A thread of its own, so that a deadlock fails the test instead of
    // hanging it. It owns the window the owner replies to.
    HWND own = CreateWindowEx(0, u"Caller", u"", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    replyTo = own;
    result = SendMessage(owner.window, WM_USER + 2, 5, 0);
    finished = true;
    DestroyWindow(own);
  });
  for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(finished.load()) << "the waiting sender did not serve the send made to it";
  sender->join();
  EXPECT_EQ(result.load(), 106);
  EXPECT_EQ(served.load(), 1);
}

TEST_F(ThreadsTest, PostsFromOtherThreadsKeepEachThreadsOrder) {
  HWND w = make(0, 0, 10, 10);
  pump();
  journal().take();
  constexpr int kPerThread = 200;
  std::thread a([&] {
    for (int i = 0; i < kPerThread; ++i) PostMessage(w, WM_USER + 10, static_cast<WPARAM>(i), 0);
  });
  std::thread b([&] {
    for (int i = 0; i < kPerThread; ++i) PostMessage(w, WM_USER + 11, static_cast<WPARAM>(i), 0);
  });
  a.join();
  b.join();
  pump();
  auto seen = journal().take();
  WPARAM nextA = 0, nextB = 0;
  for (const Seen& s : seen) {
    if (s.message == WM_USER + 10) {
      EXPECT_EQ(s.wParam, nextA++);
    }
    if (s.message == WM_USER + 11) {
      EXPECT_EQ(s.wParam, nextB++);
    }
  }
  EXPECT_EQ(nextA, static_cast<WPARAM>(kPerThread));
  EXPECT_EQ(nextB, static_cast<WPARAM>(kPerThread));
}

TEST_F(ThreadsTest, GetMessageWakesForAPostFromAnotherThread) {
  HWND w = make(0, 0, 10, 10);
  pump();
  std::thread poster([&] {
    Sleep(30);
    PostMessage(w, WM_USER + 20, 7, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 20u);
  EXPECT_EQ(m.wParam, 7u);
  poster.join();
}

TEST_F(ThreadsTest, SendToAWindowWhoseThreadEndedReturns) {
  HWND orphan = nullptr;
  std::thread t([&] {
    orphan = CreateWindowEx(0, u"Recording", u"", 0, 0, 0, 10, 10, nullptr, 0, nullptr);
  });
  t.join();
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(SendMessage(orphan, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(orphan, WM_USER, 0, 0));
  DestroyWindow(orphan);
}

}  // namespace
}  // namespace lvx_test_ui
