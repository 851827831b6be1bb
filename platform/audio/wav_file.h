#pragma once
// A 16-bit PCM WAV file that is valid at every moment: the sizes in its
// header are brought up to date after every append, so a program that ends
// without closing it still leaves a playable file.
//
// Within one configuration the file collects the sound of successive opens
// of the device: an open with the same path and format as the previous one
// continues the file, any other starts it afresh.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio/driver.h"

namespace plat::audio {

class WavFile {
 public:
  WavFile() = default;
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;
  ~WavFile() { close(); }

  // False when the file cannot be written.
  bool open(const std::string& path, const SinkFormat& format);
  // Bytes past the largest size a WAV header can state are dropped.
  void append(const uint8_t* data, size_t bytes);
  void close();

 private:
  bool writeHeader();
  bool updateSizes();

  std::FILE* file_ = nullptr;
  std::string path_;
  uint32_t generation_ = 0;
  SinkFormat format_{};
  uint64_t dataBytes_ = 0;
};

// The next open starts its file afresh (a new configuration).
void forgetWavContinuation();

}  // namespace plat::audio
