// selectReader over a registry of its own, with fake reader libraries from
// the in-process table, so the real look-ups and loading paths run.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/reader.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "tests/support/temp_home.h"

namespace {

using media::readerOps;
using media::selectReader;

// Which fake's InitializeReader ran last.
std::string initialized;

int32_t fakeOpen(const char16_t*, int32_t, int32_t, MediaInfo**) { return 1; }
int32_t fakeStop() { return 0; }

// Each Name makes a separate function, so every fake library gets its own entry point and
// `initialized` tells which one selectReader reached. It fills only Open and Stop; the other slots
// keep what the caller left in them.
template <const char* Name>
int32_t fakeInitialize(ReaderOps* ops) {
  initialized = Name;
  ops->Open = fakeOpen;
  ops->Stop = fakeStop;  // slot 10, which the built-in reader leaves empty
  return 0;
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kFormat[] = "format.dll";
constexpr char kDefault[] = "default.dll";
constexpr char kStream[] = "avistream.dll";
constexpr char kBroadcast[] = "BroadcastReader.dll";

// Only compared with the owner recorded for a message box; no window stands behind it.
plat::HWND const kMainWindow = reinterpret_cast<plat::HWND>(0x4242);

// Every test starts with an empty registry and the same five in-process libraries. Message boxes
// go to the recorder, where the tests read back text, caption, owner and type.
class SelectReader : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::registry::resetForTests();
    for (auto [name, init] : {std::pair{u"format.dll", &fakeInitialize<kFormat>},
                              std::pair{u"default.dll", &fakeInitialize<kDefault>},
                              std::pair{u"avistream.dll", &fakeInitialize<kStream>},
                              std::pair{u"BroadcastReader.dll", &fakeInitialize<kBroadcast>}}) {
      plat::registerInProcessLibrary(name, {{"InitializeReader", reinterpret_cast<void*>(init)}});
    }
    // This one loads but has no InitializeReader, which separates a missing entry point from a
    // missing library.
    plat::registerInProcessLibrary(u"noentry.dll", {{"SomethingElse", reinterpret_cast<void*>(&fakeStop)}});
    initialized.clear();
  }
  void TearDown() override {
    // A test may already have unregistered some of these names, so removing an absent one has to
    // be harmless.
    for (const char16_t* name :
         {u"format.dll", u"default.dll", u"avistream.dll", u"BroadcastReader.dll", u"noentry.dll"}) {
      plat::unregisterInProcessLibrary(name);
    }
  }
  // Takes value lines in .reg syntax, where a backslash inside quotes is doubled and "@" is the
  // key's default value. A failed ASSERT here leaves only this helper, and the test goes on.
  static void formatKey(const std::string& values) {
    ASSERT_TRUE(plat::registry::importText(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\format]\n" +
        values));
  }
  lvx::test::TempHome home;
  plat::MessageBoxRecorder boxes;
};

// Compares the bound slots with a table freshly filled by the built-in reader. The two null checks
// catch slots left over from a reader bound earlier.
bool builtInBound() {
  ReaderOps builtIn{};
  media::initializeAviReader(&builtIn);
  return readerOps.Open == builtIn.Open && readerOps.IsKeyFrame == builtIn.IsKeyFrame &&
         readerOps.SeekChapter == nullptr && readerOps.Stop == nullptr;
}

