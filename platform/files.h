#pragma once
// Files on the host and the device paths the player uses.
//
// Device paths use '\' or '/' as separators. A path that starts with
// "\Storage Card" or "\SDMMC Disk" (any case) maps through the mount table kept
// in the registry store (HKEY_CURRENT_USER "software\Lumivexor\mounts"; the
// defaults are the user's music folder and /media); every other path is used
// as a host path with '\' turned into '/'.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace plat {

// Host path for a device path.
std::string hostPath(WView devicePath);

// A path relative to the working folder (a command line's "clip.avi", a
// dropped "../clip.avi") made absolute against it, so the name still opens
// from another folder. Paths that begin with a separator, addresses with
// "://", the receive path "Broadcast" and the empty text come back unchanged,
// as does everything when the working folder is unknown.
WString absoluteDevicePath(WView path);

class File {
 public:
  enum class Mode { Read, Write };
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a device path (mapped with hostPath). Write creates or truncates.
  bool open(WView devicePath, Mode mode = Mode::Read);
  bool openHost(const std::string& hostPathName, Mode mode = Mode::Read);
  bool isOpen() const { return fd_ >= 0; }
  // Reads until count bytes, the end or an error; returns the bytes read
  // (fewer than count only at the end or on an error).
  size_t read(void* buffer, size_t count);
  size_t write(const void* buffer, size_t count);
  // origin: 0 start, 1 current, 2 end. Returns the new position or -1.
  int64_t seek(int64_t offset, int origin);
  int64_t size() const;
  void close();

 private:
  int fd_ = -1;
};

// Whole-file helpers on host paths. readWholeFile refuses files above maxBytes.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& hostPathName,
                                                  size_t maxBytes = 64u << 20);
// Writes a temporary file beside the target, syncs it and renames it over the
// target, so a crash leaves either the old or the new contents, never a mix.
bool writeFileAtomic(const std::string& hostPathName, const void* data, size_t size);
// Test hook: called with the temporary file's path once it is written and
// synced, just before the rename (a test ends the process there to act out a
// crash). Null removes it.
void setAtomicWriteHookForTests(void (*beforeRename)(const std::string& tempPath));
bool fileExists(const std::string& hostPathName);
// Renames a store file that cannot be read to "<file>.bad-<n>" with the first
// free n, so that what the user had is kept rather than overwritten. Returns
// the new name, or "" when the file could not be renamed.
std::string setAsideBadFile(const std::string& hostPathName);

// One entry of a folder listing (FindFirstFile / FindNextFile).
struct FolderEntry {
  WString name;
  bool isFolder = false;
};
// Lists a device folder in the order the file system reports it, without "."
// and "..". Returns nothing when the folder cannot be enumerated.
std::optional<std::vector<FolderEntry>> listFolder(WView devicePath);

// What makes a folder the same folder whatever path reaches it (device and
// inode of its target), so a walk can tell a symbolic-link loop. Nothing when
// the folder cannot be reached.
struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator<(const FolderIdentity& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};
std::optional<FolderIdentity> folderIdentity(WView devicePath);

}  // namespace plat
