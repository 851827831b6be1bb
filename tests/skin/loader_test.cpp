// The skin loader against small skin texts: the reading rules, the picture
// paths, the default skin and the limits of the fixed buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/host_internal.h"
#include "platform/text.h"
#include "tests/skin/skin_fixture.h"

namespace skin_test {
namespace {

using skin::SkinElement;
using skin::theSkin;

// Lines joined with CR LF, each line ended by one.
std::string crlf(std::initializer_list<std::string> lines) {
  std::string out;
  // An empty string as the last item is what makes an empty line: {"Left=10", ""} gives
  // "Left=10\r\n\r\n", while {"Left=10"} gives "Left=10\r\n" and no empty line. The loader cases
  // below depend on this difference, since a section is closed by an empty line.
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// gtest builds a new fixture for each test, so the home folder, the buffer and the report start
// fresh. theSkin is global: SetUp resets it between tests, but two loads inside one test act on
// the same record, and several tests use that to see what a later load keeps or drops.
class LoaderTest : public SkinTest {
 protected:
  // Writes the skin text below the temporary home and loads it.
  bool load(const std::string& text, const std::string& name = "Skins/Dark/test.vxs") {
    path_ = home_.write(name, text);
    // LoadSkin gets a writable buffer, not a constant path, because it puts the default skin's
    // path there when the named one does not open.
    plat::wcopy(buffer_, plat::fromUtf8(path_));
    return skin::LoadSkin(buffer_, &report_);
  }
  lvx::test::TempHome home_;
  std::string path_;
  // The size counts the ending zero, so a path of at most kSkinPathChars - 1 units fits.
  char16_t buffer_[skin::kSkinPathChars] = {};
  skin::LoadReport report_;
};

struct FieldCase {
  const char* what;
  std::string text;
  // A pointer to member lets one loop check a different field in each row; it is applied to
  // theSkin.PlayButton, so a row about another element can only show what PlayButton looks like
  // without its section.
  int32_t SkinElement::*field;
  int32_t expected;
};

TEST_F(LoaderTest, ReadsIntegerKeysByTheReadingRules) {
  const std::string head = "[PocketPC]\r\n";
  // Keys are found by searching for their text, and "PushedLeft=" contains "Left=". With
  // PushedLeft=40 first, the search for "Left=" stops inside it and reads 40; with Left=10 first
  // it reads 10. The StepSign rows separate two kinds of absence: a section that is found but has
  // no BigStep gives -1, a section that is not found gives 0.
  const FieldCase cases[] = {
      {"PushedLeft before Left gives Left the pushed value",
       head + crlf({"[PlayButton]", "PushedLeft=40", "Left=10", ""}), &SkinElement::Left, 40},
      {"... and PushedLeft its own", head + crlf({"[PlayButton]", "PushedLeft=40", "Left=10", ""}),
       &SkinElement::PushedLeft, 40},
      {"Left before PushedLeft reads both", head + crlf({"[PlayButton]", "Left=10", "PushedLeft=40", ""}),
       &SkinElement::Left, 10},
      {"a section at the end without an empty line reads no keys",
       head + crlf({"[PlayButton]", "Left=10"}), &SkinElement::Left, 0},
      {"... with one trailing empty line it reads them", head + crlf({"[PlayButton]", "Left=10", ""}),
       &SkinElement::Left, 10},
      {"BigStep -5 gives StepSign -1", head + crlf({"[PlayButton]", "BigStep=-5", ""}),
       &SkinElement::StepSign, -1},
      {"BigStep 5 gives StepSign 1", head + crlf({"[PlayButton]", "BigStep=5", ""}), &SkinElement::StepSign, 1},
      {"a missing BigStep gives StepSign -1", head + crlf({"[PlayButton]", "Left=1", ""}),
       &SkinElement::StepSign, -1},
      {"a section without an empty line still gets StepSign -1", head + "[PlayButton]\r\nLeft=1",
       &SkinElement::StepSign, -1},
      {"a missing element has StepSign 0", head + crlf({"[StopButton]", "Left=1", ""}), &SkinElement::StepSign, 0},
      {"20 x 20 is horizontal", head + crlf({"[PlayButton]", "Width=20", "Height=20", ""}), &SkinElement::Vertical, 0},
      {"20 x 21 is vertical", head + crlf({"[PlayButton]", "Width=20", "Height=21", ""}), &SkinElement::Vertical, 1},
      {"two spaces before 12px read 12", head + crlf({"[PlayButton]", "Left=  12px", ""}), &SkinElement::Left, 12},
      {"-3 reads -3", head + crlf({"[PlayButton]", "Left=-3", ""}), &SkinElement::Left, -3},
      {"letters read 0", head + crlf({"[PlayButton]", "Left=px12", ""}), &SkinElement::Left, 0},
      {"a key after the empty line belongs to no section",
       head + crlf({"[PlayButton]", "Top=2", "", "Left=9", ""}), &SkinElement::Left, 0},
      {"the name needs no brackets and the line is not examined",
       head + crlf({"xx PlayButton yy", "Left=7", ""}), &SkinElement::Left, 7},
      {"text before [PocketPC] is ignored",
       crlf({"[Other]", "[PlayButton]", "Left=1", ""}) + head + crlf({"[PlayButton]", "Left=2", ""}),
       &SkinElement::Left, 2},
      {"without [PocketPC] nothing is found", crlf({"[PlayButton]", "Left=2", ""}), &SkinElement::Left, 0},
      {"a NUL byte ends the text", head + std::string("\0", 1) + crlf({"[PlayButton]", "Left=2", ""}),
       &SkinElement::Left, 0},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT rather than EXPECT, because after a failed load the field would not come from this
    // row's text.
    ASSERT_TRUE(load(c.text));
    EXPECT_EQ(theSkin.PlayButton.*c.field, c.expected);
  }
}

TEST_F(LoaderTest, ScrollTextIsAFlag) {
  // The value is read as a number and reduced to 0 or 1: 7 and -1 are not zero and give 1, while
  // "abc" reads as 0.
  const std::pair<const char*, uint8_t> cases[] = {{"7", 1}, {"abc", 0}, {"0", 0}, {"-1", 1}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(load(crlf({"[PocketPC]", "[InfoView]", std::string("ScrollText=") + value, ""})));
    EXPECT_EQ(theSkin.InfoView.ScrollText, expected);
  }
}

TEST_F(LoaderTest, AMissingElementIsAllZero) {
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[PlayButton]", "Left=3", ""})));
  SkinElement zero{};
  // Comparing the whole record as bytes catches a value left in any field, including ones added
  // later. The PlayButton check after it shows that the text really was read.
  EXPECT_EQ(std::memcmp(&theSkin.StopButton, &zero, sizeof zero), 0);
  EXPECT_EQ(theSkin.PlayButton.Left, 3);
}

TEST_F(LoaderTest, EveryKeyLandsInItsField) {
  // The numeric keys up to BackBlue have values that differ from each other, so two swapped fields
  // would show. Left and Top must stand before PushedLeft and PushedTop here, or the search for
  // the shorter name would find the longer one.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Time]", "Left=1", "Top=2", "Width=3", "Height=4", "PushedLeft=5",
                         "PushedTop=6", "BigStep=7", "Font=Deja Vu", "PointSize=8", "FontRed=9", "FontGreen=10",
                         "FontBlue=11", "BackRed=12", "BackGreen=13", "BackBlue=14", "ScrollText=1", ""})));
  const SkinElement& t = theSkin.Time;
  EXPECT_EQ(t.Left, 1);
  EXPECT_EQ(t.Top, 2);
  EXPECT_EQ(t.Width, 3);
  EXPECT_EQ(t.Height, 4);
  EXPECT_EQ(t.PushedLeft, 5);
  EXPECT_EQ(t.PushedTop, 6);
  EXPECT_EQ(t.BigStep, 7);
  EXPECT_EQ(plat::WString(t.Font), u"Deja Vu");
  EXPECT_EQ(t.PointSize, 8);
  EXPECT_EQ(t.FontRed, 9);
  EXPECT_EQ(t.FontGreen, 10);
  EXPECT_EQ(t.FontBlue, 11);
  EXPECT_EQ(t.BackRed, 12);
  EXPECT_EQ(t.BackGreen, 13);
  EXPECT_EQ(t.BackBlue, 14);
  EXPECT_EQ(t.ScrollText, 1);
  // No key sets these last two. Vertical is 1 because the height 4 is greater than the width 3,
  // and StepSign is 1 because BigStep 7 is positive.
  EXPECT_EQ(t.Vertical, 1);
  EXPECT_EQ(t.StepSign, 1);
}

