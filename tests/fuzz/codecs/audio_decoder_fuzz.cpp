// The bundled audio decoder plug-ins, loaded by name as the player loads
// them and driven the way the audio thread drives them (header query with
// its keep rule, decoding with the drain, the refused-format retry, a seek),
// over arbitrary bytes. The first byte picks the plug-in and the reader's
// piece size; the rest is the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/decoder_api.h"
#include "platform/library.h"
#include "tests/codecs/audio_driver.h"

namespace {

const char16_t* const kPlugins[] = {u"mpg123-audio.dll", u"vorbis-audio.dll", u"avcaudio-ac3.dll",
                                    u"avcaudio-aac.dll", u"avcaudio-pcm.dll", u"avcaudio-wave.dll"};
constexpr int kPluginCount = sizeof kPlugins / sizeof kPlugins[0];

codecs::AudioEntries entries[kPluginCount];

bool bind(int i) {
  if (entries[i].Init) return true;
  plat::HMODULE m = plat::LoadLibrary(kPlugins[i]);
  if (m == nullptr) return false;
  codecs::AudioEntries& e = entries[i];
  e.Init = reinterpret_cast<AudioInitFn>(plat::GetProcAddress(m, "Init"));
  e.Exit = reinterpret_cast<AudioExitFn>(plat::GetProcAddress(m, "Exit"));
  e.SeekStart = reinterpret_cast<AudioSeekStartFn>(plat::GetProcAddress(m, "SeekStart"));
  e.SeekEnd = reinterpret_cast<AudioSeekEndFn>(plat::GetProcAddress(m, "SeekEnd"));
  e.DecompressAudio = reinterpret_cast<DecompressAudioFn>(plat::GetProcAddress(m, "DecompressAudio"));
  e.GetHeaderInfo = reinterpret_cast<GetHeaderInfoFn>(plat::GetProcAddress(m, "GetHeaderInfo"));
  if (!e.Exit || !e.SeekStart || !e.SeekEnd || !e.DecompressAudio || !e.GetHeaderInfo) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (!std::getenv("LUMIVEXOR_PROGRAM_DIR")) setenv("LUMIVEXOR_PROGRAM_DIR", LVX_PROGRAM_DIR_BUILD, 1);
  int which = data[0] % kPluginCount;
  if (!bind(which)) std::abort();  // a missing plug-in must not look like a clean run
  static const int32_t kPieces[] = {4096, 1, 7, 4095, 333, 2048, 4096, 1000};
  int32_t piece = kPieces[(data[0] / kPluginCount) % 8];
  std::vector<uint8_t> stream(data + 1, data + size);
  lvxtest::DriveOptions o;
  o.piece = [piece](int32_t asked) { return asked < piece ? asked : piece; };
  o.refuseFormat = (data[0] & 0x80) != 0;
  o.maxCalls = 1u << 16;
  uint8_t bands[11] = {3, 250, 12, 0, 0, 7, 0, 0, 244, 0, 12};
  o.equalizerOn = true;
  o.bands = bands;
  lvxtest::DriveResult r = lvxtest::driveAudio(entries[which], stream, o);
  if (r.outputTooLarge) std::abort();
  // A seek in the middle, then the rest of the stream.
  const codecs::AudioEntries& e = entries[which];
  e.Init(0, nullptr);
  e.SeekStart();
  e.SeekEnd();
  uint8_t out[kAudioOutputCapacity];
  for (size_t at = stream.size() / 2; at < stream.size(); at += 1500) {
    int32_t n = static_cast<int32_t>(std::min<size_t>(1500, stream.size() - at));
    int32_t produced = 0, position = 0;
    int32_t rc = e.DecompressAudio(stream.data() + at, n, out, kAudioOutputCapacity, &produced, &position);
    for (int drains = 0; rc == 0 && drains < 1000; ++drains)
      rc = e.DecompressAudio(nullptr, 0, out, kAudioOutputCapacity, &produced, &position);
    if (produced < 0 || produced > kAudioOutputCapacity) std::abort();
    if (rc == 0) std::abort();  // a drain that never ends
  }
  e.Exit();
  return 0;
}
