// The skin loader on any skin text and picture: the input is the skin text,
// optionally followed by a NUL byte and the bytes of a picture, which is
// written beside the skin as "picture" (the seeds name it in their Files
// section). Whatever loads is then drawn and driven: the title, the bars
// under the stylus, the volume button and the picture layout, so values of
// any size go through the controls' arithmetic.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gdi.h"
#include "platform/text.h"
#include "skin/controls.h"
#include "skin/layout.h"
#include "skin/skin.h"
#include "skin/text.h"

namespace {

std::string folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/lvx-fuzz-skin-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
}

void drive(const skin::SkinElement& area) {
  auto x = static_cast<uint32_t>(static_cast<uint16_t>(area.Left + area.Width / 2));
  auto y = static_cast<uint32_t>(static_cast<uint16_t>(area.Top + area.Height / 2));
  skin::StylusDown(x, y);
  skin::StylusMove(x + 7, y + 7);
  skin::StylusUp(x + 7, y + 7);
  skin::StylusUp(x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static plat::HDC memory = [] {
    plat::HDC screen = plat::GetDC(nullptr);
    plat::HDC m = plat::CreateCompatibleDC(screen);
    plat::ReleaseDC(nullptr, screen);
    return m;
  }();
  skin::WindowLink& link = skin::windowLink();
  link.memoryDC = memory;
  link.playPauseButton = [] {};
  link.seekTo = [](int32_t percent) {
    if (percent < 0 || percent > 100) std::abort();
  };
  link.positionPercent = [] { return 100.0; };

  size_t text = 0;
  while (text < size && data[text] != 0) ++text;
  writeFile(folder() + "/skin.vxs", data, text);
  if (text < size) writeFile(folder() + "/picture", data + text + 1, size - text - 1);
  else unlink((folder() + "/picture").c_str());

  char16_t path[skin::kSkinPathChars] = {};
  plat::wcopy(path, plat::fromUtf8(folder() + "/skin.vxs"));
  skin::LoadSkin(path);

  skin::Skin& s = skin::theSkin;
  plat::wcopy(skin::title.titleText, u" A title to draw ");
  plat::HDC screen = plat::GetDC(nullptr);
  skin::DrawTitle(screen);
  plat::ReleaseDC(nullptr, screen);
  drive(s.SeekButton);
  drive(s.SeekArea);
  drive(s.VolumeButton);
  drive(s.VolumeArea);
  drive(s.InfoView);
  skin::PlaceVolumeButton();
  skin::FollowPlayback();
  skin::LayOutPicture(176, 144);
  if (skin::layout.originOffset.load() < 0) std::abort();
  return 0;
}
