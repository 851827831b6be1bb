// Host files: the File class, whole-file helpers and folder listings.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace plat {

// Wraps POSIX descriptors in a move-only style owner and builds the whole-file and folder helpers
// on top. A File holds one descriptor, with -1 for none, and opening, moving into or destroying it
// closes what it held. Device paths pass through hostPath first, while the helpers that take host
// names use them as they are. Failures come back as false, -1, a short count or an empty optional.
File::~File() { close(); }

// The source gives up its descriptor, so its destructor does not close the one now held here.
File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::open(WView devicePath, Mode mode) { return openHost(hostPath(devicePath), mode); }

bool File::openHost(const std::string& hostPathName, Mode mode) {
  // The old file is closed first, so a failed open leaves the object closed, not on its former
  // file.
  close();
  if (hostPathName.empty()) return false;
  int flags = mode == Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
  do {
    fd_ = ::open(hostPathName.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0 && mode == Mode::Read) {
    struct stat st;
    // A read-only open of a folder succeeds on POSIX, so the type has to be checked afterwards.
    if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) close();  // a folder is not a file
  }
  return fd_ >= 0;
}

size_t File::read(void* buffer, size_t count) {
  if (fd_ < 0 || !buffer) return 0;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // Stops at end of file and on an error alike; the caller sees just a short count for both.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

namespace {

// Writes all of the bytes unless the descriptor refuses; returns how many went.
size_t writeAll(int fd, const void* buffer, size_t count) {
  size_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

size_t File::write(const void* buffer, size_t count) {
  if (fd_ < 0 || !buffer) return 0;
  return writeAll(fd_, buffer, count);
}

int64_t File::seek(int64_t offset, int origin) {
  if (fd_ < 0 || origin < 0 || origin > 2) return -1;
  // Origin 0, 1 or 2 indexes this table; the range check above must stay ahead of it.
  static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t r = lseek(fd_, static_cast<off_t>(offset), kWhence[origin]);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t File::size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& hostPathName,
                                                  size_t maxBytes) {
  File f;
  if (!f.openHost(hostPathName)) return std::nullopt;
  int64_t size = f.size();
  // A file of exactly maxBytes is accepted; one byte more gives no data at all, not a cut-off
  // copy.
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) return std::nullopt;
  std::vector<uint8_t> data;
  // The size may change under us: read in pieces and stop past the cap.
  uint8_t chunk[65536];
  for (;;) {
    size_t n = f.read(chunk, sizeof chunk);
    if (n == 0) break;
    if (data.size() + n > maxBytes) return std::nullopt;
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

namespace {
std::atomic<void (*)(const std::string&)> gBeforeRename{nullptr};
}  // namespace

void setAtomicWriteHookForTests(void (*beforeRename)(const std::string& tempPath)) {
  gBeforeRename.store(beforeRename);
}

// Writes a temporary file, flushes it, closes it and then renames it over the target, so a reader
// finds the old content or the new, not a half-written mix. On a failure before or at the rename
// the temporary file is removed and the old target stays.
bool writeFileAtomic(const std::string& hostPathName, const void* data, size_t size) {
  static std::atomic<unsigned> counter{0};
  size_t slash = hostPathName.rfind('/');
  // The folder is needed for the last flush: "/a/b" gives "/a", "/b" gives "/" and a bare "b"
  // gives ".".
  std::string folder = slash == std::string::npos ? "." : hostPathName.substr(0, slash ? slash : 1);
  // Placed beside the target because rename cannot cross file systems. The process id and the
  // counter keep simultaneous writers on separate names.
  std::string temp = hostPathName + ".tmp-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, data, size) == size;
  ok = ok && fsync(fd) == 0;
  // close stands first in the test so that it runs even when the write or the flush has failed.
  ok = ::close(fd) == 0 && ok;
  if (auto hook = gBeforeRename.load(); ok && hook) hook(temp);
  ok = ok && rename(temp.c_str(), hostPathName.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);  // makes the rename itself durable
    ::close(dir);
  }
  return true;
}

bool fileExists(const std::string& hostPathName) {
  struct stat st;
  return !hostPathName.empty() && stat(hostPathName.c_str(), &st) == 0;
}

// Renames the file to the first free name, ".bad-1", then ".bad-2" and so on up to 9999, and
// returns that name. An empty string means that the rename failed or no number was free.
std::string setAsideBadFile(const std::string& hostPathName) {
  for (int n = 1; n < 10000; ++n) {
    std::string aside = hostPathName + ".bad-" + std::to_string(n);
    if (fileExists(aside)) continue;
    return std::rename(hostPathName.c_str(), aside.c_str()) == 0 ? aside : std::string();
  }
  return {};
}

std::optional<std::vector<FolderEntry>> listFolder(WView devicePath) {
  std::string host = hostPath(devicePath);
  DIR* dir = opendir(host.empty() ? "." : host.c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = fromHostName(name);
    if (e->d_type == DT_DIR) {
      entry.isFolder = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      std::string full = host + "/" + name;
      entry.isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return entries;
}

// Device and inode numbers together name a folder, so two paths that lead to the same one, through
// a link for instance, compare equal.
std::optional<FolderIdentity> folderIdentity(WView devicePath) {
  std::string host = hostPath(devicePath);
  struct stat st;
  if (stat(host.empty() ? "." : host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace plat
