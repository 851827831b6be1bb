// The libmpg123 plug-in driven exactly as the audio thread drives it, over
// MP3 and MP2 files made with ffmpeg: the PCM must equal what the mpg123
// tool decodes from the same file, whatever piece sizes the reader delivers.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/codecs/audio_plugin_fixture.h"

namespace {

using lvxtest::AudioPluginTest;
using lvxtest::driveAudio;
using lvxtest::DriveOptions;

struct Mp3Clip {
  const char* name;
  int32_t tag;
  const char* args;
  int rate, channels;
};

const std::string kTwoTones =
    "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=3' ";
const std::string kTags =
    "-metadata title='Grüße ☃' -metadata artist='Ärtist 𝄞' -metadata album='Album' ";

// Starts with its first frame: no tag, no Xing frame.
const std::string kBare = "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0";

const Mp3Clip kClips[] = {
    {"v23.mp3", 85, "-c:a libmp3lame -b:a 128k -id3v2_version 3", 44100, 2},
    {"v24.mp3", 85, "-c:a libmp3lame -q:a 4 -id3v2_version 4", 44100, 2},
    {"mono22.mp3", 85, "-ac 1 -ar 22050 -c:a libmp3lame -b:a 48k -id3v2_version 3", 22050, 1},
    {"l2.mp2", 80, "-ar 48000 -c:a mp2 -b:a 192k", 48000, 2},
};

class Mpg123Plugin : public AudioPluginTest {
 protected:
  std::string make(const Mp3Clip& c) { return media.make(c.name, kTwoTones + kTags + c.args); }
};

TEST_F(Mpg123Plugin, PcmEqualsTheMpg123ToolInEveryPieceSize) {
  for (const Mp3Clip& clip : kClips) {
    SCOPED_TRACE(clip.name);
    std::string path = make(clip);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> file = lvxtest::readFile(path);
    std::vector<uint8_t> expected = toolOutput("mpg123 -q -s '" + path + "'");
    ASSERT_GT(expected.size(), 100000u);
    lvxtest::WholeFile w;
    w.rate = clip.rate;
    w.channels = clip.channels;
    w.endShortBy = 3000;
    if (clip.tag == 85) {
      w.checkTags = true;
      w.title = u"Grüße ☃";
      w.artist = u"Ärtist 𝄞";
      w.album = u"Album";
    }
    lvxtest::expectWholeFile(bind(clip.tag), file, expected, w);
  }
}

// Bytes in front of the first frame (junk a muxer left, a tag bigger than
// the input buffer) are skipped; the PCM is still the tool's.
TEST_F(Mpg123Plugin, LargeTagsAndJunkBeforeTheAudioAreSkipped) {
  std::string path = media.make("plain.mp3", kTwoTones + "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0");
  std::vector<uint8_t> audio = lvxtest::readFile(path);
  std::vector<uint8_t> expected = toolOutput("mpg123 -q -s '" + path + "'");
  // A 20000-byte ID3v2.3 tag with a title and padding, then 777 junk bytes.
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
  uint32_t body = 20000;
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<uint8_t>((body >> shift) & 0x7F));
  const char kTitle[] = "\x01\xFF\xFE" "T\0i\0t\0l\0e\0";
  const std::string title(kTitle, sizeof kTitle - 1);
  std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, static_cast<uint8_t>(title.size()), 0, 0};
  frame.insert(frame.end(), title.begin(), title.end());
  tag.insert(tag.end(), frame.begin(), frame.end());
  tag.resize(10 + body, 0);
  std::vector<uint8_t> file = tag;
  file.insert(file.end(), 777, 0x55);
  file.insert(file.end(), audio.begin(), audio.end());
  auto e = bind(85);
  auto r = driveAudio(e, file);
  ASSERT_TRUE(r.headerFound);
  EXPECT_EQ(r.title, u"Title");
  EXPECT_TRUE(r.artist.empty());
  EXPECT_TRUE(r.pcm == expected) << r.pcm.size() << " vs " << expected.size();
  // The skipped bytes count: the last position is the end of the file.
  EXPECT_GT(r.positions.back(), static_cast<int32_t>(file.size()) - 3000);
}

