// The single-instance lock file and the raise request over a Unix socket.
#include "platform/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/host/host_internal.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace plat {

namespace {

// Uses a file lock to find out whether another process already runs, and a Unix socket to ask that
// process to raise its window. claimInstance takes the lock, and serveInstanceRequests, which
// requires it, starts a thread that answers one client at a time. A later start calls
// askInstanceToRaise, which sends one tab-separated line and waits for a one-line reply.
// releaseInstance stops the thread, then closes everything. The holder's descriptors and thread
// share one locked state.
constexpr size_t kMaxRequest = 512;
constexpr int kReplyWaitMs = 2000;  // the holder answers at once; this only bounds a stuck peer

struct InstanceState {
  std::mutex lock;
  int lockFd = -1;
  int listenFd = -1;
  // A pipe that stops the server: serve polls end 0 and releaseInstance writes to end 1.
  int wakeFd[2] = {-1, -1};
  std::string socketPath;
  std::thread server;
};
InstanceState& state() {
  // Never destroyed on purpose: destroying a std::thread that is still joinable at exit would call
  // std::terminate.
  static InstanceState* s = new InstanceState;
  return *s;
}

// The runtime folder must be ours alone: a folder another user owns or can
// write into could hold a planted lock or socket.
bool runtimeFolderSafe(const std::string& dir) {
  struct stat st {};
  // lstat does not follow links, so a link to a folder is refused here too.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool socketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // Refusing an equal length as well keeps room for the terminating zero, which the memset has
  // already put there.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

std::string socketPathFor(std::string_view name) {
  return runtimeDir() + "/" + std::string(name) + ".socket";
}

bool peerIsSameUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

// Reads one line of at most kMaxRequest bytes, waiting at most `waitMs`.
std::string readLine(int fd, int waitMs) {
  std::string line;
  char buffer[128];
  while (line.size() < kMaxRequest && line.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  return line;
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL turns a peer that has hung up into an error return; otherwise SIGPIPE could end
    // the process.
    ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void answer(int client) {
  WString className, title;
  std::string request = readLine(client, kReplyWaitMs);
  bool raised = false;
  // The window lookup runs only for a peer with our user id and a well-formed request; the rest
  // get "none".
  if (peerIsSameUser(client) && parseInstanceRequest(request, &className, &title)) {
    HWND found = FindWindow(className.c_str(), title.c_str());
    if (found) {
      // The low bit also raises the window's owned pop-ups.
      SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1));
      raised = true;
      host::log("[Instance] another start asked for the window; brought it forward");
    }
  }
  writeAll(client, raised ? "raised\n" : "none\n");
}

void serve(int listenFd, int wakeFd) {
  for (;;) {
    pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listening socket, so a stop request wins over waiting clients. The byte
    // is left unread because the loop ends here.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    close(client);
  }
}

}  // namespace

std::string formatInstanceRequest(WView className, WView title) {
  return "raise\t" + toUtf8(className) + "\t" + toUtf8(title) + "\n";
}

// Undoes formatInstanceRequest and fills the outputs only after every check has passed. The class
// must not be empty, but the title may be. A tab or newline inside either field is refused, since
// the fields could then not be told apart.
bool parseInstanceRequest(std::string_view bytes, WString* className, WString* title) {
  constexpr std::string_view kVerb = "raise\t";
  if (bytes.size() > kMaxRequest || bytes.substr(0, kVerb.size()) != kVerb) return false;
  if (bytes.empty() || bytes.back() != '\n') return false;
  // The verb ends in a tab and the last byte is a newline, so at least 7 bytes are present and the
  // subtraction cannot wrap.
  std::string_view rest = bytes.substr(kVerb.size(), bytes.size() - kVerb.size() - 1);
  size_t tab = rest.find('\t');
  if (tab == std::string_view::npos) return false;
  std::string_view cls = rest.substr(0, tab), ttl = rest.substr(tab + 1);
  if (cls.empty() || ttl.find('\t') != std::string_view::npos ||
      ttl.find('\n') != std::string_view::npos || cls.find('\n') != std::string_view::npos)
    return false;
  if (!isValidUtf8(cls) || !isValidUtf8(ttl)) return false;
  *className = fromUtf8(cls);
  *title = fromUtf8(ttl);
  return true;
}

InstanceClaim claimInstance(std::string_view name) {
  InstanceState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  // A repeated claim in the same process succeeds whatever the name, because the state holds a
  // single lock.
  if (s.lockFd >= 0) return InstanceClaim::First;
  const std::string dir = runtimeDir();
  if (!runtimeFolderSafe(dir)) {
    std::fprintf(stderr, "lumivexor: the runtime folder %s is not private to this user\n", dir.c_str());
    return InstanceClaim::Failed;
  }
  const std::string path = dir + "/" + std::string(name) + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceClaim::Failed;
  // The kernel drops this lock when the descriptor closes, also when the process dies, so a lock
  // file left on disk does not block the next start.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read errno before close, which may overwrite it.
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? InstanceClaim::Running : InstanceClaim::Failed;
  }
  s.lockFd = fd;
  return InstanceClaim::First;
}

bool serveInstanceRequests(std::string_view name) {
  InstanceState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.lockFd < 0) return false;  // only the holder answers
  if (s.listenFd >= 0) return true;
  sockaddr_un address;
  std::string path = socketPathFor(name);
  if (!socketAddress(path, &address)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  unlink(path.c_str());  // a socket left by a holder that died; we hold the lock now
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0 ||
      pipe2(s.wakeFd, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  chmod(path.c_str(), 0600);
  s.listenFd = fd;
  s.socketPath = path;
  // The thread gets copies of the descriptors, and neither serve nor answer takes the state's
  // lock, so releaseInstance can hold that lock while joining.
  s.server = std::thread(serve, fd, s.wakeFd[0]);
  return true;
}

bool askInstanceToRaise(std::string_view name, WView className, WView title) {
  sockaddr_un address;
  if (!socketAddress(socketPathFor(name), &address)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool raised = false;
  // The check runs in this direction too: nothing is sent unless the listener belongs to our user.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peerIsSameUser(fd)) {
    writeAll(fd, formatInstanceRequest(className, title));
    // Anything else, such as "none", a time-out or a closed connection, counts as not raised.
    raised = readLine(fd, kReplyWaitMs) == "raised\n";
  }
  close(fd);
  return raised;
}

void releaseInstance() {
  InstanceState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.server.joinable()) {
    char wake = 1;
    if (write(s.wakeFd[1], &wake, 1) < 0) {
      // The server polls the pipe; a failed write leaves it running, which
      // only a test ever notices.
    }
    // Join before the descriptors are closed; the thread might otherwise poll a number that has
    // since been reused for something else.
    s.server.join();
  }
  for (int* fd : {&s.listenFd, &s.wakeFd[0], &s.wakeFd[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  // Remove the socket while the lock is still held. After the lock is gone a new holder may have
  // bound the same path, and this would delete its socket.
  if (!s.socketPath.empty()) unlink(s.socketPath.c_str());
  s.socketPath.clear();
  if (s.lockFd >= 0) close(s.lockFd);
  s.lockFd = -1;
}

}  // namespace plat
