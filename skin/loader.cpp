// Reading a skin file. The rules are those a skin author relies on: plain
// substring searches from "[PocketPC]", a section from its name to the first
// empty line (CR LF CR LF), each key found as its first occurrence at or
// after the section's name and used only when it starts before that end.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "skin/internal.h"
#include "skin/skin.h"

namespace skin {
namespace {

constexpr std::string_view kMarker = "[PocketPC]";
constexpr std::string_view kSectionEnd = "\r\n\r\n";
constexpr size_t kMaxSkinBytes = 16u << 20;  // far beyond any skin; more is not read
constexpr size_t kPictureUnits = kSkinPathChars - 1;

enum Key { kLeft, kTop, kWidth, kHeight, kPushedLeft, kPushedTop, kBigStep, kFont, kPointSize,
           kFontRed, kFontGreen, kFontBlue, kBackRed, kBackGreen, kBackBlue, kScrollText };

// The integer fields, by key.
int32_t SkinElement::* const kIntegerField[kKeyCount] = {
    &SkinElement::Left,    &SkinElement::Top,       &SkinElement::Width,    &SkinElement::Height,
    &SkinElement::PushedLeft, &SkinElement::PushedTop, &SkinElement::BigStep, nullptr,
    &SkinElement::PointSize, &SkinElement::FontRed,  &SkinElement::FontGreen, &SkinElement::FontBlue,
    &SkinElement::BackRed, &SkinElement::BackGreen, &SkinElement::BackBlue, nullptr,
};

int64_t find(std::string_view text, std::string_view what, int64_t from) {
  if (from < 0) return -1;
  size_t at = text.find(what, static_cast<size_t>(from));
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

// A decimal number right after the "=": white space skipped, a sign, digits
// up to the first non-digit; none gives 0.
int32_t integerAt(std::string_view text, size_t at) {
  size_t end = at;
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (end < text.size() && space(text[end])) ++end;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  std::u16string digits(text.begin() + static_cast<ptrdiff_t>(at), text.begin() + static_cast<ptrdiff_t>(end));
  return plat::wtoi(digits);
}

// Every character after the "=" up to the line's CR LF (or the text's end).
std::u16string textAt(std::string_view text, size_t at) {
  size_t end = text.find("\r\n", at);
  if (end == std::string_view::npos) end = text.size();
  return plat::fromAnsi(text.substr(at, end - at));
}

// Finds a section from `from`: its name and its end (-1 when no empty line
// follows), and every key's first occurrence at or after the name.
SectionFinding findSection(std::string_view text, std::string_view name, int64_t from,
                           const char* const* keys, int keyCount) {
  SectionFinding f;
  for (int64_t& k : f.keys) k = -1;
  f.name = find(text, name, from);
  if (f.name < 0) return f;
  f.end = find(text, kSectionEnd, f.name);
  for (int k = 0; k < keyCount; ++k) f.keys[k] = find(text, keys[k], f.name);
  return f;
}

bool keyUsed(const SectionFinding& f, int key) {
  return f.end >= 0 && f.keys[key] >= 0 && f.keys[key] < f.end;
}

void readElement(std::string_view text, const SectionFinding& f, SkinElement& e) {
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  if (f.name < 0) return;  // missing: all zero, StepSign 0 too
  for (int k = 0; k < kKeyCount; ++k) {
    if (!keyUsed(f, k)) continue;
    size_t value = static_cast<size_t>(f.keys[k]) + std::strlen(kElementKeys[k]);
    if (k == kFont) {
      std::u16string face = textAt(text, value);
      plat::wcopy(e.Font, detail::cutUnits(face, kFontChars - 1));
    } else if (k == kScrollText) {
      e.ScrollText = integerAt(text, value) != 0 ? 1 : 0;
    } else {
      e.*kIntegerField[k] = integerAt(text, value);
    }
  }
  e.Vertical = e.Height > e.Width ? 1 : 0;
  e.StepSign = e.BigStep > 0 ? 1 : -1;
}

// A picture path: the skin folder followed by the value, cut (and then never
// opened) when it does not fit.
void readPicture(std::string_view text, const SectionFinding& f, int key, std::u16string_view folder,
                 char16_t (&path)[kSkinPathChars], bool& cut) {
  if (!keyUsed(f, key)) return;  // not given: the previous skin's path stays
  static constexpr size_t kKeyLength[2] = {sizeof "Background=" - 1, sizeof "Buttons=" - 1};
  std::u16string whole(folder);
  whole += textAt(text, static_cast<size_t>(f.keys[key]) + kKeyLength[key]);
  std::u16string_view kept = detail::cutUnits(whole, kPictureUnits);
  plat::wcopy(path, kept);
  cut = kept.size() != whole.size();
}

void replaceImage(plat::HBITMAP& image, const char16_t* path, bool cut, const char* what = nullptr) {
  plat::HBITMAP fresh = (path[0] && !cut) ? ImageLoader(path) : nullptr;
  // A named picture that cannot be used is told once per load; the skin
  // goes on without it (its controls and texts are drawn over a fill).
  if (what && path[0] && !fresh) {
    plat::hostLog(std::string("[Skin] the ") + what + " picture " + plat::toUtf8(plat::WView(path)) +
                  (cut ? " has a path too long to open" : " could not be loaded"));
  }
  if (image) plat::DeleteObject(image);
  image = fresh;
}

bool readFile(const char16_t* path, std::string& text) {
  plat::File file;
  if (!file.open(plat::wview(path, kSkinPathChars))) return false;
  int64_t size = file.size();
  size_t want = size > 0 ? static_cast<size_t>(size) : 0;
  if (want > kMaxSkinBytes) want = kMaxSkinBytes;
  text.assign(want, '\0');
  text.resize(file.read(text.data(), want));
  // The loader works on the text as terminated text: a NUL byte ends it.
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return true;
}

void clearSkin() {
  for (const ElementName& e : kElements) std::memset(static_cast<void*>(&(theSkin.*e.member)), 0, sizeof(SkinElement));
  theSkin.BackgroundPath[0] = theSkin.ButtonsPath[0] = 0;
  theSkin.BackgroundPathCut = theSkin.ButtonsPathCut = false;
  replaceImage(theSkin.BackgroundImage, u"", false);
  replaceImage(theSkin.ButtonsImage, u"", false);
}

}  // namespace

std::u16string defaultSkinPath() {
  return plat::fromUtf8(plat::programDir()) + u"/Skins/Lumivexor.vxs";
}

bool LoadSkin(char16_t* path, LoadReport* report) {
  LoadReport local;
  LoadReport& r = report ? *report : local;
  r = LoadReport{};
  std::string& text = r.text;
  if (!readFile(path, text)) {
    // The default skin takes the named one's place, and its path the name's.
    std::u16string fallback = defaultSkinPath();
    bool fits = fallback.size() < static_cast<size_t>(kSkinPathChars);
    if (fits) plat::wcopy(path, kSkinPathChars, fallback);
    if (!fits || !readFile(path, text)) {
      // The host log goes to stderr as well: said once, in both places.
      plat::hostLog("[Skin] no skin could be opened (neither the named one nor " + plat::toUtf8(fallback) +
                    "); the player runs without one");
      clearSkin();
      return false;
    }
    r.usedDefault = true;
  }
  r.opened = true;

  std::u16string_view whole = plat::wview(path, kSkinPathChars);
  size_t slash = whole.find_last_of(u"\\/");
  std::u16string_view folder = slash == std::u16string_view::npos ? std::u16string_view{} : whole.substr(0, slash + 1);

  r.marker = find(text, kMarker, 0);
  for (int i = 0; i < kElementCount; ++i) {
    r.elements[i] = findSection(text, kElements[i].name, r.marker, kElementKeys, kKeyCount);
    readElement(text, r.elements[i], theSkin.*kElements[i].member);
  }
  static const char* const kFileKeys[2] = {"Background=", "Buttons="};
  r.files = findSection(text, "Files", r.marker, kFileKeys, 2);
  readPicture(text, r.files, 0, folder, theSkin.BackgroundPath, theSkin.BackgroundPathCut);
  readPicture(text, r.files, 1, folder, theSkin.ButtonsPath, theSkin.ButtonsPathCut);

  replaceImage(theSkin.BackgroundImage, theSkin.BackgroundPath, theSkin.BackgroundPathCut, "Background");
  replaceImage(theSkin.ButtonsImage, theSkin.ButtonsPath, theSkin.ButtonsPathCut, "Buttons");
  return true;
}

}  // namespace skin
