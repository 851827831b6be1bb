// bindDecoders over a temporary registry, with fake decoder libraries from
// the in-process table, so the real registry and loading paths run.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/binding.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "tests/codecs/temp_registry.h"

namespace {

using codecs::decoders;

// The fakes return distinct values, 7 here and 9 from fakeFrame, so a test that calls through the
// bound pointers can tell which library function it reached.
int32_t fakeInit(int32_t, int32_t, PictureDesc*, int32_t) { return 7; }
int32_t fakeFrame(const uint8_t*, int32_t, PictureRecord*, int32_t) { return 9; }
int32_t audioInit(int32_t, const uint8_t*) { return 0; }
int32_t audioVoid() { return 0; }
int32_t audioDecompress(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t*, int32_t*) {
  return 0;
}
int32_t audioHeader(const uint8_t*, int32_t, int32_t*, int32_t*, int32_t*, char16_t*, char16_t*,
                    char16_t*) {
  return 0;
}

// The three texts tell the refusals apart: kVideo2 goes with a missing video key, kVideo1 with a
// key that gives no usable value for the FourCC, while audio has one text for both situations.
constexpr char16_t kAudioMsg[] = u"This file contains an incompatible audio format";
constexpr char16_t kVideo1[] = u"This file contains an incompatible video format 1";
constexpr char16_t kVideo2[] = u"This file contains an incompatible video format 2";
// An arbitrary non-null handle; the tests only compare it with the owner recorded for each message
// box.
plat::HWND const kOwner = reinterpret_cast<plat::HWND>(0x1234);

// Runs each test against an empty temporary registry, a set of fake libraries and a recorder in
// place of real message boxes. The "half" libraries load but lack some entries, which separates a
// failed load from a failed entry lookup.
class BindDecoders : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::registerInProcessLibrary(u"fakevideo.dll", {{"DecodeInit", (void*)fakeInit},
                                                       {"DecodeFrame", (void*)fakeFrame}});
    plat::registerInProcessLibrary(u"halfvideo.dll", {{"DecodeInit", (void*)fakeInit}});
    plat::registerInProcessLibrary(
        u"fakeaudio.dll",
        {{"Init", (void*)audioInit}, {"Exit", (void*)audioVoid}, {"SeekStart", (void*)audioVoid},
         {"SeekEnd", (void*)audioVoid}, {"DecompressAudio", (void*)audioDecompress},
         {"GetHeaderInfo", (void*)audioHeader}});
    plat::registerInProcessLibrary(u"halfaudio.dll",
                                   {{"Init", (void*)audioInit}, {"Exit", (void*)audioVoid}});
  }
  void TearDown() override {
    // Release comes before unregistering, because the global decoders may still hold handles and
    // function pointers from these libraries.
    codecs::releaseDecoders();
    for (auto n : {u"fakevideo.dll", u"halfvideo.dll", u"fakeaudio.dll", u"halfaudio.dll"})
      plat::unregisterInProcessLibrary(n);
  }
  // Builds an item with both streams present: audioBytes and frameCount are nonzero, and
  // bindDecoders zeroes the one whose stream it refuses. The memset also keeps videoFourCC
  // terminated, since strncpy copies at most its size less one.
  MediaInfo item(int32_t tag, const char* fourCC) {
    MediaInfo info;
    std::memset(&info, 0, sizeof info);
    info.audioFormatTag = tag;
    info.audioBytes = 1000;
    info.frameCount = 50;
    std::strncpy(info.videoFourCC, fourCC, sizeof info.videoFourCC - 1);
    return info;
  }
  lvxtest::TempRegistry registry;
  plat::MessageBoxRecorder boxes;
};

struct Box {
  const char16_t* text;
  const char16_t* caption;
};

// One registry content and what binding must make of it. The boxes are listed in the order they
// must appear, audio before video; the kept flags say whether audioBytes and frameCount stay
// nonzero.
struct Row {
  const char* name;
  std::string reg;
  int32_t tag;
  const char* fourCC;
  int result;
  std::vector<Box> boxes;
  bool audioKept;
  bool videoKept;
};

const std::string kAudioFake = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio]\n\"85\"=\"fakeaudio.dll\"\n\n";
const std::string kVideoFake = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n\"divx\"=\"fakevideo.dll\"\n\n";
// The key exists but holds a value for another tag, so a lookup of 85 opens the key and then finds
// nothing.
const std::string kAudioEmptyKey = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio]\n\"1\"=\"x\"\n\n";
const std::string kVideoEmptyKey = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n\"xvid\"=\"x\"\n\n";