TEST_F(LoaderTest, AFontNameKeepsItsTrailingSpaceAndIsReadAsAnsiText) {
  // The single byte E9 is not valid UTF-8 and is taken as Windows-1252; further down the bytes C3
  // A9 are valid UTF-8. Both spellings must end as the same one unit, U+00E9. The space after
  // "Sans" must survive because the value runs to the end of its line.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[InfoView]", "Font=Sans ", "", "[Time]", "Font=Caf\xe9", ""})));
  EXPECT_EQ(plat::WString(theSkin.InfoView.Font), u"Sans ");
  EXPECT_EQ(plat::WString(theSkin.Time.Font), u"Caf\u00e9");  // Windows-1252
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Time]", "Font=Caf\xc3\xa9", ""})));
  EXPECT_EQ(plat::WString(theSkin.Time.Font), u"Caf\u00e9");  // UTF-8
}

TEST_F(LoaderTest, ALongFontNameIsCutAt99UnitsWithoutSplittingAPair) {
  std::string name(98, 'a');
  name += "\xf0\x9f\x8e\xb5";  // U+1F3B5, two UTF-16 units: units 99 and 100
  // After 98 letters one unit of room is left, but the symbol needs two. Half a pair would not be
  // valid text, so the whole symbol is dropped and 98 units remain.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Time]", "Font=" + name, ""})));
  EXPECT_EQ(plat::WString(theSkin.Time.Font), std::u16string(98, u'a'));
  // With no pair at the boundary the name fills the room completely: 150 letters are cut to 99.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Time]", "Font=" + std::string(150, 'b'), ""})));
  EXPECT_EQ(plat::WString(theSkin.Time.Font), std::u16string(99, u'b'));
}

