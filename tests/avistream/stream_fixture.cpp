/*
 * Makes the test media once per process, serves it from a python3 child process and runs the
 * playback tool through the shell. The first call of media() builds the folder, and the server,
 * its certificates and its port file all work out of that folder. A Server's constructor returns
 * only when the child has written its port or has ended, so a port of 0 means there is no server.
 * runTool starts a separate process for each call and hands back its exit code, standard output
 * and log.
 */
#include "tests/avistream/stream_fixture.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace streamtest {

namespace {

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string makeMedia() {
  std::string dir = tempFolder();
  const std::string ff = "ffmpeg -v error -y ";
  const std::string picture = "-f lavfi -i testsrc=size=176x144:rate=25:duration=4 ";
  const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 -ac 2 ";
  const std::string cert = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 ";
  // The first command that fails skips the rest, and the whole set then counts as failed.
  bool ok = run(ff + picture + tone + "-c:v mpeg4 -vtag DIVX -q:v 4 -c:a libmp3lame -b:a 128k " + dir +
                "/clip.avi") &&
            run(ff + picture + tone + "-c:v mpeg4 -vtag DIVX -q:v 4 -c:a pcm_s16le " + dir + "/pcm.avi") &&
            run(ff + "-f lavfi -i testsrc=size=176x144:rate=25:duration=10 -an -c:v mpeg4 -vtag DIVX -q:v 4 " +
                dir + "/video.avi") &&
            run(cert + "-keyout " + dir + "/trusted.key -out " + dir + "/trusted.pem") &&
            run(cert + "-keyout " + dir + "/untrusted.key -out " + dir + "/untrusted.pem");
  std::ofstream(dir + "/text.avi") << "<html><body>This is a web page, not a film.</body></html>\n";
  // A half-made set is deleted, and the empty name tells callers that there is no media.
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return std::string();
  }
  return dir;
}

}  // namespace

std::string tempFolder() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/lvx-avistream-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "";
}

const std::string& media() {
  // Initialized once, so a failed attempt is kept too: later calls return the same empty name
  // without running ffmpeg again.
  static const std::string dir = makeMedia();
  // The files live as long as the test program; registered once the name
  // is made, the removal runs before the name is destroyed.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }) == 0;
  (void)removedAtExit;
  return dir;
}

// Asking for the untrusted certificate turns TLS on by itself, and it wins when both options are
// set.
Server::Server(const ServerOptions& o) : tls_(o.tls || o.untrusted) {
  // The process id and this object's address keep servers that are alive together from sharing a
  // port file.
  const std::string portFile = media() + "/port-" + std::to_string(getpid()) + "-" +
                               std::to_string(reinterpret_cast<uintptr_t>(this));
  std::vector<std::string> args{"python3", LVX_HTTP_SERVER, media(), portFile};
  if (o.ranges) args.push_back("--ranges");
  if (tls_) {
    const std::string name = o.untrusted ? "untrusted" : "trusted";
    args.insert(args.end(), {"--tls", media() + "/" + name + ".pem", media() + "/" + name + ".key"});
  }
  if (o.pieces > 1) args.insert(args.end(), {"--pieces", std::to_string(o.pieces)});
  if (o.pauseMs > 0) args.insert(args.end(), {"--pause", std::to_string(o.pauseMs)});
  // 0 is a real offset here, so a negative number stands for off.
  if (o.holdAt >= 0) args.insert(args.end(), {"--hold-at", std::to_string(o.holdAt)});
  if (!o.releaseFile.empty()) args.insert(args.end(), {"--release-file", o.releaseFile});
  if (o.cutAt >= 0) args.insert(args.end(), {"--cut-at", std::to_string(o.cutAt)});
  // These pointers lead into the strings of `args`, which must not change from here until the
  // spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  // The server writes its port once it listens; waiting ends with it or
  // with the server's end.
  for (;;) {
    std::ifstream in(portFile);
    if (in >> port_) break;
    int status = 0;
    // WNOHANG gives 0 while the child runs. Once it gives the id, the child is already reaped, so
    // the id is cleared to keep the destructor from signalling a process that may have reused it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::filesystem::remove(portFile);
}

Server::~Server() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child, so it is gone before the destructor returns.
  waitpid(pid_, &status, 0);
}

std::string Server::url(const std::string& name) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

int loopbackPort(int type) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in `address` is still 0, so the system picks a free one, which getsockname then reads
  // back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);  // bound and closed: nothing listens there
  return ntohs(address.sin_port);
}

int closedPort() { return loopbackPort(SOCK_STREAM); }

std::string trustingTestCertificate() { return "SSL_CERT_FILE=" + media() + "/trusted.pem"; }

ToolRun runTool(const std::string& dir, const std::string& item, const std::string& arguments,
                const std::string& environment) {
  const std::string log = dir + "/host.log";
  // Without this, a run that writes no log would return the text of the previous run in the same
  // folder.
  std::filesystem::remove(log);
  // `environment` and `arguments` go in unquoted so that each can hold several words; NO_PROXY
  // keeps loopback requests away from a configured proxy.
  const std::string command = "env XDG_CONFIG_HOME=" + dir + " LUMIVEXOR_CONFIG_DIR=" + dir + "/config " +
                              environment + " NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 " LVX_PLAYBACK_TOOL " '" +
                              item + "' --log=" + log + " " + arguments + " 2>/dev/null";
  ToolRun result;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.json.append(buffer, n);
    const int status = pclose(pipe);
    // An abnormal end gives -1, the same value that stays when popen fails.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream in(log);
  result.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

}  // namespace streamtest
