// The registry store: one tree in memory behind a mutex, saved to the
// config folder after every change.
#include "platform/registry.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/core/reg_text.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace plat {

// Keeps the registry tree in memory and answers the Reg* calls from it. A handle holds only a
// path, and the key is looked up again on each value call, so handles outlive a reload or the
// removal of their key. Calls that need the tree go through loadedStore(), which takes the one
// mutex and loads the file on first use. Each change is followed by save(), which rewrites the
// whole file while the lock is still held.
struct RegistryKey {
  WString path;  // normalised full path
};

namespace {

// The two roots are static objects recognised by address. They are not in the handle set and must
// never be deleted.
RegistryKey gLocalMachine{u"HKEY_LOCAL_MACHINE"};
RegistryKey gCurrentUser{u"HKEY_CURRENT_USER"};

// A store file larger than this is not ours: it is set aside, never parsed.
constexpr size_t kMaxStoreBytes = 8u << 20;

// The mutex guards all the other members. The set owns the keys made by newHandle() until
// RegCloseKey() frees them.
struct Store {
  std::mutex lock;
  reg::Tree tree;
  bool loaded = false;
  std::string file;  // where changes are saved; empty = nowhere (tests)
  std::set<RegistryKey*> handles;
};

Store& store() {
  static Store s;
  return s;
}

// The caller holds the lock. A failed write is only reported: the change stays in memory and the
// calling function still succeeds.
void save(Store& s) {
  if (s.file.empty()) return;
  std::string text = reg::format(s.tree);
  if (!writeFileAtomic(s.file, text.data(), text.size()))
    std::fprintf(stderr, "[registry] cannot write %s\n", s.file.c_str());
}

void seed(Store& s) {
  s.tree.clear();
  std::string seedFile = programDir() + "/default.reg";
  auto data = readWholeFile(seedFile, kMaxStoreBytes);
  if (!data) return;
  std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
  // parse() leaves the tree alone on failure, so the tree cleared above stays empty.
  if (!reg::parse(text, s.tree))
    std::fprintf(stderr, "[registry] %s is malformed; starting empty\n", seedFile.c_str());
}

void loadLocked(Store& s) {
  s.loaded = true;
  s.file = registry::storePath();
  // parse() adds to the tree it is given, so old keys would survive a reload without this.
  s.tree.clear();
  if (fileExists(s.file)) {
    auto data = readWholeFile(s.file, kMaxStoreBytes);
    if (data) {
      std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
      if (reg::parse(text, s.tree)) return;
    }
    // This has to come before save() below, which writes to the same path.
    std::string aside = setAsideBadFile(s.file);
    if (!aside.empty()) std::fprintf(stderr, "[registry] unreadable store kept as %s\n", aside.c_str());
  }
  seed(s);
  save(s);
}

// The lock is handed to the caller through held, which must live as long as the returned store is
// used.
Store& loadedStore(std::unique_lock<std::mutex>& held) {
  Store& s = store();
  held = std::unique_lock<std::mutex>(s.lock);
  if (!s.loaded) loadLocked(s);
  return s;
}

// Compares only the pointer and never reads through it, so a handle that is already closed can be
// tested too. It must run before any use of key->path.
bool validHandle(Store& s, HKEY key) {
  return key == &gLocalMachine || key == &gCurrentUser || s.handles.count(key) > 0;
}

WString joinPath(HKEY root, const char16_t* subKey) {
  // root may be any open key, not just one of the two roots. An empty result means the joined path
  // is invalid or beyond the limits.
  WString path = root->path;
  if (subKey && *subKey) path += u"\\" + WString(subKey);
  return reg::normalPath(path);
}

// Null also for a key that exists only through its descendants, since such a key has no entry of
// its own.
reg::Key* findKey(Store& s, const WString& path) {
  auto it = s.tree.find(wlower(path));
  return it == s.tree.end() ? nullptr : &it->second;
}

// Opening the same key twice gives two handles, and each has to be closed.
HKEY newHandle(Store& s, const WString& path) {
  auto* key = new RegistryKey{path};
  s.handles.insert(key);
  return key;
}

bool isRoot(const WString& path) { return path.find(u'\\') == WString::npos; }

}  // namespace

const HKEY HKEY_LOCAL_MACHINE = &gLocalMachine;
const HKEY HKEY_CURRENT_USER = &gCurrentUser;

namespace {

// Opens the key below root, first adding it when `create` is set; a missing
// key is ERROR_FILE_NOT_FOUND otherwise. The roots always exist.
long openKey(HKEY root, const char16_t* subKey, bool create, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  if (!validHandle(s, root)) return ERROR_INVALID_HANDLE;
  WString path = joinPath(root, subKey);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  // Tested before anything is added, because the disposition below reports the state the caller
  // found.
  const bool exists = isRoot(path) || reg::keyExists(s.tree, path);
  if (!exists) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    reg::addKey(s.tree, path);
    save(s);
  }
  if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = newHandle(s, path);
  return ERROR_SUCCESS;
}

}  // namespace

long RegOpenKeyEx(HKEY root, const char16_t* subKey, DWORD, DWORD, HKEY* result) {
  return openKey(root, subKey, false, result, nullptr);
}

long RegCreateKeyEx(HKEY root, const char16_t* subKey, DWORD, const char16_t*, DWORD, DWORD,
                    void*, HKEY* result, DWORD* disposition) {
  return openKey(root, subKey, true, result, disposition);
}

