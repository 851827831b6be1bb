// The configuration dialog: it shows every option with its value, OK writes
// what the user changed with the keypad, the stylus or typed numbers, Cancel
// and untouched fields leave the record's bytes as they were, and a number
// out of range is explained without changing anything.
#include <cstring>

#include "platform/host.h"
#include "tests/shell/dialogs_fixture.h"

namespace lvx_test_shell {
namespace {

using namespace plat;

Settings sample() {
  Settings s{};
  shell::fillDefaults(s);
  s.audioOn = 1;
  s.autoPlay = 0;
  s.resumeLast = 1;
  s.useCache = 0;
  s.cacheSize = 2000000;  // not a whole number of KB
  s.showStatistics = 0;
  s.fullScreen = 1;
  s.useAviStream = 0;
  s.keepBacklight = 1;
  s.maxLag = 10;
  s.brightness = -20;
  return s;
}

class ConfigDialogTest : public ShellDialogTest {
 protected:
  intptr_t run(Settings& s, std::vector<Step> steps) {
    return drive([&](HWND owner) { return configurationDialog(0, nullptr, owner, &s); }, std::move(steps));
  }
};

TEST_F(ConfigDialogTest, ShowsEveryOptionWithItsValue) {
  Settings s = sample();
  struct Seen {
    uint32_t sound, autoPlay, resume, cache, statistics, fullScreen, aviStream, backlight;
    WString cacheSize, lag, brightness;
  } seen{};
  run(s, {[&] {
            HWND d = dialog();
            seen = {IsDlgButtonChecked(d, 101), IsDlgButtonChecked(d, 102), IsDlgButtonChecked(d, 103),
                    IsDlgButtonChecked(d, 104), IsDlgButtonChecked(d, 106), IsDlgButtonChecked(d, 107),
                    IsDlgButtonChecked(d, 108), IsDlgButtonChecked(d, 109), GetDlgItemText(d, 105),
                    GetDlgItemText(d, 111),     GetDlgItemText(d, 113)};
          },
          [] { press(VK_F2); }});
  EXPECT_EQ(seen.sound, BST_CHECKED);
  EXPECT_EQ(seen.autoPlay, BST_UNCHECKED);
  EXPECT_EQ(seen.resume, BST_CHECKED);
  EXPECT_EQ(seen.cache, BST_UNCHECKED);
  EXPECT_EQ(seen.statistics, BST_UNCHECKED);
  EXPECT_EQ(seen.fullScreen, BST_CHECKED);
  EXPECT_EQ(seen.aviStream, BST_UNCHECKED);
  EXPECT_EQ(seen.backlight, BST_CHECKED);
  EXPECT_EQ(seen.cacheSize, u"1953");
  EXPECT_EQ(seen.lag, u"10");
  EXPECT_EQ(seen.brightness, u"-20");
}

TEST_F(ConfigDialogTest, OkWritesWhatTheKeysAndTheStylusChanged) {
  Settings s = sample();
  Settings before = s;
  std::string picture;
  EXPECT_EQ(run(s, {[] {
                      // Down to "Auto play", Action checks it; Down to the
                      // cache, checked too, and its size typed anew.
                      keys({VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN});
                      keys({VK_BACK, VK_BACK, VK_BACK, VK_BACK, 0x34, 0x30, 0x39, 0x36});
                    },
                    [] {
                      // A tap on "Full-screen video" clears it.
                      RECT r = rectOf(GetDlgItem(dialog(), 107));
                      tap(r.left + 6, (r.top + r.bottom) / 2);
                    },
                    shot("configure", &picture), [] { press(VK_F1); }}),
            IDOK);
  EXPECT_EQ(picture, "");
  EXPECT_EQ(s.autoPlay, 1);
  EXPECT_EQ(s.useCache, 1);
  EXPECT_EQ(s.cacheSize, 4096 * 1024);
  EXPECT_EQ(s.fullScreen, 0);
  // Everything else is as it was, the fields left alone included.
  Settings expected = before;
  expected.autoPlay = 1;
  expected.useCache = 1;
  expected.cacheSize = 4096 * 1024;
  expected.fullScreen = 0;
  EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
}

TEST_F(ConfigDialogTest, CancelAfterChangesLeavesTheRecordUntouched) {
  const struct {
    const char* name;
    Step cancel;
  } cases[] = {{"right soft key", [] { press(VK_F2); }},
               {"back", [] { press(VK_ESCAPE); }},
               {"tap on Cancel", [] { tap(170, 212); }}};
  for (const auto& c : cases) {
    Settings s = sample();
    Settings before = s;
    EXPECT_EQ(run(s, {[] { keys({VK_RETURN, VK_DOWN, VK_RETURN}); }, c.cancel}), IDCANCEL) << c.name;
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << c.name;
  }
}

TEST_F(ConfigDialogTest, OkWithNothingChangedKeepsEveryByte) {
  Settings s = sample();
  s.brightness = 12340;  // further than the field accepts, as the keys can take it
  Settings before = s;
  host::queueScriptedAnswer(IDOK);
  EXPECT_EQ(configurationDialog(0, nullptr, owner_, &s), IDOK);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(ConfigDialogTest, ANumberOutOfRangeIsExplainedAndNothingChanges) {
  Settings s = sample();
  MessageBoxRecorder boxes;
  const struct {
    int32_t field;
    std::u16string text;
  } refused[] = {{105, u"63"}, {105, u"65537"}, {111, u"0"}, {113, u"-1001"}, {113, u"1-1"}, {113, u""}};
  for (const auto& r : refused) {
    Settings before = s;
    boxes.clear();
    bool stayed = false;
    EXPECT_EQ(run(s, {[&] {
                        keys({VK_RETURN});  // Sound off: must not be written either
                        SetDlgItemText(dialog(), r.field, r.text.c_str());
                        press(VK_F1);
                      },
                      [&] {
                        stayed = dialog() != nullptr;
                        press(VK_F2);
                      }}),
              IDCANCEL);
    EXPECT_TRUE(stayed) << plat::toUtf8(r.text);
    ASSERT_EQ(boxes.calls().size(), 1u) << plat::toUtf8(r.text);
    EXPECT_EQ(boxes.calls()[0].caption, u"Configure");
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << plat::toUtf8(r.text);
  }
}

TEST_F(ConfigDialogTest, NumbersAtTheEndsOfTheirRangesAreTaken) {
  Settings s = sample();
  EXPECT_EQ(run(s, {[] {
                      SetDlgItemText(dialog(), 105, u"64");
                      SetDlgItemText(dialog(), 111, u"1000");
                      SetDlgItemText(dialog(), 113, u"-1000");
                      press(VK_F1);
                    }}),
            IDOK);
  EXPECT_EQ(s.cacheSize, 64 * 1024);
  EXPECT_EQ(s.maxLag, 1000);
  EXPECT_EQ(s.brightness, -1000);
}

}  // namespace
}  // namespace lvx_test_shell
