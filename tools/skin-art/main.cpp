// skin-art: draws the shipped skins and writes their ".vxs" files and
// pictures.
//   skin-art DIR          writes <name>.vxs, <name>-back.png and
//                         <name>-buttons.png for each skin into DIR
//   skin-art --check DIR  exits 1 unless DIR holds what the generator makes
//                         (the texts byte for byte, the pictures pixel for
//                         pixel)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "skins.h"

namespace {

// Binary mode leaves CR LF pairs as they are on disk, which the byte-for-byte comparison in main
// depends on. When the file can't be opened, the result is false and *out keeps its old content.
bool readFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Asks the decoder for 3 channels whatever the file holds, so its bytes line up with rgbBytes().
// Both a failed decode and a difference are reported here, and the caller just combines the
// results.
bool samePicture(const art::Canvas& made, const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!px) {
    std::fprintf(stderr, "skin-art: cannot decode %s\n", path.c_str());
    return false;
  }
  // A size mismatch has to stop the loop before its first step: px holds w * h * 3 bytes, and
  // indexing it by the size of want could run past its end.
  bool same = w == made.width() && h == made.height();
  std::vector<uint8_t> want = made.rgbBytes();
  for (size_t i = 0; same && i < want.size(); ++i) same = want[i] == px[i];
  stbi_image_free(px);
  if (!same) std::fprintf(stderr, "skin-art: %s differs from what the generator draws\n", path.c_str());
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: skin-art [--check] DIR\n");
    return 2;
  }
  // The directory is the last argument in both forms, with or without --check.
  std::string dir = std::string(argv[argc - 1]) + "/";
  bool ok = true;
  for (const art::SkinDesign& skin : {art::makeLumivexor(), art::makeDaylight()}) {
    std::string problem;
    std::string text = skin.vxsText(&problem);
    if (text.empty()) {
      std::fprintf(stderr, "skin-art: %s: %s\n", skin.name.c_str(), problem.c_str());
      return 1;
    }
    std::string vxs = dir + skin.name + ".vxs";
    if (check) {
      std::string have;
      if (!readFile(vxs, &have) || have != text) {
        std::fprintf(stderr, "skin-art: %s differs from what the generator writes\n", vxs.c_str());
        ok = false;
      }
      // The call stands to the left of "&& ok" so that it runs even after an earlier mismatch. One
      // check run therefore names each differing file of both skins.
      ok = samePicture(skin.background, dir + skin.backgroundFile()) && ok;
      ok = samePicture(skin.buttons, dir + skin.buttonsFile()) && ok;
      continue;
    }
    std::ofstream out(vxs, std::ios::binary);
    out << text;
    ok = out.good() && ok;
    ok = skin.background.writePng(dir + skin.backgroundFile()) && ok;
    ok = skin.buttons.writePng(dir + skin.buttonsFile()) && ok;
    if (!ok) std::fprintf(stderr, "skin-art: cannot write %s's files into %s\n", skin.name.c_str(), dir.c_str());
  }
  if (check && !ok) std::fprintf(stderr, "skin-art: run tools/skin-art/regenerate\n");
  return ok ? 0 : 1;
}
