// openAndStart: what it refuses and how it tells the user, the chapter menu
// items, the start paused (nothing read before the pause), the resume at a
// position, a failed entry of a playlist, and the way out of every case with
// the menu bar enabled again.
#include "tests/engine/harness.h"

#include <chrono>
#include <thread>

#include "platform/registry.h"

namespace enginetest {
namespace {

using engine::playback;
using engine::session;

// Drives openAndStart through the harness's openItem, or directly where a test calls it again, and
// judges it from the records left behind: user-interface calls, message boxes, window messages and
// the test reader's calls. The fixture's helpers condense those records so that one comparison
// checks content, order and count together. The records add up over a test, so tests that open
// several items empty them between opens. Some tests scale the clock to shorten the engine's
// waits, and measure those waits in its ticks.
class Open : public EngineTest {
 protected:
  // Joins text and caption, so comparing the list checks the wording, the order and the number of
  // boxes in one step.
  std::vector<std::string> boxTexts() {
    std::vector<std::string> out;
    for (const plat::MessageBoxCall& b : boxes.calls()) {
      out.push_back(plat::toUtf8(b.text) + " / " + plat::toUtf8(b.caption));
    }
    return out;
  }
  // Reads the user-interface calls recorded so far, so it has to run before a test empties them
  // with take(). A failed ASSERT in here leaves only this helper; the calling test goes on.
  void expectLeftCleanly() {
    EXPECT_EQ(playback.openInProgress.load(), 0);
    std::vector<std::string> calls = ui().all();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(ui().has("EnableMenuBar 1"));
    // The last menu bar call enabled it.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      // With position 0, rfind can match only at the start of the text, which makes this a prefix
      // test. The scan runs backwards and stops at the first hit, so an enable followed by a later
      // disable fails.
      if (it->rfind("EnableMenuBar", 0) == 0) {
        EXPECT_EQ(*it, "EnableMenuBar 1");
        break;
      }
    }
  }
  // The lParam values in order of arrival: {1, 0} means switched on once and off once, with
  // nothing left on.
  std::vector<plat::LPARAM> busyCursor() {
    std::vector<plat::LPARAM> out;
    for (const WindowMessage& m : messages()) {
      if (m.message == engine::kMsgBusyCursor) out.push_back(m.lParam);
    }
    return out;
  }
  // Counts rather than asks whether one came, so that a message sent twice fails the test too.
  int endMessages() {
    int n = 0;
    for (const WindowMessage& m : messages()) n += m.message == engine::kMsgPlaybackEnded ? 1 : 0;
    return n;
  }
};

TEST_F(Open, OpensAndStartsThePlaybackThread) {
  settings.audioOn = 0;
  settings.keepBacklight = 1;
  std::u16string title = u"old title";
  // Plants a leftover title, so that the empty one checked below proves that the open cleared it.
  std::copy(title.begin(), title.end(), engine::audio.tagTitle);
  testreader::Config c;
  openItem(c);
  EXPECT_TRUE(engine::playing());
  EXPECT_EQ(playback.counters.clockFrames.load(), 250);
  EXPECT_EQ(engine::audio.tagTitle[0], 0);
  EXPECT_EQ(plat::toUtf8(settings.lastFile), plat::toUtf8(testreader::kPath));
  EXPECT_EQ(busyCursor(), (std::vector<plat::LPARAM>{1, 0}));
  EXPECT_EQ(fakevideo::snapshot().converterForms, (std::vector<int32_t>{0}));
  EXPECT_EQ(fakevideo::snapshot().stillsDiscarded, 1);
  ASSERT_NE(video::presentation.pictureBuffer, nullptr);
  EXPECT_EQ(video::presentation.pictureWidth, 176);
  EXPECT_EQ(video::presentation.pictureHeight, 144);
  EXPECT_TRUE(ui().has("Backlight 1"));
  EXPECT_TRUE(ui().has("DrawPushed PlayButton"));
  expectLeftCleanly();
}

TEST_F(Open, SecondCallWhileAMessageBoxIsUpReturnsAtOnce) {
  testreader::Config c;
  c.failOpen = true;
  int inner = 0;
  // The handler runs inside the outer openAndStart, which is still waiting for its box. Without
  // the openInProgress guard the inner call would fail in the same way, raise another box and nest
  // without end.
  plat::MessageBoxHandler previous = plat::setMessageBoxHandler([&](const plat::MessageBoxCall&) {
    ++inner;
    engine::openAndStart(window, 0);  // a timer firing while the box is up
    return plat::IDOK;
  });
  openItem(c);
  // The handler captures a local by reference, so it must be replaced before the test returns.
  plat::setMessageBoxHandler(previous);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(testreader::calls().opens, 1);
  EXPECT_EQ(playback.openInProgress.load(), 0);
}

// The playlist's last index is left at 0 here, which makes this a single item. With more entries
// the failure raises no box, as the next test shows.
TEST_F(Open, FailedOpenOfASingleItemTellsTheUser) {
  testreader::Config c;
  c.failOpen = true;
  openItem(c);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                            "Failed to load file, Please check available memory. / Load Error"}));
  EXPECT_EQ(boxes.calls()[0].owner, window);
  EXPECT_EQ(busyCursor(), (std::vector<plat::LPARAM>{1, 0}));
  EXPECT_FALSE(engine::playing());
  expectLeftCleanly();
}

