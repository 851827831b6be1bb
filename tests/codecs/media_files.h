#pragma once
// Test helper: real media made with ffmpeg at test time in a temporary
// folder, and packets demuxed with libavformat, to check the plug-ins
// against the libraries themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace lvxtest {

class MediaDir {
 public:
  MediaDir();
  ~MediaDir();
  MediaDir(const MediaDir&) = delete;
  MediaDir& operator=(const MediaDir&) = delete;
  const std::string& path() const { return dir_; }
  // Runs "ffmpeg -y -v error <args> <dir>/<name>"; returns the file's path,
  // or "" when ffmpeg failed.
  std::string make(const std::string& name, const std::string& args) const;
  // Runs a shell command (the library's own tools); returns its exit status.
  int run(const std::string& command) const;

 private:
  std::string dir_;
};

std::vector<uint8_t> readFile(const std::string& path);

struct VideoStream {
  int codecId = 0;        // libavcodec's AVCodecID
  std::string fourCC;     // the container's codec tag
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint8_t>> packets;
};
// The first video stream's packets in file order; empty on failure.
VideoStream demuxVideo(const std::string& path);

}  // namespace lvxtest
