/*
 * Plain functions act as a loadable audio decoder. install() resets the shared counters, registers
 * the function tables under their library names and writes the registry values that name them, so
 * it has to run before an item is opened. The running byte total is shared by Init, SeekEnd and
 * DecompressAudio under one mutex, while the counters are atomics that tests can read at any
 * moment.
 */
#include "tests/engine/fake_decoder.h"

#include <cstring>
#include <mutex>

#include "engine/state.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/threads.h"

namespace fakedecoder {
namespace {

std::mutex lock;
int32_t consumed = 0;

int32_t Init(int32_t, const uint8_t*) {
  std::lock_guard<std::mutex> hold(lock);
  consumed = 0;
  counters().inits++;
  return 0;
}
int32_t Exit() {
  counters().exits++;
  return 0;
}
int32_t SeekStart() {
  counters().seekStarts++;
  return 0;
}
int32_t SeekEnd() {
  std::lock_guard<std::mutex> hold(lock);
  consumed = 0;
  counters().seekEnds++;
  return 0;
}
int32_t GetHeaderInfo(const uint8_t*, int32_t length, int32_t* rate, int32_t* channels,
                      int32_t* bitrate, char16_t* title, char16_t*, char16_t*) {
  counters().headerCalls++;
  counters().lastHeaderLength = length;
  // A rate of zero on entry asks for the stream's own rate; a nonzero one is left as the caller
  // set it.
  if (*rate == 0) *rate = counters().streamRate.load();
  *channels = 2;
  *bitrate = counters().bitrate.load();
  const char16_t name[] = u"Test Tone";
  std::memcpy(title, name, sizeof name);
  return 0;
}
int32_t DecompressAudio(const uint8_t* input, int32_t length, uint8_t* output, int32_t capacity,
                        int32_t* produced, int32_t* position) {
  Counters& c = counters();
  bool keep = false;
  // The exchange lets one armed call wait. The mutex is taken after the wait, so SeekEnd and Init
  // can run meanwhile, and a stop request also ends the wait.
  if (input && c.keepArmed.exchange(false)) {
    c.keepWaiting = true;
    while (!engine::audio.seekInProgress.load() && !engine::playback.stopRequested.load()) plat::Sleep(1);
    c.keepWaiting = false;
    keep = true;
  }
  std::lock_guard<std::mutex> hold(lock);
  // Stored while the value is still -1, so later calls keep the first byte.
  if (input && length > 0 && c.seekEnds.load() > 0 && c.firstByteAfterSeek.load() < 0) c.firstByteAfterSeek = input[0];
  *produced = 0;
  if (input) {
    consumed += length;
    int32_t n = capacity < kBlockBytes ? capacity : kBlockBytes;
    // The pattern restarts with each block and wraps at 256: byte 86 is 258, stored as 2.
    for (int32_t i = 0; i < n; ++i) output[i] = static_cast<uint8_t>(i * 3);
    *produced = n;
  }
  *position = consumed;
  return keep && length > 1000 ? 1000 : 0x8000;
}

// The byte count includes the terminator, as sizeof gives it: 14 characters make 28 bytes.
void setValue(const char16_t* key, const char16_t* name, const char16_t* value, size_t bytes) {
  plat::HKEY handle = nullptr;
  plat::DWORD disposition = 0;
  plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, plat::KEY_WRITE, nullptr,
                       &handle, &disposition);
  plat::RegSetValueEx(handle, name, 0, plat::REG_SZ, value, static_cast<plat::DWORD>(bytes));
  plat::RegCloseKey(handle);
}

}  // namespace

Counters& counters() {
  static Counters c;
  return c;
}

void keepInputAtTheNextSeek() { counters().keepArmed = true; }

void install() {
  Counters& c = counters();
  c.inits = c.exits = c.seekStarts = c.seekEnds = c.headerCalls = c.lastHeaderLength = 0;
  c.keepArmed = c.keepWaiting = false;
  c.firstByteAfterSeek = -1;
  c.streamRate = 48000;
  c.bitrate = 128000;
  plat::registerInProcessLibrary(
      u"TestAudio.dll",
      {{"Init", reinterpret_cast<void*>(Init)}, {"Exit", reinterpret_cast<void*>(Exit)},
       {"SeekStart", reinterpret_cast<void*>(SeekStart)},
       {"SeekEnd", reinterpret_cast<void*>(SeekEnd)},
       {"DecompressAudio", reinterpret_cast<void*>(DecompressAudio)},
       {"GetHeaderInfo", reinterpret_cast<void*>(GetHeaderInfo)}});
  plat::registerInProcessLibrary(
      u"HalfAudio.dll",
      {{"Init", reinterpret_cast<void*>(Init)}, {"Exit", reinterpret_cast<void*>(Exit)}});
  const char16_t full[] = u"TestAudio.dll";
  const char16_t half[] = u"HalfAudio.dll";
  setValue(u"software\\Lumivexor\\plugins\\audio", u"85", full, sizeof full);
  setValue(u"software\\Lumivexor\\plugins\\audio", u"86", half, sizeof half);
}

// The registry values stay behind; EngineTest::TearDown resets the registry afterwards.
void uninstall() {
  plat::unregisterInProcessLibrary(u"TestAudio.dll");
  plat::unregisterInProcessLibrary(u"HalfAudio.dll");
}

}  // namespace fakedecoder
