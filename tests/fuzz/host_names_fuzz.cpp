// Host file names and the user-dirs.dirs text: any bytes name a file that
// the round trip through UTF-16 opens again, and any user-dirs text gives a
// folder under the home folder or an absolute path, or nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (plat::toHostName(plat::fromHostName(bytes)) != bytes) std::abort();
  plat::displayName(plat::fromHostName(bytes));
  std::string folder = plat::parseUserDirs(bytes, "XDG_MUSIC_DIR", "/home/fuzz");
  if (!folder.empty() && folder[0] != '/') std::abort();
  return 0;
}
