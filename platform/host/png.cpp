// PNG screenshots of the 16-bit screen.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/gdi.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/ui/gdi_internal.h"

namespace plat {

namespace host {

// Saves pixels as 8-bit RGB PNG files through libpng. writeScreenshot takes a snapshot of the
// screen, writePng expands its 16-bit pixels to three bytes each, and writeRgbPng encodes the
// rows. Failure comes back as false, and a file that could not be finished is removed.
bool writeRgbPng(const std::string& path, const uint8_t* rgb, int width, int height) {
  if (!rgb || width <= 0 || height <= 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  // libpng reports errors by jumping back here, so this must come before the calls that write. The
  // handles and `file` are not changed after this point, so the cleanup can rely on their values.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    std::remove(path.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  bool ok = std::fclose(file) == 0;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace host

bool writePng(const std::string& path, const uint16_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    COLORREF c = fromPixel(pixels[i]);
    rgb[i * 3] = static_cast<uint8_t>(GetRValue(c));
    rgb[i * 3 + 1] = static_cast<uint8_t>(GetGValue(c));
    rgb[i * 3 + 2] = static_cast<uint8_t>(GetBValue(c));
  }
  return host::writeRgbPng(path, rgb.data(), width, height);
}

bool writeScreenshot(const std::string& path) {
  std::vector<uint16_t> pixels = ui::snapshotScreen();
  return writePng(path, pixels.data(), kScreenWidth, kScreenHeight);
}

}  // namespace plat
