// "InputMedia.dll": the plain input layer under the built-in AVI reader. One
// open medium with one current position, read straight from its file.
#include <cstdint>
#include <mutex>

#include "platform/files.h"
#include "platform/text.h"
#include "plugins/plugin_export.h"

namespace {

std::mutex lock;
plat::File file;

}  // namespace

// The two numbers after the path are not used by this layer. Returns the
// medium's size (at most INT32_MAX: positions are 32-bit), or 0 when it
// cannot be opened or is empty.
LVX_EXPORT int32_t InputMediaOpen(const char16_t* path, int32_t, int32_t, int32_t, int32_t) {
  std::lock_guard guard(lock);
  file.close();
  if (path == nullptr || !file.open(plat::WView(path))) return 0;
  const int64_t size = file.size();
  if (size <= 0) {
    file.close();
    return 0;
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

LVX_EXPORT int32_t InputMediaRead(void* buffer, int32_t count) {
  std::lock_guard guard(lock);
  if (buffer == nullptr || count <= 0) return 0;
  return static_cast<int32_t>(file.read(buffer, static_cast<size_t>(count)));
}

// origin 0 counts from the start, 1 from the current position. Returns the
// new absolute position, or -1 (position unchanged) when it would fall
// outside 0..INT32_MAX.
LVX_EXPORT int32_t InputMediaSeek(int32_t offset, int32_t origin) {
  std::lock_guard guard(lock);
  if (origin != 0 && origin != 1) return -1;
  const int64_t from = origin == 1 ? file.seek(0, 1) : 0;
  if (from < 0) return -1;
  const int64_t target = from + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  return static_cast<int32_t>(file.seek(target, 0));
}

// The 64-bit pair: the medium's whole size, and seeks anywhere in 0..2^63.
LVX_EXPORT int64_t InputMediaSize64() {
  std::lock_guard guard(lock);
  return file.isOpen() ? file.size() : 0;
}

LVX_EXPORT int64_t InputMediaSeek64(int64_t offset, int32_t origin) {
  std::lock_guard guard(lock);
  if (origin != 0 && origin != 1) return -1;
  const int64_t from = origin == 1 ? file.seek(0, 1) : 0;
  if (from < 0 || (offset > 0 && from > INT64_MAX - offset)) return -1;
  const int64_t target = from + offset;
  if (target < 0) return -1;
  return file.seek(target, 0);
}

LVX_EXPORT void InputMediaClose() {
  std::lock_guard guard(lock);
  file.close();
}
