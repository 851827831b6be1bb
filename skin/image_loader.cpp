// Decoding a skin picture through the platform's image library, whose
// decoder reads the file through our callback.
#include "platform/files.h"
#include "platform/image.h"
#include "platform/library.h"
#include "skin/internal.h"
#include "skin/skin.h"

namespace skin {
namespace {

plat::DWORD readPicture(uint8_t* buffer, plat::DWORD count, plat::LPARAM user) {
  auto* file = reinterpret_cast<plat::File*>(user);
  if (!file || !file->isOpen() || !buffer) return 0;
  return static_cast<plat::DWORD>(file->read(buffer, count));
}

void progress(plat::ImageRender*, plat::BOOL, plat::LPARAM) {}

using Decoder = plat::HRESULT (*)(plat::DecompressImageInfo* info);

Decoder decoder() {
  // The library's decoder entry (its ordinal 1); the platform's own when the
  // library cannot be loaded.
  static Decoder entry = [] {
    plat::HMODULE library = plat::LoadLibrary(u"imgdecmp.dll");
    void* found = library ? plat::GetProcAddress(library, "DecompressImageIndirect") : nullptr;
    return found ? reinterpret_cast<Decoder>(found) : &plat::DecompressImageIndirect;
  }();
  return entry;
}

}  // namespace

plat::HBITMAP ImageLoader(const char16_t* path) {
  if (!path) return nullptr;
  plat::File file;
  if (!file.open(plat::wview(path, kSkinPathChars))) return nullptr;
  plat::HWND window = windowLink().mainWindow;
  plat::HDC windowDC = plat::GetDC(window);
  plat::HDC memory = plat::CreateCompatibleDC(windowDC);
  uint8_t work[1024] = {};
  plat::HBITMAP bitmap = nullptr;
  plat::DecompressImageInfo info{};
  info.size = sizeof info;
  info.buffer = work;
  info.bufferSize = sizeof work;
  info.bufferUsed = 0;
  info.bitmap = &bitmap;
  info.render = nullptr;
  info.bitDepth = 24;
  info.user = reinterpret_cast<plat::LPARAM>(&file);
  info.dc = memory;
  info.scale = 100;
  // Pictures are decoded whole, whatever their size: every coordinate of the
  // skin is a picture coordinate, so a shrunk picture would be useless.
  info.maxWidth = 0;
  info.maxHeight = 0;
  info.read = readPicture;
  info.progress = progress;
  info.transparent = plat::CLR_INVALID;
  if (decoder()(&info) != plat::S_OK) bitmap = nullptr;
  file.close();
  if (memory) plat::DeleteDC(memory);
  if (windowDC) plat::ReleaseDC(window, windowDC);
  return bitmap;
}

}  // namespace skin