TEST_F(SelectReader, ChoosesTheReaderForEachKindOfPath) {
  formatKey(
      "@=\"default.dll\"\n"
      "\"avi\"=\"format.dll\"\n"
      "\"mp3\"=\"format.dll\"\n"
      "\"x\\\\movie\"=\"format.dll\"\n");
  struct Case {
    const char16_t* path;
    bool isStream;
    bool useAviStream;
    const char* reader;  // "" = the built-in reader
  };
  // Broadcast is matched with its exact case. ".avi" and ".divx" count in all-lower or all-upper
  // case and lead to the built-in reader, or for ".avi" to avistream.dll when the path is a stream
  // or useAviStream is set. Everything else goes through the format key: "clip.Avi" misses the
  // first test and finds the "avi" value, since value names ignore case.
  const Case cases[] = {
      {u"Broadcast", false, false, kBroadcast},
      {u"broadcast", false, false, kDefault},  // no extension: the default value
      {u"\\My Documents\\clip.avi", false, false, ""},
      {u"\\My Documents\\clip.AVI", false, false, ""},
      {u"\\My Documents\\clip.divx", false, false, ""},
      {u"\\My Documents\\clip.DIVX", false, false, ""},
      {u"\\clip.avi.txt", false, false, ""},  // ".avi" anywhere
      {u"http://host/clip.avi", true, false, kStream},
      {u"\\My Documents\\clip.avi", false, true, kStream},
      {u"\\My Documents\\clip.Avi", false, false, kFormat},  // mixed case: the avi value
      {u"\\Music\\song.MP3", false, false, kFormat},
      {u"http://host/live/stream", true, false, kDefault},
      {u"\\folder.x\\movie", false, false, kFormat},  // "x\movie" is the extension
      {u".hidden", false, false, kDefault},            // a leading dot gives none
  };
  for (const Case& c : cases) {
    // Both are reset so that no case can pass on what the one before it left. For the built-in
    // reader `initialized` must stay empty, which shows that no fake ran.
    initialized.clear();
    readerOps = ReaderOps{};
    ASSERT_EQ(selectReader(c.path, c.isStream, c.useAviStream, kMainWindow), 0) << plat::toUtf8(c.path);
    EXPECT_EQ(initialized, c.reader) << plat::toUtf8(c.path);
    if (std::string(c.reader).empty()) {
      EXPECT_TRUE(builtInBound()) << plat::toUtf8(c.path);
    }
  }
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(SelectReader, ThePreviousReadersSlotsDoNotSurvive) {
  formatKey("\"mp3\"=\"format.dll\"\n");
  ASSERT_EQ(selectReader(u"\\a.mp3", false, false, kMainWindow), 0);
  // Makes sure there is a stale slot to lose; without it the final check could pass with nothing
  // to clear.
  ASSERT_NE(readerOps.Stop, nullptr);
  ASSERT_EQ(selectReader(u"\\b.avi", false, false, kMainWindow), 0);
  EXPECT_TRUE(builtInBound());
}

// The failures come in two kinds. When no reader name is found, the box belongs to the main window
// and has a fixed text; when a named library cannot be used, the box has no owner, an information
// icon and the library error's text.
struct FailCase {
  const char* name;
  std::string values;  // "" and noKey: no format key at all
  bool noKey;
  const char16_t* path;
  const char16_t* text;  // null: the library error's text
  const char16_t* caption;
  bool owned;  // owner is the main window
  uint32_t type;
};

TEST_F(SelectReader, TellsTheUserWhyNoReaderIsBound) {
  // The twelve-letter extension has a value of its own but does not fit its buffer, so it counts
  // as no extension. The lookup then turns to the default value, which is absent here, and the
  // format is unknown.
  const FailCase cases[] = {
      {"no format key", "", true, u"\\song.mp3", u"This file is of an unknown format", u"Video Error", true,
       plat::MB_OK},
      {"no value for the extension", "\"ogg\"=\"format.dll\"\n", false, u"\\song.mp3",
       u"This file is of an unknown format", u"Video Error", true, plat::MB_OK},
      {"no default value", "\"ogg\"=\"format.dll\"\n", false, u"http://host/live", u"This file is of an unknown format",
       u"Video Error", true, plat::MB_OK},
      {"extension too long for its buffer", "\"abcdefghijkl\"=\"format.dll\"\n", false, u"\\a.abcdefghijkl",
       u"This file is of an unknown format", u"Video Error", true, plat::MB_OK},
      {"a number, not a library name", "\"mp3\"=dword:00000001\n", false, u"\\song.mp3",
       u"This file is of an unknown format", u"Video Error", true, plat::MB_OK},
      {"the library cannot be loaded", "\"mp3\"=\"missing-reader.dll\"\n", false, u"\\song.mp3", nullptr,
       u"Error loading file reader", false, plat::MB_ICONINFORMATION},
      {"empty value", "\"mp3\"=\"\"\n", false, u"\\song.mp3", nullptr, u"Error loading file reader", false,
       plat::MB_ICONINFORMATION},
      {"no InitializeReader", "\"mp3\"=\"noentry.dll\"\n", false, u"\\song.mp3", nullptr,
       u"Error loading file reader", false, plat::MB_ICONINFORMATION},
  };
  for (const FailCase& c : cases) {
    plat::registry::resetForTests();
    if (!c.noKey) formatKey(c.values);
    boxes.clear();
    // Plants a stale Open, so the null expected below shows that a failed selection also unbinds
    // the previous reader.
    readerOps.Open = fakeOpen;
    EXPECT_EQ(selectReader(c.path, false, false, kMainWindow), -1) << c.name;
    EXPECT_EQ(readerOps.Open, nullptr) << c.name;
    const auto calls = boxes.calls();
    ASSERT_EQ(calls.size(), 1u) << c.name;
    EXPECT_EQ(calls[0].caption, c.caption) << c.name;
    EXPECT_EQ(calls[0].owner, c.owned ? kMainWindow : nullptr) << c.name;
    EXPECT_EQ(calls[0].type, c.type) << c.name;
    if (c.text != nullptr) {
      EXPECT_EQ(calls[0].text, c.text) << c.name;
    } else {
      EXPECT_FALSE(calls[0].text.empty()) << c.name;
    }
  }
}

// No format key is written: these two readers are chosen by fixed names, without the registry.
TEST_F(SelectReader, BroadcastAndAviStreamThatCannotLoad) {
  plat::unregisterInProcessLibrary(u"BroadcastReader.dll");
  plat::unregisterInProcessLibrary(u"avistream.dll");
  // A program folder without the bundled readers.
  char pattern[] = "/tmp/lvx-no-readers-XXXXXX";
  const std::string empty = mkdtemp(pattern);
  // With the in-process entries gone, the search moves on to the program folder. Pointing that at
  // an empty directory keeps a real bundled reader from being loaded instead.
  setenv("LUMIVEXOR_PROGRAM_DIR", empty.c_str(), 1);
  EXPECT_EQ(selectReader(u"Broadcast", false, false, kMainWindow), -1);
  EXPECT_EQ(selectReader(u"http://host/a.avi", true, false, kMainWindow), -1);
  // The variable and the folder are cleaned up before the first ASSERT, which could otherwise end
  // the test with the override still set for later ones.
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
  rmdir(empty.c_str());
  const auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.caption, u"Error loading file reader");
    EXPECT_EQ(call.owner, nullptr);
  }
  // The library's own error text names what was missing.
  EXPECT_NE(calls[0].text.find(u"BroadcastReader"), std::u16string::npos) << plat::toUtf8(calls[0].text);
  EXPECT_NE(calls[1].text.find(u"avistream"), std::u16string::npos) << plat::toUtf8(calls[1].text);
}

