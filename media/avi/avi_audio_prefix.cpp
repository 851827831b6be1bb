// Prefixes the reader delivers in front of audio chunk data for the two
// formats whose decoders cannot work from the chunk bytes alone:
//
// - Extensible PCM (tag 65534): the samples do not say how many channels
//   they hold or how wide they are. The first chunk is preceded by the
//   stream's wave format as a "fmt " chunk, then a "data" chunk header, the
//   way a wave file begins.
// - AAC (tag 255) stored as raw frames, one per chunk, with the decoder
//   configuration (AudioSpecificConfig) in the stream format: every chunk is
//   preceded by a 7-byte ADTS header made from that configuration, so the
//   stream becomes ADTS.
// - A compressed stream in the extensible form (tag 65534 with an AAC or AC3
//   sub-format) reports its sub-format's tag, so that its own decoder plays
//   it, and AAC gets its ADTS headers as above.
//
// - The codings of wave_format_tags.h (ADPCM, GSM, WMA, DTS, FLAC, A-law,
//   mu-law and float PCM): the first chunk is preceded by the wave format
//   as for extensible PCM, so that the decoder learns the channels, rate,
//   block size and configuration.
// - Video streams whose format carries more than the bitmap header: that
//   format as a "strf" chunk in front of every key frame (noteVideoFormat).
//
// Every other format, and these when the stream format is too short for what
// is read from it, reads exactly as the chunks hold it. The index entries
// count their prefix in their size, so the audio length, chunk start bytes,
// seeks and positions all count the bytes the reader delivers.
#include <algorithm>
#include <cstring>

#include "media/avi/avi_reader.h"
#include "media/avi/wave_format_tags.h"

namespace media::avi {

namespace {

constexpr int32_t kExtensiblePcmTag = 65534;
constexpr int32_t kAacTag = 255;
constexpr int32_t kPcmTag = 1;
constexpr int32_t kFloatTag = 3;
// The sub-format of the extensible form is a wave format tag in the first
// field of a GUID ending so.
constexpr uint8_t kWaveGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The wave format's fixed part: tag, channels, rate, byte rate, block
// align, bits per sample, extra-byte count.
constexpr int64_t kWaveFormatExBytes = 18;
// The extra bytes of the extensible form: valid bits, channel mask, sub-format.
constexpr int32_t kExtensibleExtraBytes = 22;
// ADTS frame lengths are 13-bit fields.
constexpr int32_t kMaxAdtsFrame = 8191;

void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads bits most significant first; reading past the end sets `ok` false.
struct BitReader {
  const uint8_t* data;
  int64_t size;
  int64_t at = 0;
  bool ok = true;
  uint32_t get(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at >= size * 8) {
        ok = false;
        return 0;
      }
      value = value << 1 | ((data[at / 8] >> (7 - at % 8)) & 1u);
      ++at;
    }
    return value;
  }
  uint32_t objectType() {
    const uint32_t type = get(5);
    return type == 31 ? 32 + get(6) : type;
  }
  // A sampling index; an explicit frequency is turned into its index when
  // the table has it (ADTS can carry only an index).
  int32_t samplingIndex() {
    static constexpr uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                            22050, 16000, 12000, 11025, 8000,  7350};
    const uint32_t index = get(4);
    if (index != 15) return static_cast<int32_t>(index);
    const uint32_t rate = get(24);
    const auto* found = std::find(std::begin(kRates), std::end(kRates), rate);
    return found == std::end(kRates) ? -1 : static_cast<int32_t>(found - std::begin(kRates));
  }
};

// The ADTS fields from an AudioSpecificConfig; false when ADTS cannot carry
// the stream (an object type beyond the four ADTS profiles, a rate outside
// its table, or channels described by a program config element).
bool adtsFromConfig(const uint8_t* config, int64_t size, AudioPrefix& p) {
  BitReader bits{config, size};
  uint32_t type = bits.objectType();
  int32_t sampling = bits.samplingIndex();
  const uint32_t channels = bits.get(4);
  if (type == 5 || type == 29) {
    // Spectral band replication (and parametric stereo) signalled
    // explicitly: ADTS carries the core stream, whose rate is the first one,
    // and the decoder finds the extension in the frames.
    bits.samplingIndex();
    type = bits.objectType();
  }
  if (!bits.ok || type < 1 || type > 4 || sampling < 0 || sampling > 12 || channels < 1 || channels > 7) {
    return false;
  }
  p.profile = static_cast<uint8_t>(type - 1);
  p.samplingIndex = static_cast<uint8_t>(sampling);
  p.channelConfig = static_cast<uint8_t>(channels);
  return true;
}

