// Device paths to host paths, through the mount table in the registry.
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"

namespace plat {
namespace {

struct Mount {
  const char16_t* prefix;  // device folder, without the leading '\'
  std::string (*fallback)();
};

std::string musicFolder() {
  const char* music = std::getenv("XDG_MUSIC_DIR");
  if (music && *music) return music;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/Music";
}

std::string mediaFolder() { return "/media"; }

constexpr Mount kMounts[] = {
    {u"Storage Card", musicFolder},
    {u"SDMMC Disk", mediaFolder},
};

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The host folder of a mount: the registry value named like the device
// folder under HKEY_CURRENT_USER\software\Lumivexor\mounts, else the default.
std::string mountTarget(const Mount& mount) {
  HKEY key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, u"software\\Lumivexor\\mounts", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    char16_t value[1024];
    DWORD type = 0, size = sizeof value;
    long r = RegQueryValueEx(key, mount.prefix, nullptr, &type, value, &size);
    RegCloseKey(key);
    if (r == ERROR_SUCCESS && type == REG_SZ) {
      std::string target = toUtf8(wview(value, size / sizeof(char16_t)));
      if (!target.empty()) return target;
    }
  }
  return mount.fallback();
}

std::string slashes(WView path) {
  std::string out = toHostName(path);
  for (auto& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

std::string hostPath(WView devicePath) {
  if (!devicePath.empty() && isSeparator(devicePath[0])) {
    for (const Mount& mount : kMounts) {
      WView prefix(mount.prefix);
      WView rest = devicePath.substr(1);
      if (rest.size() < prefix.size() || !wequalsNoCase(rest.substr(0, prefix.size()), prefix))
        continue;
      rest = rest.substr(prefix.size());
      if (!rest.empty() && !isSeparator(rest[0])) continue;  // "\Storage Cards" is not a mount
      std::string target = mountTarget(mount);
      while (target.size() > 1 && target.back() == '/') target.pop_back();
      return target + slashes(rest);
    }
  }
  return slashes(devicePath);
}

WString absoluteDevicePath(WView path) {
  if (path.empty() || isSeparator(path[0]) || path == u"Broadcast" || path.find(u"://") != WView::npos)
    return WString(path);
  std::vector<char> folder(4096);
  if (!getcwd(folder.data(), folder.size())) return WString(path);
  WString out = fromHostName(folder.data());
  if (out.empty() || out.back() != u'/') out += u'/';
  // "./clip.avi" reads better as "clip.avi" in the folder.
  while (path.size() > 2 && path[0] == u'.' && isSeparator(path[1])) path.remove_prefix(2);
  return out + WString(path);
}

}  // namespace plat