// The older tag in front of the stream (where the file reader moves it):
// its texts are the title, the audio is still the tool's. Latin-1 bytes and
// UTF-8 bytes both read; padding is trimmed; an ID3v2 tag's texts win.
std::vector<uint8_t> id3v1(const std::string& title, const std::string& artist, const std::string& album) {
  std::vector<uint8_t> tag(128, 0);
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  std::copy(title.begin(), title.end(), tag.begin() + 3);
  std::copy(artist.begin(), artist.end(), tag.begin() + 33);
  std::copy(album.begin(), album.end(), tag.begin() + 63);
  tag[127] = 12;  // genre
  return tag;
}

TEST_F(Mpg123Plugin, AnId3v1TagInFrontGivesTheTexts) {
  std::string path = media.make("bare-v1.mp3", kTwoTones + kBare);
  std::vector<uint8_t> audio = lvxtest::readFile(path);
  std::vector<uint8_t> expected = toolOutput("mpg123 -q -s '" + path + "'");
  struct Case {
    std::vector<uint8_t> tag;
    const char16_t *title, *artist, *album;
  };
  std::string padded = "Caf\xE9 au lait";
  padded.resize(30, ' ');
  const Case cases[] = {
      {id3v1(padded, "Gr\xC3\xBC\xC3\x9F" "e", std::string(30, 'A')), u"Caf\u00E9 au lait", u"Gr\u00FC\u00DFe",
       u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {id3v1("", "", ""), u"", u"", u""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = c.tag;
    file.insert(file.end(), audio.begin(), audio.end());
    auto e = bind(85);
    auto r = driveAudio(e, file, DriveOptions{[](int32_t asked) { return std::min(asked, 100); }});
    ASSERT_TRUE(r.headerFound);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.artist, c.artist);
    EXPECT_EQ(r.album, c.album);
    EXPECT_TRUE(r.pcm == expected) << r.pcm.size() << " vs " << expected.size();
  }
  // An ID3v2 title in front wins over the older tag behind it.
  std::string tagged = media.make("v2-and-v1.mp3", kTwoTones + "-metadata title=New -c:a libmp3lame -b:a 128k -id3v2_version 3");
  std::vector<uint8_t> withV2 = lvxtest::readFile(tagged);
  std::vector<uint8_t> v1 = id3v1("Old", "Someone", "");
  size_t v2Size = 10 + ((size_t(withV2[6]) << 21) | (size_t(withV2[7]) << 14) | (size_t(withV2[8]) << 7) | withV2[9]);
  withV2.insert(withV2.begin() + long(v2Size), v1.begin(), v1.end());
  auto e = bind(85);
  auto r = driveAudio(e, withV2);
  ASSERT_TRUE(r.headerFound);
  EXPECT_EQ(r.title, u"New");
  EXPECT_EQ(r.artist, u"");
}

TEST_F(Mpg123Plugin, EqualiserMeasurablyChangesTheOutput) {
  std::string path = media.make("eq.mp3", kTwoTones + "-c:a libmp3lame -b:a 128k");
  std::vector<uint8_t> file = lvxtest::readFile(path);
  auto e = bind(85);
  auto flat = driveAudio(e, file);
  uint8_t bands[11] = {};
  DriveOptions o;
  o.equalizerOn = true;
  o.bands = bands;
  // All bands at 0 dB: the same as no equaliser.
  auto zero = driveAudio(e, file, o);
  EXPECT_LE(lvxtest::maxDifference(zero.pcm, flat.pcm), 1);
  // The lowest band (both tones live there) cut by 12 dB: a quarter of the level.
  bands[0] = static_cast<uint8_t>(-12);
  auto cut = driveAudio(e, file, o);
  ASSERT_EQ(cut.pcm.size(), flat.pcm.size());
  double ratio = lvxtest::rms(cut.pcm, 2, 0) / lvxtest::rms(flat.pcm, 2, 0);
  EXPECT_NEAR(ratio, 0.25, 0.05);
  // Turned off, the bands are ignored.
  o.equalizerOn = false;
  auto off = driveAudio(e, file, o);
  EXPECT_TRUE(off.pcm == flat.pcm);
  // A high band leaves these low tones alone.
  o.equalizerOn = true;
  bands[0] = 0;
  bands[10] = static_cast<uint8_t>(-12);
  auto high = driveAudio(e, file, o);
  EXPECT_NEAR(lvxtest::rms(high.pcm, 2, 0) / lvxtest::rms(flat.pcm, 2, 0), 1.0, 0.05);
}

// "Init" from another thread while a stream plays (the window thread's
// equaliser change) only changes the equaliser: the position keeps counting.
// From the decoding thread itself it starts the session again.
TEST_F(Mpg123Plugin, InitMidStreamChangesOnlyTheEqualiser) {
  std::string path = media.make("mid.mp3", kTwoTones + kBare);
  std::vector<uint8_t> file = lvxtest::readFile(path);
  auto e = bind(85);
  uint8_t bands[11] = {};
  e.Init(0, bands);
  int32_t rate = 0, channels = 0, bitrate = 0;
  ASSERT_EQ(e.GetHeaderInfo(file.data(), 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr), 0);
  std::vector<uint8_t> out(4800);
  int32_t produced = 0, position = 0;
  double before = 0, after = 0;
  size_t at = 0;
  int32_t lastPosition = 0;
  for (int round = 0; round < 2; ++round) {
    std::vector<uint8_t> pcm;
    for (int chunk = 0; chunk < 4; ++chunk, at += 4096) {
      int32_t rc = e.DecompressAudio(file.data() + at, 4096, out.data(), 4800, &produced, &position);
      pcm.insert(pcm.end(), out.begin(), out.begin() + produced);
      while (rc == 0) {
        rc = e.DecompressAudio(nullptr, 0, out.data(), 4800, &produced, &position);
        pcm.insert(pcm.end(), out.begin(), out.begin() + produced);
      }
      EXPECT_GE(position, lastPosition);
      lastPosition = position;
    }
    (round == 0 ? before : after) = lvxtest::rms(pcm, 2, 0);
    bands[0] = static_cast<uint8_t>(-12);
    std::thread window([&] { e.Init(1, bands); });  // the window thread's call
    window.join();
  }
  EXPECT_GT(lastPosition, 4 * 4096 - 3000);
  EXPECT_LT(after, before * 0.5);
  e.Init(0, bands);
  e.DecompressAudio(file.data(), 4096, out.data(), 4800, &produced, &position);
  EXPECT_LE(position, 4096);
  e.Exit();
}

TEST_F(Mpg123Plugin, RefusedRatesAreResampled) {
  struct Case {
    const char* args;
    int rate, expectRate;
  } cases[] = {{"-ar 48000 -c:a mp2 -b:a 192k -f mp2", 48000, 44100},
               {"-ar 32000 -c:a libmp3lame -b:a 96k -f mp3", 32000, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string path = media.make(std::to_string(c.rate) + ".bin", kTwoTones + c.args);
    std::vector<uint8_t> file = lvxtest::readFile(path);
    std::vector<uint8_t> native = toolOutput("mpg123 -q -s '" + path + "'");
    auto e = bind(85);
    DriveOptions o;
    o.refuseFormat = true;
    auto r = driveAudio(e, file, o);
    ASSERT_TRUE(r.headerFound);
    EXPECT_EQ(r.sampleRate, c.expectRate);
    EXPECT_EQ(r.channels, 2);
    // Same duration at the new rate, same tones.
    double expectedBytes = double(native.size()) * c.expectRate / c.rate;
    EXPECT_NEAR(double(r.pcm.size()), expectedBytes, expectedBytes * 0.01);
    EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 0, r.sampleRate), 440, 5);
    EXPECT_NEAR(lvxtest::toneHz(r.pcm, 2, 1, r.sampleRate), 660, 5);
  }
}

