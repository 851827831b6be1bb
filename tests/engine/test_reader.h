#pragma once
// A format plug-in for the engine's tests, registered in the in-process
// library table and in the registry for the extension ".tst": every frame it
// delivers carries its number, its audio is a known byte pattern, and each
// call that moves its position is recorded. Optional entries (chapters,
// SeekWhilePlaying, Stop) are offered as a test asks.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "media/reader_api.h"

namespace testreader {

constexpr const char16_t* kPath = u"/test/item.tst";

struct Config {
  int32_t width = 176;
  int32_t height = 144;
  double framesPerSecond = 25.0;
  int32_t frameCount = 250;
  int32_t audioBytes = 0;         // 0 = no audio track
  int32_t audioFormatTag = 1;     // 1 = the built-in PCM path
  int32_t audioChannels = 2;
  int32_t audioSampleRate = 44100;
  int32_t audioBitrate = 1411200;
  uint32_t selfPaced = 0;
  int32_t keyFrameSizeLimit = 1000;
  int32_t frameBytes = 64;              // size of an ordinary frame
  std::set<int32_t> bigFrames;          // frames longer than keyFrameSizeLimit
  std::set<int32_t> undeliverable;      // ReadVideoFrame answers 0 for these
  int32_t framesInData = -1;            // from this frame on reads fail (-1): the data ended
  int32_t soundEndsAtFrame = -1;        // the sound's end waits until the picture read up to here
  std::vector<std::u16string> chapters; // names; chapter k starts at chapterFrames[k]
  std::vector<int32_t> chapterFrames;
  bool seekWhilePlaying = false;
  bool stopEntry = false;
  bool failOpen = false;
  std::string videoFourCC;              // empty: the built-in video decoder
};

struct SeekCall {
  std::string kind;     // "seek", "chapter", "sync"
  int32_t position;
  int32_t isFrame;
  bool pausedAtCall;    // the engine's paused flag as the call came
  uint32_t tick;        // the tick count as the call came
};

struct Calls {
  int32_t opens = 0;
  int32_t closes = 0;
  int32_t closesWhilePlaying = 0;  // Close came while a playback thread ran
  int32_t stops = 0;
  std::vector<int32_t> readModes;  // mayDrop of every ReadVideoFrame
  int32_t readsWhilePlaying = 0;   // ReadVideoFrame calls that came with the paused flag clear
  std::vector<SeekCall> seeks;
  int64_t audioDelivered = 0;
};

// Registers the plug-in (library table and registry value); the config
// applies from the next Open.
void install();
void uninstall();
void configure(const Config& config);
Calls calls();
const MediaInfo& info();
int32_t currentFrame();
// The byte at offset p of the test audio track.
inline uint8_t audioByte(int64_t p) { return static_cast<uint8_t>((p * 131 + (p >> 9)) & 0xFF); }

}  // namespace testreader
