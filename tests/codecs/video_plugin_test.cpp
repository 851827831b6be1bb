// The libavcodec video plug-ins, bound the way the player binds them (the
// program folder's default.reg, bindDecoders), decoding real files made with
// ffmpeg frame by frame: every picture must equal what libavcodec itself
// decodes from the same packets.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/binding.h"
#include "platform/msgbox.h"
#include "tests/codecs/media_files.h"
#include "tests/codecs/temp_registry.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using lvxtest::VideoStream;

// The samples are packed without row padding, so the defaulted comparison looks at visible pixels
// only. Because they are copies, they stay valid after the decoder reuses or frees its buffers.
struct Planes {
  std::vector<uint8_t> y, cr, cb;
  bool operator==(const Planes&) const = default;
};

// Strides are in bytes, Cr comes before Cb, and both chroma planes share one stride. Every row is
// read in full, so the source planes must really cover w x h.
Planes copyPlanes(const uint8_t* y, int ys, const uint8_t* cr, const uint8_t* cb, int cs, int w,
                  int h) {
  Planes p;
  // 4:2:0 chroma rounds up for odd sizes. 176x144 gives 88x72, so 25344 luma bytes and 6336 for
  // each chroma plane.
  int cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int r = 0; r < h; ++r) p.y.insert(p.y.end(), y + r * ys, y + r * ys + w);
  for (int r = 0; r < ch; ++r) {
    p.cr.insert(p.cr.end(), cr + r * cs, cr + r * cs + cw);
    p.cb.insert(p.cb.end(), cb + r * cs, cb + r * cs + cw);
  }
  return p;
}

// The record holds plane addresses as integers and has one pair of strides. The previous picture
// is therefore read with the current picture's strides, which is right only while both share a
// layout.
Planes fromRecord(const PictureRecord& r, int w, int h, bool previous = false) {
  auto ptr = [&](int word) { return reinterpret_cast<const uint8_t*>(r.word[word]); };
  return copyPlanes(ptr(previous ? kPrevLuma : kLuma), static_cast<int>(r.word[kLumaStride]),
                    ptr(previous ? kPrevCr : kCr), ptr(previous ? kPrevCb : kCb),
                    static_cast<int>(r.word[kChromaStride]), w, h);
}

// What libavcodec gives for the packets, one entry per packet: the pictures
// it returned after that packet (at most one is expected here).
std::vector<std::vector<Planes>> reference(const VideoStream& v) {
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(v.codecId));
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // The size is set before opening because some of these formats, such as MS-MPEG4, carry no
  // picture size in their own data.
  ctx->width = v.width;
  ctx->height = v.height;
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  std::vector<std::vector<Planes>> out;
  for (const auto& data : v.packets) {
    // An entry is added even for an empty packet, so that index i here stays the packet's index in
    // the tests.
    out.emplace_back();
    if (data.empty()) continue;
    std::vector<uint8_t> padded(data);
    // libavcodec may read past the end of the data, so zeroed padding must follow it; the size
    // given below leaves the padding out.
    padded.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    pkt->data = padded.data();
    pkt->size = static_cast<int>(data.size());
    avcodec_send_packet(ctx, pkt);
    while (avcodec_receive_frame(ctx, f) == 0) {
      // libavutil keeps Cb in data[1] and Cr in data[2], hence the swapped order. The copy has to
      // be made before the unref gives the buffers back.
      out.back().push_back(copyPlanes(f->data[0], f->linesize[0], f->data[2], f->data[1],
                                      f->linesize[1], v.width, v.height));
      av_frame_unref(f);
    }
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  // The decoder is never drained, so a picture still held back for reordering after the last
  // packet is in no entry.
  return out;
}

