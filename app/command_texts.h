#pragma once
// The texts and numbers the menu commands show or compute without touching
// a window: Media Info with its running time, the key help, About, and the
// times Jump To starts from and seeks to. Kept apart so each can be checked
// alone.
#include <cstdint>
#include <optional>
#include <string>

#include "media/reader_api.h"

namespace app {

// A running time in seconds as Media Info writes it: hours and ":" only when
// not 0, then minutes and seconds of two digits each (75 -> "01:15",
// 3725 -> "1:02:05").
std::u16string mediaInfoTimeText(int32_t seconds);

// The item's running time in whole seconds: frames / frame rate with video;
// otherwise audio bytes / (|bit rate| / 8); 0 when neither can be told (no
// video and no audio data, or a frame rate or bit rate too small to divide by).
int32_t runningTimeSeconds(const MediaInfo& info, int32_t decoderBitrate);

// What Media Info shows for the open item.
struct MediaInfoInput {
  const MediaInfo* info;        // null: no file open
  std::u16string_view path;     // currentPath
  int32_t decoderBitrate;       // bits per second, as the decoder reported it
  std::u16string_view title, artist, album;
};
// The box's text, at most 999 characters as the box's buffer holds.
std::u16string mediaInfoText(const MediaInfoInput& input);

// The key help box ("HELP"), shown unchanged.
extern const char16_t kKeyHelpText[];
// About's text ("Lumivexor"): the product and version, and the libraries the
// player is built on with their licences.
std::u16string aboutText(std::string_view version);

// Jump To: the current time in whole seconds to start from (percent is the
// playback position in percent).
int32_t jumpToNowSeconds(const MediaInfo& info, int32_t decoderBitrate, double percent);
// Where Jump To seeks for t seconds: a frame number with video, else a
// percentage of the audio; nullopt when the item gives no way to tell.
struct JumpTarget {
  int32_t value;
  bool frameNumber;
};
std::optional<JumpTarget> jumpToTarget(const MediaInfo& info, int32_t decoderBitrate, int32_t seconds);

// The seek keys' target in percent from the position p: key 1 goes back 10
// (to 0 below 10), key 3 forward 10 (to 95 above 90); seekTo then keeps
// the target to 99.
int32_t seekKeyTarget(bool forward, double percent);

}  // namespace app
