// Writes registry fragments that bind RIFF codes to the bundled libavcodec
// plug-ins, from libavformat's own RIFF tables and the decoders the
// installed libavcodec has:
//
//   riff-registry video OUT FAMILY...   every FourCC whose codec is one of
//                                       the families: "fourcc"="avcvideo-FAMILY.dll"
//   riff-registry audio OUT LIBRARY     every tag the AVI reader hands with
//                                       its wave format whose codec libavcodec
//                                       decodes: "tag"="LIBRARY"
//
// libavformat keeps its tables opaque, so the video table is read by asking
// it for every FourCC of capital letters and digits (it matches FourCCs
// without regard to case, and registry keys are lower case).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "media/avi/wave_format_tags.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

bool decodable(AVCodecID id) { return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr; }

std::string videoFragment(const std::set<std::string>& families) {
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int n = sizeof kChars - 1;
  std::map<std::string, std::string> entries;  // lower-case FourCC -> family
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) {
          const unsigned tag = unsigned(uint8_t(kChars[a])) | unsigned(uint8_t(kChars[b])) << 8 |
                               unsigned(uint8_t(kChars[c])) << 16 | unsigned(uint8_t(kChars[d])) << 24;
          const AVCodecID id = av_codec_get_id(tables, tag);
          if (id == AV_CODEC_ID_NONE) continue;
          const std::string family = avcodec_get_name(id);
          if (!families.count(family) || !decodable(id)) continue;
          std::string key{char(std::tolower(kChars[a])), char(std::tolower(kChars[b])),
                          char(std::tolower(kChars[c])), char(std::tolower(kChars[d]))};
          entries.emplace(key, family);
        }
  std::string out = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\video]\n";
  for (const auto& [key, family] : entries) out += "\"" + key + "\"=\"avcvideo-" + family + ".dll\"\n";
  return out;
}

std::string audioFragment(const std::string& library) {
  const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
  std::string out = "[HKEY_LOCAL_MACHINE\\software\\Lumivexor\\plugins\\audio]\n";
  for (int32_t tag : media::avi::kWaveFormatTags) {
    if (decodable(av_codec_get_id(tables, static_cast<unsigned>(tag)))) out += "\"" + std::to_string(tag) + "\"=\"" + library + "\"\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s video OUT FAMILY... | audio OUT LIBRARY\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  std::string text;
  if (kind == "video") {
    text = videoFragment(std::set<std::string>(argv + 3, argv + argc));
  } else if (kind == "audio" && argc == 4) {
    text = audioFragment(argv[3]);
  } else {
    std::fprintf(stderr, "%s: unknown kind %s\n", argv[0], argv[1]);
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  return out.good() ? 0 : 1;
}
