// Picture decoding with stb_image into bitmaps, and the in-process
// "imgdecmp.dll" whose decoder entry reads through the caller's callback.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// stb_image itself refuses a side longer than this. kMaxSide repeats the number so that
// decodeImage can apply the same limit to the header alone.
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/library.h"

namespace plat {
namespace {

constexpr int kMaxSide = 8192;
constexpr size_t kMaxFileBytes = 64u << 20;  // no skin picture comes near this

// The registration is a side effect of initialising this constant, and the value carries no
// information. decodeImage names it only to count as a use.
const bool imgdecmpRegistered = [] {
  registerInProcessLibrary(u"imgdecmp.dll",
                           {{"DecompressImageIndirect", reinterpret_cast<void*>(&DecompressImageIndirect)}});
  return true;
}();

}  // namespace

// Returns null on every failure. A limit of 0 leaves that side unlimited, and a picture within the
// limits is never enlarged.
HBITMAP decodeImage(const uint8_t* data, size_t size, uint32_t bitDepth, uint32_t maxWidth,
                    uint32_t maxHeight) {
  (void)imgdecmpRegistered;
  if (!data || size == 0 || size > kMaxFileBytes || (bitDepth != 16 && bitDepth != 24)) return nullptr;
  int w = 0, h = 0, channels = 0;
  // The cast cannot overflow: the size was capped at 64 MiB, or 67,108,864, far below the largest
  // int.
  int len = static_cast<int>(size);
  // Reads just the header, so an oversized picture is turned down before memory for its pixels is
  // allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxSide ||
      h > kMaxSide)
    return nullptr;
  // Asking for 3 channels makes grey and transparent pictures arrive as plain RGB too, so the
  // loops below can step 3 bytes per pixel.
  stbi_uc* rgb = stbi_load_from_memory(data, len, &w, &h, &channels, 3);
  if (!rgb) return nullptr;
  // Shrink to fit the limits, keeping the proportions (nearest pixel).
  int outW = w, outH = h;
  if ((maxWidth && static_cast<uint32_t>(w) > maxWidth) || (maxHeight && static_cast<uint32_t>(h) > maxHeight)) {
    double fx = maxWidth ? static_cast<double>(maxWidth) / w : 1.0;
    double fy = maxHeight ? static_cast<double>(maxHeight) / h : 1.0;
    // The smaller factor satisfies both limits. A 352 x 200 picture limited to 176 x 220 gives 0.5
    // and 1.1, so it becomes 176 x 100.
    double f = std::min(fx, fy);
    // A very thin picture could round down to 0: a side of 1 scaled by 0.1 stays 1.
    outW = std::max(1, static_cast<int>(w * f));
    outH = std::max(1, static_cast<int>(h * f));
  }
  HBITMAP bitmap = nullptr;
  if (bitDepth == 24) {
    // Rows are padded to an even number of bytes, as CreateBitmap expects: 5 pixels take 15 bytes,
    // stored as 16.
    size_t stride = (static_cast<size_t>(outW) * 3 + 1) & ~size_t{1};
    std::vector<uint8_t> bits(stride * outH);
    for (int y = 0; y < outH; ++y)
      for (int x = 0; x < outW; ++x) {
        int sx = static_cast<int>(static_cast<int64_t>(x) * w / outW);
        int sy = static_cast<int>(static_cast<int64_t>(y) * h / outH);
        const stbi_uc* p = rgb + (static_cast<size_t>(sy) * w + sx) * 3;
        uint8_t* q = &bits[y * stride + x * 3];
        // The decoder delivers red first, while 24-bit GDI rows store blue first.
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
      }
    bitmap = CreateBitmap(outW, outH, 1, 24, bits.data());
  } else {
    std::vector<uint16_t> bits(static_cast<size_t>(outW) * outH);
    for (int y = 0; y < outH; ++y)
      for (int x = 0; x < outW; ++x) {
        int sx = static_cast<int>(static_cast<int64_t>(x) * w / outW);
        int sy = static_cast<int>(static_cast<int64_t>(y) * h / outH);
        const stbi_uc* p = rgb + (static_cast<size_t>(sy) * w + sx) * 3;
        bits[static_cast<size_t>(y) * outW + x] = toPixel(RGB(p[0], p[1], p[2]));
      }
    bitmap = CreateBitmap(outW, outH, 1, 16, bits.data());
  }
  stbi_image_free(rgb);
  return bitmap;
}

HRESULT DecompressImageIndirect(DecompressImageInfo* info) {
  if (!info || info->size < sizeof(DecompressImageInfo) || !info->bitmap || !info->read) return E_INVALIDARG;
  *info->bitmap = nullptr;
  if (info->scale != 100 || (info->bitDepth != 16 && info->bitDepth != 24)) return E_INVALIDARG;
  // These bytes must be copied out before the loop, which reuses the caller's buffer for reading
  // and overwrites it.
  std::vector<uint8_t> data;
  // Bytes the caller already had in its buffer come first.
  if (info->buffer && info->bufferUsed > 0 && info->bufferUsed <= info->bufferSize)
    data.insert(data.end(), info->buffer, info->buffer + info->bufferUsed);
  uint8_t own[4096];
  uint8_t* chunk = (info->buffer && info->bufferSize > 0) ? info->buffer : own;
  DWORD chunkSize = (info->buffer && info->bufferSize > 0) ? info->bufferSize : sizeof own;
  for (;;) {
    DWORD got = info->read(chunk, chunkSize, info->user);
    if (got == 0) break;
    if (got > chunkSize) got = chunkSize;  // a callback that claims more than it was given
    data.insert(data.end(), chunk, chunk + got);
    // Checked after each append, so the data can pass the limit by about one chunk before the call
    // gives up.
    if (data.size() > kMaxFileBytes) return E_FAIL;
  }
  if (info->progress) info->progress(nullptr, 1, info->user);
  HBITMAP b = decodeImage(data.data(), data.size(), info->bitDepth, info->maxWidth, info->maxHeight);
  if (!b) return E_FAIL;
  *info->bitmap = b;
  return S_OK;
}

HBITMAP loadImageFile(const char16_t* path) {
  if (!path) return nullptr;
  File file;
  if (!file.open(wview(path, 4096))) return nullptr;
  int64_t size = file.size();
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxFileBytes) return nullptr;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  // Keeps only the count that read() returned, so a short read does not pass zero padding to the
  // decoder.
  data.resize(file.read(data.data(), data.size()));
  return decodeImage(data.data(), data.size(), 24, 0, 0);
}

}  // namespace plat
