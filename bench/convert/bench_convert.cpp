// Throughput of every conversion kind and form, C against the vector forms,
// beside libyuv's I420ToRGB565 and libswscale's yuv420p to RGB565 at the same
// sizes: a table of pixels per second, then the figures at 176 x 220, each
// pair timed in alternating rounds (median speed ratio with its 10th and 90th
// percentiles): the vector-to-C ratios, the full skip of an unchanged picture
// against its conversion, and, last, the plain direct form's ratio to the
// fastest peer.
//
//   cmake --preset release && cmake --build build/release --target bench_convert
//   build/release/bench/convert/bench_convert
#include <benchmark/benchmark.h>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
#include "video/convert.h"

namespace {

struct Size {
  int width, height;
  std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// The middle size is the whole screen. 320 x 240 is over the limits of all five kinds, so it
// measures their cropping, while 176 x 144 leaves rows of the screen free in the plain kind.
const Size kSizes[] = {{176, 144}, {176, 220}, {320, 240}};

// One decoded picture and a copy of it as the previous picture.
struct Source {
  int width, height;
  std::vector<uint8_t> y, cr, cb, prevY, prevCr, prevCb;
  // The fixed seed gives the same picture for a given size in each run, so the forms and peers are
  // timed on equal data. Values stay within 16 to 235, the nominal range of video luma.
  explicit Source(Size s) : width(s.width), height(s.height) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(16, 235);
    y.resize(static_cast<size_t>(width) * height);
    // Chroma has half the width and half the height, as in 4:2:0 video: a 176 x 144 picture has
    // two planes of 88 x 72.
    cr.resize(static_cast<size_t>(width / 2) * (height / 2));
    cb.resize(cr.size());
    for (auto* p : {&y, &cr, &cb})
      for (auto& v : *p) v = static_cast<uint8_t>(byte(rng));
    // The previous picture equals the current one. With the compare argument at 1 a converter
    // therefore finds nothing changed, and at 0 it converts the whole picture.
    prevY = y;
    prevCr = cr;
    prevCb = cb;
  }
};

struct KindInfo {
  const char* name;
  // Limits on the source picture, not on the screen. A rotated kind has them swapped, 220 x 176,
  // and a zoomed kind halved, since 88 x 110 doubled fills 176 x 220.
  int limitW, limitH;
  bool rotated, zoomed;
};

// Source pixels on one output row, and the output pixels one call writes.
struct Geometry {
  // Added to the destination after a row, in 16-bit pixels: the 176 of a screen row less the
  // source pixels that go into it.
  int rowGap;
  long pixels;
};
// Must follow what the converters really write, since the reported rates are based on it. Rotated
// at 176 x 144 puts 144 pixels on a row, giving a gap of 32 and 25344 pixels. Zoomed at 176 x 220
// is cut to 88 x 110, giving a gap of 88 and 88 * 110 * 4 = 38720 pixels.
Geometry geometry(const KindInfo& k, Size s) {
  int w = k.zoomed ? (s.width > k.limitW ? k.limitW : s.width) : std::min(s.width, k.limitW);
  int h = k.zoomed ? (s.height > k.limitH ? k.limitH : s.height) : std::min(s.height, k.limitH);
  // Taken before the corrections below, so the columns or rows left unconverted lower the pixel
  // count but do not change the gap.
  int perRow = k.rotated ? h : w;
  // The strip kind leaves the last two source rows, the zoomed-rotated kind
  // source column 0 unconverted.
  if (std::string(k.name) == "RotatedStrips") h -= 2;
  if (k.rotated && k.zoomed) w -= 1;
  long pixels = static_cast<long>(w) * h * (k.zoomed ? 4 : 1);
  return {176 - perRow, pixels};
}

const KindInfo kPlain{"Plain", 176, 220, false, false};
const KindInfo kRotated{"Rotated", 220, 176, true, false};
const KindInfo kStrips{"RotatedStrips", 220, 176, true, false};
const KindInfo kZoomed{"Zoomed", 88, 110, false, true};
const KindInfo kZoomedRotated{"ZoomedRotated", 110, 88, true, true};

// Times one form for the table. The picture and screen are made before the loop, so their cost is
// not counted. The converters take cr before cb, and the 0 after dither is the brightness.
void runConverter(benchmark::State& state, video::Converter convert, const KindInfo& kind,
                  Size size, int dither, bool unchanged) {
  Source src(size);
  Geometry g = geometry(kind, size);
  // The whole screen and 64 spare pixels, whatever the picture's size.
  std::vector<uint16_t> screen(176 * 220 + 64);
  for (auto _ : state) {
    convert(src.y.data(), src.width, src.cr.data(), src.cb.data(), src.width / 2, screen.data(),
            src.width, src.height, g.rowGap, dither, 0, src.prevY.data(), src.prevCr.data(),
            src.prevCb.data(), unchanged ? 1 : 0);
    // Together with ClobberMemory this makes the written pixels count as used, so the compiler
    // cannot drop the conversion.
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  // The library multiplies the pixels of one call by the iterations and divides by the time, so
  // one call's count is given here.
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(g.pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// The peers convert the same area the plain kind shows: the centred
// 176 x 220 (or smaller) part of the picture.
void runLibyuv(benchmark::State& state, Size size) {
  Source src(size);
  const int w = std::min(size.width, 176), h = std::min(size.height, 220);
  // Offsets are rounded down to even so that luma and chroma start at the same place. For 320 x
  // 240 they are 72 and 10: luma starts at 10 * 320 + 72 = 3272 and chroma at 5 * 160 + 36 = 836.
  const int x0 = ((size.width - w) / 2) & ~1, y0 = ((size.height - h) / 2) & ~1;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
  for (auto _ : state) {
    // libyuv takes U before V, so cb goes before cr, the reverse of the converters' order. The
    // output stride is in bytes, two for each pixel.
    libyuv::I420ToRGB565(src.y.data() + y0 * size.width + x0, size.width,
                         src.cb.data() + (y0 / 2) * (size.width / 2) + x0 / 2, size.width / 2,
                         src.cr.data() + (y0 / 2) * (size.width / 2) + x0 / 2, size.width / 2,
                         out.data(), w * 2, w, h);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(w) * h, benchmark::Counter::kIsIterationInvariantRate);
}

void runSwscale(benchmark::State& state, Size size) {
  Source src(size);
  const int w = std::min(size.width, 176), h = std::min(size.height, 220);
  const int x0 = ((size.width - w) / 2) & ~1, y0 = ((size.height - h) / 2) & ~1;
  // Source and target have the same size, so this times the change of format without scaling. The
  // context is made once, outside the timed loop.
  SwsContext* ctx = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB565, SWS_POINT,
                                   nullptr, nullptr, nullptr);
  if (!ctx) {
    state.SkipWithError("sws_getContext failed");
    return;
  }
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2 + 64);
  const uint8_t* planes[3] = {src.y.data() + y0 * size.width + x0,
                              src.cb.data() + (y0 / 2) * (size.width / 2) + x0 / 2,
                              src.cr.data() + (y0 / 2) * (size.width / 2) + x0 / 2};
  const int strides[3] = {size.width, size.width / 2, size.width / 2};
  uint8_t* dst[1] = {out.data()};
  const int dstStride[1] = {w * 2};
  for (auto _ : state) {
    // A slice from row 0 with h rows passes the whole cropped picture in one call; the crop itself
    // is in the plane pointers.
    sws_scale(ctx, planes, strides, 0, h, dst, dstStride);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  sws_freeContext(ctx);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(w) * h, benchmark::Counter::kIsIterationInvariantRate);
}

// A dithered form with the column loop its kind routine gives it.
enum class Loop { plain, rotated, strips, zoomed, zoomedRotated };
// Turns a dithered form, which also needs a first column, an end and a step, into the common
// Converter signature. The form and the loop are template arguments, so each instance is an
// ordinary function that fits the table in main.
template <video::DitheredConverter F, Loop L>
void withKindLoop(LVX_CONVERT_ARGS) {
  // Clamps to the kind's limit and drops an odd last column: 175 becomes 174, and a negative width
  // becomes 0.
  auto even = [width](int32_t limit) { return std::clamp(width, 0, limit) & ~1; };
  int32_t first = 0, end = 0, step = 1;
  if (L == Loop::plain) end = even(video::kPlainMaxWidth);
  // The zoomed kind keeps an odd width, unlike the plain and rotated ones.
  if (L == Loop::zoomed) end = std::clamp(width, 0, video::kZoomedMaxWidth);
  // Walks from the last column down, with -1 as the exclusive end so that column 0 is included: an
  // even width of 176 runs from 175 to 0.
  if (L == Loop::rotated || L == Loop::strips) first = even(video::kRotatedMaxWidth) - 1, end = -1, step = -1;
  // The end is 0 here, so column 0 stays out, which is why geometry takes one off the width: a
  // width of 100 runs from 99 to 1.
  if (L == Loop::zoomedRotated) first = std::clamp(width, 0, video::kZoomedRotatedMaxWidth) - 1, end = 0, step = -1;
  F(luma, lumaStride, cr, cb, chromaStride, destination, width, height, rowGap, dither, brightness, prevLuma,
    prevCr, prevCb, compare, first, end, step);
}

constexpr int kRounds = 41;
constexpr double kBatchSeconds = 0.01;  // one sample of a side

// A sample: as many conversions of the same picture as take about 10 ms,
// counted in output pixels.
lvx::bench::Batch repeated(std::function<void()> once, double pixels) {
  // Measured once, when the batch is made, so the samples taken from it all do the same amount of
  // work. It has to come before once is moved into the closure.
  const int n = lvx::bench::repetitionsFor(once, kBatchSeconds);
  return [once = std::move(once), n, pixels] {
    for (int i = 0; i < n; ++i) once();
    return pixels * n;
  };
}

// The closure outlives this call, and copies of it must work on one picture and one screen, hence
// the shared pointers. They also keep the buffers writable, as a vector captured by value would be
// const in the lambda. The kind is read here alone, so the reference to it is not kept.
lvx::bench::Batch converterBatch(video::Converter convert, const KindInfo& kind, Size size, int dither,
                                 bool unchanged) {
  auto src = std::make_shared<Source>(size);
  auto screen = std::make_shared<std::vector<uint16_t>>(176 * 220 + 64);
  const Geometry g = geometry(kind, size);
  return repeated(
      [=] {
        convert(src->y.data(), src->width, src->cr.data(), src->cb.data(), src->width / 2, screen->data(),
                src->width, src->height, g.rowGap, dither, 0, src->prevY.data(), src->prevCr.data(),
                src->prevCb.data(), unchanged ? 1 : 0);
        benchmark::DoNotOptimize(screen->data());
        benchmark::ClobberMemory();
      },
      static_cast<double>(g.pixels));
}

// Starts at the picture's first pixel, without runLibyuv's centring. main passes 176 x 220, where
// the centred offsets would be 0 as well.
lvx::bench::Batch libyuvBatch(Size size) {
  auto src = std::make_shared<Source>(size);
  const int w = std::min(size.width, 176), h = std::min(size.height, 220);
  auto out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 2);
  return repeated(
      [=] {
        libyuv::I420ToRGB565(src->y.data(), size.width, src->cb.data(), size.width / 2, src->cr.data(),
                             size.width / 2, out->data(), w * 2, w, h);
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
      },
      static_cast<double>(w) * h);
}

// libyuv's ordered 4 x 4 dither (its default pattern) on the way to 16 bits.
lvx::bench::Batch libyuvDitherBatch(Size size) {
  auto src = std::make_shared<Source>(size);
  const int w = std::min(size.width, 176), h = std::min(size.height, 220);
  auto out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 2);
  return repeated(
      [=] {
        libyuv::I420ToRGB565Dither(src->y.data(), size.width, src->cb.data(), size.width / 2, src->cr.data(),
                                   size.width / 2, out->data(), w * 2, nullptr, w, h);
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
      },
      static_cast<double>(w) * h);
}

