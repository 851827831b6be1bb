/*
 * Exercises the Windows-style events, mutexes, critical sections and threads, along with the clock
 * that scales their sleeps and timeouts. Creating or opening an existing name gives back the same
 * handle value and adds a reference, so the tests close it once for each successful create or
 * open. Worker threads get their data through the void pointer and often report a wait result as
 * their exit code, read after the thread has been waited for.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace plat;
using Steady = std::chrono::steady_clock;

namespace {

class Threads : public ::testing::Test {
 protected:
  // The scale outlives a test. A scale of 50 left behind would shorten the sleeps and timeouts of
  // the next one.
  void TearDown() override { clock::setScale(1); }
};

// Uses steady_clock, which clock::setScale does not touch, so scaled waits can be measured in real
// time.
double realMsSince(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

TEST_F(Threads, NamedEventIsSharedAcrossThreads) {
  HANDLE created = CreateEvent(nullptr, TRUE, FALSE, u"eventStopped");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  std::atomic<int> woke{0};
  auto waiter = [](void* p) -> DWORD {
    auto* count = static_cast<std::atomic<int>*>(p);
    HANDLE e = OpenEvent(0, FALSE, u"EVENTSTOPPED");  // names ignore case
    if (!e) return 1;
    DWORD r = WaitForSingleObject(e, INFINITE);
    CloseHandle(e);
    if (r == WAIT_OBJECT_0) ++*count;
    return r;
  };
  HANDLE a = CreateThread(waiter, &woke, nullptr);
  HANDLE b = CreateThread(waiter, &woke, nullptr);
  // A thread handle is signalled when its thread ends, so the timeout shows that the waiter has
  // not got past its wait.
  EXPECT_EQ(WaitForSingleObject(a, 30), WAIT_TIMEOUT);  // nobody set it yet
  HANDLE same = CreateEvent(nullptr, FALSE, TRUE, u"eventStopped");
  EXPECT_EQ(same, created);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_TIMEOUT);  // the second create's state is ignored
  SetEvent(same);
  EXPECT_EQ(WaitForSingleObject(a, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(woke.load(), 2);  // manual reset: one SetEvent releases every waiter
  EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_OBJECT_0);  // and it stays set
  ResetEvent(created);
  EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_TIMEOUT);
  DWORD code = 99;
  // The waiter returns its wait result, which becomes the exit code. Starting from 99 makes a call
  // that stores nothing visible.
  EXPECT_TRUE(GetExitCodeThread(a, &code));
  EXPECT_EQ(code, WAIT_OBJECT_0);
  // same and created are one value with two references, so closing both is right. The waiters have
  // closed their own, which makes this the last reference.
  for (HANDLE h : {a, b, same, created}) CloseHandle(h);
  EXPECT_EQ(OpenEvent(0, FALSE, u"eventStopped"), nullptr);  // gone with its last handle
}

TEST_F(Threads, ClosedByOneStillAliveForOthers) {
  HANDLE mine = CreateEvent(nullptr, TRUE, FALSE, u"eventAudio");
  HANDLE theirs = OpenEvent(0, FALSE, u"eventAudio");
  ASSERT_EQ(mine, theirs);
  CloseHandle(mine);
  // This check adds a reference of its own. Two remain after mine is closed, the next close leaves
  // one, so SetEvent still works, and the last close ends the event.
  EXPECT_EQ(OpenEvent(0, FALSE, u"eventAudio"), theirs);  // still registered
  CloseHandle(theirs);
  EXPECT_TRUE(SetEvent(theirs));
  CloseHandle(theirs);
}

TEST_F(Threads, AutoResetReleasesOneWaiterPerSet) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> passed{0};
  struct Args {
    HANDLE e;
    std::atomic<int>* passed;
  } args{e, &passed};
  auto waiter = [](void* p) -> DWORD {
    auto* a = static_cast<Args*>(p);
    if (WaitForSingleObject(a->e, 5000) == WAIT_OBJECT_0) ++*a->passed;
    return 0;
  };
  HANDLE t1 = CreateThread(waiter, &args, nullptr);
  HANDLE t2 = CreateThread(waiter, &args, nullptr);
  Sleep(20);
  // An auto-reset event stays set until a wait takes it, so this set is not lost even if neither
  // thread has reached its wait yet.
  SetEvent(e);
  // Polls for at most 200 x 5 = 1000 ms until one waiter is through. The 30 ms after it give a
  // second waiter, if wrongly released, time to be counted.
  for (int i = 0; i < 200 && passed.load() == 0; ++i) Sleep(5);
  Sleep(30);
  EXPECT_EQ(passed.load(), 1);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(t1, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t2, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(passed.load(), 2);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // each set was consumed
  for (HANDLE h : {t1, t2, e}) CloseHandle(h);
}

TEST_F(Threads, WaitTimesOut) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto start = Steady::now();
  EXPECT_EQ(WaitForSingleObject(e, 60), WAIT_TIMEOUT);
  EXPECT_GE(realMsSince(start), 55);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  CloseHandle(e);
}

TEST_F(Threads, ScaledClockSpeedsUpTicksSleepsAndTimeouts) {
  clock::setScale(50);
  EXPECT_EQ(clock::scale(), 50);
  // 1000 scaled ms / 50 = 20 real ms.
  EXPECT_DOUBLE_EQ(clock::toRealMs(1000), 20);
  DWORD before = GetTickCount();
  auto start = Steady::now();
  Sleep(1000);
  double sleptReal = realMsSince(start);
  // Ticks run in scaled time, so they advance by at least 1000 while only about 20 real ms pass.
  EXPECT_GE(DWORD(GetTickCount() - before), 1000u);
  EXPECT_GE(sleptReal, 19);
  EXPECT_LT(sleptReal, 900);  // far less than a real second
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  start = Steady::now();
  // Timeouts are scaled as well: 2000 / 50 = 40 real ms.
  EXPECT_EQ(WaitForSingleObject(e, 2000), WAIT_TIMEOUT);
  EXPECT_LT(realMsSince(start), 1500);
  CloseHandle(e);
  clock::setScale(0);  // refused
  EXPECT_EQ(clock::scale(), 50);
}

TEST_F(Threads, TickCountWrapsAt32Bits) {
  // Starts 21 ticks before zero, so the 60 ms sleep has to cross the wrap. From 0xFFFFFFEB, 60
  // ticks lead to 39, and 39 - 0xFFFFFFEB in 32 bits is 60 again.
  clock::setStartTick(0xFFFFFFFFu - 20);
  DWORD start = GetTickCount();
  EXPECT_GE(start, 0xFFFFFFFFu - 20);
  Sleep(60);
  DWORD after = GetTickCount();
  EXPECT_LT(after, 1000u);  // wrapped past zero
  EXPECT_GE(DWORD(after - start), 60u);  // differences stay right across the wrap
  clock::setStartTick(5);
  EXPECT_LT(GetTickCount(), 1000u);
}

TEST_F(Threads, MutexExcludesAndIsRecursive) {
  HANDLE m = CreateMutex(nullptr, TRUE, u"readerLock");
  // Creating the mutex as its owner counts as the first hold and this wait as the second. That is
  // why two releases succeed below and the third fails.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner may take it again
  HANDLE again = CreateMutex(nullptr, FALSE, u"readerlock");
  EXPECT_EQ(again, m);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  auto tryTake = [](void* p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 20); };
  // Ownership belongs to a thread, so the attempt has to run on another one; on this thread the
  // wait would just add a hold.
  HANDLE t = CreateThread(tryTake, m, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, WAIT_TIMEOUT);
  CloseHandle(t);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));  // not owned any more
  auto takeAndRelease = [](void* p) -> DWORD {
    HANDLE h = static_cast<HANDLE>(p);
    DWORD r = WaitForSingleObject(h, 1000);
    // The release happens on the thread that took the mutex, as only the owner can give it up.
    ReleaseMutex(h);
    return r;
  };
  t = CreateThread(takeAndRelease, m, nullptr);
  WaitForSingleObject(t, INFINITE);
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, WAIT_OBJECT_0);
  for (HANDLE h : {t, m, again}) CloseHandle(h);
}

TEST_F(Threads, CriticalSectionIsRecursiveAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  // Static so that the lambda can reach it without a capture, which it needs to convert to a plain
  // function pointer. It is set to 0 by hand because a static keeps its value if the test runs
  // again in the same process.
  static int counter;
  counter = 0;
  struct Args {
    CRITICAL_SECTION* s;
  } args{&section};
  auto work = [](void* p) -> DWORD {
    auto* s = static_cast<Args*>(p)->s;
    for (int i = 0; i < 10000; ++i) {
      EnterCriticalSection(s);
      // The second entry would deadlock on a lock that is not recursive. Each entry needs its own
      // leave, or the other thread could never get in.
      EnterCriticalSection(s);
      ++counter;
      LeaveCriticalSection(s);
      LeaveCriticalSection(s);
    }
    return 0;
  };
  HANDLE t1 = CreateThread(work, &args, nullptr);
  HANDLE t2 = CreateThread(work, &args, nullptr);
  WaitForSingleObject(t1, INFINITE);
  WaitForSingleObject(t2, INFINITE);
  // The counter is a plain int, so 2 x 10000 comes out exact only if the section keeps the two
  // threads apart.
  EXPECT_EQ(counter, 20000);
  CloseHandle(t1);
  CloseHandle(t2);
  DeleteCriticalSection(&section);
}

TEST_F(Threads, ThreadIdsAndLastErrorArePerThread) {
  DWORD id = 0;
  SetLastError(42);
  static DWORD seenId, seenError;
  HANDLE t = CreateThread(
      [](void*) -> DWORD {
        seenId = GetCurrentThreadId();
        seenError = GetLastError();
        SetLastError(7);
        return 3;
      },
      nullptr, &id);
  WaitForSingleObject(t, INFINITE);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(seenId, id);
  EXPECT_NE(id, GetCurrentThreadId());
  // The new thread starts with its own last error of 0, not the 42 set here, and the 7 it sets
  // does not come back to this thread.
  EXPECT_EQ(seenError, 0u);
  EXPECT_EQ(GetLastError(), 42u);
  CloseHandle(t);
}

// A named object is whole before another thread can open it: an event made
// set is never seen unset, a mutex made owned is never taken by another.
TEST_F(Threads, ANamedObjectIsFullyMadeBeforeOthersCanOpenIt) {
  constexpr int kRounds = 3000;
  std::atomic<bool> stop{false};
  std::atomic<int> unsetSeen{0}, stolen{0};
  std::thread opener([&] {
    while (!stop) {
      if (HANDLE e = OpenEvent(0, FALSE, u"madeSet")) {
        // The event is created set, is manual reset, and nobody resets it, so a wait of 0 ms has
        // to succeed whenever the name can be opened.
        if (WaitForSingleObject(e, 0) != WAIT_OBJECT_0) ++unsetSeen;
        CloseHandle(e);
      }
      HANDLE m = CreateMutex(nullptr, FALSE, u"madeOwned");
      // The opener may itself have created the mutex, and then the round proves nothing. If the
      // mutex existed, a successful wait makes this thread the owner, so a failing release means
      // that ownership was handed to the maker after the name was already visible.
      if (GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(m, 0) == WAIT_OBJECT_0) {
        // Only a mutex its maker has released may be taken, and then it is ours.
        if (!ReleaseMutex(m)) ++stolen;
      }
      CloseHandle(m);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    HANDLE e = CreateEvent(nullptr, TRUE, TRUE, u"madeSet");
    HANDLE m = CreateMutex(nullptr, TRUE, u"madeOwned");
    // Read straight after CreateMutex, before another call can change it. If the opener made the
    // mutex first, the request for ownership is ignored, so this thread has nothing to release.
    bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    if (made) {
      EXPECT_TRUE(ReleaseMutex(m)) << "round " << i;
    }
    CloseHandle(m);
    CloseHandle(e);
  }
  // Has to come before the join, because the opener loops until it sees the flag.
  stop = true;
  opener.join();
  EXPECT_EQ(unsetSeen.load(), 0);
  EXPECT_EQ(stolen.load(), 0);
}

TEST_F(Threads, AWaiterMayCloseTheEventAsSoonAsItIsSet) {
  // The waiter holds the only handle and closes it the moment its wait ends,
  // while SetEvent may still be on its way out.
  for (int i = 0; i < 2000; ++i) {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread waiter([e] {
      EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
      CloseHandle(e);
    });
    // The set may come before the waiter starts to wait. Manual reset keeps the event set, so the
    // wait ends either way.
    EXPECT_TRUE(SetEvent(e));
    waiter.join();
  }
}

TEST_F(Threads, MismatchedKindsByNameAreRefused) {
  // Events and mutexes share one set of names, so a name held by a mutex can be neither created
  // nor opened as an event.
  HANDLE m = CreateMutex(nullptr, FALSE, u"shared");
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, u"shared"), nullptr);
  EXPECT_EQ(OpenEvent(0, FALSE, u"shared"), nullptr);
  EXPECT_FALSE(SetEvent(m));
  CloseHandle(m);
}
