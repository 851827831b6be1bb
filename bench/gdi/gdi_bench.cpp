// Drawing into the screen: block copies, stretching, fills and text.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/gx.h"

namespace {

using namespace plat;

// A memory DC with a 16-bit bitmap selected into it, used as the blit source. The previously
// selected object is kept so the destructor can put it back: GDI needs the bitmap out of the DC
// before DeleteObject.
struct Source {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Source(int w, int h) {
    std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
    // Multiplicative hash of the index, keeping bits 16 to 31 of the product, so neighbouring
    // pixels differ: index 1 gives 0x9E37, index 2 gives 0x3C6E.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, 16, pixels.data());
    old = SelectObject(dc, bitmap);
  }
  ~Source() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

void BM_BlitFullScreen(benchmark::State& state) {
  Source src(kScreenWidth, kScreenHeight);
  HDC screen = GetDC(nullptr);
  for (auto _ : state) BitBlt(screen, 0, 0, kScreenWidth, kScreenHeight, src.dc, 0, 0, SRCCOPY);
  ReleaseDC(nullptr, screen);
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_BlitFullScreen);

void BM_StretchDouble(benchmark::State& state) {
  Source src(kScreenWidth / 2, kScreenHeight / 2);
  HDC screen = GetDC(nullptr);
  for (auto _ : state)
    StretchBlt(screen, 0, 0, kScreenWidth, kScreenHeight, src.dc, 0, 0, kScreenWidth / 2, kScreenHeight / 2,
               SRCCOPY);
  ReleaseDC(nullptr, screen);
  // Items are destination pixels, so this rate compares directly with the unscaled blit's.
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_StretchDouble);

void BM_FillFullScreen(benchmark::State& state) {
  HDC screen = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  RECT all{0, 0, kScreenWidth, kScreenHeight};
  for (auto _ : state) FillRect(screen, &all, brush);
  // FillRect takes the brush as an argument and it was never selected into the DC, so it can be
  // deleted first.
  DeleteObject(brush);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_FillFullScreen);

void BM_DrawTextLine(benchmark::State& state) {
  HDC screen = GetDC(nullptr);
  // Leaves the background behind the glyphs unpainted.
  SetBkMode(screen, TRANSPARENT);
  RECT line{0, 0, kScreenWidth, 16};
  for (auto _ : state) DrawText(screen, u"03:25 / 12:40 Night train", -1, &line, DT_SINGLELINE | DT_CENTER);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_DrawTextLine);

}  // namespace

BENCHMARK_MAIN();