TEST_F(LoaderTest, TimeInsideAnEarlierFontNameStartsTheTimeElementThere) {
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[InfoView]", "Left=5", "Font=Times New Roman", "", "[Time]", "Left=100",
                         ""})));
  EXPECT_EQ(theSkin.InfoView.Left, 5);
  // "Time" first occurs inside the font name: the Time section starts there,
  // its "Left=" is the next one (100, below) but ends at InfoView's end...
  EXPECT_EQ(report_.elements[18].name, static_cast<int64_t>(report_.text.find("Times")));
  // ...so the Left= found lies after that end and is not used.
  EXPECT_EQ(theSkin.Time.Left, 0);
  // StepSign -1 and not 0 shows that the loader counts the Time element as found, even though none
  // of its keys were used.
  EXPECT_EQ(theSkin.Time.StepSign, -1);
}

TEST_F(LoaderTest, PicturePathsAreJoinedToTheSkinFolderAndKeptWhenNotGiven) {
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Files]", "Background=back.bmp", "Buttons=buttons.bmp", ""})));
  // Picture names are relative to the folder of the skin file itself, not to the program folder or
  // the home folder.
  std::u16string folder = plat::fromUtf8(home_.path() + "/Skins/Dark/");
  EXPECT_EQ(plat::WString(theSkin.BackgroundPath), folder + u"back.bmp");
  EXPECT_EQ(plat::WString(theSkin.ButtonsPath), folder + u"buttons.bmp");
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Files]", "Background=other.bmp", ""}), "Skins/Light/second.vxs"));
  EXPECT_EQ(plat::WString(theSkin.BackgroundPath), plat::fromUtf8(home_.path() + "/Skins/Light/other.bmp"));
  // The second skin does not name a Buttons picture, so the path from the first skin stays, still
  // pointing into Skins/Dark.
  EXPECT_EQ(plat::WString(theSkin.ButtonsPath), folder + u"buttons.bmp");
}