TEST_F(BindDecoders, FailureTable) {
  // Two kinds of failure show here. A stream the registry does not serve is refused with a box and
  // its count is zeroed, and the result stays 0 as long as the other stream binds; with both
  // refused it is -1. A library that is named but cannot be loaded, or a video library without
  // DecodeFrame, gives -1 at once with no box and leaves both counts alone.
  const Row rows[] = {
      {"audio key missing", kVideoFake, 85, "DIVX", 0, {{kAudioMsg, u"Audio Error"}}, false, true},
      {"no value for the tag", kAudioEmptyKey + kVideoFake, 85, "DIVX", 0,
       {{kAudioMsg, u"Audio Error"}}, false, true},
      {"empty audio value", "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio]\n\"85\"=\"\"\n\n" + kVideoFake,
       85, "DIVX", 0, {{kAudioMsg, u"Audio Error"}}, false, true},
      {"video key missing", kAudioFake, 85, "DIVX", 0, {{kVideo2, u"Video Error"}}, true, false},
      {"no value for the FourCC", kAudioFake + kVideoEmptyKey, 85, "DIVX", 0,
       {{kVideo1, u"Video Error"}}, true, false},
      {"both refused", kVideoEmptyKey, 85, "DIVX", -1,
       {{kAudioMsg, u"Audio Error"}, {kVideo1, u"Video Error"}}, false, false},
      {"both keys missing", "", 85, "DIVX", -1,
       {{kAudioMsg, u"Audio Error"}, {kVideo2, u"Video Error"}}, false, false},
      {"audio library missing", "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio]\n\"85\"=\"nothere.dll\"\n\n" + kVideoFake,
       85, "DIVX", -1, {}, true, true},
      {"video library missing", kAudioFake + "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n\"divx\"=\"nothere.dll\"\n\n",
       85, "DIVX", -1, {}, true, true},
      {"video library lacks DecodeFrame", kAudioFake + "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n\"divx\"=\"halfvideo.dll\"\n\n",
       85, "DIVX", -1, {}, true, true},
      {"both bound", kAudioFake + kVideoFake, 85, "DIVX", 0, {}, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row must start from an empty registry, or keys loaded by an earlier row would satisfy
    // the lookups this one expects to fail.
    plat::registry::resetForTests();
    if (!row.reg.empty()) registry.load(row.reg);
    boxes.clear();
    MediaInfo info = item(row.tag, row.fourCC);
    EXPECT_EQ(codecs::bindDecoders(info, kOwner), row.result);
    auto calls = boxes.calls();
    // Must be an ASSERT: the loop below indexes row.boxes by the number of recorded calls.
    ASSERT_EQ(calls.size(), row.boxes.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].text, row.boxes[i].text);
      EXPECT_EQ(calls[i].caption, row.boxes[i].caption);
      EXPECT_EQ(calls[i].owner, kOwner);
      EXPECT_EQ(calls[i].type, plat::MB_OK);
    }
    EXPECT_EQ(info.audioBytes != 0, row.audioKept);
    EXPECT_EQ(info.frameCount != 0, row.videoKept);
    // Every row uses tag 85, so even refused audio must not fall back to the built-in PCM path.
    EXPECT_FALSE(decoders.builtInPcm);
  }
}

TEST_F(BindDecoders, BoundVideoDecoderEntriesComeFromTheLibrary) {
  registry.load(kAudioFake + kVideoFake);
  MediaInfo info = item(85, "divx");
  ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
  ASSERT_NE(decoders.videoDecoder, nullptr);
  ASSERT_NE(decoders.audioDecoder, nullptr);
  EXPECT_EQ(decoders.decodeInit(0, kDecodeOpen, nullptr, 0), 7);
  EXPECT_EQ(decoders.decodeFrame(nullptr, 0, nullptr, 2), 9);
  // A video decoder from a library leaves skipTwo at 1; the built-in MJPG case below expects 0.
  EXPECT_EQ(decoders.skipTwo.load(), 1);
  codecs::AudioEntries audio;
  ASSERT_TRUE(codecs::bindAudioEntries(&audio));
  EXPECT_EQ(audio.Init, &audioInit);
  EXPECT_EQ(audio.GetHeaderInfo, &audioHeader);
}

TEST_F(BindDecoders, UpperCaseFourCCFindsLowerCaseValue) {
  registry.load(kVideoFake);
  // Tag 1 is built-in PCM, so no audio key is needed and any recorded box would have to come from
  // the video lookup.
  MediaInfo info = item(1, "DIVX");
  ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(decoders.decodeFrame(nullptr, 0, nullptr, 2), 9);
}

TEST_F(BindDecoders, PcmTagsUseTheBuiltInPathWithoutAnyAudioKey) {
  for (int32_t tag : {0, 1}) {
    SCOPED_TRACE(tag);
    plat::registry::resetForTests();
    registry.load(kVideoFake);
    boxes.clear();
    MediaInfo info = item(tag, "DIVX");
    ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
    EXPECT_TRUE(decoders.builtInPcm);
    EXPECT_EQ(decoders.audioDecoder, nullptr);
    EXPECT_EQ(info.audioBytes, 1000);
    EXPECT_TRUE(boxes.calls().empty());
    codecs::AudioEntries audio;
    // The entries can be bound although audioDecoder is null: the built-in path supplies its own.
    ASSERT_TRUE(codecs::bindAudioEntries(&audio));
    EXPECT_NE(audio.Init, nullptr);
  }
}

