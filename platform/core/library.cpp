// Libraries by name: the in-process table first, then shared objects on disk.
#include "platform/library.h"

#include <dirent.h>
#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace plat {

// Gives libraries Windows-style handles, whether their exports are registered in this process or
// live in a shared object on disk. LoadLibrary tries the in-process table first and then opens a
// file found by libraryPathFor. Both kinds come back as a Module, and a null handle marks the
// in-process kind for GetProcAddress and FreeLibrary. The tables share one lock, while failures
// leave a code through SetLastError and a text kept per thread.
struct Module {
  void* handle = nullptr;  // dlopen's handle; null for an in-process library
  std::map<std::string, void*> exports;  // in-process libraries only
  int refs = 0;
};

namespace {

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Set on failure and not cleared by a later success, so it is meaningful only right after a call
// has failed.
thread_local WString tLastError;

struct Libraries {
  std::mutex lock;
  std::map<WString, Module*> inProcess;  // by normalised name
  std::vector<std::unique_ptr<Module>> inProcessAll;  // kept for handles still held
  // dlopen returns the same handle for an object that is already open, so this map keeps one
  // Module for each.
  std::map<void*, Module*> loaded;  // dlopen handle -> module
};

Libraries& libraries() {
  static Libraries l;
  return l;
}

bool endsWithNoCase(WView s, WView suffix) {
  // The length test must come first; a shorter name would make the subtraction wrap.
  return s.size() >= suffix.size() && wequalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// Lower case, without a ".dll" ending: the key of the in-process table.
WString tableName(WView name) {
  if (endsWithNoCase(name, u".dll")) name.remove_suffix(4);
  return wlower(name);
}

bool isPath(WView name) { return name.find_first_of(u"/\\") != WView::npos; }

// "X.dll" -> "X.so"; a name without any extension gets ".so" too.
std::string fileName(WView name) {
  if (endsWithNoCase(name, u".dll")) return toUtf8(name.substr(0, name.size() - 4)) + ".so";
  // Look for a dot in the last part only: "v1.2/codec" still becomes "v1.2/codec.so", while
  // "codec.bin" stays as it is.
  size_t slash = name.find_last_of(u"/\\");
  WView last = slash == WView::npos ? name : name.substr(slash + 1);
  if (last.find(u'.') == WView::npos) return toUtf8(name) + ".so";
  return toUtf8(name);
}

// The file in the folder whose name matches without regard to ASCII case.
std::string findInFolder(const std::string& folder, const std::string& name) {
  std::string exact = folder + "/" + name;
  // An exact match wins and saves the scan. Otherwise the first match in readdir order is taken.
  if (fileExists(exact)) return exact;
  WString wanted = fromUtf8(name);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* e = readdir(dir)) {
    if (wequalsNoCase(fromUtf8(e->d_name), wanted)) {
      found = folder + "/" + e->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

void fail(DWORD code, const WString& text) {
  tLastError = text;
  SetLastError(code);
}

}  // namespace

// Returns an empty string for an in-process library. A name with a separator is mapped by
// hostPath; a bare one is searched for in the plugins folder, then in the program folder. If
// neither has it, the path it would have under plugins is returned, so a result does not prove
// that the file exists.
std::string libraryPathFor(WView name) {
  {
    Libraries& l = libraries();
    std::lock_guard<std::mutex> held(l.lock);
    if (l.inProcess.count(tableName(name))) return {};
  }
  std::string file = fileName(name);
  if (isPath(name)) {
    WString mapped = fromUtf8(file);
    return hostPath(mapped);
  }
  std::string program = programDir();
  for (const std::string& folder : {program + "/plugins", program}) {
    std::string found = findInFolder(folder, file);
    if (!found.empty()) return found;
  }
  return program + "/plugins/" + file;
}

HMODULE LoadLibrary(const char16_t* name) {
  WView view = name ? WView(name) : WView();
  if (view.empty()) {
    fail(ERROR_MOD_NOT_FOUND, u"The specified module could not be found: (no name)");
    return nullptr;
  }
  Libraries& l = libraries();
  {
    // Held for this block only: libraryPathFor takes the same non-recursive mutex and would
    // deadlock if it were still locked.
    std::lock_guard<std::mutex> held(l.lock);
    auto it = l.inProcess.find(tableName(view));
    if (it != l.inProcess.end()) {
      ++it->second->refs;
      return it->second;
    }
  }
  std::string path = libraryPathFor(view);
  if (path.empty() || !fileExists(path)) {
    fail(ERROR_MOD_NOT_FOUND, u"The specified module could not be found: " + WString(view));
    return nullptr;
  }
  // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
  // the object's symbols from serving libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    fail(ERROR_MOD_NOT_FOUND, fromAnsi(why ? why : "cannot load " + path));
    return nullptr;
  }
  std::lock_guard<std::mutex> held(l.lock);
  // A reference into the map, so a new Module assigned below is stored at once. Loading one object
  // twice gives the same Module with refs at 2.
  Module*& module = l.loaded[handle];
  if (!module) {
    module = new Module;
    module->handle = handle;
  }
  ++module->refs;  // one dlopen reference per LoadLibrary, released by FreeLibrary
  return module;
}

void* GetProcAddress(HMODULE module, const char* exportName) {
  if (!module || !exportName) {
    fail(ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found: (no name)");
    return nullptr;
  }
  void* address = nullptr;
  if (module->handle) {
    dlerror();
    address = dlsym(module->handle, exportName);
  } else {
    std::lock_guard<std::mutex> held(libraries().lock);
    auto it = module->exports.find(exportName);
    if (it != module->exports.end()) address = it->second;
  }
  if (!address)
    fail(ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found: " + fromAnsi(exportName));
  return address;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return 0;
  Libraries& l = libraries();
  std::lock_guard<std::mutex> held(l.lock);
  if (!module->handle) {
    // The count stops at 0 and nothing is deleted, so an in-process handle stays usable after its
    // last release.
    if (module->refs > 0) --module->refs;
    return 1;
  }
  auto it = l.loaded.find(module->handle);
  if (it == l.loaded.end() || it->second != module) return 0;
  // Each call gives back one dlopen reference, matching the one its LoadLibrary took.
  dlclose(module->handle);
  if (--module->refs == 0) {
    // The entry must go with the last reference, because a later dlopen may return the same handle
    // value for another object.
    l.loaded.erase(it);
    delete module;
  }
  return 1;
}

WString lastErrorText() { return tLastError; }

// Registering a name again replaces its table entry, while handles to the earlier Module keep
// their own exports. Entries without a name are skipped, and of two with the same name the later
// address counts.
void registerInProcessLibrary(WView name, std::initializer_list<Export> exports) {
  auto module = std::make_unique<Module>();
  for (const Export& e : exports)
    if (e.name) module->exports[e.name] = e.address;
  Libraries& l = libraries();
  std::lock_guard<std::mutex> held(l.lock);
  l.inProcess[tableName(name)] = module.get();
  l.inProcessAll.push_back(std::move(module));
}

// Removes just the name. The Module stays owned by inProcessAll, so handles already given out
// remain valid, and the next LoadLibrary of this name looks on disk.
void unregisterInProcessLibrary(WView name) {
  Libraries& l = libraries();
  std::lock_guard<std::mutex> held(l.lock);
  l.inProcess.erase(tableName(name));
}

}  // namespace plat
