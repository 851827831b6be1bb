// The built-in reader on real files made at test time by ffmpeg, read from
// disk through the real input layers, checked against what ffmpeg was told to
// make and against ffprobe's packet list.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Makes short AVI files with ffmpeg, opens them through the function table that
// initializeAviReader fills in, and compares what comes back with ffmpeg's raw copy of the sound
// and ffprobe's list of packets. A test makes its file, opens it, checks the fields behind info,
// and then reads frames and sound. Reading moves the reader on, so what a read returns depends on
// the reads and seeks before it. The index and the frame buffer are globals of the media code, so
// a check on them speaks of the file opened last.
std::string capture(const std::string& command) {
  std::string out;
  // The command's exit status is not looked at. If the pipe cannot be opened the result is empty,
  // and a command that fails gives whatever it printed before that.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A file that cannot be opened gives an empty result, the same as an empty file, so tests that
// compare against these bytes first assert that there are some.
Bytes readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One line of ffprobe's output: the payload size in bytes, its offset in the file, and whether the
// packet is a key frame.
struct Packet {
  int64_t size;
  int64_t pos;
  bool key;
};

// ffprobe's packets of one stream ("v" or "a:0"), in file order.
std::vector<Packet> probePackets(const std::string& path, const std::string& stream) {
  std::vector<Packet> packets;
  std::istringstream lines(capture("ffprobe -v error -select_streams " + stream +
                                   " -show_entries packet=size,pos,flags -of csv=p=0 '" + path + "'"));
  for (std::string line; std::getline(lines, line);) {
    Packet p{};
    char flags[8] = {};
    // All three fields must parse. A line such as "5120,N/A,K__" stops at the second field and is
    // skipped, which then shows up as a count mismatch in expectIndexMatches. The width 7 leaves
    // room in flags for the terminator.
    if (std::sscanf(line.c_str(), "%ld,%ld,%7s", &p.size, &p.pos, flags) == 3) {
      p.key = flags[0] == 'K';
      packets.push_back(p);
    }
  }
  return packets;
}

class RealFiles : public ::testing::Test {
 protected:
  RealFiles() { media::initializeAviReader(&ops); }
  // This body runs before the members are destroyed, so the reader is closed while home still
  // exists.
  ~RealFiles() override { ops.Close(); }

  // Makes a file with "ffmpeg -y -v error <args> <file>"; "" when ffmpeg failed.
  std::string make(const std::string& name, const std::string& args) {
    const std::string path = home.path() + "/" + name;
    // The path is in single quotes because the shell splits the command on spaces; args is left
    // bare so that it does split into options.
    const std::string command = "ffmpeg -nostdin -y -v error " + args + " '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
  }
  // One audio stream of a file as raw bytes, copied out by ffmpeg.
  Bytes rawAudio(const std::string& path, const std::string& stream) {
    const std::string raw = path + "." + stream + ".raw";
    // With "-c copy" the packets are not re-encoded and s16le output has no header, so the result
    // can be compared byte for byte with what ReadAudio delivers. A failed run gives empty bytes.
    const std::string command = "ffmpeg -nostdin -y -v error -i '" + path + "' -map 0:" + stream +
                                " -c copy -f s16le '" + raw + "'";
    return std::system(command.c_str()) == 0 ? readHostFile(raw) : Bytes{};
  }
  int32_t open(const std::string& path, int32_t useCache = 0, int32_t cacheSize = 1 << 20) {
    // Closing first lets a test open several files, or one file twice, on the same table. Clearing
    // info keeps a failed open from leaving the previous file's pointer behind.
    ops.Close();
    info = nullptr;
    return ops.Open(plat::fromUtf8(path).c_str(), useCache, cacheSize, &info);
  }
  // Reads from the current sound position to the end, so after a Seek it returns the remainder and
  // not the whole stream.
  Bytes allAudio() {
    Bytes out;
    std::vector<uint8_t> buffer(8192);
    for (int32_t n; (n = ops.ReadAudio(buffer.data(), 8192)) > 0;) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    return out;
  }
  std::vector<Bytes> allFrames() {
    std::vector<Bytes> frames;
    // A size of 0 still counts as a frame and is stored as an empty entry; a negative result ends
    // the loop. Each frame is copied out because the next read reuses the same buffer.
    for (int32_t n; (n = ops.ReadVideoFrame(media::compressedFrameBuffer, 0)) >= 0;) {
      frames.emplace_back(media::compressedFrameBuffer, media::compressedFrameBuffer + n);
    }
    return frames;
  }
  // The video index against ffprobe's packets: same chunks, sizes, key frames.
  void expectIndexMatches(const std::string& path) {
    const auto packets = probePackets(path, "v");
    const auto& r = media::avi::reader;
    // This must be an ASSERT: it leaves the helper on a mismatch, so the loop below cannot index
    // past the shorter list.
    ASSERT_EQ(r.videoIndexCount, static_cast<int32_t>(packets.size()));
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(r.videoIndex[i].size, packets[i].size) << i;
      EXPECT_EQ(r.videoIndex[i].position, packets[i].pos) << i;  // ffprobe gives the data position
      EXPECT_EQ(r.videoIndex[i].keyFrame, packets[i].key ? 1 : 0) << i;
    }
  }

  lvx::test::TempHome home;
  ReaderOps ops{};
  // Set by open(). The tests read currentFrame through this same pointer after a Seek, so it must
  // show the reader's present state and not a snapshot from the open.
  MediaInfo* info = nullptr;
};

