// tools/lumivexor-skin-check run as a program: quiet on the shipped skins,
// one warning for each trap of the reading rules in a table of broken skins.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <string>

#include "skin/skin.h"
#include "tests/skin/skin_fixture.h"
#include "tests/support/temp_home.h"

namespace skin_test {
namespace {

struct Outcome {
  // It stays -1 when the program could not be started or did not end by a normal exit, which no
  // expected value in these tests matches. The checks use 0 for no warnings, 1 for warnings and 2
  // for a skin that cannot be opened.
  int status = -1;
  std::string out;
};

Outcome runCheck(const std::string& arguments, bool withStderr = true) {
  // The arguments go to the shell as they stand, so one string can carry several of them, but a
  // path in it must not contain spaces. Sending stderr to the same pipe lets a test search both
  // streams at once.
  std::string command = std::string(LVX_SKIN_CHECK) + " " + arguments + (withStderr ? " 2>&1" : " 2>/dev/null");
  Outcome r;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    // The pipe is closed only after fread has returned 0; closing it earlier could end the program
    // in the middle of its output and change its status.
    int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return r;
}

int warnings(const std::string& out) {
  int n = 0;
  // Each search starts one character after the last hit, so the same hit is not counted twice.
  for (size_t at = out.find("warning: "); at != std::string::npos; at = out.find("warning: ", at + 1)) ++n;
  return n;
}

// A skin with every element in its own 10 x 10 square, both pictures 176 x 220.
std::string goodSkin() {
  std::string s = "A test skin\r\n\r\n[PocketPC]\r\n\r\n[Files]\r\nBackground=back.bmp\r\nButtons=buttons.bmp\r\n\r\n";
  for (int i = 0; i < skin::kElementCount; ++i) {
    // Elements stand in rows of eight, 20 pixels apart: number 1 is at (21, 1), number 8 at (1,
    // 21) and number 20 at (81, 41). The largest left is 141, so a square ends at 151 at most and
    // stays inside the 176 x 220 pictures and screen.
    std::string left = std::to_string(1 + (i % 8) * 20), top = std::to_string(1 + (i / 8) * 20);
    // Left and Top are written before their pushed forms, and an empty line closes each section,
    // the last one included, so the base text sets off none of the traps by itself.
    s += std::string("[") + skin::kElements[i].name + "]\r\nLeft=" + left + "\r\nTop=" + top +
         "\r\nWidth=10\r\nHeight=10\r\nPushedLeft=" + left + "\r\nPushedTop=" + top + "\r\n\r\n";
  }
  return s;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  // If the text to replace is not there, the row would silently test the unchanged skin, so that
  // counts as a failure. Only the first occurrence is replaced.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The tool runs as its own process, so this fixture needs only files and no test window. The
// pictures lie beside the skin file because their names are joined to its folder.
class SkinCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bmp = bmpFile(176, 220, [](int x, int y) { return plat::RGB(x, y, 0); });
    home_.write("skin/back.bmp", bmp);
    home_.write("skin/buttons.bmp", bmp);
  }
  std::string write(const std::string& text) { return home_.write("skin/test.vxs", text); }
  lvx::test::TempHome home_;
};

TEST_F(SkinCheck, TheShippedSkinsAreClean) {
  for (const char* name : {"Lumivexor.vxs", "Daylight.vxs"}) {
    Outcome r = runCheck(std::string(LVX_PROGRAM_FOLDER) + "/Skins/" + name);
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
    EXPECT_EQ(warnings(r.out), 0) << r.out;
    // No warnings alone would not show that the pictures were looked at; this text does.
    EXPECT_NE(r.out.find("(decoded)"), std::string::npos);
  }
}

TEST_F(SkinCheck, AGoodSkinIsCleanAndListsEveryElement) {
  Outcome r = runCheck(write(goodSkin()));
  EXPECT_EQ(r.status, 0) << r.out;
  // The space after the name keeps a longer word that merely starts with it from counting as a
  // match.
  for (const skin::ElementName& e : skin::kElements) EXPECT_NE(r.out.find(std::string(e.name) + " "), std::string::npos);
}

TEST_F(SkinCheck, EachTrapIsNamed) {
  const std::string good = goodSkin();
  // Each row breaks the good skin in one place. Cutting the last two characters removes the final
  // empty line. Moving StopButton's pushed look to 171 makes it end at 181, past the 176 pixel
  // picture. Naming test.vxs as the picture points at the skin file itself, which exists but is no
  // image.
  const struct {
    const char* what;
    std::string text;
    const char* warning;
  } cases[] = {
      {"PushedLeft before Left", replaced(good, "[StopButton]\r\nLeft=21", "[StopButton]\r\nPushedLeft=21\r\nLeft=21"),
       "StopButton: \"PushedLeft=\" stands before \"Left=\""},
      {"PushedTop before Top", replaced(good, "[NextButton]\r\nLeft=41\r\nTop=1", "[NextButton]\r\nLeft=41\r\nPushedTop=1\r\nTop=1"),
       "NextButton: \"PushedTop=\" stands before \"Top=\""},
      {"a name earlier than its section", replaced(good, "[InfoView]\r\n", "[InfoView]\r\nFont=Times\r\n"),
       "Time: its name first occurs inside other text at line"},
      {"no empty line after the last section", good.substr(0, good.size() - 2), "MediaView: no empty line follows"},
      {"a missing element", replaced(good, "[EQButton]", "[Equaliser]"), "EQButton: missing"},
      {"a picture that does not decode", replaced(good, "Buttons=buttons.bmp", "Buttons=test.vxs"),
       "Buttons picture cannot be opened or decoded"},
      {"a missing picture", replaced(good, "Background=back.bmp", "Background=none.png"),
       "Background picture cannot be opened or decoded"},
      {"outside the screen", replaced(good, "[ViewPort]\r\nLeft=1", "[ViewPort]\r\nLeft=170"),
       "ViewPort: its rectangle lies outside the 176 x 220 screen"},
      {"outside its picture", replaced(good, "PushedLeft=21\r\nPushedTop=1", "PushedLeft=171\r\nPushedTop=1"),
       "StopButton: its pushed look lies outside the Buttons picture"},
      {"no [PocketPC]", replaced(good, "[PocketPC]", "[Smartphone]"), "no \"[PocketPC]\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = runCheck(write(c.text));
    EXPECT_EQ(r.status, 1) << r.out;
    // Only the start of the expected message is looked for, and other warnings may stand beside
    // it, since one change can have several effects.
    EXPECT_NE(r.out.find(std::string("warning: ") + c.warning), std::string::npos) << r.out;
  }
}

TEST_F(SkinCheck, JsonCarriesTheWholeRecord) {
  std::string path = write(replaced(goodSkin(), "[Time]\r\n", "[Time]\r\nFont=Deja \"Sans\"\r\nBigStep=-4\r\n"));
  // stderr is dropped here so that the captured text is the JSON alone, whose first character is
  // checked below.
  Outcome r = runCheck("--json " + path, false);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_NE(r.out.find("\"BackgroundPath\": \"" + home_.path() + "/skin/back.bmp\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Font\": \"Deja \\\"Sans\\\"\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"BigStep\": -4, "), std::string::npos);
  size_t elements = 0;
  // StepSign is written once for each element, so counting its key counts the records: 21, with no
  // element left out.
  for (size_t at = r.out.find("\"StepSign\""); at != std::string::npos; at = r.out.find("\"StepSign\"", at + 1)) ++elements;
  EXPECT_EQ(elements, 21u);
}

TEST_F(SkinCheck, AFileThatDoesNotOpenIsAnErrorNotTheDefaultSkin) {
  Outcome r = runCheck(home_.path() + "/none.vxs");
  // LoadSkin would turn to the default skin here. The tool must report the file it was asked
  // about, so it ends with 2; a call without a file does the same.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("cannot be opened"), std::string::npos);
  EXPECT_EQ(runCheck("").status, 2);
}

}  // namespace
}  // namespace skin_test
