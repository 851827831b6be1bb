#pragma once
// The playlist's test bench: a temporary home with its own registry, the
// engine's session and the playlist back at their start-up state, a main
// window whose posted messages are counted, and a recording fake of the user
// interface the playlist and the open command call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/text.h"
#include "playlist/playlist.h"
#include "shell/settings.h"
#include "tests/support/temp_home.h"

namespace playlisttest {

// What the playlist asked of the user interface, in order ("Add a.mp3",
// "Clear", "ApplySkin x.vxs", "LayOutPicture", "Repaint 1", "LayOutLists",
// "stopOrStart").
std::vector<std::string>& calls();

class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads CR LF text (UTF-8 here) as the open command does, listing on.
  void load(const std::string& text);
  std::vector<std::string> paths();  // every entry's path, UTF-8
  std::string current();             // currentPath, UTF-8
  // Messages 1425 waiting in the main window's queue (taken out).
  int refreshesPosted();

  lvx::test::TempHome home;
  Settings settings{};
  plat::HWND window = nullptr;
  plat::MessageBoxRecorder boxes;
};

std::string utf8(plat::WView text);
plat::WString wide(const std::string& text);

}  // namespace playlisttest
