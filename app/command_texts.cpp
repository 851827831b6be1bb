/*
 * Turns the open item's MediaInfo and the decoder's bit rate into box texts, running times and
 * seek targets. Times and Jump To targets come from frames and frame rate when frameCount is
 * positive, otherwise from audio bytes over bytes per second. Nothing is kept between calls, so
 * the caller passes the current bit rate and position each time.
 */
#include "app/command_texts.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/text.h"

namespace app {
namespace {

constexpr size_t kBoxChars = 1000;

// |bit rate| / 8 without the overflow of |INT32_MIN|.
int64_t bytesPerSecond(int32_t decoderBitrate) { return std::llabs(int64_t{decoderBitrate}) / 8; }

// Converting an out-of-range double to an integer is undefined, so the range is checked first.
// Infinity and NaN give 0, not the maximum: 500 frames at a rate of 0 read as no running time.
int32_t truncated(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// A code that uses all four characters need not be terminated after them, so the count stops at 4.
std::u16string fourCCText(const char (&code)[8]) {
  size_t n = 0;
  while (n < 4 && code[n] != '\0') ++n;
  return plat::fromAnsi(std::string_view(code, n));
}

// The arguments must match the format's conversions in order and type; %s takes a terminated
// string, hence the c_str() calls below.
std::u16string boxText(const char16_t* format, auto... args) {
  char16_t buffer[kBoxChars] = {};
  plat::wformat(buffer, kBoxChars, format, args...);
  return std::u16string(buffer);
}

}  // namespace

std::u16string mediaInfoTimeText(int32_t s) {
  if (s < 0) s = 0;
  int32_t hours = s / 3600;
  int32_t minutes = (s - 3600 * hours) / 60;
  // For 3725: hours 1, minutes 125 / 60 = 2, seconds 3725 - 60 * 62 = 5.
  int32_t seconds = s - 60 * (60 * hours + minutes);
  std::u16string text;
  if (hours != 0) text += plat::wformatString(u"%d:", hours);
  text += plat::wformatString(minutes < 10 ? u"0%d:" : u"%d:", minutes);
  text += plat::wformatString(seconds < 10 ? u"0%d" : u"%d", seconds);
  return text;
}

int32_t runningTimeSeconds(const MediaInfo& info, int32_t decoderBitrate) {
  if (info.frameCount > 0) return truncated(info.frameCount / info.framesPerSecond);
  // A bit rate between -7 and 7 also gives a rate of 0, so the rate is tested before dividing.
  int64_t rate = bytesPerSecond(decoderBitrate);
  if (info.audioBytes != 0 && rate != 0) return static_cast<int32_t>(info.audioBytes / rate);
  return 0;
}

std::u16string mediaInfoText(const MediaInfoInput& in) {
  if (!in.info) return u"No file loaded";
  const MediaInfo& m = *in.info;
  // Views need not end in a terminator, so they are copied into strings that live until the box is
  // formatted.
  const std::u16string path(in.path), time = mediaInfoTimeText(runningTimeSeconds(m, in.decoderBitrate));
  const int32_t kbps = static_cast<int32_t>(std::llabs(int64_t{in.decoderBitrate}) / 1000);
  if (m.frameCount > 0) {
    const std::u16string fourCC = fourCCText(m.videoFourCC);
    return boxText(u"File Name: %s\r\nResolution: %d X %d\r\nFrames: %d\r\nFPS: %.2f\r\nAudio Bitrate: %dKbps\r\n"
                   u"Audio Rate: %dKhz\r\nChannels: %d\r\nRunning Time: %s\r\nFourCC: %s\r\nAudio Format: %d",
                   path.c_str(), m.width, m.height, m.frameCount, m.framesPerSecond, kbps,
                   m.audioSampleRate / 1000, m.audioChannels, time.c_str(), fourCC.c_str(), m.audioFormatTag);
  }
  const std::u16string title(in.title), artist(in.artist), album(in.album);
  return boxText(u"File Name: %s\r\nTitle: %s\r\nArtist: %s\r\nAlbum: %s\r\nAudio Bitrate: %dKbps\r\n"
                 u"Audio Rate: %dKhz\r\nChannels: %d\r\nRunning Time: %s\r\nAudio Format: %d",
                 path.c_str(), title.c_str(), artist.c_str(), album.c_str(), kbps, m.audioSampleRate / 1000,
                 m.audioChannels, time.c_str(), m.audioFormatTag);
}

// The header's extern declaration gives this const array external linkage; without it the name
// would be local to this file.
const char16_t kKeyHelpText[] =
    u"KEYS :\r\n\r\nUp/Down : Volume\r\nLeft/Right : Brightness\r\nAction/2 : Pause/Play\r\n1/3 : Seek\r\n"
    u"4/6 : Prev/Next\r\n5 : Stop\r\n7 : Backlight On/Off\r\n8 : Zoom\r\n9 : Rotate";

std::u16string aboutText(std::string_view version) {
  return u"Lumivexor " + plat::fromUtf8(version) +
         u"\r\nA media player for the phone screen.\r\n\r\n"
         u"Built on:\r\n"
         u"FFmpeg (libavcodec, libavformat, libswscale): LGPL 2.1+\r\n"
         u"mpg123: LGPL 2.1\r\n"
         u"libvorbis, libogg: BSD\r\n"
         u"SDL2: zlib\r\n"
         u"FreeType: FTL\r\n"
         u"fontconfig: MIT\r\n"
         u"libpng: libpng licence\r\n"
         u"stb_image: public domain\r\n"
         u"libcurl: curl licence";
}

int32_t jumpToNowSeconds(const MediaInfo& info, int32_t decoderBitrate, double percent) {
  if (info.frameCount > 0) return truncated(info.currentFrame / info.framesPerSecond);
  int64_t rate = bytesPerSecond(decoderBitrate);
  if (info.audioBytes == 0 || decoderBitrate == 0 || rate == 0) return 0;
  // With 2400000 bytes at 128000 bits per second, 25 percent is byte 600000, and 600000 / 16000
  // gives 37 seconds.
  return static_cast<int32_t>(truncated(info.audioBytes * percent * 0.01) / rate);
}

std::optional<JumpTarget> jumpToTarget(const MediaInfo& info, int32_t decoderBitrate, int32_t seconds) {
  if (seconds < 0) return std::nullopt;
  if (info.frameCount > 0) return JumpTarget{truncated(info.framesPerSecond * seconds), true};
  int64_t rate = bytesPerSecond(decoderBitrate);
  if (info.audioBytes == 0 || decoderBitrate == 0 || rate == 0) return std::nullopt;
  int64_t length = info.audioBytes / rate;  // the running time in seconds
  if (length == 0) return std::nullopt;     // under a second of audio: no percentage to aim at
  // Multiplied in 64 bits and before dividing, to keep precision: 75 seconds of 150 give 50. A
  // time past the end gives more than 100.
  int64_t percent = int64_t{seconds} * 100 / length;
  return JumpTarget{static_cast<int32_t>(std::min<int64_t>(percent, std::numeric_limits<int32_t>::max())), false};
}

int32_t seekKeyTarget(bool forward, double p) {
  // The fraction is dropped: from 47.8 forward gives 57 and back gives 37. Exactly 90 still takes
  // the addition and gives 100.
  if (forward) return p > 90.0 ? 95 : truncated(p + 10.0);
  return p < 10.0 ? 0 : truncated(p - 10.0);
}

}  // namespace app
