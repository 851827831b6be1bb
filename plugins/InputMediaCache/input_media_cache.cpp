// "InputMediaCache.dll": the caching input layer. The same four exports as
// the plain layer, over a read-ahead window filled by a background thread.
#include <algorithm>
#include <cstdint>

#include "platform/files.h"
#include "platform/text.h"
#include "plugins/InputMediaCache/read_ahead.h"
#include "plugins/plugin_export.h"

namespace {

// The window's size comes from the player's cacheSize setting, kept sane:
// large enough to hold several frames, small enough not to exhaust memory.
constexpr int64_t kMinCache = 64 << 10;
constexpr int64_t kMaxCache = 64 << 20;

inputcache::ReadAhead cache;

}  // namespace

// The fourth number is not used; the fifth is the window size in bytes
// (the reader passes 1000000 while parsing, then the player's cacheSize).
// Returns the medium's size (at most INT32_MAX), or 0 when it cannot be
// opened or is empty.
LVX_EXPORT int32_t InputMediaOpen(const char16_t* path, int32_t, int32_t, int32_t, int32_t cacheSize) {
  if (path == nullptr) return 0;
  const int64_t capacity = std::clamp<int64_t>(cacheSize, kMinCache, kMaxCache);
  const int64_t size = cache.open(plat::hostPath(plat::WView(path)), static_cast<size_t>(capacity));
  if (size <= 0) {
    cache.close();
    return 0;
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

LVX_EXPORT int32_t InputMediaRead(void* buffer, int32_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  return static_cast<int32_t>(cache.read(buffer, count));
}

// As the plain layer: the new absolute position, or -1 (unchanged) outside 0..INT32_MAX.
LVX_EXPORT int32_t InputMediaSeek(int32_t offset, int32_t origin) {
  const int64_t here = cache.seek(0, 1);
  const int64_t target = (origin == 1 ? here : 0) + offset;
  if ((origin != 0 && origin != 1) || target < 0 || target > INT32_MAX) return -1;
  return static_cast<int32_t>(cache.seek(target, 0));
}

// The 64-bit pair: the medium's whole size, and seeks anywhere in it.
LVX_EXPORT int64_t InputMediaSize64() { return cache.size(); }

LVX_EXPORT int64_t InputMediaSeek64(int64_t offset, int32_t origin) {
  if (origin != 0 && origin != 1) return -1;
  const int64_t here = cache.seek(0, 1);
  if (origin == 1 && offset > 0 && here > INT64_MAX - offset) return -1;
  const int64_t target = (origin == 1 ? here : 0) + offset;
  if (target < 0) return -1;
  return cache.seek(target, 0);
}

LVX_EXPORT void InputMediaClose() { cache.close(); }
