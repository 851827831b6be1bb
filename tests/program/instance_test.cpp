// One player per user: the lock file, the raise request over the socket
// beside it, and the second start of the real program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/instance.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "tests/program/player_run.h"

namespace lvx::test {
namespace {

plat::LRESULT plainProc(plat::HWND w, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

TEST(InstanceRequest, OnlyAWholeWellFormedLineIsARequest) {
  plat::WString cls, title;
  EXPECT_TRUE(plat::parseInstanceRequest(plat::formatInstanceRequest(u"LumivexorClass", u"Lumivexor"), &cls, &title));
  EXPECT_EQ(cls, u"LumivexorClass");
  EXPECT_EQ(title, u"Lumivexor");
  for (const char* bad : {"", "raise", "raise\tA\tB", "raise\t\tB\n", "raise\tA\n", "raise\tA\tB\tC\n",
                          "lower\tA\tB\n", "raise\tA\t\xff\n"}) {
    EXPECT_FALSE(plat::parseInstanceRequest(bad, &cls, &title)) << bad;
  }
  EXPECT_FALSE(plat::parseInstanceRequest("raise\tA\t" + std::string(600, 'x') + "\n", &cls, &title));
}

TEST(InstanceLock, TheHolderAnswersARaiseForItsWindowOnly) {
  TempHome home;
  ASSERT_EQ(plat::claimInstance("TestLock"), plat::InstanceClaim::First);
  // A second open of the lock, as another process would make it, is refused.
  std::string lock = plat::runtimeDir() + "/TestLock.lock";
  int fd = open(lock.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);

  EXPECT_FALSE(plat::askInstanceToRaise("TestLock", u"TestClass", u"Test"));  // nobody listens yet
  ASSERT_TRUE(plat::serveInstanceRequests("TestLock"));
  EXPECT_FALSE(plat::askInstanceToRaise("TestLock", u"TestClass", u"Test"));  // no such window
  plat::WNDCLASS c{0, plainProc, u"TestClass"};
  plat::RegisterClass(&c);
  plat::HWND w = plat::CreateWindowEx(0, u"TestClass", u"Test", plat::WS_VISIBLE, 0, 0, 176, 220, nullptr, 0, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(plat::askInstanceToRaise("TestLock", u"TestClass", u"Test"));
  EXPECT_FALSE(plat::askInstanceToRaise("TestLock", u"TestClass", u"Other title"));
  plat::DestroyWindow(w);
  plat::releaseInstance();
  EXPECT_EQ(plat::claimInstance("TestLock"), plat::InstanceClaim::First);
  plat::releaseInstance();
}

TEST(InstanceLock, ARuntimeFolderOthersCanWriteIsNotUsed) {
  TempHome home;
  std::string dir = plat::runtimeDir();
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_EQ(plat::claimInstance("TestLock"), plat::InstanceClaim::Failed);
  chmod(dir.c_str(), 0700);
}

class SecondStart : public ::testing::Test {
 protected:
  PlayerHome player;
  std::string socket() const { return player.home().path() + "/runtime/LumivexorClass.socket"; }
};

TEST_F(SecondStart, BringsTheRunningWindowForwardAndEndsAtOnce) {
  // The first instance runs until the second one has asked it.
  pid_t first = player.start("first", "waitlog brought it forward\ncommand 40002\n", {});
  while (access(socket().c_str(), F_OK) != 0) {
    ASSERT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first instance ended early";
    usleep(5000);
  }
  PlayerResult second = player.run("", {"/no/such/file.avi"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_NE(second.log.find("brought the running instance's window forward"), std::string::npos) << second.log;
  // It asked once and did not wait.
  EXPECT_EQ(second.log.find("attempt"), std::string::npos) << second.log;
  EXPECT_EQ(PlayerHome::wait(first), 0);
  std::string firstLog = readText(player.file("first.log"));
  EXPECT_NE(firstLog.find("brought it forward"), std::string::npos);
  // The second command line had no effect on the first.
  EXPECT_EQ(firstLog.find("no/such/file"), std::string::npos) << firstLog;
}

TEST_F(SecondStart, GivesUpAfterFiveTriesWhenNoWindowAnswers) {
  // A lock held with no window behind it.
  std::string lock = player.home().path() + "/runtime/LumivexorClass.lock";
  mkdir((player.home().path() + "/runtime").c_str(), 0700);
  int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  PlayerResult second = player.run("", {}, {"--time-scale=10"});
  close(fd);
  EXPECT_EQ(second.exitCode, 0);
  for (int attempt = 1; attempt <= 5; ++attempt)
    EXPECT_NE(second.log.find("(attempt " + std::to_string(attempt) + " of 5)"), std::string::npos) << second.log;
  EXPECT_EQ(second.log.find("attempt 6"), std::string::npos);
}

TEST_F(SecondStart, ALockLeftByAKilledPlayerDoesNotBlockTheNextStart) {
  pid_t first = player.start("first", "waitlog never comes\n", {});
  while (access(socket().c_str(), F_OK) != 0) {
    ASSERT_EQ(waitpid(first, nullptr, WNOHANG), 0);
    usleep(5000);
  }
  kill(first, SIGKILL);
  EXPECT_EQ(PlayerHome::wait(first), -1);
  // Its lock file and socket are still there; the next start runs as the first.
  PlayerResult next = player.run("command 40002\n", {});
  EXPECT_EQ(next.exitCode, 0);
  EXPECT_EQ(next.log.find("[Instance]"), std::string::npos) << next.log;
  EXPECT_NE(player.setting("volume"), "");  // it ran and saved its settings
}

}  // namespace
}  // namespace lvx::test
