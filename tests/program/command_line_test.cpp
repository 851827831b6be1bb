// The command line's three forms, in their order, with the texts refused
// for their length.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/command_line.h"
#include "platform/files.h"

namespace app {
namespace {

using Form = CommandLineForm;

struct Case {
  const char16_t* text;
  Form form;
  const char16_t* skin;
  const char16_t* item;
  const char16_t* playlist;
  int32_t startIndex;
};

TEST(CommandLine, FormsInTheirOrder) {
  const Case cases[] = {
      {u"", Form::None, u"", u"", u"", 0},
      {u"/music/a.avi", Form::Item, u"", u"/music/a.avi", u"", 0},
      // "-ts": the skin up to and including ".vxs"; one separator skipped.
      {u"-ts /skins/Night.vxs /music/a.avi", Form::SkinOverride, u"/skins/Night.vxs", u"/music/a.avi", u"", 0},
      {u"-ts/skins/Night.vxs", Form::SkinOverride, u"/skins/Night.vxs", u"", u"", 0},
      {u"-ts /skins/Night.vxs ", Form::SkinOverride, u"/skins/Night.vxs", u"", u"", 0},
      {u"-ts /skins/Night.vxs_x", Form::SkinOverride, u"/skins/Night.vxs", u"x", u"", 0},
      // "-ts" wins over ".vxl"; text before the option is not looked at.
      {u"-ts a.vxs b.vxl", Form::SkinOverride, u"a.vxs", u"b.vxl", u"", 0},
      // "-ts" without ".vxs": ignored, the rest is the item.
      {u"-ts /music/a.avi", Form::Item, u"", u"/music/a.avi", u"", 0},
      // A path containing "-ts" is taken as the option.
      {u"/home/my-tsongs/a.avi", Form::Item, u"", u"ongs/a.avi", u"", 0},
      {u"/x/my-ts/s.vxs", Form::SkinOverride, u"/s.vxs", u"", u"", 0},
      // Playlists: the name ends after ".vxl"; a space and a number give index + 1.
      {u"/lists/a.vxl", Form::Playlist, u"", u"/lists/a.vxl", u"/lists/a.vxl", 0},
      {u"/lists/a.vxl 3", Form::Playlist, u"", u"/lists/a.vxl", u"/lists/a.vxl", 4},
      {u"/lists/a.vxl   -1", Form::Playlist, u"", u"/lists/a.vxl", u"/lists/a.vxl", 0},
      // ".m3u" and ".m3u8" (any case) at the end or before a start entry.
      {u"/lists/a.m3u", Form::Playlist, u"", u"/lists/a.m3u", u"/lists/a.m3u", 0},
      {u"/lists/a.M3U8 2", Form::Playlist, u"", u"/lists/a.M3U8", u"/lists/a.M3U8", 3},
      {u"/lists/a.m3u.d/b.avi", Form::Item, u"", u"/lists/a.m3u.d/b.avi", u"", 0},
      {u"/lists/a.m3u9", Form::Item, u"", u"/lists/a.m3u9", u"", 0},
      {u"/lists/a.vxl 2x", Form::Playlist, u"", u"/lists/a.vxl", u"/lists/a.vxl", 3},
      {u"/lists/a.vxl 99999999999", Form::Playlist, u"", u"/lists/a.vxl", u"/lists/a.vxl", 2147483647},
      {u"/lists/a.vxl3", Form::Playlist, u"", u"/lists/a.vxl", u"/lists/a.vxl", 0},
      // A path containing ".vxl" is taken as a playlist.
      {u"/my.vxl.d/a.avi", Form::Playlist, u"", u"/my.vxl", u"/my.vxl", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::toUtf8(c.text));
    ParsedCommandLine p = parseCommandLine(c.text);
    EXPECT_EQ(p.form, c.form);
    EXPECT_EQ(p.skinPath, c.skin);
    EXPECT_EQ(p.item, c.item);
    EXPECT_EQ(p.playlistFile, c.playlist);
    EXPECT_EQ(p.startIndex, c.startIndex);
    EXPECT_TRUE(p.tooLong.empty());
  }
}

TEST(CommandLine, StreamsBeginWithLowerCaseHttp) {
  EXPECT_TRUE(isStreamPath(u"http://host/a.avi"));
  EXPECT_TRUE(isStreamPath(u"https://host/a.avi"));
  EXPECT_FALSE(isStreamPath(u"HTTPS://host/a.avi"));
  EXPECT_FALSE(isStreamPath(u"HTTP://host/a.avi"));
  EXPECT_FALSE(isStreamPath(u"http:/host"));
  EXPECT_FALSE(isStreamPath(u" http://host"));
  EXPECT_FALSE(isStreamPath(u""));
}

TEST(CommandLine, TextsLongerThanTheirBufferAreRefusedNotCut) {
  plat::WString longest(kItemChars - 1, u'a');  // 199 characters fit
  EXPECT_EQ(parseCommandLine(longest).item, longest);

  plat::WString item(kItemChars, u'b');
  ParsedCommandLine p = parseCommandLine(item);
  EXPECT_EQ(p.item, u"");
  ASSERT_EQ(p.tooLong.size(), 1u);
  EXPECT_EQ(p.tooLong[0].substr(0, 4), u"bbbb");
  EXPECT_LT(p.tooLong[0].size(), 50u);

  plat::WString skin = u"-ts " + plat::WString(kSkinChars, u's') + u".vxs a.avi";
  p = parseCommandLine(skin);
  EXPECT_EQ(p.form, Form::SkinOverride);
  EXPECT_EQ(p.skinPath, u"");
  EXPECT_EQ(p.item, u"a.avi");
  EXPECT_EQ(p.tooLong.size(), 1u);

  plat::WString list = plat::WString(kItemChars, u'l') + u".vxl 2";
  p = parseCommandLine(list);
  EXPECT_EQ(p.form, Form::Playlist);
  EXPECT_EQ(p.playlistFile, u"");
  EXPECT_EQ(p.item, u"");
  EXPECT_EQ(p.startIndex, 0);
  EXPECT_EQ(p.tooLong.size(), 1u);
}

TEST(CommandLine, ARelativeLocalPathIsMadeAbsolute) {
  char folder[4096];
  ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
  plat::WString here = plat::fromHostName(folder);
  if (here.back() != u'/') here += u'/';
  const std::pair<const char16_t*, plat::WString> cases[] = {
      {u"clip.avi", here + u"clip.avi"},
      {u"./clip.avi", here + u"clip.avi"},
      {u"../up/clip.avi", here + u"../up/clip.avi"},
      {u"/abs/clip.avi", u"/abs/clip.avi"},
      {u"\\Storage Card\\a.mp3", u"\\Storage Card\\a.mp3"},
      {u"http://host/clip.avi", u"http://host/clip.avi"},
      {u"https://host/clip.avi", u"https://host/clip.avi"},
      {u"Broadcast", u"Broadcast"},
      {u"", u""},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(plat::absoluteDevicePath(given), expected) << plat::toUtf8(given);
}

}  // namespace
}  // namespace app
