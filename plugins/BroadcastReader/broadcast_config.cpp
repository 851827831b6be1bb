/*
 * Reads the receiver's address from the registry or gives the default; checking its form is a
 * separate step left to the caller.
 */
#include "plugins/BroadcastReader/broadcast_config.h"

#include "platform/registry.h"
#include "platform/text.h"

namespace broadcast {

std::string configuredAddress() {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS) {
    return kDefaultAddress;
  }
  char16_t value[256] = {};
  plat::DWORD type = 0;
  // Withholds the last of the 256 characters, so the zero there ends a value stored without a
  // terminator.
  plat::DWORD size = sizeof value - sizeof value[0];
  const long result = plat::RegQueryValueEx(key, kValue, nullptr, &type, value, &size);
  plat::RegCloseKey(key);
  if (result != plat::ERROR_SUCCESS || type != plat::REG_SZ || value[0] == 0) return kDefaultAddress;
  return plat::toUtf8(plat::WView(value));
}

bool acceptableAddress(const std::string& address) {
  return address.rfind("udp://", 0) == 0 && address.size() > 6 &&
         address.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace broadcast
