#pragma once
// Test helper: drives an audio decoder's six entries exactly the way the
// audio thread does (header probe with its keep rule, the main loop with its
// carry, the drain, the refused-format retry), over an in-memory stream that
// the "reader" hands out in pieces of a chosen size.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecs/binding.h"

namespace lvxtest {

struct DriveOptions {
  // Largest piece one ReadAudio call delivers, given the count asked for.
  std::function<int32_t(int32_t asked)> piece = [](int32_t asked) { return asked; };
  bool equalizerOn = false;
  const uint8_t* bands = nullptr;
  bool builtInPath = false;   // carry starts at 0 instead of 4096
  bool refuseFormat = false;  // the device refuses the probed format once
  bool dropFirstBlock = false;
  size_t maxCalls = 1u << 22;  // guards a decoder that never ends
};

struct DriveResult {
  bool headerFound = false;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bitrate = 0;
  std::u16string title, artist, album;
  std::vector<uint8_t> pcm;          // every block that would be queued
  std::vector<int32_t> positions;    // the position of each queued block
  std::vector<int32_t> results;      // every DecompressAudio result
  bool outputTooLarge = false;       // a call produced more than 4800 bytes
  bool endedByLimit = false;
};

DriveResult driveAudio(const codecs::AudioEntries& e, const std::vector<uint8_t>& stream,
                       const DriveOptions& options = {});

}  // namespace lvxtest