// 25 frames a second for 2 seconds makes the 50 frames the tests expect. The space at the end
// separates these arguments from whatever is appended.
const char kPicture[] = "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 ";
const char kSound[] = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 ";

TEST_F(RealFiles, Mpeg4WithPcm) {
  const std::string path = make("mpeg4.avi", std::string(kPicture) + kSound +
                                                  "-ac 2 -c:v mpeg4 -vtag XVID -g 10 -bf 0 -c:a pcm_s16le");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(open(path), 1);
  EXPECT_EQ(info->width, 320);
  EXPECT_EQ(info->height, 240);
  EXPECT_DOUBLE_EQ(info->framesPerSecond, 25.0);
  EXPECT_STREQ(info->videoFourCC, "XVID");
  EXPECT_EQ(info->frameCount, 50);
  EXPECT_EQ(info->videoStream, 0);
  EXPECT_EQ(info->audioStream, 1);
  EXPECT_EQ(info->audioFormatTag, 1);
  // 2 seconds of 44100 samples in 2 channels of 2 bytes is 352800 bytes.
  EXPECT_EQ(info->audioBytes, 2 * 44100 * 2 * 2);
  expectIndexMatches(path);
  const auto frames = allFrames();
  ASSERT_EQ(frames.size(), 50u);
  for (const Bytes& f : frames) {
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 3), (Bytes{0, 0, 1}));  // an MPEG-4 start code
  }
  // The frames have all been read by now, yet the sound must still start at its first byte: the
  // two read positions are independent.
  EXPECT_EQ(allAudio(), rawAudio(path, "a:0"));
  // Key frames every 10: half way (frame 25) lands on frame 20.
  EXPECT_EQ(ops.Seek(50, 0), info->audioBytes - info->audioBytes * 20 / 50);
  // Of the 352800 sound bytes, 352800 * 20 / 50 = 141120 lie before frame 20, so the seek must
  // answer 211680.
  EXPECT_EQ(info->currentFrame, 20);
  EXPECT_EQ(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), static_cast<int32_t>(frames[20].size()));
}

// Random brightness compresses badly, which pushes each JPEG above kContractFrameBytes. At 25
// frames a second, 0.4 seconds gives 10 frames.
TEST_F(RealFiles, MjpegFramesLargerThanTheContractBuffer) {
  const std::string path =
      make("mjpeg.avi",
           "-f lavfi -i nullsrc=s=640x480:r=25:d=0.4,geq=lum='random(1)*255':cb=128:cr=128 "
           "-c:v mjpeg -q:v 2 -pix_fmt yuvj420p");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(open(path), 1);
  EXPECT_EQ(info->width, 640);
  EXPECT_EQ(info->height, 480);
  EXPECT_STREQ(info->videoFourCC, "MJPG");
  EXPECT_EQ(info->frameCount, 10);
  EXPECT_EQ(info->audioBytes, 0);
  expectIndexMatches(path);
  const auto frames = allFrames();
  ASSERT_EQ(frames.size(), 10u);
  for (const Bytes& f : frames) {
    EXPECT_GT(f.size(), static_cast<size_t>(kContractFrameBytes));
    ASSERT_GE(f.size(), 4u);
    // FF D8 is the marker that starts a JPEG image, so the frame data must begin exactly at the
    // payload.
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[1], 0xD8);
  }
  EXPECT_EQ(media::avi::droppedOversizeFrames(), 0);
}

