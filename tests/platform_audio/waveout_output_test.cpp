// What reaches the output: the WAV file of the pcm back end byte for byte,
// the volume word as a gain, formats and refused rates, and the pace of the
// null device (wide tolerances: the machine may be busy, but it can never be
// early, and a scaled clock must make it faster).
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/platform_audio/waveout_fixture.h"

namespace lvxtest {
namespace {

using namespace plat;

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t get16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

// The samples of a 16-bit WAV file written by the pcm back end (whose header
// is the plain 44-byte one), after checking that header.
std::vector<int16_t> wavSamples(const std::string& path, uint32_t rate, uint16_t channels) {
  const std::vector<uint8_t> b = readFile(path);
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return {};
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(get32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(get32(b, 16), 16u);
  EXPECT_EQ(get16(b, 20), 1u);
  EXPECT_EQ(get16(b, 22), channels);
  EXPECT_EQ(get32(b, 24), rate);
  EXPECT_EQ(get32(b, 28), rate * channels * 2u);
  EXPECT_EQ(get16(b, 32), channels * 2u);
  EXPECT_EQ(get16(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(get32(b, 40), b.size() - 44);
  std::vector<int16_t> samples((b.size() - 44) / 2);
  if (!samples.empty()) std::memcpy(samples.data(), b.data() + 44, samples.size() * 2);
  return samples;
}

AudioOutputOptions pcmOutput(const std::string& file, bool untimed) {
  AudioOutputOptions o;
  o.driver = "pcm";
  o.pcmFile = file;
  o.untimed = untimed;
  return o;
}

std::vector<int16_t> concat(const std::vector<const Block*>& blocks) {
  std::vector<int16_t> all;
  for (const Block* b : blocks) all.insert(all.end(), b->pcm.begin(), b->pcm.end());
  return all;
}

TEST_F(WaveOutTest, PcmFileHoldsExactlyTheBytesWritten) {
  const std::string file = tempFile("exact");
  configureAudioOutput(pcmOutput(file, true));
  ASSERT_EQ(open(22050, 2), MMSYSERR_NOERROR);
  EXPECT_EQ(audioOutputDriverName(device), "pcm");
  Block a(4410, 1, -2000), b(2, 2, 7), c(20000, 3, 30000);
  for (Block* x : {&a, &b, &c}) ASSERT_EQ(write(*x), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(3));
  closeDevice();
  EXPECT_EQ(wavSamples(file, 22050, 2), concat({&a, &b, &c}));
  std::filesystem::remove(file);
}

// Each open of the same file and format adds to it; another format starts it
// afresh.
TEST_F(WaveOutTest, PcmFileCollectsSuccessiveOpens) {
  const std::string file = tempFile("opens");
  configureAudioOutput(pcmOutput(file, true));
  Block a(300, 1, 5), b(500, 2, -9);
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  ASSERT_EQ(write(a), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(1));
  closeDevice();
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  ASSERT_EQ(write(b), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(2));
  closeDevice();
  EXPECT_EQ(wavSamples(file, 8000, 1), concat({&a, &b}));

  Block c(100, 3, 77);
  ASSERT_EQ(open(11025, 2), MMSYSERR_NOERROR);
  ASSERT_EQ(write(c), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(3));
  closeDevice();
  EXPECT_EQ(wavSamples(file, 11025, 2), concat({&c}));
  std::filesystem::remove(file);
}

// A reset drops from the file what it drops from the device.
TEST_F(WaveOutTest, ResetDropsUnplayedSoundFromTheFile) {
  const std::string file = tempFile("reset");
  configureAudioOutput(pcmOutput(file, false));
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= 10; ++i) {
    blocks.push_back(std::make_unique<Block>(8000, i));  // 10 s in all
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(recorder.count(), 10u);
  closeDevice();
  const std::vector<int16_t> samples = wavSamples(file, 8000, 1);
  EXPECT_LT(samples.size(), 5u * 8000) << "the dropped sound reached the file";
  // What did reach it is the start of the first block.
  const std::vector<int16_t> start(blocks[0]->pcm.begin(),
                                   blocks[0]->pcm.begin() + long(std::min<size_t>(samples.size(), 8000)));
  EXPECT_EQ(std::vector<int16_t>(samples.begin(), samples.begin() + long(start.size())), start);
  std::filesystem::remove(file);
}

TEST_F(WaveOutTest, VolumeIsAGainPerChannel) {
  const std::string file = tempFile("volume");
  configureAudioOutput(pcmOutput(file, true));
  DWORD word = 0;
  ASSERT_EQ(waveOutGetVolume(nullptr, &word), MMSYSERR_NOERROR);
  EXPECT_EQ(word, 0xFFFFFFFFu) << "full volume at first";
  // Left (low word) full, right (high word) half. The word is the device's,
  // so it is set before the open and holds for it.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0x8000FFFFu), MMSYSERR_NOERROR);
  ASSERT_EQ(open(8000, 2), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutGetVolume(device, &word), MMSYSERR_NOERROR);
  EXPECT_EQ(word, 0x8000FFFFu);
  Block stereo(6, 1);
  const int16_t in[6] = {30000, 30000, -30000, -30000, 1000, -1001};
  std::memcpy(stereo.pcm.data(), in, sizeof in);
  ASSERT_EQ(write(stereo), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(1));
  // Silence on the left, full on the right.
  ASSERT_EQ(waveOutSetVolume(device, 0xFFFF0000u), MMSYSERR_NOERROR);
  Block stereo2(2, 2);
  stereo2.pcm = {12345, -12345};
  stereo2.header.lpData = reinterpret_cast<char*>(stereo2.pcm.data());
  ASSERT_EQ(write(stereo2), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(2));
  closeDevice();
  EXPECT_EQ(wavSamples(file, 8000, 2),
            (std::vector<int16_t>{30000, 15000, -30000, -15000, 1000, -500, 0, -12345}));
  EXPECT_EQ(stereo.pcm, std::vector<int16_t>(in, in + 6)) << "the caller's samples changed";

  // Mono follows the left channel.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0xFFFF4000u), MMSYSERR_NOERROR);
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  Block mono(2, 3);
  mono.pcm = {-32768, 32767};
  mono.header.lpData = reinterpret_cast<char*>(mono.pcm.data());
  ASSERT_EQ(write(mono), MMSYSERR_NOERROR);
  ASSERT_TRUE(recorder.waitFor(3));
  closeDevice();
  EXPECT_EQ(wavSamples(file, 8000, 1), (std::vector<int16_t>{-8192, 8191}));
  std::filesystem::remove(file);
}

TEST_F(WaveOutTest, VolumeOfAHandleThatIsNotOpenIsRefused) {
  int notADevice = 0;
  DWORD word = 0;
  EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(&notADevice), &word), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(&notADevice), 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutGetVolume(nullptr, &word), MMSYSERR_NOERROR);
  EXPECT_EQ(word, 0xFFFFFFFFu);
}

TEST_F(WaveOutTest, RefusedRatesFailWithBadFormatAndOthersOpen) {
  AudioOutputOptions o = nullOutput(true);
  o.refusedRates = {44100, 48000};
  configureAudioOutput(o);
  EXPECT_EQ(open(44100, 2), WAVERR_BADFORMAT);
  EXPECT_EQ(WAVERR_BADFORMAT, 32u);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(open(48000, 1), WAVERR_BADFORMAT);
  const WAVEFORMATEX f = pcmFormat(44100, 2);
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, nullptr, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
  // The player's fallback: the same sound at half the rate.
  ASSERT_EQ(open(22050, 2), MMSYSERR_NOERROR);
  Block b(441, 1);
  ASSERT_EQ(write(b), MMSYSERR_NOERROR);
  EXPECT_TRUE(recorder.waitFor(1));
}

TEST_F(WaveOutTest, FormatsOtherThan16BitPcmAreRefused) {
  configureAudioOutput(nullOutput(true));
  struct Case {
    const char* what;
    WAVEFORMATEX format;
  };
  const WAVEFORMATEX good = pcmFormat(44100, 2);
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change) {
    WAVEFORMATEX f = good;
    change(f);
    cases.push_back({what, f});
  };
  with("MP3 tag", [](WAVEFORMATEX& f) { f.wFormatTag = 85; });
  with("8 bits", [](WAVEFORMATEX& f) { f.wBitsPerSample = 8, f.nBlockAlign = 2, f.nAvgBytesPerSec = 88200; });
  with("3 channels", [](WAVEFORMATEX& f) { f.nChannels = 3, f.nBlockAlign = 6, f.nAvgBytesPerSec = 264600; });
  with("no channels", [](WAVEFORMATEX& f) { f.nChannels = 0, f.nBlockAlign = 0, f.nAvgBytesPerSec = 0; });
  with("rate 0", [](WAVEFORMATEX& f) { f.nSamplesPerSec = 0, f.nAvgBytesPerSec = 0; });
  with("wrong block align", [](WAVEFORMATEX& f) { f.nBlockAlign = 2; });
  with("wrong byte rate", [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 44100; });
  for (const Case& c : cases) {
    HWAVEOUT d = reinterpret_cast<HWAVEOUT>(&cases);
    EXPECT_EQ(waveOutOpen(&d, WAVE_MAPPER, &c.format, nullptr, 0, CALLBACK_NULL), WAVERR_BADFORMAT)
        << c.what;
    EXPECT_EQ(d, nullptr) << c.what;
  }
  HWAVEOUT d = nullptr;
  ASSERT_EQ(waveOutOpen(&d, WAVE_MAPPER, &good, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(d), MMSYSERR_NOERROR);
}

// Seconds on the host's own clock from writing `blocks` blocks of `seconds`
// of sound each until all have come back.
double secondsToPlay(Recorder& recorder, size_t blocks, uint32_t samplesPerSecond,
                     double seconds, std::vector<std::unique_ptr<Block>>& keep,
                     const std::function<MMRESULT(Block&)>& write) {
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 1; i <= blocks; ++i) {
    keep.push_back(std::make_unique<Block>(size_t(samplesPerSecond * seconds), i));
    EXPECT_EQ(write(*keep.back()), MMSYSERR_NOERROR);
  }
  EXPECT_TRUE(recorder.waitFor(blocks, std::chrono::seconds(60)));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The null device plays a block no sooner than its sound lasts, and not
// grossly later.
TEST_F(WaveOutTest, NullDevicePlaysAtTheSampleRate) {
  configureAudioOutput(nullOutput(false));
  ASSERT_EQ(open(16000, 2), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> keep;
  const double elapsed = secondsToPlay(recorder, 8, 16000 * 2, 0.1, keep,
                                       [&](Block& b) { return write(b); });
  EXPECT_GE(elapsed, 0.75) << "0.8 s of sound came back early";
  EXPECT_LT(elapsed, 8.0);
}

TEST_F(WaveOutTest, NullDeviceFollowsTheScaledClock) {
  configureAudioOutput(nullOutput(false));
  plat::clock::setScale(20);
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> keep;
  const double elapsed =
      secondsToPlay(recorder, 20, 8000, 0.5, keep, [&](Block& b) { return write(b); });
  EXPECT_GE(elapsed, 10.0 / 20 * 0.9) << "10 s of sound at scale 20 came back early";
  EXPECT_LT(elapsed, 5.0) << "the scale was not honoured";
}

TEST_F(WaveOutTest, UntimedNullDeviceReturnsBlocksAtOnce) {
  configureAudioOutput(nullOutput(true));
  ASSERT_EQ(open(44100, 2), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> keep;
  const double elapsed = secondsToPlay(recorder, 30, 44100 * 2, 2.0, keep,
                                       [&](Block& b) { return write(b); });
  EXPECT_LT(elapsed, 20.0) << "a minute of sound took its real time";
}

// The pace is measured on the 32-bit tick count; crossing its wrap must not
// stall or rush the device.
TEST_F(WaveOutTest, NullDevicePaceCrossesTheTickWrap) {
  configureAudioOutput(nullOutput(false));
  plat::clock::setStartTick(0xFFFFFFFFu - 150);
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  std::vector<std::unique_ptr<Block>> keep;
  const double elapsed =
      secondsToPlay(recorder, 4, 8000, 0.1, keep, [&](Block& b) { return write(b); });
  EXPECT_GE(elapsed, 0.35);
  EXPECT_LT(elapsed, 8.0);
}

}  // namespace
}  // namespace lvxtest

namespace lvxtest {
namespace {

using namespace plat;

AudioOutputOptions sdlOutput() {
  AudioOutputOptions o;
  o.driver = "sdl";
  return o;
}

// SDL's dummy audio driver stands in for a sound card: blocks go through the
// SDL back end's queue and come back in order; pause and reset work on it.
TEST_F(WaveOutTest, SdlBackEndPlaysThroughSdlsQueue) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  configureAudioOutput(sdlOutput());
  ASSERT_EQ(open(22050, 2), MMSYSERR_NOERROR);
  ASSERT_EQ(audioOutputDriverName(device), "sdl");
  std::vector<std::unique_ptr<Block>> blocks;
  for (uintptr_t i = 1; i <= 6; ++i) {
    blocks.push_back(std::make_unique<Block>(2205 * 2 / 5, i));  // 40 ms each
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(recorder.waitFor(6));
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
  for (uintptr_t i = 7; i <= 9; ++i) {
    blocks.push_back(std::make_unique<Block>(22050 * 2, i));  // a second each
    ASSERT_EQ(write(*blocks.back()), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  std::lock_guard guard(recorder.m);
  EXPECT_EQ(recorder.done, (std::vector<uintptr_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Without a usable sound card the null device takes over, at the same pace.
TEST_F(WaveOutTest, SdlWithoutASoundCardFallsBackToTheNullDevice) {
  setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  configureAudioOutput(sdlOutput());
  ASSERT_EQ(open(8000, 1), MMSYSERR_NOERROR);
  EXPECT_EQ(audioOutputDriverName(device), "null");
  Block b(800, 1);
  ASSERT_EQ(write(b), MMSYSERR_NOERROR);
  EXPECT_TRUE(recorder.waitFor(1));
}

}  // namespace
}  // namespace lvxtest
