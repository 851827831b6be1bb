// The two input-layer plug-ins, loaded by name from the program folder as the
// reader loads them: the plain layer's results, and the caching layer giving
// exactly what the plain layer gives for any sequence of reads and seeks.
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/reader_api.h"
#include "platform/library.h"
#include "tests/support/temp_home.h"

namespace {

struct Layer {
  plat::HMODULE module = nullptr;
  InputMediaOpenFn open = nullptr;
  InputMediaReadFn read = nullptr;
  InputMediaSeekFn seek = nullptr;
  InputMediaCloseFn close = nullptr;

  explicit Layer(const char16_t* name) {
    module = plat::LoadLibrary(name);
    if (module == nullptr) return;
    open = reinterpret_cast<InputMediaOpenFn>(plat::GetProcAddress(module, "InputMediaOpen"));
    read = reinterpret_cast<InputMediaReadFn>(plat::GetProcAddress(module, "InputMediaRead"));
    seek = reinterpret_cast<InputMediaSeekFn>(plat::GetProcAddress(module, "InputMediaSeek"));
    close = reinterpret_cast<InputMediaCloseFn>(plat::GetProcAddress(module, "InputMediaClose"));
  }
  ~Layer() {
    if (module != nullptr) plat::FreeLibrary(module);
  }
  bool complete() const { return open && read && seek && close; }
};

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

class InputLayers : public ::testing::Test {
 protected:
  std::u16string makeFile(const std::vector<uint8_t>& bytes) {
    const std::string path = home.write("media/input.bin", std::string(bytes.begin(), bytes.end()));
    return plat::fromUtf8(path);
  }
  lvx::test::TempHome home;
};

TEST_F(InputLayers, BothExportTheFourEntries) {
  for (const char16_t* name : {u"InputMedia.dll", u"InputMediaCache.dll"}) {
    Layer layer(name);
    ASSERT_NE(layer.module, nullptr) << plat::toUtf8(plat::lastErrorText());
    EXPECT_TRUE(layer.complete()) << plat::toUtf8(name);
  }
}

TEST_F(InputLayers, OpenReadSeekAsTheReaderReliesOnThem) {
  const auto bytes = noise(100000, 1);
  const std::u16string path = makeFile(bytes);
  for (const char16_t* name : {u"InputMedia.dll", u"InputMediaCache.dll"}) {
    SCOPED_TRACE(plat::toUtf8(name));
    Layer layer(name);
    ASSERT_TRUE(layer.complete());
    EXPECT_EQ(layer.open(u"/no/such/file.avi", 0, 0, -1, 1000000), 0);
    ASSERT_EQ(layer.open(path.c_str(), 0, 0, -1, 1000000), 100000);
    std::vector<uint8_t> buffer(300);
    ASSERT_EQ(layer.read(buffer.data(), 300), 300);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300), buffer);
    EXPECT_EQ(layer.seek(0, 1), 300);
    EXPECT_EQ(layer.seek(-100, 1), 200);
    EXPECT_EQ(layer.seek(99990, 0), 99990);
    EXPECT_EQ(layer.read(buffer.data(), 300), 10);
    EXPECT_EQ(buffer[9], bytes[99999]);
    EXPECT_EQ(layer.read(buffer.data(), 300), 0);
    EXPECT_EQ(layer.seek(-1, 0), -1);
    EXPECT_EQ(layer.seek(0, 1), 100000);
    EXPECT_EQ(layer.read(buffer.data(), 0), 0);
    // The second open of the reader, with the play numbers.
    layer.close();
    ASSERT_EQ(layer.open(path.c_str(), 0, 0, 4000000, 65536), 100000);
    ASSERT_EQ(layer.read(buffer.data(), 4), 4);
    EXPECT_EQ(buffer[0], bytes[0]);
    layer.close();
  }
}

TEST_F(InputLayers, AnEmptyFileCannotBeOpened) {
  const std::u16string path = makeFile({});
  for (const char16_t* name : {u"InputMedia.dll", u"InputMediaCache.dll"}) {
    Layer layer(name);
    ASSERT_TRUE(layer.complete());
    EXPECT_EQ(layer.open(path.c_str(), 0, 0, -1, 1000000), 0) << plat::toUtf8(name);
  }
}

