/*
 * Runs a decoder over a stream in memory and collects the blocks that would be queued, without an
 * audio device. Input passes from Reader into one buffer, which GetHeaderInfo probes until it
 * answers 0 and DecompressAudio then works through. After each call the decoder's result tells how
 * much of the input moves to the front before new bytes follow. Probe, main loop and drain share
 * one call counter, so maxCalls bounds the whole run.
 */
#include "tests/codecs/audio_driver.h"

#include <algorithm>
#include <cstring>

namespace lvxtest {
namespace {

struct Reader {
  const std::vector<uint8_t>& stream;
  const DriveOptions& options;
  size_t at = 0;
  // One ReadAudio call: at most one piece.
  int32_t read(uint8_t* buffer, int32_t count) {
    // The smallest of the count, the chosen piece and the rest of the stream: with 10000 bytes,
    // 8192 of them read, a request for 4096 gives 1808. A piece size of 0 or less looks like the
    // end of the stream.
    int32_t n = std::min<int64_t>({count, options.piece(count),
                                   static_cast<int64_t>(stream.size() - at)});
    if (n <= 0) return 0;
    std::memcpy(buffer, stream.data() + at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    return n;
  }
  // The header probe reads a whole count; a file reader delivers that much.
  int32_t readFull(uint8_t* buffer, int32_t count) {
    int32_t total = 0;
    while (total < count) {
      int32_t n = read(buffer + total, count - total);
      if (n == 0) break;
      total += n;
    }
    return total;
  }
};

}  // namespace

DriveResult driveAudio(const codecs::AudioEntries& e, const std::vector<uint8_t>& stream,
                       const DriveOptions& o) {
  DriveResult r;
  Reader reader{stream, o};
  uint8_t input[kAudioInputBytes] = {};
  char16_t title[kTagChars] = {}, artist[kTagChars] = {}, album[kTagChars] = {};
  int32_t rate = 0;
  e.Init(o.equalizerOn, o.bands);
  if (reader.readFull(input, kAudioInputBytes) == 0) return r;
  size_t calls = 0;
  int32_t res = e.GetHeaderInfo(input, kAudioInputBytes, &rate, &r.channels, &r.bitrate, title,
                                artist, album);
  while (res != 0) {
    if (++calls > o.maxCalls) { r.endedByLimit = true; return r; }
    int32_t keep = res == kAudioAllInputUsed ? 0 : res;
    if (keep < 0 || keep > kAudioInputBytes) return r;  // not a defined probe result
    // A result of 1000 keeps the last 1000 bytes: they move to the front and 3096 new ones follow.
    // Keeping the whole buffer leaves no room to read, which ends the probe without a header.
    if (keep > 0) std::memmove(input, input + kAudioInputBytes - keep, static_cast<size_t>(keep));
    // The input ended during the probe: the stream has no header.
    if (reader.readFull(input + keep, kAudioInputBytes - keep) == 0) return r;
    res = e.GetHeaderInfo(input, kAudioInputBytes, &rate, &r.channels, &r.bitrate, title, artist,
                          album);
  }
  if (o.refuseFormat) {
    e.Exit();
    e.Init(o.equalizerOn, nullptr);
    rate = rate == 48000 ? 44100 : 22050;
    e.GetHeaderInfo(input, kAudioInputBytes - 1, &rate, &r.channels, &r.bitrate, title, artist,
                    album);
  }
  r.headerFound = true;
  r.sampleRate = rate;
  r.title = title;
  r.artist = artist;
  r.album = album;

  bool dropFirst = o.dropFirstBlock;
  int32_t running = 0;
  // Larger than the capacity the decoder is told, so a moderate overrun can be recorded as
  // outputTooLarge instead of damaging memory.
  std::vector<uint8_t> block(8192);
  auto submit = [&](int32_t produced, int32_t position) {
    if (produced > kAudioOutputCapacity) r.outputTooLarge = true;
    // The stream has no video here, so the decoder's position is the clock.
    if (produced <= 0 || position == 0) return;
    r.pcm.insert(r.pcm.end(), block.begin(), block.begin() + std::min(produced, 8192));
    r.positions.push_back(position);
  };
  // A full carry makes the first decode reuse the probe's buffer without reading; with 0 that
  // buffer is dropped and decoding starts with the bytes after it.
  int32_t carry = o.builtInPath ? 0 : kAudioInputBytes;
  int32_t lastLength = kAudioInputBytes;
  for (;;) {
    if (++calls > o.maxCalls) { r.endedByLimit = true; break; }
    int32_t keep = carry == kAudioAllInputUsed ? 0 : std::min(carry, lastLength);
    // The unconsumed tail of the last input (a short read made it shorter
    // than the buffer) moves to the front.
    if (keep > 0 && keep != kAudioInputBytes)
      std::memmove(input, input + lastLength - keep, static_cast<size_t>(keep));
    int32_t fresh = 0;
    if (keep != kAudioInputBytes) {
      fresh = reader.read(input + keep, kAudioInputBytes - keep);
      // The end of the stream ends the loop even if a tail was kept; that tail is not decoded.
      if (fresh == 0) break;
    }
    int32_t produced = 0, position = 0;
    // With 1000 bytes kept and 500 read the input is 1500 long; a carry of 200 then keeps bytes
    // 1300 to 1499.
    lastLength = keep + fresh;
    carry = e.DecompressAudio(input, lastLength, block.data(), kAudioOutputCapacity, &produced,
                              &position);
    r.results.push_back(carry);
    running += produced;
    submit(produced, position);
    // A result of 0 means more output is waiting, so the decoder is called without input until it
    // answers otherwise.
    while (carry == 0) {
      if (++calls > o.maxCalls) { r.endedByLimit = true; break; }
      produced = 0;
      carry = e.DecompressAudio(nullptr, 0, block.data(), kAudioOutputCapacity, &produced,
                                &position);
      r.results.push_back(carry);
      if (dropFirst && produced != 0) {
        dropFirst = false;
        produced = 0;
      }
      running += produced;
      submit(produced, position);
    }
    // Needed after the drain too, as its break leaves only the inner loop.
    if (r.endedByLimit || carry <= 0 || carry == kAudioNothingConsumed) break;
  }
  e.Exit();
  return r;
}

}  // namespace lvxtest