// After "SeekStart", the reader's seek and "SeekEnd", decoding resumes in the
// middle of a frame and the position counts from 0 again.
TEST_F(Mpg123Plugin, SeekEndRestartsThePosition) {
  std::string path = media.make("seek.mp3", kTwoTones + kBare);
  std::vector<uint8_t> file = lvxtest::readFile(path);
  auto e = bind(85);
  e.Init(0, nullptr);
  int32_t rate = 0, channels = 0, bitrate = 0;
  int32_t rc = e.GetHeaderInfo(file.data(), 4096, &rate, &channels, &bitrate, nullptr, nullptr, nullptr);
  ASSERT_EQ(rc, 0);
  const lvxtest::SeekRun run = lvxtest::decodeAfterSeek(e, file.data(), file, file.size() / 2 + 123);
  e.Exit();
  EXPECT_TRUE(run.everyPieceUsedUp);
  const std::vector<uint8_t>& pcm = run.pcm;
  const std::vector<int32_t>& positions = run.positions;
  ASSERT_FALSE(positions.empty());
  EXPECT_LE(positions.front(), 3000);
  EXPECT_LE(positions.back(), static_cast<int32_t>(file.size() / 2));
  // A few frames after the seek the output is the stream's own again.
  std::vector<uint8_t> whole = toolOutput("mpg123 -q -s '" + path + "'");
  ASSERT_GT(pcm.size(), 100000u);
  EXPECT_TRUE(std::equal(pcm.end() - 80000, pcm.end(), whole.end() - 80000));
}