// The reader's pattern, forward reads with short hops back between audio and
// video, mixed with far seeks both ways, for windows small and large.
TEST_F(InputLayers, TheCacheGivesExactlyWhatThePlainLayerGives) {
  const size_t size = 3 << 20;
  const auto bytes = noise(size, 2);
  const std::u16string path = makeFile(bytes);
  Layer plain(u"InputMedia.dll");
  Layer cached(u"InputMediaCache.dll");
  ASSERT_TRUE(plain.complete() && cached.complete());
  for (int32_t window : {0, 65536, 300000, 1000000, 8 << 20}) {
    SCOPED_TRACE(window);
    ASSERT_EQ(plain.open(path.c_str(), 0, 0, 4000000, window), static_cast<int32_t>(size));
    ASSERT_EQ(cached.open(path.c_str(), 0, 0, 4000000, window), static_cast<int32_t>(size));
    std::mt19937 random(static_cast<uint32_t>(window) + 7);
    std::vector<uint8_t> a(200000), b(200000);
    for (int step = 0; step < 3000; ++step) {
      const int kind = static_cast<int>(random() % 10);
      int32_t offset = 0;
      int32_t origin = 1;
      if (kind < 5) {
        offset = static_cast<int32_t>(random() % 2000) - 1500;  // short hops, mostly back
      } else if (kind < 7) {
        offset = static_cast<int32_t>(random() % (size + 5000));  // anywhere, past the end too
        origin = 0;
      } else if (kind < 8) {
        offset = static_cast<int32_t>(random() % 400000);  // a long jump ahead
      }
      ASSERT_EQ(cached.seek(offset, origin), plain.seek(offset, origin)) << step;
      const int32_t count = static_cast<int32_t>(kind == 9 ? random() % 200000 : random() % 9000);
      const int32_t got = plain.read(a.data(), count);
      ASSERT_EQ(cached.read(b.data(), count), got) << step;
      ASSERT_TRUE(std::equal(a.begin(), a.begin() + got, b.begin())) << step;
    }
    plain.close();
    cached.close();
  }
}

// A file cut short while it is open (a recording being replaced, a card
// pulled): both layers deliver what is still there and then nothing, and a
// read past the new end returns instead of waiting for bytes that never come.
TEST_F(InputLayers, AFileThatShrinksWhileOpenEndsWhereItsDataEnds) {
  const auto bytes = noise(1 << 20, 4);
  const std::u16string path = makeFile(bytes);
  const std::string host = plat::toUtf8(path);
  for (const char16_t* name : {u"InputMedia.dll", u"InputMediaCache.dll"}) {
    SCOPED_TRACE(plat::toUtf8(name));
    ASSERT_EQ(truncate(host.c_str(), 1 << 20), 0);
    Layer layer(name);
    ASSERT_TRUE(layer.complete());
    ASSERT_EQ(layer.open(path.c_str(), 0, 0, 4000000, 65536), 1 << 20);
    std::vector<uint8_t> buffer(8192);
    ASSERT_EQ(layer.read(buffer.data(), 1000), 1000);
    ASSERT_EQ(truncate(host.c_str(), 100000), 0);
    EXPECT_EQ(layer.seek(500000, 0), 500000);
    EXPECT_EQ(layer.read(buffer.data(), 4096), 0);
    EXPECT_EQ(layer.seek(96000, 0), 96000);
    ASSERT_EQ(layer.read(buffer.data(), 8192), 4000);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4000, bytes.begin() + 96000));
    EXPECT_EQ(layer.read(buffer.data(), 8192), 0);
    layer.close();
  }
}

// Open and close while the fill thread runs, with reads in between.
TEST_F(InputLayers, TheCacheClosesCleanlyWhileFilling) {
  const auto bytes = noise(2 << 20, 3);
  const std::u16string path = makeFile(bytes);
  Layer cached(u"InputMediaCache.dll");
  ASSERT_TRUE(cached.complete());
  uint8_t buffer[4096];
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(cached.open(path.c_str(), 0, 0, -1, 1 << 20), 2 << 20);
    if (i % 2 == 0) {
      cached.seek(i * 40000, 0);
      ASSERT_EQ(cached.read(buffer, sizeof buffer), static_cast<int32_t>(sizeof buffer));
      EXPECT_EQ(buffer[0], bytes[i * 40000]);
    }
    cached.close();
  }
  // Reads after Close deliver nothing.
  EXPECT_EQ(cached.read(buffer, sizeof buffer), 0);
}

}  // namespace