class VideoPlugin : public ::testing::Test {
 protected:
  void SetUp() override { registry.loadDefaults(); }
  // Runs after a failed ASSERT too, and after tests that have already closed the decoder, so a
  // second close must be harmless. The check covers a test that bound nothing.
  void TearDown() override {
    if (codecs::decoders.decodeInit) codecs::decoders.decodeInit(0, kDecodeClose, nullptr, 0);
    codecs::releaseDecoders();
  }
  // Binds the plug-in for the stream's FourCC and opens it for size w x h.
  void bind(const VideoStream& v, int w = 0, int h = 0) {
    MediaInfo info;
    std::memset(&info, 0, sizeof info);
    std::strncpy(info.videoFourCC, v.fourCC.c_str(), 4);
    info.frameCount = static_cast<int32_t>(v.packets.size());
    info.audioFormatTag = 1;
    info.width = v.width;
    info.height = v.height;
    // A failed ASSERT here returns from bind only; the calling test carries on.
    ASSERT_EQ(codecs::bindDecoders(info, nullptr), 0);
    ASSERT_TRUE(boxes.calls().empty());
    ASSERT_NE(codecs::decoders.videoDecoder, nullptr) << v.fourCC;
    // A width or height of 0 stands for the stream's own.
    PictureDesc desc{w ? w : v.width, h ? h : v.height, 0, 5, 0};
    codecs::decoders.decodeInit(0, kDecodeOpen, &desc, 0);
  }
  int32_t decode(const std::vector<uint8_t>& data, PictureRecord* r, int32_t mode) {
    return codecs::decoders.decodeFrame(data.data(), static_cast<int32_t>(data.size()), r, mode);
  }
  lvxtest::TempRegistry registry;
  plat::MessageBoxRecorder boxes;
  lvxtest::MediaDir media;
};

struct Clip {
  const char* name;
  const char* args;
  const char* fourCC;
};

// Two seconds at 15 frames a second make about 30 packets, enough for the checks for more than 20.
const std::string kSource = "-f lavfi -i testsrc=size=176x144:rate=15 -t 2 ";

// Only the DX50 clip asks for B-frames, so it exercises reordering. The MJPG clip is full range,
// and since planes are compared byte for byte, its samples must arrive unscaled.
const Clip kClips[] = {
    {"xvid.avi", "-c:v mpeg4 -vtag XVID -g 10 -bf 0", "XVID"},
    {"dx50.avi", "-c:v mpeg4 -vtag DX50 -g 10 -bf 2", "DX50"},
    {"mjpg.avi", "-c:v mjpeg -pix_fmt yuvj420p -vtag MJPG", "MJPG"},
    {"div3.avi", "-c:v msmpeg4 -vtag DIV3", "DIV3"},
    {"mp42.avi", "-c:v msmpeg4v2 -vtag MP42", "MP42"},
    {"h263.avi", "-c:v h263 -vtag H263", "H263"},
    {"h264.avi", "-c:v libx264 -preset ultrafast -bf 0 -vtag H264 -pix_fmt yuv420p", "H264"},
};

TEST_F(VideoPlugin, EveryPictureEqualsLibavcodec) {
  for (const Clip& clip : kClips) {
    SCOPED_TRACE(clip.name);
    std::string path = media.make(clip.name, kSource + clip.args);
    ASSERT_FALSE(path.empty());
    VideoStream v = lvxtest::demuxVideo(path);
    ASSERT_EQ(v.fourCC, clip.fourCC);
    ASSERT_GT(v.packets.size(), 20u);
    auto expected = reference(v);
    bind(v);
    int pictures = 0;
    Planes previous;
    for (size_t i = 0; i < v.packets.size(); ++i) {
      PictureRecord r{};
      int32_t ok = decode(v.packets[i], &r, kDecodeShow);
      // The plug-in must answer with a picture for exactly the packets where libavcodec does, so
      // any extra delay fails here even if the pictures are right.
      ASSERT_EQ(ok != 0, !expected[i].empty()) << "frame " << i;
      if (!ok) continue;
      Planes got = fromRecord(r, v.width, v.height);
      ASSERT_TRUE(got == expected[i].back()) << "frame " << i;
      // The previous picture stays alive and unchanged until this call.
      if (pictures > 0) ASSERT_TRUE(fromRecord(r, v.width, v.height, true) == previous);
      else EXPECT_EQ(r.word[kPrevLuma], r.word[kLuma]);
      previous = got;
      ++pictures;
    }
    EXPECT_GT(pictures, 20);
    codecs::decoders.decodeInit(0, kDecodeClose, nullptr, 0);
  }
}

// With -g 30 nearly every frame builds on the one before it. Packets 0 and 1 are decoded only and
// 2 is shown, so skipping the decoding of either would spoil picture 2.
TEST_F(VideoPlugin, DecodeOnlyFramesKeepTheReferencesInStep) {
  std::string path = media.make("p.avi", kSource + "-c:v mpeg4 -vtag DIVX -g 30 -bf 0");
  VideoStream v = lvxtest::demuxVideo(path);
  auto expected = reference(v);
  bind(v);
  for (size_t i = 0; i < v.packets.size(); ++i) {
    PictureRecord r{};
    int32_t mode = i % 3 == 2 ? kDecodeShow : kDecodeOnly;
    int32_t ok = decode(v.packets[i], &r, mode);
    if (mode == kDecodeOnly) {
      // Decode-only reports 0 although the packet was consumed.
      EXPECT_EQ(ok, 0);
      continue;
    }
    ASSERT_NE(ok, 0) << i;
    EXPECT_TRUE(fromRecord(r, v.width, v.height) == expected[i].back()) << i;
  }
}