TEST_F(BindDecoders, EmptyVideoValueSelectsBuiltInDecoderAndClearsSkipTwo) {
  registry.load("[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n\"mjpg\"=\"\"\n\n");
  MediaInfo info = item(1, "MJPG");
  ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
  EXPECT_EQ(decoders.videoDecoder, nullptr);
  EXPECT_EQ(decoders.decodeFrame, &codecs::builtInDecodeFrame);
  EXPECT_EQ(decoders.decodeInit, &codecs::builtInDecodeInit);
  EXPECT_EQ(decoders.skipTwo.load(), 0);
  EXPECT_EQ(info.frameCount, 50);
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(BindDecoders, NoVideoNeverTouchesTheVideoKey) {
  registry.load(kAudioFake);
  MediaInfo info = item(85, "");
  // A zero frameCount is what marks the item as having no video. Only the audio key is loaded, so
  // a video lookup would raise the kVideo2 box.
  info.frameCount = 0;
  ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(decoders.decodeFrame, &codecs::builtInDecodeFrame);
  EXPECT_EQ(decoders.skipTwo.load(), 1);
}

// All six entries or none: a library missing any one of them, or only Init
// and Exit left, binds nothing.
TEST_F(BindDecoders, AudioLibraryMissingAnEntryBindsNothing) {
  const std::vector<std::string> entries = {"Init",    "Exit",           "SeekStart",
                                             "SeekEnd", "DecompressAudio", "GetHeaderInfo"};
  // halfaudio.dll comes from SetUp; the loop adds six more, each lacking one entry, such as
  // withoutExit.dll. The second member only labels the trace.
  std::vector<std::pair<std::u16string, std::string>> libraries = {
      {u"halfaudio.dll", "all but Init and Exit"}};
  for (const std::string& missing : entries) {
    // An export without a name is left out of the library.
    auto entry = [&missing](const char* name, void* address) {
      return plat::Export{missing == name ? nullptr : name, address};
    };
    std::u16string name = u"without" + std::u16string(missing.begin(), missing.end()) + u".dll";
    plat::registerInProcessLibrary(
        name, {entry("Init", (void*)audioInit), entry("Exit", (void*)audioVoid),
               entry("SeekStart", (void*)audioVoid), entry("SeekEnd", (void*)audioVoid),
               entry("DecompressAudio", (void*)audioDecompress),
               entry("GetHeaderInfo", (void*)audioHeader)});
    libraries.push_back({name, missing});
  }
  for (const auto& [library, missing] : libraries) {
    SCOPED_TRACE(missing);
    registry.load("[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio]\n\"85\"=\"" +
                  std::string(library.begin(), library.end()) + "\"\n\n");
    MediaInfo info = item(85, "");
    // Binding still succeeds, because missing audio entries come to light only in
    // bindAudioEntries; a video library without DecodeFrame fails here already.
    ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
    codecs::AudioEntries audio;
    // Set beforehand so that the null check below proves a failed bind clears the struct and does
    // not merely leave it untouched.
    audio.Init = audioInit;
    EXPECT_FALSE(codecs::bindAudioEntries(&audio));
    EXPECT_EQ(audio.Init, nullptr);
    EXPECT_EQ(audio.GetHeaderInfo, nullptr);
    EXPECT_EQ(audio.DecompressAudio, nullptr);
    codecs::releaseDecoders();
  }
  // Starts at 1 because TearDown unregisters halfaudio.dll. Nothing is bound to the others by now,
  // since each pass ends with a release.
  for (size_t i = 1; i < libraries.size(); ++i) plat::unregisterInProcessLibrary(libraries[i].first);
}

TEST_F(BindDecoders, ValueLongerThanTheBufferCannotBeRead) {
  // With ".dll" the value is 254 characters long. It is treated like a missing value: the kVideo1
  // box appears and frameCount is zeroed, while the PCM audio keeps the result at 0.
  std::string longName(250, 'a');
  registry.load("[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n\"divx\"=\"" +
                longName + ".dll\"\n\n");
  MediaInfo info = item(1, "DIVX");
  ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
  auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, kVideo1);
  EXPECT_EQ(info.frameCount, 0);
}

TEST_F(BindDecoders, RebindingReleasesThePreviousLibraries) {
  registry.load(kAudioFake + kVideoFake);
  MediaInfo info = item(85, "DIVX");
  ASSERT_EQ(codecs::bindDecoders(info, kOwner), 0);
  // With the registry emptied and no release in between, the second bindDecoders call must itself
  // drop both libraries and put the built-in frame decoder back.
  plat::registry::resetForTests();
  MediaInfo pcm = item(1, "");
  ASSERT_EQ(codecs::bindDecoders(pcm, kOwner), 0);
  EXPECT_EQ(decoders.audioDecoder, nullptr);
  EXPECT_EQ(decoders.videoDecoder, nullptr);
  EXPECT_EQ(decoders.decodeFrame, &codecs::builtInDecodeFrame);
}

}  // namespace
