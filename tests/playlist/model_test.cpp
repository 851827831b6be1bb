// The playlist model: loading playlist text, stepping with wrap-around,
// shuffling, the choice of the first entry, growth, and the step from two
// threads at once.
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "engine/state.h"
#include "engine/ui_ops.h"
#include "tests/playlist/fixture.h"

namespace playlisttest {
namespace {

using playlist::state;

struct Draws {
  std::vector<int32_t> values;
  size_t next = 0;
};
Draws draws;
int32_t drawn() { return draws.next < draws.values.size() ? draws.values[draws.next++] : 0; }
void drawFrom(std::vector<int32_t> values) {
  draws = Draws{std::move(values), 0};
  playlist::setRandomSourceForTests(drawn);
}
// A draw that lands on old entry k of n: k = n * r / 32767, truncated.
int32_t drawFor(int32_t k, int32_t n) { return static_cast<int32_t>((k * 32767 + n - 1) / n); }

class ModelTest : public PlaylistTest {};

TEST_F(ModelTest, ThreeEntriesStepBothWaysWithWrapSettingStartPlayingAndIsStream) {
  load("a.avi\r\nhttp://host/s\r\nc.avi\r\n");
  ASSERT_EQ(state.last.load(), 2);
  struct Step {
    int32_t from, step, index;
    const char* path;
    uint8_t stream;
  } steps[] = {
      {2, +1, 0, "a.avi", 0},          {0, -1, 2, "c.avi", 0}, {0, +1, 1, "http://host/s", 1},
      {1, +1, 2, "c.avi", 0},          {1, -1, 0, "a.avi", 0}, {2, -1, 1, "http://host/s", 1},
  };
  for (const Step& s : steps) {
    state.index.store(s.from);
    engine::session.startPlaying.store(0);
    engine::session.isStream.store(s.stream ? 0 : 1);
    playlist::Advance(s.step);
    EXPECT_EQ(state.index.load(), s.index) << s.from << " by " << s.step;
    EXPECT_EQ(current(), s.path);
    EXPECT_EQ(engine::session.startPlaying.load(), 1);
    EXPECT_EQ(engine::session.isStream.load(), s.stream) << s.path;
  }
}

TEST_F(ModelTest, OnlyALowerCaseHttpPrefixMakesAStream) {
  load("HTTP://host/a\r\nhttp:/x\r\nhttp://y\r\nhttps://z\r\nHTTPS://w\r\n");
  for (auto [index, stream] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}}) {
    state.index.store(index - 1);
    playlist::Advance(1);
    EXPECT_EQ(engine::session.isStream.load(), stream) << current();
  }
}

TEST_F(ModelTest, PlaylistTextFollowsTheLineRule) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;
    int32_t last;
  } cases[] = {
      {"one\r\n\r\nthree\r\n", {"one", "", "three"}, 2},
      {"one\r\ntwo", {"one"}, 0},                 // a last line without CR LF is not read
      {"one\rtwo\r\n", {"one", "wo"}, 1},          // CR alone eats the next line's first character
      {"one\r\n\r\rtwo\r\n", {"one", "", "two"}, 2},  // the skipped character may be a CR
      {"", {}, -1},
      {"no end of line", {}, -1},
      {"a\r", {"a"}, 0},
      {std::string("a\r\n\0b\r\n", 7), {"a"}, 0},  // the text ends at its terminator
  };
  for (const Case& c : cases) {
    calls().clear();
    load(c.text);
    EXPECT_EQ(state.last.load(), c.last) << c.text;
    EXPECT_EQ(paths(), c.entries) << c.text;
    std::vector<std::string> expected{"Clear"};
    for (const std::string& e : c.entries) expected.push_back("Add " + e);
    EXPECT_EQ(calls(), expected) << c.text;
  }
}

TEST_F(ModelTest, TheLengthBoundsTheTextRead) {
  plat::WString text = u"one\r\ntwo\r\n";
  playlist::LoadPlaylistText(text.c_str(), 6, false);  // "one\r\nt": one line
  EXPECT_EQ(paths(), std::vector<std::string>{"one"});
  EXPECT_EQ(calls(), std::vector<std::string>{"Clear"});  // the shown list is emptied; listing off
}

