// Recognising an audio file from its bytes: any bytes are recognised or
// refused without harm, and what is recognised is a format the player can
// describe.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugins/audio-file-reader/stream_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const audioreader::ReadAt read = [&](int64_t offset, uint8_t* buffer, size_t count) {
    if (offset < 0 || uint64_t(offset) >= size) return size_t{0};
    const size_t n = std::min(count, size - size_t(offset));
    std::memcpy(buffer, data + offset, n);
    return n;
  };
  const auto facts = audioreader::probeAudioFile(read, int64_t(size));
  if (!facts) return 0;
  const bool knownTag = facts->formatTag == audioreader::kTagMpegLayer3 ||
                        facts->formatTag == audioreader::kTagMpeg ||
                        facts->formatTag == audioreader::kTagOggVorbis;
  if (!knownTag || facts->channels < 1 || facts->channels > 255 || facts->sampleRate <= 0 ||
      facts->bitrate < 0)
    std::abort();
  return 0;
}
