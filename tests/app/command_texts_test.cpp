// The texts and numbers of Media Info, the key help, About and Jump To.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "app/command_texts.h"
#include "platform/text.h"

namespace {

using app::mediaInfoText;

// The bit rate is no part of the record, so each test passes its own. Audio fields are filled as
// well, which lets a test show that frames decide the running time whenever there is video.
MediaInfo video(int32_t frames, double fps) {
  MediaInfo m{};
  m.width = 320;
  m.height = 240;
  m.frameCount = frames;
  m.framesPerSecond = fps;
  // Five bytes, so the terminator is copied along with the four letters.
  std::memcpy(m.videoFourCC, "XVID", 5);
  m.audioFormatTag = 85;
  m.audioSampleRate = 44100;
  m.audioChannels = 2;
  m.audioBytes = 123456;
  return m;
}

// Leaves frameCount and framesPerSecond at zero, which sends the code under test down its audio
// path. At 128 kbit/s one second takes 128000 / 8 = 16000 bytes, hence the multiples of 16000 in
// the callers.
MediaInfo audioOnly(int32_t bytes) {
  MediaInfo m{};
  m.audioFormatTag = 85;
  m.audioSampleRate = 16000;
  m.audioChannels = 1;
  m.audioBytes = bytes;
  return m;
}

// The cases sit on both sides of each carry: 3599 is still 59:59, while 3600 adds an hour field
// without a leading zero. 3725 is 3600 + 2 * 60 + 5, so 1:02:05.
TEST(MediaInfoTime, HoursOnlyWhenThereAreAny) {
  const struct {
    int32_t seconds;
    const char16_t* text;
  } cases[] = {{0, u"00:00"},      {9, u"00:09"},       {75, u"01:15"},     {600, u"10:00"},
               {3599, u"59:59"},   {3600, u"1:00:00"}, {3725, u"1:02:05"}, {36000, u"10:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(app::mediaInfoTimeText(c.seconds), c.text) << c.seconds;
}

TEST(MediaInfoText, NoFileLoaded) {
  EXPECT_EQ(mediaInfoText({nullptr, u"x.avi", 128000, u"", u"", u""}), u"No file loaded");
}

// 1500 / 25 = 60 seconds. The bit rate goes in negative and is shown without its sign, 44100 Hz is
// cut to 44, and the title is left out because the file has video.
TEST(MediaInfoText, AVideoOf1500FramesAt25FpsRunsAMinute) {
  MediaInfo m = video(1500, 25.0);
  EXPECT_EQ(mediaInfoText({&m, u"/media/clip.avi", -128000, u"ignored", u"", u""}),
            u"File Name: /media/clip.avi\r\nResolution: 320 X 240\r\nFrames: 1500\r\nFPS: 25.00\r\n"
            u"Audio Bitrate: 128Kbps\r\nAudio Rate: 44Khz\r\nChannels: 2\r\nRunning Time: 01:00\r\n"
            u"FourCC: XVID\r\nAudio Format: 85");
}

// 480000 bytes at 16000 bytes a second give 30 seconds. Without video the tags are listed, and the
// resolution, frame, FPS and FourCC lines are absent.
TEST(MediaInfoText, AnAudioFileOf30SecondsAt128Kbps) {
  MediaInfo m = audioOnly(30 * 16000);
  EXPECT_EQ(mediaInfoText({&m, u"/music/a.mp3", 128 * 1000, u"Song", u"Band", u"Record"}),
            u"File Name: /music/a.mp3\r\nTitle: Song\r\nArtist: Band\r\nAlbum: Record\r\n"
            u"Audio Bitrate: 128Kbps\r\nAudio Rate: 16Khz\r\nChannels: 1\r\nRunning Time: 00:30\r\n"
            u"Audio Format: 85");
}

TEST(MediaInfoText, RunningTimesThatCannotBeToldAreZero) {
  // Neither video nor audio data; a bit rate under one byte a second; a
  // frame rate of 0 with frames; the most negative bit rate.
  MediaInfo none{};
  EXPECT_EQ(app::runningTimeSeconds(none, 128000), 0);
  MediaInfo a = audioOnly(48000);
  EXPECT_EQ(app::runningTimeSeconds(a, 0), 0);
  // 7 bits a second is 0 whole bytes a second, which must not become a divisor; 8 is the smallest
  // rate that gives a time, one byte a second and so 48000 seconds.
  EXPECT_EQ(app::runningTimeSeconds(a, 7), 0);
  EXPECT_EQ(app::runningTimeSeconds(a, 8), 48000);
  // The magnitude of this value does not fit in an int32_t, so dropping the sign by plain negation
  // would overflow.
  EXPECT_EQ(app::runningTimeSeconds(a, std::numeric_limits<int32_t>::min()), 0);
  MediaInfo v = video(100, 0.0);
  EXPECT_EQ(app::runningTimeSeconds(v, 0), 0);
  EXPECT_NE(mediaInfoText({&none, u"empty.avi", 0, u"", u"", u""}).find(u"Running Time: 00:00"),
            std::u16string::npos);
}

TEST(MediaInfoText, AFourCCIsAtMostFourCharactersAndTheBoxAtMost999) {
  MediaInfo m = video(10, 10.0);
  std::memcpy(m.videoFourCC, "ABCDEFGH", 8);  // no terminator
  std::u16string text = mediaInfoText({&m, u"c.avi", 0, u"", u"", u""});
  EXPECT_NE(text.find(u"FourCC: ABCD\r\n"), std::u16string::npos);
  // The file name line alone takes 11 + 900 + 2 = 913 characters, so the lines after it run past
  // the limit and the text is cut at exactly 999.
  std::u16string longPath(900, u'p');
  text = mediaInfoText({&m, longPath, 0, u"", u"", u""});
  EXPECT_EQ(text.size(), 999u);
}

TEST(KeyHelp, TheTextIsShownUnchanged) {
  EXPECT_EQ(std::u16string(app::kKeyHelpText),
            u"KEYS :\r\n\r\nUp/Down : Volume\r\nLeft/Right : Brightness\r\nAction/2 : Pause/Play\r\n"
            u"1/3 : Seek\r\n4/6 : Prev/Next\r\n5 : Stop\r\n7 : Backlight On/Off\r\n8 : Zoom\r\n9 : Rotate");
}

TEST(About, NamesTheProductVersionAndLibrariesWithLicences) {
  std::u16string text = app::aboutText("1.2.3");
  EXPECT_EQ(text.rfind(u"Lumivexor 1.2.3", 0), 0u);
  for (const char16_t* part : {u"FFmpeg", u"mpg123", u"libvorbis", u"SDL2", u"FreeType", u"LGPL", u"zlib"})
    EXPECT_NE(text.find(part), std::u16string::npos) << plat::toUtf8(part);
}

// With video the time is frame over rate, 1000 / 25 = 40, and the percentage is ignored. With
// audio it is the percentage of the running time, 50 % of 30 seconds = 15, which becomes 0 when no
// bit rate is given.
TEST(JumpTo, NowFromTheFrameOrTheAudioPosition) {
  MediaInfo v = video(1500, 25.0);
  v.currentFrame = 1000;
  EXPECT_EQ(app::jumpToNowSeconds(v, 0, 50.0), 40);
  MediaInfo a = audioOnly(30 * 16000);
  EXPECT_EQ(app::jumpToNowSeconds(a, 128000, 50.0), 15);
  EXPECT_EQ(app::jumpToNowSeconds(a, 0, 50.0), 0);
  MediaInfo none{};
  EXPECT_EQ(app::jumpToNowSeconds(none, 128000, 50.0), 0);
}

// The target's unit depends on the file, and frameNumber tells which it is: 75 s * 25 fps = frame
// 1875, but 75 of 300 s = 25 percent. An empty result means there is no running time to divide by,
// or the time asked for is negative.
TEST(JumpTo, TargetsAFrameWithVideoAndAPercentageWithout) {
  MediaInfo v = video(3000, 25.0);
  auto t = app::jumpToTarget(v, 0, 75);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->value, 1875);
  EXPECT_TRUE(t->frameNumber);
  MediaInfo a = audioOnly(300 * 16000);  // 300 s at 128 kbit/s
  t = app::jumpToTarget(a, 128000, 75);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->value, 25);
  EXPECT_FALSE(t->frameNumber);
  EXPECT_FALSE(app::jumpToTarget(a, 0, 75)) << "no bit rate: nothing to aim at";
  EXPECT_FALSE(app::jumpToTarget(audioOnly(1000), 128000, 75)) << "under a second of audio";
  EXPECT_FALSE(app::jumpToTarget(MediaInfo{}, 128000, 75));
  EXPECT_FALSE(app::jumpToTarget(v, 0, -1));
}

// Fractions are dropped after the step: 57.8 - 10 gives 47 and 42.5 + 10 gives 52. Backward stops
// at 0. Forward from exactly 90 reaches 100, but anything above 90 goes to 95, even from 99, where
// that is a step back.
TEST(SeekKeys, TenPercentEitherWayWithTheirEnds) {
  const struct {
    bool forward;
    double percent;
    int32_t target;
  } cases[] = {{false, 10.0, 0}, {false, 9.9, 0}, {false, 0.0, 0},   {false, 57.8, 47},
               {true, 90.0, 100}, {true, 90.01, 95}, {true, 99.0, 95}, {true, 0.0, 10}, {true, 42.5, 52}};
  for (const auto& c : cases)
    EXPECT_EQ(app::seekKeyTarget(c.forward, c.percent), c.target) << c.forward << " " << c.percent;
}

}  // namespace
