// Every coding the bundled plug-ins bind, in a short AVI file made with
// ffmpeg at test time under the code it is written with, played by the
// engine as the player plays it: the registry's defaults choose the
// plug-in, the AVI reader hands it the frames and sound. Every picture the
// video plug-in hands over equals libavcodec's own decode of that frame
// (turned into 4:2:0 by the same swscale call where the coding is not
// 4:2:0), and the sound equals ffmpeg's decode within one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/binding.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/engine/harness.h"
#include "tests/player_codings/picture_capture.h"
#include "tests/support/wav_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

using capture::Planes;

using lvx::test::readBytes;
using lvx::test::wavData;

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// libavcodec's decode of the file's video, one entry per packet: the
// pictures it returned after that packet, in 4:2:0.
std::vector<std::vector<Planes>> referencePictures(const std::string& path, int* width, int* height) {
  std::vector<std::vector<Planes>> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return avformat_close_input(&fmt), out;
  const AVCodecParameters* par = fmt->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, par);
  ctx->thread_count = 1;
  *width = par->width;
  *height = par->height;
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  AVFrame* planar = av_frame_alloc();
  SwsContext* sws = nullptr;
  while (av_read_frame(fmt, pkt) == 0) {
    if (pkt->stream_index == index) {
      out.emplace_back();
      avcodec_send_packet(ctx, pkt);
      while (avcodec_receive_frame(ctx, f) == 0) {
        const AVFrame* p = f;
        if (f->format != AV_PIX_FMT_YUV420P && f->format != AV_PIX_FMT_YUVJ420P) {
          // The plug-in's conversion: bilinear swscale to planar 4:2:0.
          av_frame_unref(planar);
          planar->format = AV_PIX_FMT_YUV420P;
          planar->width = *width;
          planar->height = *height;
          av_frame_get_buffer(planar, 0);
          sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), *width,
                                     *height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
          sws_scale(sws, f->data, f->linesize, 0, f->height, planar->data, planar->linesize);
          p = planar;
        }
        out.back().push_back(capture::copyPlanes(p->data[0], p->linesize[0], p->data[1], p->data[2],
                                                 p->linesize[1], *width, *height));
        av_frame_unref(f);
      }
    }
    av_packet_unref(pkt);
  }
  sws_freeContext(sws);
  av_frame_free(&planar);
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return out;
}