// Pictures are counted and read but not compared with libavcodec's, so this mode is free to differ
// or to leave some out. Of 30 packets, at least 16 must give one.
TEST_F(VideoPlugin, LateFramesStillGivePictures) {
  std::string path = media.make("late.avi", kSource + "-c:v libx264 -preset ultrafast -vtag H264 -pix_fmt yuv420p");
  VideoStream v = lvxtest::demuxVideo(path);
  bind(v);
  int pictures = 0;
  for (const auto& p : v.packets) {
    PictureRecord r{};
    if (decode(p, &r, kDecodeLate)) {
      ++pictures;
      fromRecord(r, v.width, v.height);  // the planes are readable in full
    }
  }
  EXPECT_GT(pictures, static_cast<int>(v.packets.size()) / 2);
}

// Both the layout, 4:2:2 to 4:2:0, and the size, 176x144 to 200x160, have to change.
TEST_F(VideoPlugin, OtherPictureSizesAreConvertedToTheGivenSize) {
  std::string path = media.make("yuv422.avi", kSource + "-c:v mjpeg -pix_fmt yuvj422p -vtag MJPG");
  VideoStream v = lvxtest::demuxVideo(path);
  // A desc larger than the stream: the planes must still cover the desc.
  bind(v, 200, 160);
  PictureRecord r{};
  ASSERT_NE(decode(v.packets[0], &r, kDecodeShow), 0);
  Planes p = fromRecord(r, 200, 160);
  EXPECT_EQ(p.y.size(), 200u * 160u);
  EXPECT_GE(r.word[kLumaStride], 200u);
}

TEST_F(VideoPlugin, BrokenInputGivesNoPictureAndNeverCrashes) {
  std::string path = media.make("b.avi", kSource + "-c:v mpeg4 -vtag XVID -g 10");
  VideoStream v = lvxtest::demuxVideo(path);
  bind(v);
  // A fixed seed makes each run use the same damage.
  std::mt19937 rng(5);
  std::vector<uint8_t> garbage(3000);
  for (auto& b : garbage) b = static_cast<uint8_t>(rng());
  PictureRecord r{};
  EXPECT_EQ(decode(garbage, &r, kDecodeShow), 0);
  EXPECT_EQ(codecs::decoders.decodeFrame(nullptr, 100, &r, 2), 0);
  EXPECT_EQ(codecs::decoders.decodeFrame(garbage.data(), 0, &r, 2), 0);
  EXPECT_EQ(codecs::decoders.decodeFrame(garbage.data(), -5, &r, 2), 0);
  // Truncated and corrupted frames after good ones: any answer but a crash,
  // and a readable picture whenever one is claimed.
  for (size_t i = 0; i < v.packets.size(); ++i) {
    std::vector<uint8_t> p = v.packets[i];
    if (i % 3 == 1) p.resize(p.size() / 2);
    // Starting at byte 8 leaves the beginning of the packet intact, so the damage falls in what
    // follows. Packets with i % 3 == 0 stay whole and give the decoder good data in between.
    if (i % 3 == 2) for (size_t k = 8; k < p.size(); k += 7) p[k] ^= static_cast<uint8_t>(rng());
    if (decode(p, &r, kDecodeShow)) fromRecord(r, v.width, v.height);
  }
  // Without an open decoder nothing is decoded.
  codecs::decoders.decodeInit(0, kDecodeClose, nullptr, 0);
  EXPECT_EQ(decode(v.packets[0], &r, kDecodeShow), 0);
  // A zero width, a negative height and then a null description: each open must leave no usable
  // decoder, which shows in the decode call after it.
  PictureDesc bad{0, -3, 0, 5, 0};
  codecs::decoders.decodeInit(0, kDecodeOpen, &bad, 0);
  EXPECT_EQ(decode(v.packets[0], &r, kDecodeShow), 0);
  codecs::decoders.decodeInit(0, kDecodeOpen, nullptr, 0);
  EXPECT_EQ(decode(v.packets[0], &r, kDecodeShow), 0);
}

}  // namespace
