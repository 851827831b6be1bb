// Device services, the frame buffer and picture decoding.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/device.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/image.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "tests/platform_ui/ui_fixture.h"

namespace lvx_test_ui {
namespace {

using namespace plat;

// Runs the device reset on both sides of each test, after the base setup and before the base
// teardown, so it works while whatever the base fixture set up is still in place.
class DeviceTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    resetDeviceForTest();
  }
  void TearDown() override {
    resetDeviceForTest();
    UiTest::TearDown();
  }
};

TEST_F(DeviceTest, OemTextIsCopiedTerminatedAndTruncated) {
  setOemInfo(u"HTC Tornado 750 Smartphone");
  char16_t buffer[100];
  ASSERT_TRUE(SystemParametersInfo(SPI_GETOEMINFO, sizeof buffer, buffer, 0));
  EXPECT_EQ(WString(buffer), u"HTC Tornado 750 Smartphone");
  char16_t small[6];
  small[5] = u'#';
  // The size is given in bytes: 10 bytes are 5 units, four for "HTC " and one for the terminator.
  // small[5] lies just past them and has to keep its mark.
  ASSERT_TRUE(SystemParametersInfo(SPI_GETOEMINFO, 10, small, 0));  // 5 units
  EXPECT_EQ(WString(small), u"HTC ");
  EXPECT_EQ(small[5], u'#') << "wrote past the buffer";
  // One byte cannot hold even the terminator, so the call fails instead of returning an empty
  // text.
  EXPECT_FALSE(SystemParametersInfo(SPI_GETOEMINFO, 1, small, 0));
  EXPECT_FALSE(SystemParametersInfo(SPI_GETOEMINFO, sizeof buffer, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfo(1, sizeof buffer, buffer, 0));
}

TEST_F(DeviceTest, AygshellIsLoadableByNameAndDrivesTheBars) {
  HMODULE ayg = LoadLibrary(u"aygshell.dll");
  ASSERT_NE(ayg, nullptr);
  using FullScreen = BOOL (*)(HWND, DWORD);
  // The compiler cannot check a function fetched by name, so the alias has to match its real
  // signature.
  auto fullScreen = reinterpret_cast<FullScreen>(GetProcAddress(ayg, "SHFullScreen"));
  ASSERT_NE(fullScreen, nullptr);
  ASSERT_NE(GetProcAddress(ayg, "SipShowIM"), nullptr);
  HWND w = make(0, 0, 176, 200);
  EXPECT_TRUE(taskBarVisible());
  EXPECT_TRUE(fullScreen(w, SHFS_HIDETASKBAR));
  EXPECT_FALSE(taskBarVisible());
  // A call changes only the bars its flags name: hiding the task bar has left the input panel
  // button alone.
  EXPECT_TRUE(inputPanelButtonVisible());
  EXPECT_TRUE(fullScreen(w, SHFS_HIDESIPBUTTON | SHFS_SHOWTASKBAR));
  EXPECT_TRUE(taskBarVisible());
  EXPECT_FALSE(inputPanelButtonVisible());
  DestroyWindow(w);
  // w now holds the value of a destroyed window. The call has to fail before it acts on the flag,
  // so the task bar stays visible.
  EXPECT_FALSE(fullScreen(w, SHFS_HIDETASKBAR)) << "a dead window changed the bars";
  EXPECT_TRUE(taskBarVisible());
  FreeLibrary(ayg);
}

TEST_F(DeviceTest, SimulatedKeyReachesTheFocusWindowAndResetsTheIdleTimer) {
  HWND w = make(0, 0, 10, 10);
  SetFocus(w);
  pump();
  // Throws away what creating and focusing the window has logged, so the journal read later starts
  // with the keys.
  journal().take();
  // Moves the tick count to 5000 first, so an input time stamped by the keys cannot be lower.
  clock::setStartTick(5000);
  keybd_event(static_cast<uint8_t>(VK_SHIFT), 1, 0, 0);
  keybd_event(static_cast<uint8_t>(VK_SHIFT), 1, KEYEVENTF_KEYUP, 0);
  EXPECT_GE(lastInputTick(), 5000u);
  pump();
  std::vector<Seen> keys;
  // The window may log other messages between the keys, so only key messages are kept, in their
  // order of arrival.
  for (const Seen& s : journal().take())
    if (s.message == WM_KEYDOWN || s.message == WM_KEYUP) keys.push_back(s);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].message, WM_KEYDOWN);
  EXPECT_EQ(keys[0].wParam, VK_SHIFT);
  EXPECT_EQ(keys[1].message, WM_KEYUP);
}

