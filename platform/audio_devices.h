#pragma once
// Choosing the wave-out back end. The host (sdl or headless) turns its
// command-line options (--ao=pcm --ao-pcm-file=F --ao-untimed
// --ao-refuse-rate=48000) into AudioOutputOptions and calls
// configureAudioOutput before anything opens the device.
//
// Without a configuration the environment decides:
//   LUMIVEXOR_AO=sdl | null | pcm:FILE
//   LUMIVEXOR_AO_UNTIMED=1               blocks return as soon as written
//   LUMIVEXOR_AO_REFUSE=48000,32000      sample rates the device refuses
// and with neither the default is sdl. Whenever SDL audio cannot open (no
// sound card, no audio server) the null device takes its place, so playback
// and its timing never depend on a sound card.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/waveout.h"

namespace plat {

struct AudioOutputOptions {
  std::string driver = "sdl";  // "sdl", "pcm", "null"
  std::string pcmFile;         // the WAV file of the pcm back end
  bool untimed = false;        // null and pcm: no real-time pace
  std::vector<uint32_t> refusedRates;  // opens at these rates fail with WAVERR_BADFORMAT
};

// Takes effect at the next waveOutOpen; devices already open keep theirs.
// A pcm configuration starts its file afresh at the next open.
void configureAudioOutput(const AudioOutputOptions& options);

// The options the environment variables above describe, given their values
// (null when unset): nullopt when all three are unset, and for an unknown
// driver, a pcm without a file or a malformed rate list (the environment is
// then ignored).
std::optional<AudioOutputOptions> audioOutputFromEnvironment(const char* ao, const char* untimed,
                                                             const char* refuse);

// Host options: applies one command-line argument of the forms
//   --ao=sdl|pcm|null   --ao-pcm-file=FILE   --ao-untimed
//   --ao-refuse-rate=RATE[,RATE...]
// to *options. kNotAudio for an argument that is none of these (the host
// handles it itself), kInvalid for one of them with a bad value (an unknown
// back end, an empty file name, a malformed rate list).
enum class AudioOption { kApplied, kNotAudio, kInvalid };
AudioOption applyAudioOutputOption(std::string_view argument, AudioOutputOptions* options);

// Test hooks.
// Forgets the configuration (back to the environment / default) and sets the
// volume word back to full (0xFFFFFFFF).
void resetAudioOutputForTests();
// How many times waveOutReset has been called on an open device in this
// process.
uint32_t waveOutResetsForTests();
// The name of the back end an open device plays through ("sdl", "pcm",
// "null"); empty for a handle that is not open.
std::string audioOutputDriverName(HWAVEOUT device);

}  // namespace plat