TEST_F(Open, FailedPlaylistEntryShowsItsMarkedNameThenTheNextBecomesCurrent) {
  testreader::Config c;
  c.failOpen = true;
  // A last index of 2 means three entries, so there is a next one to go to.
  ui().playlistLast = 2;
  // At 50 times the speed, the 5000 ticks for which the marked name stays up take about 100 ms of
  // real time.
  plat::clock::setScale(50);
  uint32_t before = plat::GetTickCount();
  openItem(c);
  EXPECT_GE(plat::GetTickCount() - before, 5000u);
  EXPECT_EQ(plat::toUtf8(session.currentPath), plat::toUtf8(testreader::kPath) + "!!!");
  EXPECT_TRUE(boxes.calls().empty());
  std::vector<std::string> calls = ui().all();
  auto repaint = std::find(calls.begin(), calls.end(), "Repaint 1");
  auto advance = std::find(calls.begin(), calls.end(), "Advance 1");
  ASSERT_NE(repaint, calls.end());
  ASSERT_NE(advance, calls.end());
  // The marked name has to be painted before the playlist moves on, or the user would never see
  // which entry failed.
  EXPECT_LT(repaint, advance);
  EXPECT_EQ(ui().playlistIndex.load(), 1);
  // Still set, so that the next entry starts playing by itself.
  EXPECT_EQ(session.startPlaying.load(), 1);
  pumpFor(50);
  EXPECT_EQ(endMessages(), 1);  // the window goes on with the new entry
  expectLeftCleanly();
}

TEST_F(Open, PlaylistWhoseEntriesAllFailStopsAfterOneRound) {
  testreader::Config c;
  c.failOpen = true;
  ui().playlistLast = 2;
  plat::clock::setScale(200);
  testreader::configure(c);
  for (int entry = 0; entry < 3; ++entry) {
    // The loop plays the window's part and opens each entry in turn. The path is written afresh
    // because a failed open leaves "!!!" at its end.
    plat::wcopy(session.currentPath, plat::WView(testreader::kPath));
    session.startPlaying = 1;
    engine::openAndStart(window, 0);
  }
  pumpFor(50);
  EXPECT_EQ(testreader::calls().opens, 3);
  // Three failures give two messages: the first two each ask for the next entry, the third
  // completes the round and clears startPlaying instead.
  EXPECT_EQ(endMessages(), 2);
  EXPECT_EQ(session.startPlaying.load(), 0);
}

TEST_F(Open, OpeningWhilePlayingEndsThatPlaybackFirst) {
  settings.audioOn = 0;
  openItem(testreader::Config{});
  // Waits for pictures on the screen, so that the second open meets a playback thread that is
  // really at work.
  ASSERT_TRUE(pumpUntil([] { return fakevideo::presentedCount() > 2; }));
  plat::wcopy(session.currentPath, plat::WView(testreader::kPath));
  session.startPlaying = 1;
  engine::openAndStart(window, 0);
  EXPECT_TRUE(engine::playing());
  // The first playback ended before its reader was closed.
  EXPECT_EQ(testreader::calls().closes, 1);
  // The count of closes alone would not show the order; this one shows that no close came while
  // the playback still ran.
  EXPECT_EQ(testreader::calls().closesWhilePlaying, 0);
  EXPECT_EQ(testreader::calls().opens, 2);
  pumpFor(20);
  EXPECT_EQ(endMessages(), 1);
}

