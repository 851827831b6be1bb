// The player's command line: any text parses into one of its three forms
// (a playlist being ".vxl", or ".m3u" / ".m3u8")
// with every piece fitting its buffer, nothing cut into another path, and
// every piece found where the form says.
#include <cstdint>
#include <cstdlib>

#include "app/command_line.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size % 2) --size;
  plat::WString text(reinterpret_cast<const char16_t*>(data), size / 2);
  app::ParsedCommandLine p = app::parseCommandLine(text);
  if (p.skinPath.size() >= app::kSkinChars || p.item.size() >= app::kItemChars ||
      p.playlistFile.size() >= app::kItemChars)
    std::abort();
  // Every kept piece is a piece of the text itself.
  for (const plat::WString* piece : {&p.skinPath, &p.item, &p.playlistFile})
    if (!piece->empty() && text.find(*piece) == plat::WString::npos) std::abort();
  switch (p.form) {
    case app::CommandLineForm::None:
      if (!text.empty()) std::abort();
      break;
    case app::CommandLineForm::SkinOverride:
      if (text.find(u"-ts") == plat::WString::npos) std::abort();
      if (!p.skinPath.empty() && p.skinPath.substr(p.skinPath.size() - 4) != u".vxs") std::abort();
      break;
    case app::CommandLineForm::Playlist:
      if (text.find(u"-ts") != plat::WString::npos) std::abort();
      if (!p.playlistFile.empty()) {
        // ".vxl" anywhere ends the name; without it an ".m3u" / ".m3u8" name.
        plat::WString lower = plat::wlower(p.playlistFile);
        bool vxl = lower.size() >= 4 && p.playlistFile.substr(p.playlistFile.size() - 4) == u".vxl";
        bool m3u = (lower.size() >= 4 && lower.substr(lower.size() - 4) == u".m3u") ||
                   (lower.size() >= 5 && lower.substr(lower.size() - 5) == u".m3u8");
        if (!vxl && !(m3u && text.find(u".vxl") == plat::WString::npos)) std::abort();
      }
      if (p.playlistFile.empty() && p.startIndex != 0) std::abort();
      break;
    case app::CommandLineForm::Item:
      if (p.item.empty() && p.tooLong.empty() && text.find(u"-ts") == plat::WString::npos) std::abort();
      break;
  }
  (void)app::isStreamPath(p.item);
  return 0;
}