TEST_F(RealFiles, AudioOnlyPcm) {
  const std::string path =
      make("sound.avi", "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=3 -ac 1 -c:a pcm_s16le");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(open(path), 1);
  EXPECT_EQ(info->frameCount, 0);
  EXPECT_EQ(info->audioStream, 0);
  EXPECT_EQ(info->audioFormatTag, 1);
  const Bytes raw = rawAudio(path, "a:0");
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(info->audioBytes, static_cast<int32_t>(raw.size()));
  // Without a video stream the read must report a negative value, since 0 would be taken for an
  // empty frame.
  EXPECT_LT(ops.ReadVideoFrame(media::compressedFrameBuffer, 0), 0);
  std::vector<uint8_t> half(raw.size() / 2);
  ASSERT_EQ(ops.ReadAudio(half.data(), static_cast<int32_t>(half.size())), static_cast<int32_t>(half.size()));
  // There are no frames to count here, so the percentage has to follow the sound: half of the
  // bytes read is 50.
  EXPECT_NEAR(ops.GetPositionPercent(), 50.0, 0.01);
  // Going back to the start makes the whole stream available again, which the full comparison
  // below relies on.
  EXPECT_EQ(ops.Seek(0, 0), info->audioBytes);
  EXPECT_EQ(allAudio(), raw);
}

TEST_F(RealFiles, AudioStreamFirst) {
  const std::string path =
      make("audiofirst.avi", std::string(kPicture) + kSound + "-map 1:a -map 0:v -c:v mpeg4 -g 5 -bf 0 -c:a pcm_s16le");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(open(path), 1);
  EXPECT_EQ(info->audioStream, 0);
  EXPECT_EQ(info->videoStream, 1);
  EXPECT_EQ(info->frameCount, 50);
  EXPECT_EQ(info->width, 320);
  // No "-ac 2" here, so the sound stays mono: 44100 samples * 2 bytes * 2 seconds = 176400 bytes.
  EXPECT_EQ(info->audioBytes, 44100 * 2 * 2);
  expectIndexMatches(path);
  // The seek answers with the sound still to play.
  EXPECT_EQ(ops.Seek(50, 0), info->audioBytes - info->audioBytes / 2);
  // With "-g 5" frame 25 is itself a key frame, so half way is reached exactly and 88200 bytes of
  // sound remain.
  EXPECT_EQ(info->currentFrame, 25);
  const Bytes raw = rawAudio(path, "a:0");
  const Bytes rest = allAudio();
  // The sizes must agree before std::equal runs, as it takes its length from rest alone.
  ASSERT_EQ(rest.size(), raw.size() / 2);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), raw.begin() + raw.size() / 2));
}

// The two sounds differ in pitch, so bytes of the second stream mixed into the first would break
// the comparison at the end.
TEST_F(RealFiles, TwoAudioStreamsPlayTheFirstOnly) {
  const std::string path = make(
      "twolanguages.avi",
      std::string(kPicture) + kSound +
          "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=2 -map 0:v -map 1:a -map 2:a "
          "-c:v mpeg4 -c:a pcm_s16le");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(open(path), 1);
  EXPECT_EQ(info->audioStream, 1);
  const Bytes first = rawAudio(path, "a:0");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(info->audioBytes, static_cast<int32_t>(first.size()));
  EXPECT_EQ(allAudio(), first);
}

TEST_F(RealFiles, CachedAndPlainInputReadTheSame) {
  const std::string path = make("cached.avi", std::string(kPicture) + kSound + "-c:v mpeg4 -g 7 -c:a pcm_s16le");
  ASSERT_FALSE(path.empty());
  struct Read {
    std::vector<Bytes> frames;
    Bytes audio;
  };
  // Indexed by useCache: 0 holds the plain read, 1 the cached one.
  Read reads[2];
  for (int32_t useCache : {0, 1}) {
    ASSERT_EQ(open(path, useCache, 65536), 1);
    // Interleaved the way playback reads: a frame, then some sound.
    std::vector<uint8_t> buffer(3000);
    for (int32_t n; (n = ops.ReadVideoFrame(media::compressedFrameBuffer, 0)) >= 0;) {
      reads[useCache].frames.emplace_back(media::compressedFrameBuffer, media::compressedFrameBuffer + n);
      // A frame lasts 3528 bytes of this mono sound, so taking 3000 for each of 50 frames uses
      // 150000 of 176400 bytes and the sound does not run out first.
      const int32_t got = ops.ReadAudio(buffer.data(), 3000);
      reads[useCache].audio.insert(reads[useCache].audio.end(), buffer.begin(), buffer.begin() + got);
    }
    ops.Seek(30, 0);
    // 30 percent of 50 frames is frame 15, just past the key frame that "-g 7" puts at 14. The
    // first frame read after the seek is kept to show that both inputs land on the same one.
    reads[useCache].frames.push_back(allFrames().front());
  }
  // 50 frames from the straight read and one from after the seek.
  EXPECT_EQ(reads[0].frames.size(), 51u);
  EXPECT_EQ(reads[1].frames, reads[0].frames);
  EXPECT_EQ(reads[1].audio, reads[0].audio);
}

}  // namespace