TEST_F(ModelTest, AnOverLongLineStaysEmptyAndSaysLoadErrorWhenPlayed) {
  std::string fits(199, 'f');
  std::string tooLong = "/music/" + std::string(193, 'x');  // 200 characters
  load(fits + "\r\n" + tooLong + "\r\nnext.mp3\r\n");
  ASSERT_EQ(paths(), (std::vector<std::string>{fits, "", "next.mp3"}));
  state.index.store(0);
  playlist::Advance(1);
  EXPECT_EQ(current(), "");
  auto shown = boxes.calls();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Load Error");
  EXPECT_NE(utf8(shown[0].text).find("/music/xxxx"), std::string::npos) << utf8(shown[0].text);
  // The list shows the start, marked as cut.
  EXPECT_EQ(calls()[2].substr(0, 11), "Add /music/");
  EXPECT_EQ(calls()[2].substr(calls()[2].size() - 3), "...");
  playlist::Advance(1);
  EXPECT_EQ(current(), "next.mp3");
  EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST_F(ModelTest, StorageGrowsInStepsOfAHundredWithAFreeSlotAfterTheLast) {
  std::string text;
  for (int i = 0; i < 250; ++i) text += "track" + std::to_string(i) + ".mp3\r\n";
  load(text);
  ASSERT_EQ(state.last.load(), 249);
  EXPECT_EQ(state.capacity, 300);  // 100, then 200 at the 100th entry, 300 at the 200th
  for (int i : {0, 98, 99, 100, 101, 199, 200, 249}) {
    EXPECT_EQ(utf8(playlist::EntryPath(i)), "track" + std::to_string(i) + ".mp3");
  }
  // Each count leaves a free slot after it.
  playlist::ReleaseEntries();
  for (int32_t i = 0; i < 205; ++i) {
    playlist::StoreEntry(i, u"x", false);
    ASSERT_GT(state.capacity, i + 1) << i;
  }
}

TEST_F(ModelTest, ShuffleUsesEveryEntryOnceAndRejects32767) {
  load("e0\r\ne1\r\ne2\r\ne3\r\ne4\r\n");
  drawFrom({32767, drawFor(4, 5), 32767, drawFor(4, 5), drawFor(0, 5), drawFor(2, 5), drawFor(1, 5),
            drawFor(3, 5)});
  playlist::ShuffleEntries();
  EXPECT_EQ(paths(), (std::vector<std::string>{"e4", "e0", "e2", "e1", "e3"}));
  EXPECT_EQ(draws.next, 8u);  // both 32767s and the repeat were drawn and rejected
  EXPECT_EQ(refreshesPosted(), 1);
  for (int32_t i = 0; i <= 4; ++i) EXPECT_EQ(state.entries[i].taken, 1);
}

TEST_F(ModelTest, TheBuiltInGeneratorGivesAPermutation) {
  std::string text;
  std::multiset<std::string> before;
  for (int i = 0; i < 37; ++i) {
    text += "song" + std::to_string(i) + "\r\n";
    before.insert("song" + std::to_string(i));
  }
  load(text);
  playlist::ShuffleEntries();
  std::vector<std::string> after = paths();
  EXPECT_EQ(std::multiset<std::string>(after.begin(), after.end()), before);
}

TEST_F(ModelTest, APlaylistLongerThanTheGeneratorsRangeStillShuffles) {
  // 40000 entries: one draw of 0 to 32767 cannot reach them all.
  plat::WString text;
  for (int i = 0; i < 40000; ++i) text += wide(std::to_string(i)) + u"\r\n";
  playlist::ReleaseEntries();
  playlist::LoadPlaylistText(text.c_str(), static_cast<int32_t>(text.size()), false);
  playlist::ShuffleEntries();
  std::vector<std::string> after = paths();
  ASSERT_EQ(after.size(), 40000u);
  std::vector<bool> seen(40000);
  for (const std::string& p : after) seen[static_cast<size_t>(std::stoi(p))] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40000);
  int moved = 0;
  for (size_t i = 0; i < after.size(); ++i) moved += after[i] != std::to_string(i);
  EXPECT_GT(moved, 0);  // reordered, not left as it was
}

TEST_F(ModelTest, StartIndexFollowsItsEntryThroughTheShuffle) {
  load("e0\r\ne1\r\ne2\r\ne3\r\ne4\r\n");
  settings.shuffle = 1;
  state.startIndex.store(3);  // old entry 2
  drawFrom({drawFor(4, 5), drawFor(0, 5), drawFor(1, 5), drawFor(3, 5), drawFor(2, 5)});
  playlist::ChooseStartEntry();
  EXPECT_EQ(paths(), (std::vector<std::string>{"e4", "e0", "e1", "e3", "e2"}));
  EXPECT_EQ(state.index.load(), 4);
  EXPECT_EQ(current(), "e2");
  EXPECT_EQ(state.startIndex.load(), 0);
}

TEST_F(ModelTest, StartIndexWithoutShuffleAndBeyondTheLastEntry) {
  load("e0\r\nhttp://e1\r\ne2\r\n");
  state.startIndex.store(2);
  playlist::ChooseStartEntry();
  EXPECT_EQ(current(), "http://e1");
  EXPECT_EQ(engine::session.isStream.load(), 1);
  state.startIndex.store(9);
  playlist::ChooseStartEntry();
  EXPECT_EQ(state.index.load(), 0);
  EXPECT_EQ(current(), "e0");
  EXPECT_EQ(engine::session.isStream.load(), 0);
}

TEST_F(ModelTest, ResumeWithAPlaylistStartsAtItsFirstEntry) {
  load("first\r\nsecond\r\n");
  state.index.store(1);
  plat::wcopy(engine::session.currentPath, u"/remembered.avi");
  playlist::ChooseStartEntry();
  EXPECT_EQ(current(), "first");
  // A single file (no playlist) keeps the remembered path.
  playlist::ReleaseEntries();
  plat::wcopy(engine::session.currentPath, u"/remembered.avi");
  playlist::ChooseStartEntry();
  EXPECT_EQ(current(), "/remembered.avi");
}

