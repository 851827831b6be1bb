// The bundled video decoder plug-ins, loaded by name as the player loads
// them, over arbitrary frames. The first byte picks the plug-in and the
// picture size; then each frame is a 2-byte little-endian length, a mode
// byte and that many bytes (a frame may begin with the stream format the AVI
// reader puts in front of key frames). Every claimed picture's planes are
// read in full.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codecs/decoder_api.h"
#include "platform/library.h"

namespace {

const char16_t* const kPlugins[] = {u"avcvideo-mpeg4.dll",    u"avcvideo-msmpeg4v3.dll", u"avcvideo-msmpeg4v2.dll",
                                    u"avcvideo-mjpeg.dll",    u"avcvideo-h263.dll",      u"avcvideo-h264.dll",
                                    u"avcvideo-huffyuv.dll",  u"avcvideo-wmv2.dll",      u"avcvideo-cinepak.dll",
                                    u"avcvideo-msvideo1.dll", u"avcvideo-zmbv.dll",      u"avcvideo-ffv1.dll",
                                    u"avcvideo-tscc.dll"};
constexpr int kPluginCount = sizeof kPlugins / sizeof kPlugins[0];
const int kSizes[][2] = {{176, 144}, {64, 48}, {320, 240}, {17, 33}};

struct Entries {
  DecodeInitFn init = nullptr;
  DecodeFrameFn decode = nullptr;
} entries[kPluginCount];

volatile uint8_t sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (!std::getenv("LUMIVEXOR_PROGRAM_DIR")) setenv("LUMIVEXOR_PROGRAM_DIR", LVX_PROGRAM_DIR_BUILD, 1);
  int which = data[0] % kPluginCount;
  Entries& e = entries[which];
  if (e.init == nullptr) {
    plat::HMODULE m = plat::LoadLibrary(kPlugins[which]);
    if (m == nullptr) std::abort();  // a missing plug-in must not look like a clean run
    e.init = reinterpret_cast<DecodeInitFn>(plat::GetProcAddress(m, "DecodeInit"));
    e.decode = reinterpret_cast<DecodeFrameFn>(plat::GetProcAddress(m, "DecodeFrame"));
    if (!e.init || !e.decode) std::abort();
  }
  const int* wh = kSizes[(data[0] / kPluginCount) % 4];
  PictureDesc desc{wh[0], wh[1], 0, 5, 0};
  e.init(0, kDecodeOpen, &desc, 0);
  size_t at = 1;
  while (at + 3 <= size) {
    size_t len = data[at] | size_t{data[at + 1]} << 8;
    int32_t mode = data[at + 2] % 3;
    at += 3;
    len = len < size - at ? len : size - at;
    PictureRecord r{};
    if (e.decode(data + at, static_cast<int32_t>(len), &r, mode)) {
      const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(r.word[kLuma]),
                                 reinterpret_cast<const uint8_t*>(r.word[kCr]),
                                 reinterpret_cast<const uint8_t*>(r.word[kCb])};
      for (int p = 0; p < 3; ++p) {
        int w = p == 0 ? wh[0] : (wh[0] + 1) / 2, h = p == 0 ? wh[1] : (wh[1] + 1) / 2;
        size_t stride = r.word[p == 0 ? kLumaStride : kChromaStride];
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) sink = planes[p][y * stride + static_cast<size_t>(x)];
      }
    }
    at += len;
  }
  e.init(0, kDecodeClose, nullptr, 0);
  return 0;
}
