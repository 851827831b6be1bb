// Host folders of the player, each movable by an environment variable.
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

// Finds the host folders from environment variables, treating a variable that is set but empty
// like one that is not set, so both fall through to the next source. The config, state and runtime
// folders are created before their path is returned, while the program folder and the user's media
// folders are only looked up. Paths come back without a trailing slash, so callers can append
// "/name" directly.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// The size test keeps "/" itself: "/a//" becomes "/a", but the root is never cut down to an empty
// string.
std::string withoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string home() {
  std::string h = env("HOME");
  return h.empty() ? std::string("/tmp") : h;
}

// Creates the folder and its parents (like mkdir -p); errors are left to the
// caller's first use of the folder.
void makeFolders(const std::string& path, mode_t mode) {
  // Starting at 1 skips the leading slash, which would otherwise give an empty first part. "/a/b"
  // makes "/a", then "/a/b".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return;
    }
  }
}

// The override names the folder itself, while the XDG variable names a base that gets a subfolder:
// "/x" there gives "/x/lumivexor".
std::string folder(const char* override, const char* xdg, const char* fallback) {
  std::string p = env(override);
  if (p.empty()) {
    std::string base = env(xdg);
    p = base.empty() ? home() + fallback : base + "/lumivexor";
  }
  p = withoutTrailingSlash(p);
  makeFolders(p, 0700);
  return p;
}

}  // namespace

std::string configDir() { return folder("LUMIVEXOR_CONFIG_DIR", "XDG_CONFIG_HOME", "/.config/lumivexor"); }

std::string stateDir() { return folder("LUMIVEXOR_STATE_DIR", "XDG_STATE_HOME", "/.local/state/lumivexor"); }

std::string runtimeDir() {
  std::string p = env("LUMIVEXOR_RUNTIME_DIR");
  if (p.empty()) {
    std::string base = env("XDG_RUNTIME_DIR");
    // The user id keeps the folders of different users apart in the shared /tmp.
    p = base.empty() ? "/tmp/lumivexor-" + std::to_string(getuid()) : base + "/lumivexor";
  }
  p = withoutTrailingSlash(p);
  makeFolders(p, 0700);
  return p;
}

std::string programDir() {
  // LVX_PROGRAM_DIR is what the build hands its tests.
  for (const char* name : {"LUMIVEXOR_PROGRAM_DIR", "LVX_PROGRAM_DIR"}) {
    std::string p = env(name);
    if (!p.empty()) return withoutTrailingSlash(p);
  }
  char buffer[4096];
  // readlink() adds no terminator, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace plat

namespace plat {

// A later matching line replaces an earlier one; the result is empty when no line gives a usable
// value.
std::string parseUserDirs(std::string_view text, std::string_view key, const std::string& homeFolder) {
  std::string found;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    // A line shorter than the key already fails the first comparison, so the second substr() never
    // starts past its end.
    if (line.substr(0, key.size()) != key || line.substr(key.size(), 2) != "=\"") continue;
    line.remove_prefix(key.size() + 2);
    size_t quote = line.find('"');
    if (quote == std::string_view::npos) continue;
    std::string_view value = line.substr(0, quote);
    if (value.find('\\') != std::string_view::npos) continue;  // escapes are not ours to guess
    // With home "/home/u", "$HOME/Music" gives "/home/u/Music"; "$HOMEX" is ignored because a
    // slash or the end must follow.
    if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/')) {
      found = homeFolder + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      found = std::string(value);
    }
  }
  return found;
}

std::string userFolder(UserFolder kind) {
  std::string homeFolder = withoutTrailingSlash(home());
  if (kind == UserFolder::Home) return homeFolder;
  const char* key = kind == UserFolder::Music ? "XDG_MUSIC_DIR" : "XDG_VIDEOS_DIR";
  std::string p = env(key);
  if (p.empty()) {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) config = homeFolder + "/.config";
    std::string text;
    if (FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (1u << 20)) text.append(buffer, n);
      std::fclose(f);
    }
    p = parseUserDirs(text, key, homeFolder);
  }
  if (p.empty()) p = homeFolder + (kind == UserFolder::Music ? "/Music" : "/Videos");
  struct stat st;
  // A folder that does not exist, or is no directory, is replaced by the home folder instead of
  // being created.
  if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return homeFolder;
  return withoutTrailingSlash(p);
}

}  // namespace plat