TEST_F(ModelTest, TheShuffleCommandReshufflesOnTheNextStep) {
  load("e0\r\ne1\r\ne2\r\n");
  settings.shuffle = 1;
  state.index.store(state.last.load());
  state.reshufflePending.store(1);
  drawFrom({drawFor(2, 3), drawFor(1, 3), drawFor(0, 3)});
  playlist::Advance(1);
  EXPECT_EQ(paths(), (std::vector<std::string>{"e2", "e1", "e0"}));
  EXPECT_EQ(state.index.load(), 0);
  EXPECT_EQ(current(), "e2");
  EXPECT_EQ(state.reshufflePending.load(), 0);
  EXPECT_EQ(refreshesPosted(), 1);
  // Pending without shuffle: the step restarts from the first entry, in order.
  settings.shuffle = 0;
  state.index.store(0);
  state.reshufflePending.store(1);
  playlist::Advance(1);
  EXPECT_EQ(state.index.load(), 0);
  EXPECT_EQ(refreshesPosted(), 0);
}

TEST_F(ModelTest, WrappingForwardWithShuffleShufflesAnew) {
  load("e0\r\ne1\r\n");
  settings.shuffle = 1;
  state.index.store(1);
  drawFrom({drawFor(1, 2), drawFor(0, 2)});
  playlist::Advance(1);
  EXPECT_EQ(paths(), (std::vector<std::string>{"e1", "e0"}));
  EXPECT_EQ(current(), "e1");
  // Stepping back past the first entry does not shuffle.
  playlist::Advance(-1);
  EXPECT_EQ(current(), "e0");
  EXPECT_EQ(refreshesPosted(), 1);
}

TEST_F(ModelTest, ASingleFileStaysCurrentAndAnEmptyPlaylistChangesNothing) {
  plat::wcopy(engine::session.currentPath, u"http://one/stream");
  settings.shuffle = 1;
  playlist::Advance(1);
  EXPECT_EQ(current(), "http://one/stream");
  EXPECT_EQ(engine::session.startPlaying.load(), 1);
  EXPECT_EQ(engine::session.isStream.load(), 1);
  EXPECT_EQ(state.index.load(), 0);
  playlist::ShuffleEntries();  // nothing to reorder
  EXPECT_EQ(refreshesPosted(), 0);

  load("");
  ASSERT_EQ(state.last.load(), -1);
  engine::session.startPlaying.store(0);
  plat::wcopy(engine::session.currentPath, u"before");
  playlist::Advance(1);
  playlist::Advance(-1);
  playlist::ShuffleEntries();
  EXPECT_EQ(current(), "before");
  EXPECT_EQ(engine::session.startPlaying.load(), 0);
  EXPECT_EQ(refreshesPosted(), 0);
}

TEST_F(ModelTest, StepsOnAnotherThreadNeverSeeAHalfBuiltPlaylist) {
  // The playback thread steps at the end of items while the window thread
  // replaces the playlist; every path made current is a whole entry of one
  // of the two playlists.
  const std::string first = "/a/first-one.mp3\r\n/a/first-two.mp3\r\n";
  const std::string second = "/b/second-one.ogg\r\n/b/second-two.ogg\r\n/b/second-three.ogg\r\n";
  const std::set<std::string> known{"/a/first-one.mp3", "/a/first-two.mp3", "/b/second-one.ogg",
                                    "/b/second-two.ogg", "/b/second-three.ogg"};
  load(first);
  state.index.store(1);
  playlist::Advance(1);  // a whole entry is current before the threads start
  playlist::setPlaylistLink({});  // no window calls from the stepping thread
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread stepper([&] {
    for (int i = 0; i < 20000 && !stop.load(); ++i) {
      playlist::Advance(i % 3 == 0 ? -1 : 1);
      char16_t seen[playlist::kPathChars];
      {
        std::lock_guard<std::recursive_mutex> hold(state.lock);
        plat::wcopy(seen, plat::wview(engine::session.currentPath));
      }
      if (!known.count(utf8(plat::wview(seen)))) bad++;
    }
  });
  for (int i = 0; i < 2000; ++i) load(i % 2 ? first : second);
  stop.store(true);
  stepper.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST_F(ModelTest, TheEngineStepsThisPlaylistThroughItsTable) {
  engine::UiOps ops;
  playlist::FillEngineOps(ops);
  load("e0\r\ne1\r\ne2\r\n");
  state.index.store(1);
  EXPECT_EQ(ops.playlistLast(), 2);
  EXPECT_EQ(ops.playlistIndex(), 1);
  ops.setStepOnEnd(-1);
  EXPECT_EQ(state.stepOnEnd.load(), -1);
  ops.Advance(ops.stepOnEnd());
  EXPECT_EQ(current(), "e0");
  EXPECT_EQ(ops.playlistIndex(), 0);
}

}  // namespace
}  // namespace playlisttest
