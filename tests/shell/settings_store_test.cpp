#include "shell/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/text.h"
#include "shell/shell.h"
#include "tests/support/temp_home.h"

using plat::WString;
using lvx::test::readText;
namespace fs = std::filesystem;

namespace {

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { setenv("LUMIVEXOR_PROGRAM_DIR", "/opt/lvx program", 1); }
  void TearDown() override { unsetenv("LUMIVEXOR_PROGRAM_DIR"); }

  lvx::test::TempHome home;

  // The settings files in the config folder (the registry store lives there
  // too), by name.
  std::vector<std::string> configFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.config())) {
      std::string name = e.path().filename();
      if (name.rfind("settings", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A record with every field away from its default and every byte of each
// field significant; the bytes the player does not use are zero, as a load
// leaves them.
Settings unusualSettings() {
  Settings s;
  std::memset(&s, 0, sizeof s);
  s.rotate = 1;
  s.keepBacklight = 0;
  s.audioOn = 0;
  s.zoom = 1;
  s.filtering = 0;
  s.useCache = 2;
  s.autoPlay = 0;
  s.shuffle = 1;
  s.cacheSize = INT32_MAX;
  s.openDialogOption = -7;
  s.showStatistics = 1;
  s.brightness = -120;
  s.maxLag = INT32_MIN;
  s.fullScreen = 1;
  s.useAviStream = 1;
  s.equalizerOn = 1;
  for (int i = 0; i < 11; ++i) s.equalizerBands[i] = static_cast<uint8_t>(i * 25 + (i == 10 ? 5 : 0));
  plat::wcopy(s.skinPath, u" \\Storage Card\\Skins\\100% caf\u00E9=\U0001F3B5.vxs ");
  s.muted = 1;
  s.showPlaylist = 0;
  s.showMediaInfo = 0;
  s.sizeToViewport = 1;
  s.repeat = 255;
  s.resumeLast = 1;
  // The longest text the field holds, with a line break and a tab inside.
  WString last = u"/music/a\nb\tc#%0A";
  last.resize(254, u'x');
  plat::wcopy(s.lastFile, last);
  s.lastPosition = 99;
  s.volume = 0xFFFF0001u;
  return s;
}

void expectSameRecord(const Settings& a, const Settings& b) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(plat::wview(a.skinPath), plat::wview(b.skinPath));
  EXPECT_EQ(plat::wview(a.lastFile), plat::wview(b.lastFile));
  EXPECT_EQ(a.volume, b.volume);
}

Settings garbage() {
  Settings s;
  std::memset(&s, 0xA5, sizeof s);
  return s;
}

Settings defaults() {
  Settings s;
  shell::fillDefaults(s);
  return s;
}

}  // namespace

TEST_F(SettingsStore, SaveAndLoadKeepEveryField) {
  const Settings saved = unusualSettings();
  ASSERT_EQ(saveSettings(&saved), 1);
  Settings loaded = garbage();
  EXPECT_EQ(loadSettings(&loaded), 1);
  expectSameRecord(loaded, saved);
  // A second round trip of what was loaded writes the same file.
  std::string first = readText(shell::settingsFilePath());
  ASSERT_EQ(saveSettings(&loaded), 1);
  EXPECT_EQ(readText(shell::settingsFilePath()), first);
}

TEST_F(SettingsStore, TheFileIsReadableOneFieldPerLine) {
  Settings s = defaults();
  ASSERT_EQ(saveSettings(&s), 1);
  std::string text = readText(home.config() + "/settings.txt");
  for (const char* line : {"\naudioOn=1\n", "\nvolume=0xCCCCCCCC\n", "\nmaxLag=10\n",
                           "\nequalizerBands=0,0,0,0,0,0,0,0,0,0,0\n",
                           "\nskinPath=/opt/lvx program/Skins/Lumivexor.vxs\n", "\nlastFile=\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 29);  // header, 27 fields, end
}

TEST_F(SettingsStore, FirstRunGivesTheDefaults) {
  Settings s = garbage();
  EXPECT_EQ(loadSettings(&s), 0);
  EXPECT_EQ(s.audioOn, 1);
  EXPECT_EQ(s.autoPlay, 1);
  EXPECT_EQ(s.showPlaylist, 1);
  EXPECT_EQ(s.showMediaInfo, 1);
  EXPECT_EQ(s.muted, 0);
  EXPECT_EQ(s.rotate, 0);
  EXPECT_GE(s.volume & 0xFFFF, 0x8000u);  // clearly audible, both channels alike
  EXPECT_EQ(s.volume >> 16, s.volume & 0xFFFF);
  EXPECT_GT(s.maxLag, 0);
  EXPECT_GT(s.cacheSize, 0);
  EXPECT_EQ(plat::wview(s.skinPath), u"/opt/lvx program/Skins/Lumivexor.vxs");
  EXPECT_EQ(plat::wview(s.lastFile), u"");
  EXPECT_EQ(s.reserved006, 0);  // nothing of the caller's old record survives
  EXPECT_EQ(s.reserved010[43], 0);
  EXPECT_TRUE(configFiles().empty());  // loading writes nothing
}

TEST_F(SettingsStore, FieldsMissingFromTheFileTakeTheirDefaults) {
  home.write("config/settings.txt", "Lumivexor settings 1\n# edited by hand\nvolume = 0x10001000\r\n"
                                    "rotate=1\nsomeFutureField=abc\n\nend\n");
  Settings s = garbage();
  EXPECT_EQ(loadSettings(&s), 1);
  Settings expected = defaults();
  expected.volume = 0x10001000;
  expected.rotate = 1;
  expectSameRecord(s, expected);
}

TEST_F(SettingsStore, ReinitAfterClearingReadsTheStoredRecord) {
  const Settings saved = unusualSettings();
  ASSERT_EQ(saveSettings(&saved), 1);
  Settings s;
  std::memset(&s, 0, sizeof s);
  EXPECT_EQ(loadSettings(&s), 1);
  expectSameRecord(s, saved);
}

TEST_F(SettingsStore, EveryCutOfAGoodFileIsRecognised) {
  std::string good = shell::formatSettings(unusualSettings());
  Settings s;
  ASSERT_TRUE(shell::parseSettings(good, s));
  for (size_t n = 0; n < good.size(); ++n) {
    Settings cut = garbage();
    EXPECT_FALSE(shell::parseSettings(std::string_view(good).substr(0, n), cut)) << n;
    expectSameRecord(cut, defaults());
    if (HasFailure()) break;
  }
}

TEST_F(SettingsStore, BadFilesLoadTheDefaultsAndAreKeptAside) {
  std::string good = shell::formatSettings(unusualSettings());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  const std::string bad[] = {
      "",
      good.substr(0, good.size() / 2),                  // truncated
      good.substr(0, good.size() - 4),                  // lost its end line
      std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12),
      "Lumivexor settings 2\nend\n",                    // not this format
      replaced("rotate=1", "rotate=256"),               // byte out of range
      replaced("maxLag=-2147483648", "maxLag=-2147483649"),
      replaced("lastPosition=99", "lastPosition=ninety"),
      replaced("lastPosition=99", "lastPosition=9 9"),
      replaced("equalizerBands=0,", "equalizerBands="),  // ten bands
      replaced("equalizerBands=0,", "equalizerBands=0,0,"),  // twelve
      replaced("\nzoom=1", "\nzoom"),                   // not name=value
      replaced("%25", "%G5"),                           // broken escape
      replaced("caf\xC3\xA9", "caf\xE9"),               // not UTF-8
      replaced("caf\xC3\xA9", "caf%00"),                // a terminator inside a text
      good + "rotate=0\n",                              // text after the end
      good + std::string(70000, '#') + "\n",            // enormous
  };
  int n = 0;
  for (const std::string& contents : bad) {
    SCOPED_TRACE(++n);
    std::string file = home.write("config/settings.txt", contents);
    Settings s = garbage();
    EXPECT_EQ(loadSettings(&s), 0);
    expectSameRecord(s, defaults());
    EXPECT_FALSE(plat::fileExists(file));
    std::string aside = file + ".bad-" + std::to_string(n);
    EXPECT_EQ(readText(aside), contents);  // nothing is lost
    EXPECT_EQ(fs::file_size(aside), contents.size());
  }
}

TEST_F(SettingsStore, OverlongTextsAreCutToTheirField) {
  std::string text = shell::formatSettings(defaults());
  auto set = [&](const std::string& name, const std::string& value) {
    size_t at = text.find("\n" + name + "=") + 1;
    size_t end = text.find('\n', at);
    text.replace(at, end - at, name + "=" + value);
  };
  set("skinPath", std::string(300, 's'));
  // A character outside the BMP straddles the last place: it is dropped whole.
  set("lastFile", std::string(253, 'l') + "\xF0\x9F\x8E\xB5" + "tail");
  set("muted", "1");  // the field after skinPath
  set("lastPosition", "42");  // the field after lastFile
  home.write("config/settings.txt", text);
  Settings s = garbage();
  EXPECT_EQ(loadSettings(&s), 1);
  EXPECT_EQ(plat::wview(s.skinPath), WString(254, u's'));
  EXPECT_EQ(plat::wview(s.lastFile), WString(253, u'l'));
  EXPECT_EQ(s.muted, 1);
  EXPECT_EQ(s.lastPosition, 42);
}

TEST_F(SettingsStore, UnterminatedTextsInTheRecordAreSavedCut) {
  Settings s = defaults();
  for (char16_t& c : s.skinPath) c = u'k';  // no terminator at all
  s.muted = 1;
  ASSERT_EQ(saveSettings(&s), 1);
  Settings loaded = garbage();
  EXPECT_EQ(loadSettings(&loaded), 1);
  EXPECT_EQ(plat::wview(loaded.skinPath), WString(254, u'k'));
  EXPECT_EQ(loaded.muted, 1);
}

TEST_F(SettingsStore, ACrashDuringSaveLeavesThePreviousSettings) {
  const Settings before = unusualSettings();
  ASSERT_EQ(saveSettings(&before), 1);
  const std::string previous = readText(shell::settingsFilePath());

  Settings after = defaults();
  after.volume = 0x12341234;
  // The child writes and syncs the new file, then dies before the rename.
  EXPECT_EXIT(
      {
        plat::setAtomicWriteHookForTests([](const std::string&) { _exit(3); });
        saveSettings(&after);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(readText(shell::settingsFilePath()), previous);
  ASSERT_EQ(configFiles().size(), 2u);  // the old file and the dead save's leftover
  Settings loaded = garbage();
  EXPECT_EQ(loadSettings(&loaded), 1);
  expectSameRecord(loaded, before);

  // The next save replaces the file and clears the leftover.
  ASSERT_EQ(saveSettings(&after), 1);
  EXPECT_EQ(configFiles(), std::vector<std::string>{"settings.txt"});
  EXPECT_EQ(loadSettings(&loaded), 1);
  EXPECT_EQ(loaded.volume, 0x12341234u);
}

TEST_F(SettingsStore, AFailedSaveSaysSoAndKeepsTheOldFile) {
  Settings s = unusualSettings();
  ASSERT_EQ(saveSettings(&s), 1);
  std::string previous = readText(shell::settingsFilePath());
  // A folder where the new file cannot be made (a file is in the way).
  home.write("blocker", "x");
  setenv("LUMIVEXOR_CONFIG_DIR", (home.path() + "/blocker/config").c_str(), 1);
  EXPECT_EQ(saveSettings(&s), 0);
  setenv("LUMIVEXOR_CONFIG_DIR", home.config().c_str(), 1);
  EXPECT_EQ(readText(shell::settingsFilePath()), previous);
}

TEST_F(SettingsStore, NullRecordsAreRefused) {
  EXPECT_EQ(loadSettings(nullptr), 0);
  EXPECT_EQ(saveSettings(nullptr), 0);
  EXPECT_TRUE(configFiles().empty());
}