// Garbage, a stream cut off mid-frame, a tag without text: defined results.
TEST_F(Mpg123Plugin, BadInputGivesDefinedResults) {
  std::string path = media.make("bad.mp3", kTwoTones + "-c:a libmp3lame -b:a 128k -metadata title= -id3v2_version 3");
  std::vector<uint8_t> file = lvxtest::readFile(path);
  auto e = bind(85);
  std::mt19937 rng(3);
  std::vector<uint8_t> garbage(50000);
  for (auto& b : garbage) b = static_cast<uint8_t>(rng());
  auto g = driveAudio(e, garbage);  // no header, or noise decoded from a false one
  EXPECT_FALSE(g.outputTooLarge);
  EXPECT_FALSE(g.endedByLimit);
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() / 3 + 77));
  auto c = driveAudio(e, cut);
  EXPECT_TRUE(c.headerFound);
  EXPECT_GT(c.pcm.size(), 0u);
  EXPECT_TRUE(c.title.empty());  // left untouched
  // Corrupted frames after a good start still decode to the end.
  std::vector<uint8_t> broken = file;
  for (size_t k = 6000; k < broken.size(); k += 97) broken[k] ^= static_cast<uint8_t>(rng());
  auto b = driveAudio(e, broken);
  EXPECT_TRUE(b.headerFound);
  EXPECT_FALSE(b.endedByLimit);
  // Calls out of order or with null outputs.
  int32_t produced = 0, position = 0;
  uint8_t out[4800];
  e.Exit();
  EXPECT_EQ(e.DecompressAudio(file.data(), 4096, out, 4800, &produced, &position), kAudioNothingConsumed);
  e.Init(0, nullptr);
  EXPECT_EQ(e.DecompressAudio(file.data(), 4096, nullptr, 4800, &produced, &position), kAudioNothingConsumed);
  EXPECT_EQ(e.GetHeaderInfo(nullptr, 4096, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kAudioAllInputUsed);
  e.Exit();
}

}  // namespace

namespace {

// The player drops the first block of the first drain: with a plug-in that
// is the stream's first 4800 bytes, and what follows is continuous.
TEST_F(Mpg123Plugin, TheDroppedFirstBlockIsTheStreamsHead) {
  std::string path = media.make("head.mp3", kTwoTones + "-c:a libmp3lame -b:a 128k");
  std::vector<uint8_t> expected = toolOutput("mpg123 -q -s '" + path + "'");
  auto e = bind(85);
  DriveOptions o;
  o.dropFirstBlock = true;
  auto r = driveAudio(e, lvxtest::readFile(path), o);
  ASSERT_EQ(r.pcm.size(), expected.size() - kAudioOutputCapacity);
  EXPECT_TRUE(std::equal(r.pcm.begin(), r.pcm.end(), expected.begin() + kAudioOutputCapacity));
}

}  // namespace