long RegQueryValueEx(HKEY key, const char16_t* name, DWORD*, DWORD* type, void* data, DWORD* size) {
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  if (!validHandle(s, key)) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  reg::Key* k = findKey(s, key->path);
  if (!k) return ERROR_FILE_NOT_FOUND;
  auto it = k->values.find(wlower(name ? WView(name) : WView()));
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const reg::Value& v = it->second;
  if (type) *type = v.type;
  // Sizes are in bytes and include the terminator: "abc" needs (3 + 1) * 2 = 8.
  size_t need = v.type == REG_DWORD ? sizeof(DWORD) : (v.text.size() + 1) * sizeof(char16_t);
  if (need > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  // Without a buffer this is a size query, and size may then be null as well.
  if (!data) {
    if (size) *size = static_cast<DWORD>(need);
    return ERROR_SUCCESS;
  }
  // The needed size is returned with the error, so the caller can retry with a larger buffer.
  // Nothing is written to data.
  if (*size < need) {
    *size = static_cast<DWORD>(need);
    return ERROR_MORE_DATA;
  }
  if (v.type == REG_DWORD) {
    std::memcpy(data, &v.number, sizeof(DWORD));
  } else {
    std::memcpy(data, v.text.data(), v.text.size() * sizeof(char16_t));
    static_cast<char16_t*>(data)[v.text.size()] = 0;
  }
  *size = static_cast<DWORD>(need);
  return ERROR_SUCCESS;
}

long RegSetValueEx(HKEY key, const char16_t* name, DWORD, DWORD type, const void* data,
                   DWORD size) {
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  if (!validHandle(s, key)) return ERROR_INVALID_HANDLE;
  reg::Value v;
  v.name = name ? WString(name) : WString();
  v.type = type;
  if (type == REG_DWORD) {
    if (!data || size < sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
    std::memcpy(&v.number, data, sizeof(DWORD));
  } else if (type == REG_SZ) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    // The text ends at its terminator or at the end of the given bytes.
    size_t units = size / sizeof(char16_t);
    // The division drops an odd last byte: 7 bytes give 3 units.
    v.text.resize(units);
    if (units) std::memcpy(v.text.data(), data, units * sizeof(char16_t));
    size_t nul = v.text.find(u'\0');
    if (nul != WString::npos) v.text.resize(nul);
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  // Adds the entry if it is missing, either because the key existed only through its descendants
  // or because it was deleted after the handle was opened.
  reg::Key& k = reg::addKey(s.tree, key->path);
  k.values[wlower(v.name)] = std::move(v);
  save(s);
  return ERROR_SUCCESS;
}

long RegDeleteValue(HKEY key, const char16_t* name) {
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  if (!validHandle(s, key)) return ERROR_INVALID_HANDLE;
  reg::Key* k = findKey(s, key->path);
  if (!k || k->values.erase(wlower(name ? WView(name) : WView())) == 0) return ERROR_FILE_NOT_FOUND;
  save(s);
  return ERROR_SUCCESS;
}

long RegEnumValue(HKEY key, DWORD index, char16_t* name, DWORD* nameChars, DWORD*, DWORD* type,
                  void* data, DWORD* size) {
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  if (!validHandle(s, key)) return ERROR_INVALID_HANDLE;
  if (!name || !nameChars || data || size) return ERROR_INVALID_PARAMETER;  // names only
  reg::Key* k = findKey(s, key->path);
  // A key without an entry of its own is enumerated like one without values.
  if (!k || index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  // The order is that of the lower-case names, so adding or deleting values between calls shifts
  // the indexes.
  auto it = k->values.begin();
  std::advance(it, index);
  const WString& valueName = it->second.name;
  // The count going in includes the terminator, while the count returned on success does not: a
  // name of 3 characters needs 4 and reports 3.
  if (valueName.size() + 1 > *nameChars) {
    *nameChars = static_cast<DWORD>(valueName.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, valueName.data(), valueName.size() * sizeof(char16_t));
  name[valueName.size()] = 0;
  *nameChars = static_cast<DWORD>(valueName.size());
  if (type) *type = it->second.type;
  return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key) {
  // Closing needs only the handle set, so this does not trigger a load.
  Store& s = store();
  std::lock_guard<std::mutex> held(s.lock);
  if (key == &gLocalMachine || key == &gCurrentUser) return ERROR_SUCCESS;
  // Leaving the set before the delete makes a second close fail with ERROR_INVALID_HANDLE instead
  // of freeing twice.
  if (s.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

namespace registry {

void reload() {
  Store& s = store();
  std::lock_guard<std::mutex> held(s.lock);
  // Replaces the tree with the file's content and asks for the store path again. Open handles stay
  // valid.
  loadLocked(s);
}

void resetForTests() {
  Store& s = store();
  std::lock_guard<std::mutex> held(s.lock);
  s.tree.clear();
  // Marked as loaded so that loadedStore() does not read the real file; the empty file name turns
  // save() into a no-op.
  s.loaded = true;
  s.file.clear();
}

bool importText(const std::string& regText) {
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  // The text is merged into the present tree: keys it does not mention stay.
  if (!reg::parse(regText, s.tree)) return false;
  save(s);
  return true;
}

std::string exportText() {
  std::unique_lock<std::mutex> held;
  Store& s = loadedStore(held);
  return reg::format(s.tree);
}

std::string storePath() { return configDir() + "/registry.reg"; }

}  // namespace registry
}  // namespace plat
