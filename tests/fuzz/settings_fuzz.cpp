// The settings file: any bytes load or are refused without harm, a refused
// file leaves the defaults, and a loaded record saves and loads unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "shell/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Settings loaded;
  bool ok = shell::parseSettings(text, loaded);
  if (!ok) {
    Settings defaults;
    shell::fillDefaults(defaults);
    if (std::memcmp(&loaded, &defaults, sizeof loaded) != 0) std::abort();
    return 0;
  }
  std::string written = shell::formatSettings(loaded);
  Settings again;
  if (!shell::parseSettings(written, again)) std::abort();
  if (std::memcmp(&loaded, &again, sizeof loaded) != 0) std::abort();
  return 0;
}
