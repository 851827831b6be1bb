// The player's reader table and frame buffer, the extension rule and the
// choice of reader for a path.
#include "media/reader.h"

#include <cstring>

#include "media/avi/avi_reader.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace media {

ReaderOps readerOps;
uint8_t compressedFrameBuffer[kCompressedFrameBufferSize];

namespace {

// The format plug-in bound by the last selection; unloaded by the next.
plat::HMODULE formatLibrary = nullptr;
plat::WString boundReader;

constexpr const char16_t* kFormatKey = u"software\\Lumivexor\\plugins\\format";

enum class Extension { None, Found, TooLong };

// The extension rule: scan back from the end; a '.' after the first
// character ends the scan, a '/' (the host and folders of a URL) means none.
// A backslash does not stop the scan.
Extension findExtension(const char16_t* path, plat::WView& ext) {
  const size_t length = plat::wlen(path);
  for (size_t i = length; i-- > 0;) {
    if (path[i] == u'/') return Extension::None;
    if (path[i] == u'.') {
      if (i == 0) return Extension::None;
      ext = plat::WView(path + i + 1, length - i - 1);
      return ext.size() <= 11 ? Extension::Found : Extension::TooLong;
    }
  }
  return Extension::None;
}

bool containsAvi(plat::WView path) {
  for (const char16_t* needle : {u".avi", u".AVI", u".divx", u".DIVX"}) {
    if (path.find(needle) != plat::WView::npos) return true;
  }
  return false;
}

void unknownFormat(plat::HWND mainWindow) {
  plat::MessageBox(mainWindow, u"This file is of an unknown format", u"Video Error", plat::MB_OK);
}

void loadFailed(const plat::WString& text) {
  plat::MessageBox(nullptr, text.c_str(), u"Error loading file reader", plat::MB_ICONINFORMATION);
}

// Reads the library name registered for an extension (none: the default value).
// False when the key or the value cannot be read.
bool registeredReader(const char16_t* path, char16_t (&name)[201]) {
  plat::WView ext;
  const Extension found = findExtension(path, ext);
  // An extension longer than the rule's buffer is not looked up cut short,
  // which could name another format's reader: it is an unknown format.
  if (found == Extension::TooLong) return false;
  const plat::WString valueName = found == Extension::Found ? plat::wlower(ext) : plat::WString();
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kFormatKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS) {
    return false;
  }
  plat::DWORD type = 0;
  plat::DWORD size = 400;
  std::memset(name, 0, sizeof name);
  const long result = plat::RegQueryValueEx(key, valueName.c_str(), nullptr, &type, name, &size);
  plat::RegCloseKey(key);
  return result == plat::ERROR_SUCCESS && type == plat::REG_SZ;
}

}  // namespace

bool pathExtension(const char16_t* path, char16_t (&ext)[12]) {
  ext[0] = 0;
  plat::WView found;
  if (findExtension(path, found) != Extension::Found) return false;
  plat::wcopy(ext, found);
  return true;
}

const char16_t* readerLoadErrorText() {
  // The built-in reader (bound when no library is) tells of files too large
  // for its input layer.
  if (formatLibrary == nullptr) return avi::loadErrorText();
  using TextFn = const char16_t* (*)();
  auto text = reinterpret_cast<TextFn>(plat::GetProcAddress(formatLibrary, "GetLoadErrorText"));
  const char16_t* said = text != nullptr ? text() : nullptr;
  return said != nullptr && said[0] != 0 ? said : nullptr;
}

int selectReader(const char16_t* currentPath, bool isStream, bool useAviStream, plat::HWND mainWindow) {
  if (formatLibrary != nullptr) {
    plat::FreeLibrary(formatLibrary);
    formatLibrary = nullptr;
  }
  readerOps = ReaderOps{};
  boundReader.clear();
  const plat::WView path = currentPath != nullptr ? plat::WView(currentPath) : plat::WView();
  const char16_t* library = nullptr;
  char16_t registered[201];
  if (path == u"Broadcast") {
    library = u"BroadcastReader.dll";
  } else if (containsAvi(path)) {
    if (!isStream && !useAviStream) {
      initializeAviReader(&readerOps);
      boundReader = u"built-in AVI reader";
      return 0;
    }
    library = u"avistream.dll";
  } else {
    if (!registeredReader(path.empty() ? u"" : currentPath, registered)) {
      unknownFormat(mainWindow);
      return -1;
    }
    if (registered[0] == 0) {
      loadFailed(u"No file reader is registered for this type of file");
      return -1;
    }
    library = registered;
  }
  formatLibrary = plat::LoadLibrary(library);
  if (formatLibrary == nullptr) {
    loadFailed(plat::lastErrorText());
    return -1;
  }
  auto initialize = reinterpret_cast<InitializeReaderFn>(plat::GetProcAddress(formatLibrary, "InitializeReader"));
  if (initialize == nullptr) {
    // A library without the reader entry is no reader: reported like a
    // library that cannot be loaded, and not kept.
    plat::FreeLibrary(formatLibrary);
    formatLibrary = nullptr;
    loadFailed(plat::WString(library) + u" is not a file reader: it has no InitializeReader entry");
    return -1;
  }
  initialize(&readerOps);
  boundReader = library;
  return 0;
}

plat::WString selectedReaderName() { return boundReader; }

}  // namespace media
