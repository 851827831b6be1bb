#pragma once
// What the stream reader's tests share: test media made once with ffmpeg
// and openssl, a loopback http(s) server run from http_server.py, and the
// playback tool run as a program.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/wav_file.h"

namespace streamtest {

// The folder with the test files, made on first use:
//   clip.avi   MPEG-4 video with MP3 sound, 176 x 144, 25 fps, 4 s
//   pcm.avi    the same picture with PCM sound
//   video.avi  the picture alone, 10 s
//   text.avi   a text file with an AVI name
//   trusted.pem / trusted.key    a certificate for 127.0.0.1 that the tests trust
//   untrusted.pem / untrusted.key  another one, trusted by nobody
// Empty when ffmpeg or openssl failed.
const std::string& media();

using lvx::test::wavData;
inline std::vector<uint8_t> readAll(const std::string& path) { return lvx::test::readBytes(path); }

struct ServerOptions {
  bool ranges = false;
  bool tls = false;          // with trusted.pem
  bool untrusted = false;    // with untrusted.pem
  int pieces = 1;            // body in this many pieces ...
  int pauseMs = 0;           // ... with this pause after each
  int64_t holdAt = -1;       // stop after this many bytes ...
  std::string releaseFile;   // ... until this file exists
  int64_t cutAt = -1;        // close after this many bytes
};

// http_server.py on 127.0.0.1 serving media(); stopped with its process.
class Server {
 public:
  explicit Server(const ServerOptions& options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  int port() const { return port_; }
  // "http://127.0.0.1:PORT/NAME" (https with TLS).
  std::string url(const std::string& name) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  bool tls_ = false;
};

// A port on 127.0.0.1 that nothing listens on, for SOCK_STREAM or SOCK_DGRAM.
int loopbackPort(int type);
// A TCP port that refuses connections.
int closedPort();

struct ToolRun {
  int exitCode = -1;
  std::string json;
  std::string log;  // the host log: message boxes and the like
};
// Runs lumivexor-playback on the headless host with a config folder of its
// own in `dir` (dir/config), with the given extra arguments and environment
// ("NAME=value ...").
ToolRun runTool(const std::string& dir, const std::string& item, const std::string& arguments,
                const std::string& environment = "");
// The environment that makes the tool trust trusted.pem.
std::string trustingTestCertificate();

// A fresh temporary folder, removed by the caller.
std::string tempFolder();

}  // namespace streamtest
