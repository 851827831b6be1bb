/*
 * Turns the offsets that the skin loader recorded, and the skin it produced, into a list of
 * warnings. findTraps runs the checks in the order of the element table and finishes with the
 * Files section and its two pictures. The section and key checks compare offsets into the report's
 * text, where a negative offset means not found. The rectangle checks work on the loaded numbers
 * and on picture sizes asked from the bitmaps. The helpers append to one shared vector, so the
 * order of the calls is the order of the warnings.
 */
#include "tools/lumivexor-skin-check/traps.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/gdi.h"
#include "platform/text.h"

namespace skin_check {
namespace {

// Positions in SectionFinding::keys. They must agree with the order in which the loader fills that
// array.
constexpr int kLeft = 0, kTop = 1, kPushedLeft = 4, kPushedTop = 5;
// In pixels. The warning about the screen spells out 176 x 220 as text, so change both together.
constexpr int32_t kScreenWidth = 176, kScreenHeight = 220;

int64_t lineOf(std::string_view text, int64_t offset) {
  return 1 + std::count(text.begin(), text.begin() + std::min<int64_t>(offset, text.size()), '\n');
}

// The line that holds `offset`, without its CR LF and surrounding blanks.
std::string_view lineAt(std::string_view text, size_t offset) {
  // The offset must not point at a line feed itself. With "ab\n[Files]\r\n" and offset 4, the line
  // feed at 2 gives start 3, the one at 11 gives the end, and trimming the CR leaves "[Files]".
  size_t start = text.rfind('\n', offset);
  start = start == std::string_view::npos ? 0 : start + 1;
  size_t end = text.find('\n', offset);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// A line that introduces the section: the name alone, or in brackets.
bool isHeader(std::string_view line, std::string_view name) {
  // Only one pair of brackets is removed and blanks inside them stay, so "[ Files ]" does not
  // match "Files". The comparison is case-sensitive.
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') line = line.substr(1, line.size() - 2);
  return line == name;
}

// The first header line of the section after `from`, or -1.
int64_t headerAfter(std::string_view text, std::string_view name, int64_t from) {
  // A hit inside a longer line fails isHeader and the search moves on by one character. from must
  // not be negative; findTraps passes on the marker only after checking that.
  for (size_t at = text.find(name, static_cast<size_t>(from)); at != std::string_view::npos;
       at = text.find(name, at + 1))
    if (isHeader(lineAt(text, at), name)) return static_cast<int64_t>(at);
  return -1;
}

// The name must be longer than the suffix, so "Button" alone does not count.
bool usesPushedLook(std::string_view name) {
  return name.size() > 6 && name.substr(name.size() - 6) == "Button";
}
bool hasRectangle(std::string_view name) { return name != "PlaylistView" && name != "MediaView"; }

// known tells a picture that is absent from one with a size. Without it, an absent picture would
// count as 0 x 0 and draw a warning for each sized element.
struct PictureSize {
  int32_t width = 0, height = 0;
  bool known = false;
};
PictureSize sizeOf(plat::HBITMAP bitmap) {
  PictureSize s;
  plat::BITMAP info{};
  if (bitmap && plat::GetObject(bitmap, sizeof info, &info) > 0) s = {info.bmWidth, info.bmHeight, true};
  return s;
}

// The 64-bit parameters keep left + width from overflowing when the skin holds values near the
// int32 limit. Touching the edge is allowed: 100 + 76 fits an area 176 wide, 101 + 76 does not.
bool within(int64_t left, int64_t top, int64_t width, int64_t height, int64_t areaWidth, int64_t areaHeight) {
  return left >= 0 && top >= 0 && width >= 0 && height >= 0 && left + width <= areaWidth &&
         top + height <= areaHeight;
}

// A missing section returns early because the later tests use f.name as an offset into the text.
// The other two warnings are independent and can both appear.
void checkSection(std::vector<std::string>& out, std::string_view text, std::string_view name,
                  const skin::SectionFinding& f, int64_t marker) {
  std::string n(name);
  if (f.name < 0) {
    out.push_back(n + ": missing (its name does not occur after [PocketPC]); it is all zero and never drawn");
    return;
  }
  if (!isHeader(lineAt(text, static_cast<size_t>(f.name)), name)) {
    int64_t header = headerAfter(text, name, marker);
    out.push_back(n + ": its name first occurs inside other text at line " + std::to_string(lineOf(text, f.name)) +
                  (header >= 0 ? ", before its section at line " + std::to_string(lineOf(text, header)) : "") +
                  "; the section is read from the first occurrence");
  }
  if (f.end < 0)
    out.push_back(n + ": no empty line follows its section (line " + std::to_string(lineOf(text, f.name)) +
                  "), so none of its keys is read");
}

// "Left=" is also the tail of "PushedLeft=". If the pushed key was found at 40 and the plain one
// at 46, six characters on, the plain search hit the inside of the pushed key. The hit must lie
// before the section's end to count.
void checkPushedOrder(std::vector<std::string>& out, std::string_view name, const skin::SectionFinding& f,
                      int plain, int pushed, const char* key) {
  bool inside = f.keys[plain] >= 0 && f.keys[pushed] >= 0 &&
                f.keys[plain] == f.keys[pushed] + static_cast<int64_t>(std::strlen("Pushed")) &&
                f.end >= 0 && f.keys[plain] < f.end;
  if (inside)
    out.push_back(std::string(name) + ": \"Pushed" + key + "=\" stands before \"" + key + "=\", so " + key +
                  " takes the pushed value; give \"" + key + "=\" first");
}

// Reports the first cause that applies. The cut is tested before the image, so a shortened path is
// named as the reason instead of a failed decode.
void checkPicture(std::vector<std::string>& out, const char* what, const char16_t* path, bool cut,
                  plat::HBITMAP image) {
  std::string p = plat::toUtf8(plat::wview(path, skin::kSkinPathChars));
  if (p.empty()) out.push_back(std::string("Files: no \"") + what + "=\" key");
  else if (cut) out.push_back(std::string(what) + " picture path is longer than 254 characters: " + p);
  else if (!image) out.push_back(std::string(what) + " picture cannot be opened or decoded: " + p);
}

}  // namespace

std::vector<std::string> findTraps(const skin::Skin& loaded, const skin::LoadReport& report) {
  std::vector<std::string> out;
  std::string_view text = report.text;
  // Without the marker one warning is enough; going on would add a missing-section warning for
  // each element.
  if (report.marker < 0) {
    out.push_back("no \"[PocketPC]\" in the file: nothing is read");
    return out;
  }
  PictureSize background = sizeOf(loaded.BackgroundImage), buttons = sizeOf(loaded.ButtonsImage);
  for (int i = 0; i < skin::kElementCount; ++i) {
    std::string_view name = skin::kElements[i].name;
    const skin::SectionFinding& f = report.elements[i];
    checkSection(out, text, name, f, report.marker);
    if (f.name < 0) continue;
    checkPushedOrder(out, name, f, kLeft, kPushedLeft, "Left");
    checkPushedOrder(out, name, f, kTop, kPushedTop, "Top");
    const skin::SkinElement& e = loaded.*skin::kElements[i].member;
    // An element with no width or height covers no pixels, so its position does not matter.
    if (!hasRectangle(name) || e.Width == 0 || e.Height == 0) continue;
    std::string n(name);
    if (!within(e.Left, e.Top, e.Width, e.Height, kScreenWidth, kScreenHeight))
      out.push_back(n + ": its rectangle lies outside the 176 x 220 screen");
    if (background.known && !within(e.Left, e.Top, e.Width, e.Height, background.width, background.height))
      out.push_back(n + ": its rectangle lies outside the Background picture");
    // The pushed look has its own corner but shares the element's width and height, and it is
    // measured against the Buttons picture.
    if (usesPushedLook(name) && buttons.known &&
        !within(e.PushedLeft, e.PushedTop, e.Width, e.Height, buttons.width, buttons.height))
      out.push_back(n + ": its pushed look lies outside the Buttons picture");
  }
  checkSection(out, text, "Files", report.files, report.marker);
  if (report.files.name >= 0) {
    checkPicture(out, "Background", loaded.BackgroundPath, loaded.BackgroundPathCut, loaded.BackgroundImage);
    checkPicture(out, "Buttons", loaded.ButtonsPath, loaded.ButtonsPathCut, loaded.ButtonsImage);
  }
  return out;
}

}  // namespace skin_check
