/*
 * Gives the playlist tests a known starting state and a record of what the code under test asks of
 * the user interface. SetUp resets the engine and playlist, then hands both a link table whose
 * functions append strings to one shared list. Tests load text, act, and compare that list, the
 * stored paths and the posted refresh messages. TearDown takes the links away before the window
 * goes.
 */
#include "tests/playlist/fixture.h"

#include "engine/engine.h"
#include "platform/window.h"

namespace playlisttest {

namespace {

std::vector<std::string> recorded;

void addItem(const char16_t* text, int32_t index) {
  // Index -1 leaves the position out: "Add a.mp3", but "Add a.mp3 at 2" for index 2.
  recorded.push_back("Add " + utf8(text) + (index == -1 ? "" : " at " + std::to_string(index)));
}
void clearList() { recorded.push_back("Clear"); }
void applySkin(const char16_t* path, plat::HWND) { recorded.push_back("ApplySkin " + utf8(path)); }
void stopOrStart(plat::HWND) { recorded.push_back("stopOrStart"); }
void layOutPicture() { recorded.push_back("LayOutPicture"); }
void layOutLists() { recorded.push_back("LayOutLists"); }
void repaint(bool whole) { recorded.push_back(std::string("Repaint ") + (whole ? "1" : "0")); }

plat::LRESULT windowProc(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  return plat::DefWindowProc(w, msg, wp, lp);
}

}  // namespace

std::vector<std::string>& calls() { return recorded; }

std::string utf8(plat::WView text) { return plat::toUtf8(text); }
plat::WString wide(const std::string& text) { return plat::fromUtf8(text); }

void PlaylistTest::SetUp() {
  engine::resetState();
  playlist::resetPlaylist();
  // The record is shared by the tests in this program, so entries from an earlier one must go.
  recorded.clear();
  settings.autoPlay = 1;
  settings.showPlaylist = 1;
  static const plat::WNDCLASS windowClass{0, windowProc, u"PlaylistTestWindow"};
  plat::RegisterClass(&windowClass);
  window = plat::CreateWindowEx(0, u"PlaylistTestWindow", u"Lumivexor", 0, 0, 0, 176, 220, nullptr, 0, nullptr);
  playlist::PlaylistLink link;
  link.ui.AddPlaylistItem = addItem;
  link.ui.ClearPlaylistList = clearList;
  link.ui.ApplySkin = applySkin;
  link.settings = &settings;
  link.mainWindow = window;
  link.stopOrStart = stopOrStart;
  playlist::setPlaylistLink(link);
  engine::EngineLink engineLink;
  engineLink.ui.LayOutPicture = layOutPicture;
  engineLink.ui.LayOutLists = layOutLists;
  engineLink.ui.Repaint = repaint;
  engineLink.settings = &settings;
  engineLink.mainWindow = window;
  engine::setEngineLink(engineLink);
}

void PlaylistTest::TearDown() {
  // Empties the queue while the window still exists; the count is not needed here.
  refreshesPosted();
  // The links point at this object's settings and window, which do not outlive the test.
  playlist::setPlaylistLink({});
  engine::setEngineLink({});
  playlist::resetPlaylist();
  engine::resetState();
  if (window) plat::DestroyWindow(window);
}

void PlaylistTest::load(const std::string& text) {
  plat::WString t = wide(text);
  // The length passed below counts UTF-16 units of the converted text, not UTF-8 bytes.
  playlist::ReleaseEntries();
  playlist::LoadPlaylistText(t.c_str(), static_cast<int32_t>(t.size()), true);
}

std::vector<std::string> PlaylistTest::paths() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < playlist::EntryCount(); ++i) out.push_back(utf8(playlist::EntryPath(i)));
  return out;
}

std::string PlaylistTest::current() { return utf8(plat::wview(engine::session.currentPath)); }

int PlaylistTest::refreshesPosted() {
  int n = 0;
  plat::MSG msg;
  while (plat::PeekMessage(&msg, window, playlist::kMsgRefreshPlaylist, playlist::kMsgRefreshPlaylist,
                           plat::PM_REMOVE))
    ++n;
  return n;
}

}  // namespace playlisttest
