#pragma once
// The registry store: keys with string and DWORD values under
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER. Key and value names compare
// without regard to ASCII case, as on the device.
//
// The store lives in "<config dir>/registry.reg" in the .reg export text form
// and is written atomically after every change. On first run (no file yet) it
// is seeded from "<program dir>/default.reg", which registers the bundled
// plug-ins. A store file that cannot be parsed is kept aside as
// "registry.reg.bad-<n>" and the store is seeded anew.
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

struct RegistryKey;
using HKEY = RegistryKey*;

extern const HKEY HKEY_LOCAL_MACHINE;
extern const HKEY HKEY_CURRENT_USER;

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_MORE_DATA = 234;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// subKey uses '\' between components. Both return ERROR_SUCCESS or an error.
long RegOpenKeyEx(HKEY root, const char16_t* subKey, DWORD options, DWORD access, HKEY* result);
long RegCreateKeyEx(HKEY root, const char16_t* subKey, DWORD reserved, const char16_t* keyClass,
                    DWORD options, DWORD access, void* security, HKEY* result, DWORD* disposition);
// name null or empty = the key's unnamed default value. For REG_SZ the data
// is UTF-16 with its terminator and *size is in bytes. When data is null only
// type and size are reported; when the buffer is too small ERROR_MORE_DATA.
long RegQueryValueEx(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, void* data,
                     DWORD* size);
long RegSetValueEx(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const void* data,
                   DWORD size);
long RegDeleteValue(HKEY key, const char16_t* name);
constexpr long ERROR_NO_MORE_ITEMS = 259;
// The name of the key's value number `index` (in the store's sorted order)
// into name (capacity *nameChars units, terminator included; *nameChars
// receives the length), and its type. ERROR_NO_MORE_ITEMS past the last one.
long RegEnumValue(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD* reserved,
                  DWORD* type, void* data, DWORD* size);
long RegCloseKey(HKEY key);

namespace registry {
// Reads the store from the config folder again (seeding it when missing).
// Called lazily by the first registry call; tests call it after changing the
// config folder.
void reload();
// Empties the store in memory and forgets its file (tests).
void resetForTests();
// Parses .reg text into the store, replacing matching values; false when the
// text is malformed (nothing is changed then).
bool importText(const std::string& regText);
// The whole store in .reg form, sorted.
std::string exportText();
// Path of the store file on the host.
std::string storePath();
}  // namespace registry

}  // namespace plat
