// Playlist files: ".vxl" read as the device wrote it, ".m3u" / ".m3u8" with
// their own rules, both into the text LoadPlaylistText splits.
#include "playlist/playlist_file.h"
#include "tests/playlist/fixture.h"

namespace playlisttest {
namespace {

class PlaylistFileTest : public PlaylistTest {};

TEST_F(PlaylistFileTest, EachFormatKeepsItsOwnRules) {
  struct Case {
    const char* path;
    std::string bytes;
    std::string text;
  } cases[] = {
      // ".vxl": every line as it is, comments and relative names included.
      {"/l/a.vxl", "#not a comment\r\nrel.mp3\r\nlast", "#not a comment\r\nrel.mp3\r\nlast"},
      {"/l/a.vxl", "caf\xe9.mp3\r\n", "caf\xc3\xa9.mp3\r\n"},  // Windows-1252 when not UTF-8
      // ".m3u": LF or CR LF, "#" lines and blank lines skipped, relative
      // names under the playlist's folder, the last line read.
      {"/l/a.m3u", "#EXTM3U\nrel.mp3\r\n\n  /abs/b.ogg  \nhttp://h/s\nsub/c.mp3",
       "/l/rel.mp3\r\n/abs/b.ogg\r\nhttp://h/s\r\n/l/sub/c.mp3\r\n"},
      {"\\Storage Card\\lists\\B.M3U8", "\xEF\xBB\xBFone.mp3\n", "\\Storage Card\\lists\\one.mp3\r\n"},
      {"plain.m3u", "x.mp3\n", "x.mp3\r\n"},
      {"/l/a.m3u", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(playlist::PlaylistTextOf(wide(c.path), c.bytes)), c.text) << c.path << " " << c.bytes;
  }
}

TEST_F(PlaylistFileTest, AnM3uLineTooLongStaysAnEmptyEntry) {
  std::string folder = home.path() + "/lists";
  std::string path = home.write("lists/long.m3u", std::string(210, 'n') + ".mp3\nok.mp3\n");
  ASSERT_TRUE(playlist::LoadPlaylistFile(wide(path), true, window));
  EXPECT_EQ(paths(), (std::vector<std::string>{"", folder + "/ok.mp3"}));
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(PlaylistFileTest, AFileThatCannotBeReadSaysLoadErrorAndKeepsThePlaylist) {
  load("/kept.mp3\r\n");
  EXPECT_FALSE(playlist::LoadPlaylistFile(u"/no/such/list.vxl", true, window));
  auto shown = boxes.calls();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Load Error");
  EXPECT_NE(shown[0].text.find(u"/no/such/list.vxl"), plat::WString::npos);
  EXPECT_EQ(paths(), std::vector<std::string>{"/kept.mp3"});
}

}  // namespace
}  // namespace playlisttest
