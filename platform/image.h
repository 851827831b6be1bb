#pragma once
// Decoding pictures (BMP, PNG, JPEG, GIF) into bitmaps at 100 % scale with
// stb_image. Two ways in: loadImageFile for a path, and the decoder entry of
// the in-process library "imgdecmp.dll", which reads the picture through the
// caller's read callback (its export "DecompressImageIndirect", ordinal 1).
#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"

namespace plat {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

struct ImageRender;  // never made here; the field stays null
using ImageReadProc = DWORD (*)(uint8_t* buffer, DWORD count, LPARAM user);
using ImageProgressProc = void (*)(ImageRender* render, BOOL complete, LPARAM user);

// The decoder's parameter record, field for field.
struct DecompressImageInfo {
  DWORD size;               // sizeof(DecompressImageInfo)
  uint8_t* buffer;          // the caller's work buffer
  DWORD bufferSize;
  DWORD bufferUsed;         // bytes already in the buffer
  HBITMAP* bitmap;          // receives the bitmap
  ImageRender** render;     // unused
  DWORD bitDepth;           // 16 or 24
  LPARAM user;              // handed to the callbacks
  HDC dc;                   // a memory context (unused beyond a check)
  int32_t scale;            // percent; only 100
  DWORD maxWidth;           // larger pictures are shrunk to fit (0: no limit)
  DWORD maxHeight;
  ImageReadProc read;
  ImageProgressProc progress;
  COLORREF transparent;     // unused (CLR_INVALID)
};
HRESULT DecompressImageIndirect(DecompressImageInfo* info);

// Decodes a picture file (a device path) into a 24-bit bitmap; null when the
// file is missing, not a picture, or larger than 8192 pixels a side.
HBITMAP loadImageFile(const char16_t* path);

// Decodes picture bytes into a bitmap of the given depth (16 or 24), shrunk
// to fit maxWidth x maxHeight when those are nonzero.
HBITMAP decodeImage(const uint8_t* data, size_t size, uint32_t bitDepth, uint32_t maxWidth,
                    uint32_t maxHeight);

}  // namespace plat