// Some files hold ADTS frames under tag 255 with a configuration as well;
// those already frame themselves. The first chunk with room for a header
// tells.
bool chunksAreAdts() {
  const MediaInfo& info = reader.info;
  for (int32_t i = 0; i < info.audioChunkCount; ++i) {
    const AudioIndexEntry& entry = reader.audioIndex[i];
    if (entry.size < kAdtsHeaderBytes) continue;
    uint8_t h[kAdtsHeaderBytes];
    if (!seekTo(entry.position) || !readExact(h, kAdtsHeaderBytes)) return false;
    return isAdtsFrame(h, entry.size);
  }
  return false;
}

// The stream format as a "fmt " chunk and a "data" chunk header (its size is
// written once the index is built).
void waveFormatPreamble(const uint8_t* format, int64_t size, int32_t blockAlign) {
  AudioPrefix& p = reader.audioPrefix;
  if (size > AudioPrefix::kMaxFormat || blockAlign <= 0) return;
  uint8_t* out = p.preamble;
  std::memcpy(out, "fmt ", 4);
  put32(out + 4, static_cast<uint32_t>(size));
  std::memcpy(out + 8, format, static_cast<size_t>(size));
  int64_t at = 8 + ((size + 1) & ~int64_t{1});  // a pad byte stays zero
  std::memcpy(out + at, "data", 4);
  at += 8;
  p.preambleSize = static_cast<int32_t>(at);
  p.blockAlign = blockAlign;
  p.kind = AudioPrefixKind::WaveFormat;
}

}  // namespace