lvx::bench::Batch swscaleBatch(Size size) {
  auto src = std::make_shared<Source>(size);
  const int w = std::min(size.width, 176), h = std::min(size.height, 220);
  // The deleter frees the context when the last copy of the batch is gone. The context belongs to
  // the batch and is reused for each conversion, so its creation is not timed.
  std::shared_ptr<SwsContext> ctx(sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB565,
                                                 SWS_POINT, nullptr, nullptr, nullptr),
                                  sws_freeContext);
  auto out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w) * h * 2 + 64);
  // A negative amount marks a sample that failed; main then finds the comparison not ok and ends
  // with 1.
  if (!ctx) return [] { return -1.0; };
  return repeated(
      [=] {
        const uint8_t* planes[3] = {src->y.data(), src->cb.data(), src->cr.data()};
        const int strides[3] = {size.width, size.width / 2, size.width / 2};
        uint8_t* dst[1] = {out->data()};
        const int dstStride[1] = {w * 2};
        sws_scale(ctx.get(), planes, strides, 0, h, dst, dstStride);
        benchmark::DoNotOptimize(out->data());
        benchmark::ClobberMemory();
      },
      static_cast<double>(w) * h);
}

}  // namespace

// Runs in two parts: first the benchmark library's table of all forms and sizes, then the ratios
// in alternating rounds, where both sides meet the same state of the machine. Both parts use the
// kinds table below.
int main(int argc, char** argv) {
  struct Named {
    const char* form;
    video::Converter convert;
    int dither;
    // Forms with this set are passed over on a processor without AVX2, where running them would
    // stop the program with an illegal instruction.
    bool needsAvx2;
  };
  struct KindForms {
    const KindInfo* kind;
    // The order is relied on below, where forms are picked by position: 0 to 2 are the direct C,
    // SSE2 and AVX2 forms, 3 and 4 the kind's own routine without and with dither, 5 to 7 the
    // dithered C, SSE2 and AVX2 forms. A new form belongs at the end.
    std::vector<Named> forms;
    // Whether the kind is also timed with an unchanged picture, in the table and in the ratios.
    bool skips;
  };
  const KindForms kinds[] = {
      {&kPlain,
       {{"Direct/C", video::ConvertPlainDirect_C, 0, false},
        {"Direct/SSE2", video::ConvertPlainDirect_SSE2, 0, false},
        {"Direct/AVX2", video::ConvertPlainDirect_AVX2, 0, true},
        {"Direct", video::ConvertPlain, 0, false},
        {"Dithered", video::ConvertPlain, 1, false},
        {"Dithered/C", withKindLoop<video::ConvertPlainDithered, Loop::plain>, 1, false},
        {"Dithered/SSE2", withKindLoop<video::ConvertPlainDithered_SSE2, Loop::plain>, 1, false},
        {"Dithered/AVX2", withKindLoop<video::ConvertPlainDithered_AVX2, Loop::plain>, 1, true}},
       true},
      {&kRotated,
       {{"Direct/C", video::ConvertRotatedDirect_C, 0, false},
        {"Direct/SSE2", video::ConvertRotatedDirect_SSE2, 0, false},
        {"Direct/AVX2", video::ConvertRotatedDirect_AVX2, 0, true},
        {"Direct", video::ConvertRotated, 0, false},
        {"Dithered", video::ConvertRotated, 1, false},
        {"Dithered/C", withKindLoop<video::ConvertRotatedDithered, Loop::rotated>, 1, false},
        {"Dithered/SSE2", withKindLoop<video::ConvertRotatedDithered_SSE2, Loop::rotated>, 1, false},
        {"Dithered/AVX2", withKindLoop<video::ConvertRotatedDithered_AVX2, Loop::rotated>, 1, true}},
       true},
      {&kStrips,
       {{"Direct/C", video::ConvertRotatedStripsDirect_C, 0, false},
        {"Direct/SSE2", video::ConvertRotatedStripsDirect_SSE2, 0, false},
        {"Direct/AVX2", video::ConvertRotatedStripsDirect_AVX2, 0, true},
        {"Direct", video::ConvertRotatedStrips, 0, false},
        {"Dithered", video::ConvertRotatedStrips, 1, false},
        {"Dithered/C", withKindLoop<video::ConvertRotatedStripsDithered, Loop::strips>, 1, false},
        {"Dithered/SSE2", withKindLoop<video::ConvertRotatedStripsDithered_SSE2, Loop::strips>, 1, false},
        {"Dithered/AVX2", withKindLoop<video::ConvertRotatedStripsDithered_AVX2, Loop::strips>, 1, true}},
       false},
      {&kZoomed,
       {{"Direct/C", video::ConvertZoomedDirect_C, 0, false},
        {"Direct/SSE2", video::ConvertZoomedDirect_SSE2, 0, false},
        {"Direct/AVX2", video::ConvertZoomedDirect_AVX2, 0, true},
        {"Direct", video::ConvertZoomed, 0, false},
        {"Dithered", video::ConvertZoomed, 1, false},
        {"Dithered/C", withKindLoop<video::ConvertZoomedDithered, Loop::zoomed>, 1, false},
        {"Dithered/SSE2", withKindLoop<video::ConvertZoomedDithered_SSE2, Loop::zoomed>, 1, false},
        {"Dithered/AVX2", withKindLoop<video::ConvertZoomedDithered_AVX2, Loop::zoomed>, 1, true}},
       true},
      {&kZoomedRotated,
       {{"Direct/C", video::ConvertZoomedRotatedDirect_C, 0, false},
        {"Direct/SSE2", video::ConvertZoomedRotatedDirect_SSE2, 0, false},
        {"Direct/AVX2", video::ConvertZoomedRotatedDirect_AVX2, 0, true},
        {"Direct", video::ConvertZoomedRotated, 0, false},
        {"Dithered", video::ConvertZoomedRotated, 1, false},
        {"Dithered/C", withKindLoop<video::ConvertZoomedRotatedDithered, Loop::zoomedRotated>, 1, false},
        {"Dithered/SSE2", withKindLoop<video::ConvertZoomedRotatedDithered_SSE2, Loop::zoomedRotated>, 1, false},
        {"Dithered/AVX2", withKindLoop<video::ConvertZoomedRotatedDithered_AVX2, Loop::zoomedRotated>, 1, true}},
       false},
  };
  const bool avx2 = video::cpuHasAvx2();
  for (const Size& size : kSizes) {
    for (const KindForms& k : kinds)
      for (const Named& f : k.forms) {
        if (f.needsAvx2 && !avx2) continue;
        const std::string base = std::string(k.kind->name) + "/" + f.form + "/" + size.name();
        // Registering runs nothing yet. The closure keeps a reference to k, which is an element of
        // kinds and lives until main ends; the form and size are copied.
        benchmark::RegisterBenchmark(base.c_str(), [&k, f, size](benchmark::State& s) {
          runConverter(s, f.convert, *k.kind, size, f.dither, false);
        });
        if (k.skips)
          benchmark::RegisterBenchmark((base + "/unchanged").c_str(), [&k, f, size](benchmark::State& s) {
            runConverter(s, f.convert, *k.kind, size, f.dither, true);
          });
      }
    benchmark::RegisterBenchmark(("libyuv/I420ToRGB565/" + size.name()).c_str(),
                                 [size](benchmark::State& s) { runLibyuv(s, size); });
    benchmark::RegisterBenchmark(("swscale/yuv420p-rgb565/" + size.name()).c_str(),
                                 [size](benchmark::State& s) { runSwscale(s, size); });
  }

  // Takes the library's own options out of the arguments, so it must precede the run. A filter
  // given there narrows the table but not the ratios that follow.
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The figures: each pair timed in alternating rounds at 176 x 220.
  const Size screen{176, 220};
  auto mp = [](double r) { return r / 1e6; };
  std::printf("\nIn alternating rounds at %s:\n", screen.name().c_str());
  for (const KindForms& k : kinds) {
    for (size_t i : {1, 2, 6, 7}) {
      const Named& v = k.forms[i];
      // Each vector form is set against the C form of its own group: positions 1 and 2 against 0,
      // and 6 and 7 against 5.
      const Named& c = k.forms[i < 3 ? 0 : 5];
      if (v.needsAvx2 && !avx2) continue;
      // The first batch is our side and the second the peer, so a ratio above 1 means the vector
      // form is faster.
      const lvx::bench::Comparison r = lvx::bench::compare(
          converterBatch(v.convert, *k.kind, screen, v.dither, false),
          converterBatch(c.convert, *k.kind, screen, c.dither, false), kRounds);
      std::printf("%s %s / %s: %s (%.0f vs %.0f Mpixel/s)\n", k.kind->name, v.form, c.form,
                  lvx::bench::spread(r).c_str(), mp(r.oursRate), mp(r.peerRate));
    }
  }
  for (const KindForms& k : kinds) {
    if (!k.skips) continue;
    // Position 3 is the kind's own routine without dither. Both sides below call it and differ in
    // the compare argument alone, and both count the same pixels, so the ratio is the gain from
    // skipping.
    const Named& direct = k.forms[3];
    const lvx::bench::Comparison r = lvx::bench::compare(
        converterBatch(direct.convert, *k.kind, screen, 0, true), converterBatch(direct.convert, *k.kind, screen, 0, false),
        kRounds);
    std::printf("%s direct: full skip of an unchanged picture / conversion: %s\n", k.kind->name,
                lvx::bench::spread(r).c_str());
  }
  // The plain kind's dithered forms beside libyuv's dithered conversion.
  const lvx::bench::Batch yuvDither = libyuvDitherBatch(screen);
  // Compares the dithered C, SSE2 and AVX2 forms with one shared libyuv batch; kinds[0] has to
  // stay the plain kind.
  for (size_t i : {5, 6, 7}) {
    const Named& f = kinds[0].forms[i];
    if (f.needsAvx2 && !avx2) continue;
    const lvx::bench::Comparison r =
        lvx::bench::compare(converterBatch(f.convert, kPlain, screen, 1, false), yuvDither, kRounds);
    std::printf("Plain %s / libyuv I420ToRGB565Dither: %s (%.0f vs %.0f Mpixel/s)\n", f.form,
                lvx::bench::spread(r).c_str(), mp(r.oursRate), mp(r.peerRate));
  }
  const lvx::bench::Batch plain = converterBatch(video::ConvertPlain, kPlain, screen, 0, false);
  // The last line's figure gets more rounds.
  const lvx::bench::Comparison yuv = lvx::bench::compare(plain, libyuvBatch(screen), 3 * kRounds);
  const lvx::bench::Comparison sws = lvx::bench::compare(plain, swscaleBatch(screen), 3 * kRounds);
  // Without both peers the fastest cannot be named, so the run ends before the last line; the
  // figures above are already printed.
  if (!yuv.ok || !sws.ok) return 1;
  // The fastest peer is the one the plain kind compares worst with.
  const bool yuvFaster = yuv.median <= sws.median;
  // The plain side is the same in both, so the smaller ratio belongs to the faster peer: with 1.3
  // against libyuv and 2.0 against swscale, libyuv is reported. Equal medians also choose libyuv.
  const lvx::bench::Comparison& peer = yuvFaster ? yuv : sws;
  std::printf("speed ratio plain direct / fastest peer (%s) at %s: %s (%.0f vs %.0f Mpixel/s)\n",
              yuvFaster ? "libyuv" : "swscale", screen.name().c_str(), lvx::bench::spread(peer).c_str(),
              mp(peer.oursRate), mp(peer.peerRate));
  return 0;
}
