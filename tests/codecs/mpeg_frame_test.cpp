// The MPEG frame header and ID3v2 reading of the libmpg123 plug-in, on
// hand-made bytes: each tag version's frame layout, text encodings,
// unsynchronisation, and tags that lie about their sizes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/mpg123-audio/mpeg_frame.h"

namespace {

using mpegaudio::FrameHeader;

TEST(MpegFrame, HeadersOfEachVersionAndLayer) {
  struct Case {
    uint8_t h[4];
    int version, layer, bitrate, rate, channels, length, samples;
  } cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, 10, 3, 128000, 44100, 2, 417, 1152},  // the common MP3 frame
      {{0xFF, 0xFB, 0x92, 0xC4}, 10, 3, 128000, 44100, 1, 418, 1152},  // padded, mono
      {{0xFF, 0xFD, 0xA4, 0x00}, 10, 2, 192000, 48000, 2, 576, 1152},  // layer 2
      {{0xFF, 0xFF, 0x10, 0x00}, 10, 1, 32000, 44100, 2, 32, 384},     // layer 1
      {{0xFF, 0xF3, 0x40, 0xC0}, 20, 3, 32000, 22050, 1, 104, 576},    // MPEG-2
      {{0xFF, 0xE3, 0x10, 0xC0}, 25, 3, 8000, 11025, 1, 52, 576},      // MPEG-2.5
  };
  for (const Case& c : cases) {
    FrameHeader f;
    ASSERT_TRUE(mpegaudio::parseHeader(c.h, &f)) << int(c.h[1]) << " " << int(c.h[2]);
    EXPECT_EQ(f.version, c.version);
    EXPECT_EQ(f.layer, c.layer);
    EXPECT_EQ(f.bitrate, c.bitrate);
    EXPECT_EQ(f.sampleRate, c.rate);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.length, c.length);
    EXPECT_EQ(f.samples, c.samples);
  }
  const uint8_t refused[][4] = {
      {0xFF, 0xEB, 0x90, 0x64},  // reserved version
      {0xFF, 0xF9, 0x90, 0x64},  // reserved layer
      {0xFF, 0xFB, 0x00, 0x64},  // free format
      {0xFF, 0xFB, 0xF0, 0x64},  // bit rate index 15
      {0xFF, 0xFB, 0x9C, 0x64},  // reserved rate
      {0xFF, 0xFB, 0x90, 0x66},  // reserved emphasis
      {0xFE, 0xFB, 0x90, 0x64},  // no sync
  };
  for (const auto& h : refused) {
    FrameHeader f;
    EXPECT_FALSE(mpegaudio::parseHeader(h, &f)) << int(h[1]) << " " << int(h[2]) << " " << int(h[3]);
  }
}

std::vector<uint8_t> tag(int major, uint8_t flags, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> t = {'I', 'D', '3', static_cast<uint8_t>(major), 0, flags};
  size_t n = body.size();
  for (int shift : {21, 14, 7, 0}) t.push_back(static_cast<uint8_t>((n >> shift) & 0x7F));
  t.insert(t.end(), body.begin(), body.end());
  return t;
}