TEST(PathExtension, TheBackwardScan) {
  struct Case {
    const char16_t* path;
    const char16_t* ext;  // null: none
  };
  // The scan runs back from the end to a dot and gives up at a forward slash, so "a.b/c" has no
  // extension, while a backslash does not stop it and "\dir.x\file" gives "x\file". A final dot
  // gives an empty extension, which still counts as found, unlike null.
  const Case cases[] = {
      {u"\\a\\song.mp3", u"mp3"},
      {u"\\a\\song.tar.gz", u"gz"},
      {u"http://host.example/stream", nullptr},
      {u"http://host/a.b/c", nullptr},
      {u"\\dir.x\\file", u"x\\file"},
      {u".mp3", nullptr},
      {u"a.", u""},
      {u"noext", nullptr},
      {u"", nullptr},
      {u"\\a.abcdefghijk", u"abcdefghijk"},  // 11 units fit
      {u"\\a.abcdefghijkl", nullptr},        // 12 do not
  };
  for (const Case& c : cases) {
    // Room for 11 units and the terminator, the limit that the last two cases test from either
    // side.
    char16_t ext[12];
    const bool found = media::pathExtension(c.path, ext);
    EXPECT_EQ(found, c.ext != nullptr) << plat::toUtf8(c.path);
    // The buffer is read only after success, as it starts uninitialised.
    if (found) {
      EXPECT_EQ(std::u16string(ext), c.ext) << plat::toUtf8(c.path);
    }
  }
}

}  // namespace