TEST_F(LoaderTest, PicturesAreDecodedAndABrokenOneIsAbsent) {
  home_.write("Skins/Dark/back.bmp", bmpFile(176, 220, [](int x, int) { return plat::RGB(x, 0, 0); }));
  // The text starts with the BMP signature "BM" but no valid header follows, so a check of the
  // first two bytes alone would not be enough to reject it.
  home_.write("Skins/Dark/buttons.bmp", "BM this is not a picture");
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Files]", "Background=back.bmp", "Buttons=buttons.bmp", ""})));
  ASSERT_NE(theSkin.BackgroundImage, nullptr);
  EXPECT_EQ(theSkin.ButtonsImage, nullptr);
  plat::BITMAP info{};
  // GetObject returns 0 when it cannot describe the handle, and info would then hold only zeros,
  // so the sizes are compared only after this succeeds.
  ASSERT_GT(plat::GetObject(theSkin.BackgroundImage, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 176);
  EXPECT_EQ(info.bmHeight, 220);
  // A later skin whose picture is missing leaves that image absent.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Files]", "Background=gone.bmp", ""})));
  EXPECT_EQ(theSkin.BackgroundImage, nullptr);
}

// A picture the skin names but that cannot be used is told once, in the host
// log (which goes to stderr as well), naming the picture.
TEST_F(LoaderTest, APictureThatCannotBeLoadedIsToldOnce) {
  home_.write("Skins/Dark/buttons.bmp", "BM this is not a picture");
  const std::string logPath = home_.path() + "/host.log";
  // The log has to be directed to this file before the load, because the messages are written
  // while the pictures are being loaded.
  plat::host::setLogFile(logPath);
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Files]", "Background=gone.bmp", "Buttons=buttons.bmp", ""})));
  plat::host::setLogFile("");
  std::ifstream in(logPath);
  // The extra parentheses around the first iterator keep the line from being parsed as the
  // declaration of a function named log.
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string folder = home_.path() + "/Skins/Dark/";
  // The whole file is compared, so a repeated message, an unrelated line or Buttons reported
  // before Background would each fail the test.
  EXPECT_EQ(log,
            "[Skin] the Background picture " + folder + "gone.bmp could not be loaded\n"
            "[Skin] the Buttons picture " + folder + "buttons.bmp could not be loaded\n");
}

TEST_F(LoaderTest, ACutPicturePathIsNeverOpened) {
  std::string folder = home_.path() + "/Skins/Dark/";
  // The folder and the value together fill the path buffer except for its ending zero. If the
  // folder has 30 characters, room is 254 - 30 = 224. Bytes are counted here, which equals UTF-16
  // units as long as the temporary path is plain ASCII.
  size_t room = skin::kSkinPathChars - 1 - folder.size();
  std::string value(room, 'p');
  // A real picture under the cut name: the loader must not open it.
  home_.write("Skins/Dark/" + value, bmpFile(4, 4, [](int, int) { return kButtons; }));
  // Background fits exactly. Buttons is four characters longer, and cutting it to the buffer gives
  // precisely the name of the picture written above, so opening the cut path would succeed and the
  // ButtonsImage check would catch it.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[Files]", "Background=" + value, "Buttons=" + value + ".bmp", ""})));
  EXPECT_FALSE(theSkin.BackgroundPathCut);
  EXPECT_NE(theSkin.BackgroundImage, nullptr);  // exactly 254 units fit
  EXPECT_TRUE(theSkin.ButtonsPathCut);
  // The cut path is still stored; BackgroundPathCut and ButtonsPathCut are what tell a cut path
  // from one that merely fits.
  EXPECT_EQ(plat::WString(theSkin.ButtonsPath), plat::fromUtf8(folder + value));
  EXPECT_EQ(theSkin.ButtonsImage, nullptr);
}