bool isAdtsFrame(const uint8_t* h, int32_t size) {
  const int32_t length = (h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5;
  return h[0] == 0xFF && (h[1] & 0xF6) == 0xF0 && length >= kAdtsHeaderBytes && length <= size;
}

int32_t audioPrefixFor(int32_t chunk, int32_t size) {
  const AudioPrefix& p = reader.audioPrefix;
  switch (p.kind) {
    case AudioPrefixKind::WaveFormat:
      return chunk == 0 ? p.preambleSize : 0;
    case AudioPrefixKind::Adts:
      // An empty chunk is no frame, and a longer one than ADTS can state is
      // left as it is.
      return size > 0 && size <= kMaxAdtsFrame - kAdtsHeaderBytes ? kAdtsHeaderBytes : 0;
    case AudioPrefixKind::None:
      break;
  }
  return 0;
}

void noteAudioFormat(const uint8_t* format, int64_t bytes) {
  AudioPrefix& p = reader.audioPrefix;
  p = AudioPrefix{};
  // Guard: each form needs its fixed part and the extra bytes it claims to be
  // in the stream format; a shorter one gets no prefix.
  if (bytes < kWaveFormatExBytes) return;
  const int32_t tag = le16(format);
  const int64_t extra = le16(format + 16);
  if (kWaveFormatExBytes + extra > bytes) return;
  if (tag == kExtensiblePcmTag) {
    if (extra < kExtensibleExtraBytes) return;
    const int32_t subFormat = le16(format + 24);
    if (subFormat != kPcmTag && subFormat != kFloatTag) {
      // A compressed stream in the extensible form (ffmpeg writes AAC and
      // AC3 with more than two channels so): its own tag names the decoder,
      // and the extensible fields sit in front of its configuration.
      if (subFormat == 0 || subFormat == kExtensiblePcmTag ||
          std::memcmp(format + 26, kWaveGuidTail, sizeof kWaveGuidTail) != 0) {
        return;
      }
      reader.info.audioFormatTag = subFormat;
      const int64_t configBytes = extra - kExtensibleExtraBytes;
      if (subFormat == kAacTag && configBytes >= 2 &&
          adtsFromConfig(format + kWaveFormatExBytes + kExtensibleExtraBytes, configBytes, p)) {
        p.kind = AudioPrefixKind::Adts;
      }
      return;
    }
    waveFormatPreamble(format, kWaveFormatExBytes + extra, le16(format + 12));
  } else if (needsWaveFormat(tag)) {
    // Streams parsed by their decoder (DTS, FLAC) may state no block size;
    // their seeks land on any byte.
    waveFormatPreamble(format, kWaveFormatExBytes + extra, std::max(le16(format + 12), 1));
  } else if (tag == kAacTag && extra >= 2) {
    if (adtsFromConfig(format + kWaveFormatExBytes, extra, p)) p.kind = AudioPrefixKind::Adts;
  }
}

void noteVideoFormat(const uint8_t* format, int64_t bytes) {
  VideoFormatPrefix& p = reader.videoPrefix;
  p.size = 0;
  if (bytes <= VideoFormatPrefix::kBitmapHeaderBytes || bytes > VideoFormatPrefix::kMaxFormat) return;
  std::memcpy(p.chunk, "strf", 4);
  put32(p.chunk + 4, static_cast<uint32_t>(bytes));
  std::memcpy(p.chunk + 8, format, static_cast<size_t>(bytes));
  p.size = static_cast<int32_t>(8 + bytes);
}

void applyAudioPrefix() {
  AudioPrefix& p = reader.audioPrefix;
  MediaInfo& info = reader.info;
  if (p.kind == AudioPrefixKind::None) return;
  if (!reader.audioFound || reader.audioIndex == nullptr || info.audioChunkCount <= 0 ||
      (p.kind == AudioPrefixKind::Adts && chunksAreAdts())) {
    p.kind = AudioPrefixKind::None;
    return;
  }
  if (p.kind == AudioPrefixKind::WaveFormat) put32(p.preamble + p.preambleSize - 4, static_cast<uint32_t>(info.audioBytes));
  int32_t total = 0;
  int32_t count = 0;
  for (; count < info.audioChunkCount; ++count) {
    AudioIndexEntry& entry = reader.audioIndex[count];
    const int32_t prefix = audioPrefixFor(count, entry.size);
    // Guard: the running total stays a signed 32-bit byte position; the
    // index ends where the prefixes would carry it past that.
    if (entry.size > INT32_MAX - total - prefix) break;
    entry.prefix = prefix;
    entry.size += prefix;
    entry.startByte = total;
    total += entry.size;
  }
  info.audioChunkCount = count;
  info.audioBytes = total;
}

void audioPrefixBytes(const AudioIndexEntry& entry, uint8_t* out) {
  const AudioPrefix& p = reader.audioPrefix;
  if (entry.prefix <= 0) return;
  if (p.kind == AudioPrefixKind::WaveFormat) {
    std::memcpy(out, p.preamble, static_cast<size_t>(std::min(entry.prefix, p.preambleSize)));
    return;
  }
  // MPEG-4, no CRC, buffer fullness 0x7FF (variable rate), one raw block.
  const int32_t length = entry.size;
  out[0] = 0xFF;
  out[1] = 0xF1;
  out[2] = static_cast<uint8_t>(p.profile << 6 | p.samplingIndex << 2 | p.channelConfig >> 2);
  out[3] = static_cast<uint8_t>((p.channelConfig & 3) << 6 | (length >> 11 & 3));
  out[4] = static_cast<uint8_t>(length >> 3);
  out[5] = static_cast<uint8_t>((length & 7) << 5 | 0x1F);
  out[6] = 0xFC;
}

int64_t audioLandingOffset(int32_t chunk, int64_t offset) {
  const AudioPrefix& p = reader.audioPrefix;
  const AudioIndexEntry& entry = reader.audioIndex[chunk];
  if (p.kind == AudioPrefixKind::Adts) {
    // Inside a frame header: start at the header.
    return offset < entry.prefix ? 0 : offset;
  }
  if (p.kind != AudioPrefixKind::WaveFormat) return offset;
  // The decoder has had the format when playback started; after a seek it
  // goes on with samples, so the format is passed over and the samples are
  // taken from the start of a sample frame.
  if (offset < entry.prefix) return entry.prefix;
  const int64_t data = offset - entry.prefix;
  const int64_t chunkStart = chunk == 0 ? 0 : entry.startByte - reader.audioIndex[0].prefix;
  const int64_t streamByte = chunkStart + data;
  return entry.prefix + std::max<int64_t>(data - streamByte % p.blockAlign, 0);
}

}  // namespace media::avi
