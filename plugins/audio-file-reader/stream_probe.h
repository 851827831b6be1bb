#pragma once
// Recognising an audio file from its first bytes: an MPEG audio stream
// (layers 1 to 3, after any ID3v2 tags) or an Ogg stream whose first packet
// is a Vorbis identification header.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace audioreader {

// The wave format tags reported to the player.
constexpr int32_t kTagMpegLayer3 = 85;  // MP3
constexpr int32_t kTagMpeg = 80;        // MPEG layer 1 or 2
constexpr int32_t kTagOggVorbis = 26447;

struct StreamFacts {
  int32_t formatTag = 0;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t bitrate = 0;  // bits per second; 0 = unknown
};

// Reads up to `count` bytes at `offset` of the file; returns how many it got
// (fewer only at the end of the file or on an error).
using ReadAt = std::function<size_t(int64_t offset, uint8_t* buffer, size_t count)>;

// Null when the file is neither kind, or is cut off before its first whole
// frame (MPEG) or its first page (Ogg).
std::optional<StreamFacts> probeAudioFile(const ReadAt& read, int64_t fileSize);

// The parts, for tests and the fuzzer.
std::optional<StreamFacts> probeMpegAudio(const ReadAt& read, int64_t fileSize);
std::optional<StreamFacts> probeOggVorbis(const ReadAt& read, int64_t fileSize);

}  // namespace audioreader