TEST_F(Open, ItemWithNeitherSoundNorPictureOpensNothingSilently) {
  testreader::Config c;
  c.frameCount = 0;
  c.audioBytes = 0;
  openItem(c);
  EXPECT_FALSE(engine::playing());
  EXPECT_TRUE(boxes.calls().empty());
  // The open gives up without a box and without closing the reader.
  EXPECT_EQ(testreader::calls().closes, 0);
  expectLeftCleanly();
}

struct SizeCase {
  int32_t width, height;
  bool plays;
};

TEST_F(Open, PicturesUpToSixHundredFortyByFourHundredEighty) {
  // The limit is inclusive and holds for each side by itself: one pixel more in either width or
  // height is refused.
  const SizeCase cases[] = {{640, 480, true}, {641, 480, false}, {640, 481, false}};
  settings.audioOn = 0;
  for (const SizeCase& s : cases) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    testreader::Config c;
    c.width = s.width;
    c.height = s.height;
    openItem(c);
    EXPECT_EQ(engine::playing(), s.plays);
    if (s.plays) {
      EXPECT_TRUE(boxes.calls().empty());
    } else {
      EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                                "File resolution is greater than supported by the player. / Load Error"}));
      EXPECT_NE(playback.mediaInfo.load(), nullptr);  // the reader stays open
    }
    expectLeftCleanly();
    stopAndSettle();
    // Boxes and calls add up across the cases; left in place, the second refused size would find
    // two boxes where one is expected.
    boxes.clear();
    ui().take();
  }
}

TEST_F(Open, ChapterItemsAreListedInOrderAndRemovedByTheNextOpen) {
  settings.audioOn = 0;
  testreader::Config c;
  c.chapters = {u"Opening", u"Middle", u"Credits"};
  c.chapterFrames = {0, 100, 200};
  openItem(c);
  // Chapters go in from the last to the first, each above the item inserted before it: Credits
  // above 40060, Middle above 40061, Opening above 40062. The menu then reads in playing order.
  std::vector<std::string> inserted;
  for (const std::string& call : ui().all()) {
    if (call.rfind("InsertChapter", 0) == 0 || call == "DrawMenuBar") inserted.push_back(call);
  }
  // Chapter j of n carries command 40060 + n - j, above "(End of List)" (40060).
  EXPECT_EQ(inserted, (std::vector<std::string>{"InsertChapter 40060 40061 Credits",
                                                "InsertChapter 40061 40062 Middle",
                                                "InsertChapter 40062 40063 Opening", "DrawMenuBar"}));
  EXPECT_EQ(playback.chaptersInMenu.load(), 1);
  stopAndSettle();
  // Drops the first open's calls, so that the list below holds only what the second open did.
  ui().take();

  openItem(testreader::Config{});
  std::vector<std::string> deleted;
  for (const std::string& call : ui().all()) {
    // Insertions are collected as well, so that one made for an item without chapters would fail
    // the comparison.
    if (call.rfind("DeleteChapter", 0) == 0 || call.rfind("InsertChapter", 0) == 0) deleted.push_back(call);
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"DeleteChapter 40061", "DeleteChapter 40062",
                                               "DeleteChapter 40063"}));
  EXPECT_EQ(playback.chaptersInMenu.load(), 0);
}

TEST_F(Open, WithoutStartPlayingTheItemOpensPaused) {
  settings.audioOn = 0;
  openItem(testreader::Config{}, /*startPaused=*/true);
  EXPECT_TRUE(engine::playing());
  EXPECT_EQ(playback.paused.load(), 1);
  EXPECT_GE(fakevideo::snapshot().stills.size(), 1u);
  EXPECT_FALSE(ui().has("DrawPushed PlayButton"));
  engine::togglePause();
  // 250 frames of 40 ms are 10 s, about half a second of real time at this scale.
  plat::clock::setScale(20);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(playback.endReached.load(), 1);
}

// Holds the open on the window thread right after it created the playback
// thread, until that thread has either read a frame or waits for its start:
// a thread that would run ahead of the pause gets every chance to.
void holdUntilTheThreadGotAhead() {
  // The steady clock is not touched by the test's clock scale. When the 20 s run out the hook just
  // returns, and the test's own checks decide.
  auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (testreader::calls().readModes.empty() && playback.waitingAtStart.load() == 0) {
    if (std::chrono::steady_clock::now() > guard) return;
    std::this_thread::yield();
  }
}