TEST_F(LoaderTest, ANamedSkinThatDoesNotOpenIsReplacedByTheDefault) {
  // A second temporary home plays the program folder, where the loader looks for
  // Skins/Lumivexor.vxs when the named skin does not open.
  lvx::test::TempHome program;
  program.write("Skins/Lumivexor.vxs", crlf({"[PocketPC]", "[PlayButton]", "Left=33", ""}));
  setenv("LUMIVEXOR_PROGRAM_DIR", program.path().c_str(), 1);
  plat::wcopy(buffer_, u"/no/such/skin.vxs");
  // The result is still true, because a skin was loaded; usedDefault and the rewritten buffer are
  // how a caller learns that it was not the one asked for.
  EXPECT_TRUE(skin::LoadSkin(buffer_, &report_));
  EXPECT_TRUE(report_.usedDefault);
  EXPECT_EQ(plat::WString(buffer_), plat::fromUtf8(program.path() + "/Skins/Lumivexor.vxs"));
  EXPECT_EQ(theSkin.PlayButton.Left, 33);
  // The variable belongs to the whole process and would otherwise point later tests at a deleted
  // folder. Only EXPECT checks stand after setenv, so a failed check cannot skip this line.
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
}

TEST_F(LoaderTest, WithNeitherSkinTheSkinIsAllZero) {
  home_.write("Skins/Dark/back.bmp", bmpFile(8, 8, [](int, int) { return kButtons; }));
  // A working skin with a picture is loaded first, so the zeros checked below must come from the
  // failed load and not from the reset in SetUp.
  ASSERT_TRUE(load(crlf({"[PocketPC]", "[PlayButton]", "Left=3", "", "[Files]", "Background=back.bmp", ""})));
  ASSERT_NE(theSkin.BackgroundImage, nullptr);
  lvx::test::TempHome program;  // no Skins folder in it
  setenv("LUMIVEXOR_PROGRAM_DIR", program.path().c_str(), 1);
  plat::wcopy(buffer_, u"/no/such/skin.vxs");
  // The report can be left out.
  EXPECT_FALSE(skin::LoadSkin(buffer_));
  EXPECT_EQ(theSkin.PlayButton.Left, 0);
  EXPECT_EQ(theSkin.PlayButton.StepSign, 0);
  EXPECT_EQ(theSkin.BackgroundImage, nullptr);
  // Here the path is emptied too, unlike a successful load, which keeps a picture path that the
  // new skin does not name.
  EXPECT_EQ(theSkin.BackgroundPath[0], 0);
  unsetenv("LUMIVEXOR_PROGRAM_DIR");
}

TEST_F(LoaderTest, ImageLoaderDecodesAtFullScaleAndLargePicturesWhole) {
  std::string file = home_.write("big.bmp", bmpFile(700, 3, [](int x, int y) {
    return plat::RGB(x % 256, y * 80, 8);
  }));
  // The caller owns the returned bitmap, which is why the test deletes it at the end.
  plat::HBITMAP b = skin::ImageLoader(plat::fromUtf8(file).c_str());
  ASSERT_NE(b, nullptr);
  plat::BITMAP info{};
  ASSERT_GT(plat::GetObject(b, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 700);
  EXPECT_EQ(info.bmHeight, 3);
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  plat::HGDIOBJ old = plat::SelectObject(dc, b);
  // Column 600 lies far beyond the 176 pixel screen width, so a cropped or shrunken picture would
  // fail. The expected colour is (88, 160, 8), since 600 % 256 = 88 and 2 * 80 = 160; same()
  // compares after conversion to 16 bit pixels, so low bits lost there do not matter.
  EXPECT_TRUE(same(plat::GetPixel(dc, 600, 2), plat::RGB(600 % 256, 160, 8)));
  // A bitmap must not be deleted while it is selected into a device context, so the old one is put
  // back first.
  plat::SelectObject(dc, old);
  plat::DeleteDC(dc);
  plat::DeleteObject(b);
  EXPECT_EQ(skin::ImageLoader(u"/no/such/picture.png"), nullptr);
}

}  // namespace
}  // namespace skin_test
