#pragma once
// MPEG audio frame headers and the ID3v2 tag in front of a stream: enough to
// find where the audio starts and what it is before libmpg123 sees it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mpegaudio {

struct FrameHeader {
  int version = 0;   // 10 = MPEG-1, 20 = MPEG-2, 25 = MPEG-2.5
  int layer = 0;     // 1, 2 or 3
  int bitrate = 0;   // bits per second
  int sampleRate = 0;
  int channels = 0;  // 1 or 2
  int length = 0;    // bytes, header included
  int samples = 0;   // per channel
  bool sameStream(const FrameHeader& o) const {
    return version == o.version && layer == o.layer && sampleRate == o.sampleRate;
  }
};
constexpr int kHeaderBytes = 4;
constexpr int kLongestFrame = 2881;  // MPEG-2.5 layer 2, 160 kbit/s at 8 kHz

// False for anything that is not a usable header (free format included).
bool parseHeader(const uint8_t* h, FrameHeader* out);

// The average bit rate a Xing/Info frame states, or 0 (frame: the whole
// first frame, length bytes).
int xingBitrate(const uint8_t* frame, size_t length, const FrameHeader& h);

// Total size of the ID3v2 tag whose 10-byte header is at h (footer
// included), or -1 when h is not one.
int64_t id3v2Size(const uint8_t* h);
constexpr int kId3HeaderBytes = 10;

struct Id3Text {
  std::u16string title, artist, album;
};
// Reads the text frames of a whole tag (header included); what is cut off
// or malformed is skipped.
Id3Text parseId3v2(const uint8_t* tag, size_t count);

// The 128-byte ID3v1 tag older MP3 files end with: "TAG", then title,
// artist and album of 30 bytes each (padded with NULs or spaces), year,
// comment and genre. The reader of audio files hands it to the decoder in
// front of the stream when the file has no ID3v2 tag, so the header query
// can show it.
constexpr int kId3v1Bytes = 128;
bool isId3v1(const uint8_t* h);  // h: at least 3 bytes
// Title, artist and album of a whole ID3v1 tag. The texts are ISO-8859-1
// as the format says, or UTF-8 where the bytes are valid UTF-8 (as some
// taggers wrote them).
Id3Text parseId3v1(const uint8_t* tag);

}  // namespace mpegaudio
