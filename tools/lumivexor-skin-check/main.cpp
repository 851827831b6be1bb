// lumivexor-skin-check [--json] FILE.vxs
//
// Loads a skin with the player's own loader and prints what it found for
// every element, then one warning for each trap of the reading rules the
// file falls into. --json prints the loaded Skin record instead (warnings
// then go to stderr). Exit status: 0 clean, 1 warned, 2 the file could not
// be read or the command line was wrong.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "skin/skin.h"
#include "tools/lumivexor-skin-check/traps.h"

namespace {

constexpr const char* kUsage =
    "usage: lumivexor-skin-check [--json] FILE.vxs\n"
    "Loads a skin as the player does, prints every element it found and warns about\n"
    "the traps of the skin reading rules. Exit status 1 when it warned.\n";

std::string quoted(std::u16string_view text) {
  std::string out = "\"";
  for (char c : plat::toUtf8(text)) {
    // Where plain char is signed, UTF-8 bytes from 0x80 up are negative and would pass the < 0x20
    // test below, so the comparison uses the unsigned value.
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Pairs a printed name with a pointer to member, so that one loop can print the integer fields of
// an element.
struct Field {
  const char* name;
  int32_t skin::SkinElement::*member;
};
// The order here is the order of the keys in the JSON output. Font and ScrollText are not in the
// table; printJson writes them itself after the loop.
constexpr Field kFields[] = {
    {"Top", &skin::SkinElement::Top},           {"Left", &skin::SkinElement::Left},
    {"Width", &skin::SkinElement::Width},       {"Height", &skin::SkinElement::Height},
    {"PushedTop", &skin::SkinElement::PushedTop}, {"PushedLeft", &skin::SkinElement::PushedLeft},
    {"Vertical", &skin::SkinElement::Vertical}, {"Pushed", &skin::SkinElement::Pushed},
    {"StepSign", &skin::SkinElement::StepSign}, {"BigStep", &skin::SkinElement::BigStep},
    {"PointSize", &skin::SkinElement::PointSize}, {"FontRed", &skin::SkinElement::FontRed},
    {"FontGreen", &skin::SkinElement::FontGreen}, {"FontBlue", &skin::SkinElement::FontBlue},
    {"BackRed", &skin::SkinElement::BackRed},   {"BackGreen", &skin::SkinElement::BackGreen},
    {"BackBlue", &skin::SkinElement::BackBlue},
};

void printJson(const skin::Skin& s) {
  std::printf("{\n  \"BackgroundPath\": %s,\n  \"ButtonsPath\": %s,\n  \"elements\": {\n",
              quoted(plat::wview(s.BackgroundPath)).c_str(), quoted(plat::wview(s.ButtonsPath)).c_str());
  for (int i = 0; i < skin::kElementCount; ++i) {
    const skin::SkinElement& e = s.*skin::kElements[i].member;
    std::printf("    \"%s\": {", skin::kElements[i].name);
    // Each field ends with a comma without a check for the last one, because Font and ScrollText
    // always follow.
    for (const Field& f : kFields) std::printf("\"%s\": %d, ", f.name, e.*f.member);
    std::printf("\"Font\": %s, \"ScrollText\": %d}%s\n", quoted(plat::wview(e.Font)).c_str(), e.ScrollText,
                i + 1 < skin::kElementCount ? "," : "");
  }
  std::printf("  }\n}\n");
}

// Prints the two pictures and then one line per element. A picture counts as decoded when the
// loader left an image handle in the skin.
void printText(const skin::Skin& s) {
  std::printf("Background: %s (%s)\n", plat::toUtf8(plat::wview(s.BackgroundPath)).c_str(),
              s.BackgroundImage ? "decoded" : "absent");
  std::printf("Buttons: %s (%s)\n", plat::toUtf8(plat::wview(s.ButtonsPath)).c_str(),
              s.ButtonsImage ? "decoded" : "absent");
  for (int i = 0; i < skin::kElementCount; ++i) {
    const skin::SkinElement& e = s.*skin::kElements[i].member;
    std::printf("%-16s Left=%d Top=%d Width=%d Height=%d PushedLeft=%d PushedTop=%d BigStep=%d StepSign=%d "
                "Vertical=%d Font=%s PointSize=%d Font colour=%d,%d,%d Back colour=%d,%d,%d ScrollText=%d\n",
                skin::kElements[i].name, e.Left, e.Top, e.Width, e.Height, e.PushedLeft, e.PushedTop, e.BigStep,
                e.StepSign, e.Vertical, quoted(plat::wview(e.Font)).c_str(), e.PointSize, e.FontRed, e.FontGreen,
                e.FontBlue, e.BackRed, e.BackGreen, e.BackBlue, e.ScrollText);
  }
}

}  // namespace

// Arguments are handled from left to right and the first decisive one wins: help exits with 0 at
// once, while a second file name or an unknown option exits with 2.
int main(int argc, char** argv) {
  bool json = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!file) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::u16string name = plat::fromUtf8(file);
  // The length is counted in UTF-16 units, not in the bytes of the argument. A name of exactly
  // kSkinPathChars units is refused too, since the buffer needs one for the terminating zero.
  if (name.size() >= static_cast<size_t>(skin::kSkinPathChars)) {
    std::fprintf(stderr, "lumivexor-skin-check: %s: the path is longer than the player takes (254 characters)\n", file);
    return 2;
  }
  char16_t path[skin::kSkinPathChars] = {};
  plat::wcopy(path, name);
  // Filled by LoadSkin and read again by findTraps below, so it has to live until the warnings are
  // made.
  skin::LoadReport report;
  // The player would fall back to its default skin; the checker says so instead.
  if (!skin::LoadSkin(path, &report) || report.usedDefault) {
    std::fprintf(stderr, "lumivexor-skin-check: %s: cannot be opened\n", file);
    return 2;
  }
  // The loader leaves its result in the global theSkin, so this may run only after the load above
  // has succeeded.
  if (json) printJson(skin::theSkin);
  else printText(skin::theSkin);
  std::vector<std::string> traps = skin_check::findTraps(skin::theSkin, report);
  // With --json the warnings go to stderr so that stdout holds nothing but the JSON object.
  for (const std::string& t : traps) std::fprintf(json ? stderr : stdout, "warning: %s\n", t.c_str());
  return traps.empty() ? 0 : 1;
}