// Returns void because ASSERT_EQ leaves the function with a plain return. A failure here is
// recorded but does not stop the calling test.
void writeDword(const char16_t* key, const char16_t* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(k, name, 0, REG_DWORD, &value, sizeof value);
  RegCloseKey(k);
}

TEST_F(DeviceTest, IdleHoldFollowsTheBacklightAndScreenSaverValues) {
  writeDword(u"ControlPanel\\Backlight", u"BatteryTimeout", 7199999);
  writeDword(u"ControlPanel\\ScreenSaver", u"Mode", 1);
  EXPECT_TRUE(idleHoldWanted());
  // Each step changes one value: 7199999 with mode 1 holds, 7199999 with mode 2 still holds, and
  // 10000 with mode 2 does not.
  writeDword(u"ControlPanel\\ScreenSaver", u"Mode", 2);
  EXPECT_TRUE(idleHoldWanted()) << "the backlight value alone holds";
  writeDword(u"ControlPanel\\Backlight", u"BatteryTimeout", 10000);
  EXPECT_FALSE(idleHoldWanted());
}

TEST_F(DeviceTest, FrameBufferIsTheScreen) {
  EXPECT_EQ(GXBeginDraw(), nullptr) << "drawing without an open display";
  HWND w = make(0, 0, 176, 200);
  ASSERT_TRUE(GXOpenDisplay(w, GX_FULLSCREEN));
  auto* pixels = static_cast<uint16_t*>(GXBeginDraw());
  ASSERT_NE(pixels, nullptr);
  // The index counts 16-bit pixels, row x 176 + column, so (20, 10) is element 1780.
  pixels[10 * 176 + 20] = 0xF800;  // pitch 176
  // Element 38719, the last of 176 x 220. The window is only 200 high, so this row shows that the
  // buffer covers the whole screen.
  pixels[219 * 176 + 175] = 0x001F;
  EXPECT_TRUE(GXEndDraw());
  EXPECT_EQ(screenPixel(20, 10), RGB(0, 0, 255));
  EXPECT_EQ(screenPixel(175, 219), RGB(255, 0, 0));
  // The end above has used up the one begin, so a second end has nothing to close.
  EXPECT_FALSE(GXEndDraw()) << "an end without a begin";
  EXPECT_TRUE(GXCloseDisplay());
  EXPECT_EQ(GXBeginDraw(), nullptr);
}

// A picture of known pixels: 5 x 3, every pixel a different colour.
constexpr int kW = 5, kH = 3;
// Red tells the column and green the row, so a flipped, shifted or mirrored picture cannot pass.
// For x up to 4 and y up to 2 the parts stay within a byte: red and green reach 200, blue goes
// down to 75.
COLORREF sample(int x, int y) { return RGB(x * 50, y * 100, 255 - x * 40 - y * 10); }

// The process id keeps test runs going on at the same time from writing to the same file. The
// caller removes the file.
std::string tempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/lvx-img-" + std::to_string(getpid()) + "-" + name;
}

// Packs the samples as R, G, B bytes, top row first and without row padding.
std::string writeSamplePng() {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      COLORREF c = sample(x, y);
      rgb.push_back(static_cast<uint8_t>(GetRValue(c)));
      rgb.push_back(static_cast<uint8_t>(GetGValue(c)));
      rgb.push_back(static_cast<uint8_t>(GetBValue(c)));
    }
  std::string path = tempFile("sample.png");
  // The 16-bit writer would lose bits; build the PNG from 8-bit samples.
  EXPECT_TRUE(host::writeRgbPng(path, rgb.data(), kW, kH));
  return path;
}

// A bottom-up 24-bit BMP written by hand (rows padded to 4 bytes).
std::string writeSampleBmp() {
  std::string path = tempFile("sample.bmp");
  // Rounds a row up to a multiple of 4: 15 bytes become 18 & ~3 = 16. Three rows make 48 bytes of
  // pixels and a file of 102.
  int stride = (kW * 3 + 3) & ~3;
  uint32_t dataSize = static_cast<uint32_t>(stride * kH), fileSize = 54 + dataSize;
  std::vector<uint8_t> f(fileSize, 0);
  // BMP numbers are little-endian. Shifting the bytes out one at a time gives that order on any
  // host.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, fileSize);
  // Pixels start after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, kW);
  // A positive height means that the rows are stored bottom-up, which the row offset below has to
  // match.
  put32(22, kH);
  // One plane of 24 bits a pixel. Both fields are 16 bits wide, and their high bytes are already
  // zero.
  f[26] = 1;
  f[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      COLORREF c = sample(x, y);
      // The top row goes last: y = 0 starts at 54 + 2 x 16 = 86. Within a pixel the order is blue,
      // green, red.
      size_t at = 54 + static_cast<size_t>(kH - 1 - y) * stride + x * 3;
      f[at] = static_cast<uint8_t>(GetBValue(c));
      f[at + 1] = static_cast<uint8_t>(GetGValue(c));
      f[at + 2] = static_cast<uint8_t>(GetRValue(c));
    }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  return path;
}

