#pragma once
// The settings record shared by the player and the shell library: 1140
// bytes, little-endian, laid out exactly as both sides expect. The program
// uses the named fields; the reserved bytes belong to the shell library.
#include <cstddef>
#include <cstdint>

struct Settings {
  uint8_t rotate;            // 0x000 picture rotated by 90 degrees
  uint8_t keepBacklight;     // 0x001 hold the backlight while playing
  uint8_t audioOn;           // 0x002 play the audio track
  uint8_t zoom;              // 0x003 zoomed picture
  uint8_t filtering;         // 0x004 dithered picture
  uint8_t useCache;          // 0x005 open files through the caching input layer
  uint8_t reserved006;       // 0x006
  uint8_t autoPlay;          // 0x007 start an opened item at once
  uint8_t shuffle;           // 0x008 shuffled playlist
  uint8_t reserved009[3];    // 0x009
  int32_t cacheSize;         // 0x00C third argument of the reader's Open
  uint8_t reserved010[44];   // 0x010
  int32_t openDialogOption;  // 0x03C handed to the file-name dialog
  uint8_t reserved040[16];   // 0x040
  uint8_t showStatistics;    // 0x050 statistics box after a video
  uint8_t reserved051[3];    // 0x051
  int32_t brightness;        // 0x054 brightness offset of the picture
  int32_t maxLag;            // 0x058 frames of lateness from which frames are skipped
  uint8_t fullScreen;        // 0x05C full-screen video
  uint8_t useAviStream;      // 0x05D AVI files through avistream.dll
  uint8_t equalizerOn;       // 0x05E equaliser enabled
  uint8_t equalizerBands[11];  // 0x05F equaliser band values
  char16_t skinPath[255];    // 0x06A default skin file, terminated
  uint8_t muted;             // 0x268 sound muted
  uint8_t showPlaylist;      // 0x269 playlist view shown
  uint8_t showMediaInfo;     // 0x26A media-information view shown
  uint8_t sizeToViewport;    // 0x26B toggled and kept, not read by the player
  uint8_t repeat;            // 0x26C repeat
  uint8_t resumeLast;        // 0x26D resume the last file at start-up
  char16_t lastFile[255];    // 0x26E last opened file, terminated
  int32_t lastPosition;      // 0x46C position of the last file in percent
  uint32_t volume;           // 0x470 wave-out volume word
};

static_assert(sizeof(Settings) == 1140);
static_assert(offsetof(Settings, rotate) == 0x000);
static_assert(offsetof(Settings, keepBacklight) == 0x001);
static_assert(offsetof(Settings, audioOn) == 0x002);
static_assert(offsetof(Settings, zoom) == 0x003);
static_assert(offsetof(Settings, filtering) == 0x004);
static_assert(offsetof(Settings, useCache) == 0x005);
static_assert(offsetof(Settings, autoPlay) == 0x007);
static_assert(offsetof(Settings, shuffle) == 0x008);
static_assert(offsetof(Settings, cacheSize) == 0x00C);
static_assert(offsetof(Settings, openDialogOption) == 0x03C);
static_assert(offsetof(Settings, showStatistics) == 0x050);
static_assert(offsetof(Settings, brightness) == 0x054);
static_assert(offsetof(Settings, maxLag) == 0x058);
static_assert(offsetof(Settings, fullScreen) == 0x05C);
static_assert(offsetof(Settings, useAviStream) == 0x05D);
static_assert(offsetof(Settings, equalizerOn) == 0x05E);
static_assert(offsetof(Settings, equalizerBands) == 0x05F);
static_assert(offsetof(Settings, skinPath) == 0x06A);
static_assert(offsetof(Settings, muted) == 0x268);
static_assert(offsetof(Settings, showPlaylist) == 0x269);
static_assert(offsetof(Settings, showMediaInfo) == 0x26A);
static_assert(offsetof(Settings, sizeToViewport) == 0x26B);
static_assert(offsetof(Settings, repeat) == 0x26C);
static_assert(offsetof(Settings, resumeLast) == 0x26D);
static_assert(offsetof(Settings, lastFile) == 0x26E);
static_assert(offsetof(Settings, lastPosition) == 0x46C);
static_assert(offsetof(Settings, volume) == 0x470);