// The video stream's packets in file order.
std::vector<std::vector<uint8_t>> videoPackets(const std::string& path) {
  std::vector<std::vector<uint8_t>> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* pkt = av_packet_alloc();
  while (index >= 0 && av_read_frame(fmt, pkt) == 0) {
    if (pkt->stream_index == index) out.emplace_back(pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return out;
}

// Writes `fourCC` over the video stream's FourCC, in its stream header and
// its bitmap header.
std::vector<uint8_t> withFourCC(std::vector<uint8_t> avi, const char* fourCC) {
  for (size_t at = 0; at + 24 + 4 <= avi.size(); ++at) {
    if (std::memcmp(&avi[at], "strh", 4) == 0 && std::memcmp(&avi[at + 8], "vids", 4) == 0) {
      std::memcpy(&avi[at + 12], fourCC, 4);
    } else if (std::memcmp(&avi[at], "strf", 4) == 0 && at + 28 <= avi.size() && avi[at + 8] == 40) {
      std::memcpy(&avi[at + 24], fourCC, 4);
      break;
    }
  }
  return avi;
}

class Codings : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    plat::registry::reload();  // the bundled defaults
    capture::reset();
  }
  std::string make(const std::string& name, const std::string& args) {
    const std::string out = tempDir.string() + "/" + name;
    const std::string command = "ffmpeg -nostdin -y -v error " + args + " '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }
  // Plays the file to its end; its sound, or nothing for a silent item.
  // Every message box is a failure unless it is `allowed` (caption: text).
  std::vector<uint8_t> play(const std::string& path, bool untimed, const std::string& allowed = "") {
    const std::string wav = path + ".played.wav";
    usePcmAudio(wav, untimed);
    boxes.clear();
    openPath(plat::fromUtf8(path));
    const bool ended = waitForEnd(30000);
    EXPECT_TRUE(ended) << path << " did not play to its end";
    shown.clear();
    for (const plat::MessageBoxCall& b : boxes.calls()) shown.push_back(plat::toUtf8(b.caption) + ": " + plat::toUtf8(b.text));
    for (const std::string& box : shown)
      if (box != allowed) ADD_FAILURE() << "message box " << box;
    stopAndSettle();
    return wavData(wav);
  }
  std::vector<std::string> shown;  // the message boxes of the last play
  // Plays a sound file: ffmpeg's decode, within one step, less at most the
  // first drained block.
  void expectSound(const std::string& avi) {
    constexpr size_t kDroppedBlock = 4800;
    const std::string reference = avi + ".ffmpeg.raw";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -y -v error -i '" + avi + "' -f s16le '" + reference + "'").c_str()), 0);
    const std::vector<uint8_t> expected = readBytes(reference);
    const std::vector<uint8_t> played = play(avi, true);
    ASSERT_GT(expected.size(), 2 * kDroppedBlock);
    ASSERT_LE(played.size(), expected.size());
    ASSERT_GE(played.size() + kDroppedBlock, expected.size()) << "the sound did not play to its end";
    const size_t skipped = expected.size() - played.size();
    int worst = 0;
    for (size_t i = 0; i + 1 < played.size(); i += 2) {
      const int a = int16_t(played[i] | played[i + 1] << 8);
      const int b = int16_t(expected[skipped + i] | expected[skipped + i + 1] << 8);
      worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 1);
  }
  // Plays a video file and checks every picture against the reference.
  void expectPictures(const std::string& path, const std::string& allowed = "") {
    int width = 0, height = 0;
    const auto expected = referencePictures(path, &width, &height);
    ASSERT_GE(expected.size(), 8u);
    capture::reset();
    play(path, false, allowed);
    const std::vector<capture::Picture> got = capture::pictures();
    ASSERT_FALSE(got.empty()) << "no picture was handed over";
    int32_t last = -1;
    for (const capture::Picture& p : got) {
      ASSERT_GT(p.frame, last) << "pictures out of order";
      last = p.frame;
      ASSERT_LT(size_t(p.frame), expected.size());
      ASSERT_FALSE(expected[size_t(p.frame)].empty()) << "frame " << p.frame << " has no reference picture";
      ASSERT_TRUE(p.planes == expected[size_t(p.frame)].back()) << "frame " << p.frame << " differs";
    }
  }
};

const std::string kPicture = "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -an ";
const std::string kShortPicture = "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 -an ";

struct VideoClip {
  const char* name;
  const char* args;
};

// Each coding ffmpeg encodes, under the FourCC it is written with.
const VideoClip kVideoClips[] = {
    {"cvid", "-c:v cinepak"},
    {"msvc", "-c:v msvideo1 -pix_fmt rgb555le"},
    {"hfyu", "-c:v huffyuv -pix_fmt yuv422p"},
    {"ffv1", "-c:v ffv1 -pix_fmt yuv420p"},
    {"wmv1", "-c:v wmv1 -pix_fmt yuv420p"},
    {"wmv2", "-c:v wmv2 -pix_fmt yuv420p"},
    {"mpg1", "-c:v mpeg1video -pix_fmt yuv420p -vtag mpg1 -bf 0"},
    {"mpg2", "-c:v mpeg2video -pix_fmt yuv420p -vtag mpg2 -bf 0"},
    {"flv1", "-c:v flv -pix_fmt yuv420p -vtag FLV1"},
    {"h263", "-c:v h263p -pix_fmt yuv420p -vtag H263"},
    {"h264", "-c:v libx264 -preset ultrafast -bf 0 -pix_fmt yuv420p -vtag H264"},
    {"xvid", "-c:v libxvid -bf 0 -pix_fmt yuv420p -vtag XVID"},
    {"mjpg", "-c:v mjpeg -pix_fmt yuvj422p -vtag MJPG"},
    {"zmbv", "-c:v zmbv"},
};

TEST_F(Codings, EveryVideoCodingHandsOverLibavcodecsPictures) {
  for (const VideoClip& clip : kVideoClips) {
    SCOPED_TRACE(clip.name);
    expectPictures(make(std::string(clip.name) + ".avi", kPicture + clip.args));
  }
}

// FourCCs ffmpeg does not write: a copy of a file of the same coding with
// its FourCC patched chooses the same plug-in and gives the same pictures.
TEST_F(Codings, PatchedFourCCAliasesChooseTheirPlugin) {
  struct Alias {
    const char* source;
    const char* args;
    std::vector<const char*> fourCCs;
  } aliases[] = {
      {"mpeg4", "-c:v mpeg4 -bf 0 -pix_fmt yuv420p",
       {"XVIX", "DIVX", "DX50", "FMP4", "MP4V", "MP4S", "M4S2", "3IV2", "BLZ0", "DXGM", "UMP4", "RMP4", "DM4V",
        "SEDG", "WV1F", "DIGI"}},
      {"msmpeg4", "-c:v msmpeg4 -pix_fmt yuv420p", {"DIV3", "DIV4", "DIV5", "DIV6", "MP43", "MPG3", "AP41", "COL1"}},
      {"msmpeg4v2", "-c:v msmpeg4v2 -pix_fmt yuv420p", {"MP42", "DIV2"}},
      {"h264", "-c:v libx264 -preset ultrafast -bf 0 -pix_fmt yuv420p", {"X264", "AVC1", "DAVC", "VSSH"}},
      {"mjpeg", "-c:v mjpeg -pix_fmt yuvj420p", {"LJPG", "JPGL", "DMB1"}},
      {"h263", "-c:v h263p -pix_fmt yuv420p", {"U263"}},
      {"flv", "-c:v flv -pix_fmt yuv420p", {"S263"}},
      {"msvideo1", "-c:v msvideo1 -pix_fmt rgb555le", {"CRAM", "WHAM"}},
  };
  for (const Alias& a : aliases) {
    const std::string source = make(std::string(a.source) + ".avi", kShortPicture + a.args);
    const std::vector<uint8_t> bytes = readBytes(source);
    for (const char* fourCC : a.fourCCs) {
      SCOPED_TRACE(fourCC);
      const std::string copy = tempDir.string() + "/" + fourCC + ".avi";
      writeFile(copy, withFourCC(bytes, fourCC));
      expectPictures(copy);
    }
  }
}

struct AudioClip {
  const char* name;
  const char* args;
};

// Each sound coding ffmpeg encodes, in the tag it is written with.
const AudioClip kAudioClips[] = {
    {"adpcm_ima_wav", "-ar 22050 -ac 2 -c:a adpcm_ima_wav"},
    {"adpcm_ms", "-ar 22050 -ac 2 -c:a adpcm_ms"},
    {"pcm_alaw", "-ar 8000 -ac 1 -c:a pcm_alaw"},
    {"pcm_mulaw", "-ar 8000 -ac 1 -c:a pcm_mulaw"},
    {"pcm_f32le", "-ar 44100 -ac 2 -c:a pcm_f32le"},
    {"libgsm_ms", "-ar 8000 -ac 1 -c:a libgsm_ms"},
    {"mp2", "-ar 44100 -ac 2 -c:a mp2"},
    {"wmav1", "-ar 44100 -ac 2 -c:a wmav1"},
    {"wmav2", "-ar 44100 -ac 2 -c:a wmav2"},
    {"dca", "-ar 48000 -ac 2 -strict -2 -c:a dca"},
    {"aac", "-ar 44100 -ac 2 -c:a aac"},
    {"flac", "-ar 44100 -ac 2 -c:a flac"},
};

TEST_F(Codings, EverySoundCodingPlaysFfmpegsDecode) {
  for (const AudioClip& clip : kAudioClips) {
    SCOPED_TRACE(clip.name);
    expectSound(make(std::string(clip.name) + ".avi",
                     "-f lavfi -i sine=frequency=440:duration=2:sample_rate=48000 " + std::string(clip.args)));
  }
}

// AAC in ADTS frames under its own tag (5632): ffmpeg writes ADTS frames
// copied from an ADTS file under tag 255; the tag is patched.
TEST_F(Codings, AdtsAacUnderItsOwnTagPlaysFfmpegsDecode) {
  const std::string adts = make("tone.aac", "-f lavfi -i sine=frequency=440:duration=2 -ac 2 -c:a aac");
  const std::string copied = make("adts.avi", "-i '" + adts + "' -c:a copy");
  std::vector<uint8_t> bytes = readBytes(copied);
  bool patched = false;
  for (size_t at = 0; at + 28 <= bytes.size() && !patched; ++at) {
    if (std::memcmp(&bytes[at], "strh", 4) == 0 && std::memcmp(&bytes[at + 8], "auds", 4) == 0) {
      const size_t strf = at + 8 + (size_t(bytes[at + 4]) | size_t(bytes[at + 5]) << 8);
      ASSERT_EQ(std::memcmp(&bytes[strf], "strf", 4), 0);
      ASSERT_EQ(bytes[strf + 8] | bytes[strf + 9] << 8, 255);
      bytes[strf + 8] = 0x00;
      bytes[strf + 9] = 0x16;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  const std::string avi = tempDir.string() + "/adts-5632.avi";
  writeFile(avi, bytes);
  expectSound(avi);
}

// DV pictures (720 x 576 or 720 x 480, 4:2:0 or 4:1:1, 120 000 bytes and
// more a frame) are larger than the player plays and its frame buffer
// holds; their plug-in, bound for the FourCC as the player binds it,
// decodes them all the same. Every FourCC of the coding binds it; the
// whole file goes through one of them.
TEST_F(Codings, DvDecodesThroughItsPluginBoundForTheFourCC) {
  for (const char* args : {"-s 720x480 -r 30000/1001 -pix_fmt yuv411p", "-s 720x576 -r 25 -pix_fmt yuv420p"}) {
    SCOPED_TRACE(args);
    const std::string path = make("dv.avi", "-f lavfi -i testsrc=duration=0.2 -c:v dvvideo " + std::string(args));
    int width = 0, height = 0;
    const auto expected = referencePictures(path, &width, &height);
    const auto packets = videoPackets(path);
    ASSERT_EQ(packets.size(), expected.size());
    ASSERT_GE(packets.size(), 4u);
    for (const char* fourCC : {"dv25", "dvsl", "dvhd", "cdvc", "DVSD"}) {
      SCOPED_TRACE(fourCC);
      MediaInfo info;
      std::memset(&info, 0, sizeof info);
      std::memcpy(info.videoFourCC, fourCC, 4);
      info.frameCount = static_cast<int32_t>(packets.size());
      info.width = width;
      info.height = height;
      ASSERT_EQ(codecs::bindDecoders(info, nullptr), 0);
      ASSERT_NE(codecs::decoders.videoDecoder, nullptr);
      PictureDesc desc{width, height, 0, 5, 0};
      codecs::decoders.decodeInit(0, kDecodeOpen, &desc, 0);
      const size_t frames = std::string(fourCC) == "DVSD" ? packets.size() : 1;
      for (size_t i = 0; i < frames; ++i) {
        PictureRecord r{};
        ASSERT_NE(codecs::decoders.decodeFrame(packets[i].data(), int32_t(packets[i].size()), &r, kDecodeShow), 0);
        auto plane = [&](int word) { return reinterpret_cast<const uint8_t*>(r.word[word]); };
        const Planes got = capture::copyPlanes(plane(kLuma), int(r.word[kLumaStride]), plane(kCb), plane(kCr),
                                               int(r.word[kChromaStride]), width, height);
        ASSERT_FALSE(expected[i].empty());
        ASSERT_TRUE(got == expected[i].back()) << "frame " << i;
      }
      codecs::decoders.decodeInit(0, kDecodeClose, nullptr, 0);
      codecs::releaseDecoders();
    }
  }
}

// A coding that is still unknown keeps the player's messages, and the other
// stream plays: a FourCC and a format tag that nothing is registered for.
TEST_F(Codings, AnUnknownCodingKeepsItsMessageAndTheOtherStreamPlays) {
  const std::string both = make("both.avi", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 "
                                            "-f lavfi -i sine=duration=1:sample_rate=22050 -c:v mpeg4 -vtag XVID "
                                            "-bf 0 -c:a adpcm_ms -ac 1");
  const std::vector<uint8_t> bytes = readBytes(both);
  // The video under an unknown FourCC: its message, and all of the sound.
  const std::string noVideo = tempDir.string() + "/unknown-video.avi";
  writeFile(noVideo, withFourCC(bytes, "ZQX9"));
  capture::reset();
  const std::vector<uint8_t> sound =
      play(noVideo, true, "Video Error: This file contains an incompatible video format 1");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(capture::pictures().empty());
  EXPECT_GT(sound.size(), 20000u);
  // The sound under an unknown tag: its message, and the pictures.
  std::vector<uint8_t> unknownTag = bytes;
  for (size_t at = 0; at + 28 <= unknownTag.size(); ++at) {
    if (std::memcmp(&unknownTag[at], "strh", 4) == 0 && std::memcmp(&unknownTag[at + 8], "auds", 4) == 0) {
      const size_t strf = at + 8 + (size_t(unknownTag[at + 4]) | size_t(unknownTag[at + 5]) << 8);
      ASSERT_EQ(std::memcmp(&unknownTag[strf], "strf", 4), 0);
      unknownTag[strf + 8] = 0x51;  // tag 0x7151
      unknownTag[strf + 9] = 0x71;
      break;
    }
  }
  const std::string noSound = tempDir.string() + "/unknown-sound.avi";
  writeFile(noSound, unknownTag);
  expectPictures(noSound, "Audio Error: This file contains an incompatible audio format");
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