// ffmpeg turns the PNG into the other formats.
std::string convert(const std::string& png, const std::string& extension) {
  std::string out = tempFile("sample." + extension);
  // -y overwrites an old file without asking, and the empty standard input keeps ffmpeg from
  // reading the terminal.
  std::string command = "ffmpeg -v error -y -i '" + png + "' '" + out + "' </dev/null";
  // An empty path stands for failure, so callers have to test it before loading.
  if (std::system(command.c_str()) != 0) return "";
  return out;
}

// Checks size, depth and each pixel of a decoded bitmap; tolerance is the greatest difference
// allowed in each colour part, 0 for lossless formats. The bitmap still belongs to the caller.
void expectSample(HBITMAP b, int tolerance) {
  ASSERT_NE(b, nullptr);
  BITMAP info;
  ASSERT_TRUE(GetObject(b, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, kW);
  EXPECT_EQ(info.bmHeight, kH);
  EXPECT_EQ(info.bmBitsPixel, 24);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      COLORREF got = GetPixel(dc, x, y), want = sample(x, y);
      EXPECT_NEAR(static_cast<int>(GetRValue(got)), static_cast<int>(GetRValue(want)), tolerance) << x << "," << y;
      EXPECT_NEAR(static_cast<int>(GetGValue(got)), static_cast<int>(GetGValue(want)), tolerance) << x << "," << y;
      EXPECT_NEAR(static_cast<int>(GetBValue(got)), static_cast<int>(GetBValue(want)), tolerance) << x << "," << y;
    }
  // The old bitmap goes back first, so b is no longer selected into a DC when the caller deletes
  // it.
  SelectObject(dc, old);
  DeleteDC(dc);
}

TEST_F(DeviceTest, PicturesDecodeAtFullScaleInto24BitBitmaps) {
  std::string png = writeSamplePng(), bmp = writeSampleBmp();
  HBITMAP fromPng = loadImageFile(fromUtf8(png).c_str());
  expectSample(fromPng, 0);
  HBITMAP fromBmp = loadImageFile(fromUtf8(bmp).c_str());
  expectSample(fromBmp, 0);
  std::string gif = convert(png, "gif");
  ASSERT_FALSE(gif.empty()) << "ffmpeg could not make a GIF";
  HBITMAP fromGif = loadImageFile(fromUtf8(gif).c_str());
  expectSample(fromGif, 48);  // a palette picture
  for (HBITMAP b : {fromPng, fromBmp, fromGif}) DeleteObject(b);
  for (const std::string& p : {png, bmp, gif}) std::remove(p.c_str());
}

TEST_F(DeviceTest, JpegDecodes) {
  // A flat colour survives JPEG almost unchanged.
  std::string jpg = tempFile("flat.jpg");
  std::string command = "ffmpeg -v error -y -f lavfi -i color=c=0x3366CC:s=32x16 -frames:v 1 '" + jpg + "' </dev/null";
  // Without ffmpeg there is no picture to decode, so the test stops here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  HBITMAP b = loadImageFile(fromUtf8(jpg).c_str());
  ASSERT_NE(b, nullptr);
  BITMAP info;
  GetObject(b, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 32);
  EXPECT_EQ(info.bmHeight, 16);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  // Taken from the middle of the 32 x 16 picture. The colour is flat, so a difference of up to 8
  // leaves room for JPEG rounding alone.
  COLORREF c = GetPixel(dc, 16, 8);
  EXPECT_NEAR(static_cast<int>(GetRValue(c)), 0x33, 8);
  EXPECT_NEAR(static_cast<int>(GetGValue(c)), 0x66, 8);
  EXPECT_NEAR(static_cast<int>(GetBValue(c)), 0xCC, 8);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  std::remove(jpg.c_str());
}

