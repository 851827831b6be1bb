#pragma once
// One audio track of a file, demuxed with libavformat over the player's own
// file access: only the listed audio containers are recognised, and nothing
// the file says can make libavformat open another file or a network
// address.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plugins/avformat-reader/packet_stream.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace avreader {

class Demuxer {
 public:
  Demuxer() = default;
  ~Demuxer();
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;

  // Opens the file's best audio track; false when there is none that
  // libavcodec decodes.
  bool open(plat::WView path);
  void close();
  // The next packet of the track (valid until the next call); false at the
  // end or on an error.
  bool next(AVPacket** packet);
  // Moves to the last point at or before pts from which packets can be read.
  bool seek(int64_t pts);

  const Track& track() const { return track_; }
  double seconds() const { return seconds_; }

 private:
  plat::File file_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  Track track_;
  double seconds_ = 0;
};

}  // namespace avreader
