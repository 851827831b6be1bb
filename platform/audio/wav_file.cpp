/*
 * Keeps a WAV file on disk with up-to-date sizes in its header and lets a later open carry on from
 * the last close. open() either resumes the file noted in the shared continuation or truncates it
 * and writes a new header; append() adds data and patches the sizes; close() notes path, format
 * and length for the next open. The generation number keeps a file opened under an older
 * configuration from being resumed under a newer one.
 */
#include "platform/audio/wav_file.h"

#include <mutex>

namespace plat::audio {

namespace {

constexpr uint64_t kHeaderBytes = 44;
// The RIFF size (data + 36) must fit in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// What the last closed file of this configuration holds, so the next open
// can continue it.
struct Continuation {
  std::mutex lock;
  bool valid = false;
  uint32_t generation = 0;  // a new configuration starts a new generation
  std::string path;
  SinkFormat format{};
  uint64_t dataBytes = 0;
};
Continuation& continuation() {
  static Continuation c;
  return c;
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

bool sameFormat(const SinkFormat& a, const SinkFormat& b) {
  return a.rate == b.rate && a.channels == b.channels && a.blockAlign == b.blockAlign;
}

}  // namespace

void forgetWavContinuation() {
  std::lock_guard guard(continuation().lock);
  continuation().valid = false;
  ++continuation().generation;
}

bool WavFile::open(const std::string& path, const SinkFormat& format) {
  // Notes the previous file first, so reopening this object with the same path and format can
  // resume it.
  close();
  path_ = path;
  format_ = format;
  dataBytes_ = 0;
  {
    Continuation& c = continuation();
    std::lock_guard guard(c.lock);
    generation_ = c.generation;
    if (c.valid && c.path == path && sameFormat(c.format, format)) {
      file_ = std::fopen(path.c_str(), "r+b");
      const uint64_t end = kHeaderBytes + c.dataBytes;
      // Resumed only if the length on disk is exactly the header plus the noted data; the seek
      // also leaves the position at the end for append().
      if (file_ && std::fseek(file_, 0, SEEK_END) == 0 && uint64_t(std::ftell(file_)) == end) {
        dataBytes_ = c.dataBytes;
        return true;
      }
      if (file_) std::fclose(file_);  // changed behind our back: start again
      file_ = nullptr;
    }
    c.valid = false;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  if (!writeHeader()) {
    close();
    return false;
  }
  return true;
}

bool WavFile::writeHeader() {
  uint8_t h[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                             'f', 'm', 't', ' ', 16, 0, 0, 0};
  put16(h + 20, 1);  // PCM
  put16(h + 22, format_.channels);
  put32(h + 24, format_.rate);
  put32(h + 28, format_.rate * format_.blockAlign);
  put16(h + 32, format_.blockAlign);
  put16(h + 34, 16);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  put32(h + 4, uint32_t(36 + dataBytes_));
  put32(h + 40, uint32_t(dataBytes_));
  return std::fwrite(h, 1, sizeof h, file_) == sizeof h && std::fflush(file_) == 0;
}

bool WavFile::updateSizes() {
  uint8_t size[4];
  const long end = long(kHeaderBytes + dataBytes_);
  put32(size, uint32_t(36 + dataBytes_));
  if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) return false;
  put32(size, uint32_t(dataBytes_));
  if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, file_) != 4) return false;
  return std::fseek(file_, end, SEEK_SET) == 0 && std::fflush(file_) == 0;
}

void WavFile::append(const uint8_t* data, size_t bytes) {
  if (!file_ || bytes == 0) return;
  uint64_t room = kMaxDataBytes - dataBytes_;
  // Cut to whole frames: in an empty file with 4-byte frames the limit of 4294967259 bytes becomes
  // 4294967256.
  room -= room % format_.blockAlign;
  if (bytes > room) bytes = size_t(room);
  if (bytes == 0) return;
  const size_t wrote = std::fwrite(data, 1, bytes, file_);
  // After a short write, say 10 bytes of 4-byte frames, only 8 count; updateSizes() then seeks
  // back to there, so the next append overwrites the partial frame.
  dataBytes_ += wrote - wrote % format_.blockAlign;
  updateSizes();
}

void WavFile::close() {
  if (!file_) return;
  updateSizes();
  std::fclose(file_);
  file_ = nullptr;
  // What the file holds is now known; the next open may continue it.
  Continuation& c = continuation();
  std::lock_guard guard(c.lock);
  // forgetWavContinuation() ran while this file was open, so it must not be offered to the new
  // configuration.
  if (c.generation != generation_) return;
  c.valid = true;
  c.path = path_;
  c.format = format_;
  c.dataBytes = dataBytes_;
}

}  // namespace plat::audio