TEST_F(DeviceTest, BrokenOrMissingPicturesGiveNoBitmap) {
  EXPECT_EQ(loadImageFile(u"/nonexistent/picture.png"), nullptr);
  EXPECT_EQ(loadImageFile(nullptr), nullptr);
  std::string png = writeSamplePng();
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The cuts leave nothing, just the 8-byte PNG signature, a header chunk short of its end (it
  // would reach byte 33), and half of the file.
  for (size_t cut : {size_t{0}, size_t{8}, size_t{30}, bytes.size() / 2}) {
    HBITMAP b = decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), cut, 24, 0, 0);
    EXPECT_EQ(b, nullptr) << "a picture cut at " << cut;
    DeleteObject(b);
  }
  std::string junk(200, 'x');
  EXPECT_EQ(decodeImage(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), 24, 0, 0), nullptr);
  std::remove(png.c_str());
}

// What the callback works on: the data, how far it has been read, and whether to report more than
// was copied.
struct Reader {
  std::string bytes;
  size_t at = 0;
  bool overclaim = false;
};
DWORD readFromReader(uint8_t* buffer, DWORD count, LPARAM user) {
  auto* r = reinterpret_cast<Reader*>(user);
  // Never more than the buffer takes or the data has left. At the end n is 0, and returning 0
  // tells the decoder to stop.
  size_t n = std::min<size_t>(count, r->bytes.size() - r->at);
  std::memcpy(buffer, r->bytes.data() + r->at, n);
  r->at += n;
  // Only the returned count is false; the copy stays within the buffer. With n at 0 the true count
  // goes back, so the reading can still end.
  if (r->overclaim && n > 0) return count + 1000;  // a callback that lies
  return static_cast<DWORD>(n);
}

TEST_F(DeviceTest, DecoderEntryReadsThroughTheCallback) {
  std::string png = writeSamplePng();
  std::ifstream in(png, std::ios::binary);
  Reader reader{std::string((std::istreambuf_iterator<char>(in)), {})};
  HMODULE lib = LoadLibrary(u"IMGDECMP.DLL");
  ASSERT_NE(lib, nullptr);
  auto decompress = reinterpret_cast<HRESULT (*)(DecompressImageInfo*)>(GetProcAddress(lib, "DecompressImageIndirect"));
  ASSERT_NE(decompress, nullptr);
  uint8_t work[16] = {};  // a small work buffer: many reads
  HBITMAP bitmap = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // Filled by position, so the order has to follow the struct's fields. The result comes back
  // through &bitmap, and the address of reader travels as an LPARAM that readFromReader casts
  // back.
  DecompressImageInfo info{sizeof(DecompressImageInfo), work, sizeof work, 0, &bitmap, nullptr, 24,
                           reinterpret_cast<LPARAM>(&reader), dc, 100, 640, 480, readFromReader,
                           nullptr, CLR_INVALID};
  ASSERT_EQ(decompress(&info), S_OK);
  expectSample(bitmap, 0);
  DeleteObject(bitmap);
  // A callback that claims more bytes than the buffer holds is not trusted.
  Reader liar{reader.bytes, 0, true};
  info.user = reinterpret_cast<LPARAM>(&liar);
  // The result is not checked: the decode may fail, but it must come back without using the bytes
  // that were merely claimed.
  decompress(&info);
  DeleteObject(bitmap);
  info.scale = 50;
  EXPECT_EQ(decompress(&info), E_INVALIDARG);
  // A valid scale goes back first, so the next refusal can come only from the size, which is too
  // small for the struct.
  info.scale = 100;
  info.size = 8;
  EXPECT_EQ(decompress(&info), E_INVALIDARG);
  DeleteDC(dc);
  FreeLibrary(lib);
  std::remove(png.c_str());
}

TEST_F(DeviceTest, PicturesLargerThanTheLimitsAreShrunkToFit) {
  std::vector<uint8_t> rgb(100 * 40 * 3, 200);
  std::string path = tempFile("wide.png");
  ASSERT_TRUE(host::writeRgbPng(path, rgb.data(), 100, 40));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Asks for 16 bits a pixel within 50 x 50. The width needs a factor of 50 / 100 and the height
  // none, so both sides are halved, 100 x 40 becomes 50 x 20, and the shape is kept.
  HBITMAP b = decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 16, 50, 50);
  ASSERT_NE(b, nullptr);
  BITMAP info;
  GetObject(b, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 50);
  EXPECT_EQ(info.bmHeight, 20);
  EXPECT_EQ(info.bmBitsPixel, 16);
  DeleteObject(b);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace lvx_test_ui
