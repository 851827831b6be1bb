/*
 * Turns a SkinDesign into the text of its ".vxs" file and refuses to return a text that would be
 * misread by a loader that searches for bare names. Elements may be added in any order, because
 * vxsText walks kElementNames and writes one section for each name through section and key. It
 * then searches the finished text the way the loader does and compares where each name first turns
 * up with where its section starts. On failure the text is empty and *problem holds the reason, so
 * callers test for an empty result.
 */
#include "skin_file.h"

namespace art {

const std::vector<std::string> kElementNames = {
    "ViewPort",     "StopButton",     "NextButton",       "PrevButton",   "PlayButton",
    "FFWDButton",   "InfoView",       "SeekArea",         "SeekButton",   "VolumeArea",
    "VolumeButton", "RotateButton",   "FullScreenButton", "EQButton",     "RepeatButton",
    "MuteButton",   "OpenButton",     "PlaylistButton",   "Time",         "PlaylistView",
    "MediaView"};

// The reference points into the elements vector, so the next add may leave it dangling. Finish
// setting one element before adding another.
Element& SkinDesign::add(const std::string& element) {
  elements.push_back(Element{});
  elements.back().name = element;
  return elements.back();
}

namespace {

const char* const kCrLf = "\r\n";

void key(std::string& out, const char* name, int value) {
  out += name;
  out += std::to_string(value);
  out += kCrLf;
}

void key(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += value;
  out += kCrLf;
}

void section(std::string& out, const Element& e) {
  out += "[" + e.name + "]" + kCrLf;
  // The loader finds "Left=" inside "PushedLeft=" and "Top=" inside
  // "PushedTop=", so the plain keys always come first.
  if (e.rect) {
    key(out, "Left=", e.left);
    key(out, "Top=", e.top);
    key(out, "Width=", e.width);
    key(out, "Height=", e.height);
  }
  if (e.pushed) {
    key(out, "PushedLeft=", e.pushedLeft);
    key(out, "PushedTop=", e.pushedTop);
  }
  // Zero stands for "not given" here, whereas ScrollText has its own flag because 0 is a value
  // that a skin does write.
  if (e.bigStep != 0) key(out, "BigStep=", e.bigStep);
  if (!e.font.empty()) {
    key(out, "Font=", e.font);
    key(out, "PointSize=", e.pointSize);
  }
  if (e.textColour) {
    key(out, "FontRed=", e.fontRgb.r);
    key(out, "FontGreen=", e.fontRgb.g);
    key(out, "FontBlue=", e.fontRgb.b);
  }
  if (e.backColour) {
    key(out, "BackRed=", e.backRgb.r);
    key(out, "BackGreen=", e.backRgb.g);
    key(out, "BackBlue=", e.backRgb.b);
  }
  if (e.scroll) key(out, "ScrollText=", e.scrollText);
  out += kCrLf;  // every section, the last one too, ends in an empty line
}

}  // namespace

std::string SkinDesign::vxsText(std::string* problem) const {
  const std::string marker = "[PocketPC]";
  std::string out = about + kCrLf + kCrLf + marker + kCrLf + kCrLf;
  out += std::string("[Files]") + kCrLf;
  key(out, "Background=", backgroundFile());
  key(out, "Buttons=", buttonsFile());
  out += kCrLf;
  for (const std::string& wanted : kElementNames) {
    const Element* found = nullptr;
    // There is no break, so if a name was added twice the later element is the one written.
    for (const Element& e : elements)
      if (e.name == wanted) found = &e;
    if (!found) {
      *problem = "no " + wanted + " element";
      return {};
    }
    section(out, *found);
  }
  // What the loader will see: each name found first at its own section.
  size_t start = out.find(marker);
  // The search below starts at the first marker. A marker inside the about line would move that
  // start into free text, so such a line is rejected.
  if (about.find(marker) != std::string::npos) {
    *problem = "the marker occurs in the leading line";
    return {};
  }
  for (const std::string& element : kElementNames) {
    // Every section was written above, so the search finds something, and the marker in front
    // keeps at - 1 in range. A skin called "Time" would fail here: "Background=Time-back.png"
    // comes before "[Time]", and the characters around the first hit are "=" and "-" instead of
    // the brackets.
    size_t at = out.find(element, start);
    if (out.compare(at - 1, element.size() + 2, "[" + element + "]") != 0) {
      *problem = element + " occurs before its section";
      return {};
    }
  }
  if (out.find("Files", start) != out.find("[Files]", start) + 1) {
    *problem = "Files occurs before its section";
    return {};
  }
  return out;
}

}  // namespace art