std::vector<uint8_t> frame(const std::string& id, const std::vector<uint8_t>& payload, int major,
                           uint16_t frameFlags = 0) {
  std::vector<uint8_t> f(id.begin(), id.end());
  size_t n = payload.size();
  if (major == 2) {
    for (int shift : {16, 8, 0}) f.push_back(static_cast<uint8_t>(n >> shift));
  } else {
    for (int shift : {24, 16, 8, 0})
      f.push_back(static_cast<uint8_t>(major == 4 ? (n >> (shift * 7 / 8)) & 0x7F : n >> shift));
    f.push_back(static_cast<uint8_t>(frameFlags >> 8));
    f.push_back(static_cast<uint8_t>(frameFlags));
  }
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

std::vector<uint8_t> bytes(std::initializer_list<int> b) { return {b.begin(), b.end()}; }
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Id3v2, TextFramesOfEveryVersionAndEncoding) {
  // v2.2: three-letter ids, Latin-1.
  auto v22 = tag(2, 0, frame("TT2", bytes({0, 'G', 'r', 0xFC, 'n'}), 2) +
                           frame("TP1", bytes({0, 'A'}), 2) + frame("TAL", bytes({0, 'B'}), 2));
  auto t = mpegaudio::parseId3v2(v22.data(), v22.size());
  EXPECT_EQ(t.title, u"Grün");
  EXPECT_EQ(t.artist, u"A");
  EXPECT_EQ(t.album, u"B");
  // v2.3: UTF-16 with a byte-order mark, big-endian here, and a group id byte.
  auto v23 = tag(3, 0, frame("TIT2", bytes({1, 0xFE, 0xFF, 0xD8, 0x34, 0xDD, 0x1E, 0, 'x'}), 3) +
                           frame("TPE1", bytes({0x55, 1, 0xFF, 0xFE, 'Q', 0}), 3, 0x0020));
  t = mpegaudio::parseId3v2(v23.data(), v23.size());
  EXPECT_EQ(t.title, u"𝄞x");
  EXPECT_EQ(t.artist, u"Q");
  // v2.4: UTF-8, UTF-16BE, a data-length indicator, several values (the first counts).
  auto v24 = tag(4, 0, frame("TIT2", bytes({3, 0xE2, 0x98, 0x83, 0, 'z'}), 4) +
                           frame("TPE1", bytes({0, 0, 0, 3, 2, 0, 'o', 0, 'k'}), 4, 0x0001) +
                           frame("TALB", bytes({2, 0x00, 0xE9}), 4));
  t = mpegaudio::parseId3v2(v24.data(), v24.size());
  EXPECT_EQ(t.title, u"☃");
  EXPECT_EQ(t.artist, u"ok");
  EXPECT_EQ(t.album, u"é");
}

TEST(Id3v2, UnsynchronisationIsUndone) {
  // "ÿ" in Latin-1 is 0xFF; an unsynchronised tag writes 0xFF 0x00.
  auto body = frame("TIT2", bytes({0, 0xFF, 'a'}), 3);
  std::vector<uint8_t> unsynced;
  for (uint8_t b : body) {
    unsynced.push_back(b);
    if (b == 0xFF) unsynced.push_back(0);
  }
  auto t23 = tag(3, 0x80, unsynced);
  EXPECT_EQ(mpegaudio::parseId3v2(t23.data(), t23.size()).title, u"ÿa");
  // v2.4 marks it per frame.
  auto f24 = frame("TIT2", bytes({0, 0xFF, 0, 'b'}), 4, 0x0002);
  auto t24 = tag(4, 0, f24);
  EXPECT_EQ(mpegaudio::parseId3v2(t24.data(), t24.size()).title, u"ÿb");
}

TEST(Id3v2, BrokenTagsGiveWhatIsReadable) {
  // A frame claiming more bytes than the tag holds ends the walk; the
  // frames before it count.
  auto good = frame("TIT2", bytes({0, 'o', 'k'}), 3);
  auto liar = frame("TPE1", bytes({0, 'x'}), 3);
  liar[7] = 200;
  auto t = tag(3, 0, good + liar);
  auto text = mpegaudio::parseId3v2(t.data(), t.size());
  EXPECT_EQ(text.title, u"ok");
  EXPECT_TRUE(text.artist.empty());
  // A tag cut short, an extended header bigger than the tag, compressed or
  // encrypted frames, an unknown encoding, an empty text: nothing, no crash.
  auto cut = tag(3, 0, good);
  EXPECT_EQ(mpegaudio::parseId3v2(cut.data(), cut.size() - 2).title, u"");
  auto ext = tag(3, 0x40, bytes({0x7F, 0xFF, 0xFF, 0xFF}) + good);
  EXPECT_TRUE(mpegaudio::parseId3v2(ext.data(), ext.size()).title.empty());
  auto packed = tag(3, 0, frame("TIT2", bytes({0, 'z'}), 3, 0x0080) + frame("TALB", bytes({7, 'q'}), 3) +
                              frame("TPE1", bytes({0}), 3));
  text = mpegaudio::parseId3v2(packed.data(), packed.size());
  EXPECT_TRUE(text.title.empty());
  EXPECT_TRUE(text.album.empty());
  EXPECT_TRUE(text.artist.empty());
  EXPECT_EQ(mpegaudio::id3v2Size(bytes({'I', 'D', '3', 3, 0, 0, 0x80, 0, 0, 0}).data()), -1);
  EXPECT_EQ(mpegaudio::id3v2Size(tag(4, 0x10, bytes({1, 2, 3})).data()), 10 + 3 + 10);  // footer
}

}  // namespace
