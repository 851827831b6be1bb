#pragma once
// Wave format tags whose samples cannot be decoded from the chunk bytes
// alone: the decoder needs the stream's channels, rate, block size or
// configuration from the wave format. The AVI reader hands the wave format
// in front of the first chunk of these (see avi_audio_prefix.cpp), and the
// bundled wave decoder is registered for them.
#include <algorithm>
#include <cstdint>
#include <iterator>

namespace media::avi {

inline constexpr int32_t kWaveFormatTags[] = {
    2,      // Microsoft ADPCM
    3,      // IEEE float PCM
    6,      // A-law
    7,      // mu-law
    16,     // OKI ADPCM
    17,     // IMA ADPCM
    20,     // G.723 ADPCM
    34,     // DSP Group TrueSpeech
    49,     // GSM 6.10
    50,     // GSM 6.10 (MSN Audio)
    64,     // G.721 ADPCM
    97,     // Duck DK4 ADPCM
    98,     // Duck DK3 ADPCM
    352,    // WMA 1
    353,    // WMA 2
    354,    // WMA Pro
    355,    // WMA Lossless
    8193,   // DTS
    61868,  // FLAC
};

inline bool needsWaveFormat(int32_t tag) {
  return std::find(std::begin(kWaveFormatTags), std::end(kWaveFormatTags), tag) != std::end(kWaveFormatTags);
}

}  // namespace media::avi