TEST_F(Open, APausedStartReadsNoFrameBeforeThePauseAndTheSeekAreInPlace) {
  struct Case {
    const char* name;
    uint32_t selfPaced;
  };
  for (const Case& k : {Case{"tick clock", 0}, Case{"self-paced", 1}}) {
    SCOPED_TRACE(k.name);
    settings.audioOn = 0;
    // Handing the link over also starts a fresh presentation record.
    engine::EngineLink l = engine::link();
    // The engine calls this hook from within the open, before the pause and the seek are in place,
    // which is the moment a thread running ahead could read a frame.
    l.playbackThreadCreated = holdUntilTheThreadGotAhead;
    engine::setEngineLink(l);
    testreader::Config c;
    c.selfPaced = k.selfPaced;
    openItem(c, /*startPaused=*/true, /*startPercent=*/40);

    testreader::Calls seen = testreader::calls();
    EXPECT_EQ(seen.readsWhilePlaying, 0);
    EXPECT_EQ(playback.paused.load(), 1);
    ASSERT_FALSE(seen.seeks.empty());
    EXPECT_EQ(seen.seeks.front().position, 40);
    // The order matters: the pause is already set when the seek is made.
    EXPECT_TRUE(seen.seeks.front().pausedAtCall);
    EXPECT_GE(fakevideo::snapshot().stills.size(), 1u);
    // The still shown while paused does not count as a presented frame.
    EXPECT_EQ(playback.framesPresented.load(), 0);
    // Nothing was dropped while it waited; once resumed it plays from there.
    EXPECT_EQ(playback.counters.droppedFrames.load(), 0);
    // 40 percent of 250 frames is frame 100.
    EXPECT_GE(testreader::currentFrame(), 100);
    engine::togglePause();
    ASSERT_TRUE(pumpUntil([] { return playback.framesPresented.load() > 0; }));
    EXPECT_GT(testreader::calls().readsWhilePlaying, 0);
    stopAndSettle();
  }
}

TEST_F(Open, AudioOnlyItemResumedAtAPositionWaitsBeforeSeeking) {
  testreader::Config c;
  c.frameCount = 0;
  c.width = c.height = 0;
  // Ten seconds of 44100 Hz sound at 4 bytes per sample pair.
  c.audioBytes = 10 * 44100 * 4;
  plat::clock::setScale(20);
  uint32_t before = plat::GetTickCount();
  openItem(c, false, 40);
  std::vector<testreader::SeekCall> seeks = testreader::calls().seeks;
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].position, 40);
  // The position is a percentage, not a frame number.
  EXPECT_EQ(seeks[0].isFrame, 0);
  // The tick is taken inside the seek call, so the difference covers the wait before it, about 100
  // ms of real time at this scale.
  EXPECT_GE(seeks[0].tick - before, 2000u);
}

TEST_F(Open, VideoResumedAtAPositionSeeksAtOnce) {
  settings.audioOn = 0;
  // Real time: the open and the thread start before the seek get the whole
  // 2 s under any load (at a faster clock a busy machine could take them).
  uint32_t before = plat::GetTickCount();
  openItem(testreader::Config{}, false, 40);
  std::vector<testreader::SeekCall> seeks = testreader::calls().seeks;
  ASSERT_EQ(seeks.size(), 1u);
  // The same bound as in the audio-only test, from the other side: an item with pictures does not
  // go through the 2000-tick wait.
  EXPECT_LT(seeks[0].tick - before, 2000u);
}

TEST_F(Open, DecodersThatCannotBeBoundTwiceLeaveTheReaderClosed) {
  plat::HKEY key = nullptr;
  plat::DWORD disposition = 0;
  plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\video", 0, nullptr,
                       0, plat::KEY_WRITE, nullptr, &key, &disposition);
  const char16_t missing[] = u"NoSuchDecoder.dll";
  // The size is in bytes and includes the terminating zero: 18 units of 2 bytes, 36 in all. The
  // entry names a library that does not exist, so binding the XVID decoder fails.
  plat::RegSetValueEx(key, u"xvid", 0, plat::REG_SZ, missing, sizeof missing);
  plat::RegCloseKey(key);
  testreader::Config c;
  c.videoFourCC = "XVID";
  openItem(c);
  EXPECT_FALSE(engine::playing());
  // The binding is tried twice, and the reader is closed after each failure.
  EXPECT_EQ(testreader::calls().closes, 2);
  EXPECT_EQ(playback.openInProgress.load(), 0);
}

}  // namespace
}  // namespace enginetest
