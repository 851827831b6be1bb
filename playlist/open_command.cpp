// The open command in its six modes.
#include "playlist/open_command.h"

#include <cstring>

#include "engine/engine.h"
#include "platform/device.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "playlist/playlist.h"
#include "playlist/playlist_file.h"
#include "shell/filename_dialog.h"
#include "shell/settings.h"

namespace playlist {

namespace {

constexpr int32_t kFilterChars = 200;  // 400 bytes
constexpr int32_t kListBound = 100000; // characters of a multiple choice read

char16_t chosenName[kPathChars] = {};
FileNameDialog dialog = GetFileName;
FileNameListRelease releaseList = FreeFileNameList;

Settings& settingsOrDefault() {
  static Settings fallback{};
  Settings* s = playlistLink().settings;
  return s ? *s : fallback;
}

bool contains(plat::WView text, plat::WView part) { return text.find(part) != plat::WView::npos; }

void stopOrStart(plat::HWND window) {
  if (playlistLink().stopOrStart) playlistLink().stopOrStart(window);
  else engine::stopOrStart(window);
}

void setStreamFlag() {
  engine::session.isStream.store(IsStreamAddress(plat::wview(engine::session.currentPath)) ? 1 : 0,
                                 std::memory_order_release);
}

// Shows the input-panel button for the time of the command.
struct InputPanelButton {
  explicit InputPanelButton(plat::HWND w) : window(w) { plat::SHFullScreen(window, plat::SHFS_SHOWSIPBUTTON); }
  ~InputPanelButton() { plat::SHFullScreen(window, plat::SHFS_HIDESIPBUTTON); }
  plat::HWND window;
};

// The new skin: applied, then the picture and the lists laid out again on
// a repainted window. The playlist and the playing item stay as they are.
void applyChosenSkin(plat::HWND window) {
  if (playlistLink().ui.ApplySkin) playlistLink().ui.ApplySkin(chosenName, window);
  const engine::UiOps& ui = engine::link().ui;
  if (ui.LayOutPicture) ui.LayOutPicture();
  if (ui.Repaint) ui.Repaint(true);
  if (ui.LayOutLists) ui.LayOutLists();
}

// Builds the playlist from playlist text and makes its first entry (or,
// shuffled, a random one) current.
void startPlaylist(const plat::WString& text) {
  LoadPlaylistText(text.c_str(), static_cast<int32_t>(text.size()), true);
  state.index.store(state.last.load());
  Advance(1);
  engine::session.startPlaying.store(settingsOrDefault().autoPlay ? 1 : 0, std::memory_order_release);
  plat::wcopy(engine::session.currentPath, EntryPath(state.index.load()));
}

}  // namespace

const char16_t* ChosenName() { return chosenName; }

void setFileNameDialogForTests(FileNameDialog d, FileNameListRelease release) {
  dialog = d ? d : GetFileName;
  releaseList = d ? release : FreeFileNameList;
}

plat::WString OpenFilter(OpenMode mode) {
  switch (mode) {
    case OpenMode::Skin: return u"*.vxs";
    case OpenMode::AudioFile: return u"AUDIO";
    case OpenMode::Playlist: return u"VXL";
    case OpenMode::Receive: return u"";
    case OpenMode::MediaFile:
    case OpenMode::StreamAddress: break;
  }
  char16_t filter[kFilterChars] = u"*.divx,*.avi";
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, u"software\\Lumivexor\\plugins\\format", 0,
                         plat::KEY_READ, &key) == plat::ERROR_SUCCESS) {
    char16_t value[kFilterChars] = {};
    plat::DWORD type = 0, size = sizeof value;
    if (plat::RegQueryValueEx(key, u"SupportedExtensions", nullptr, &type, value, &size) ==
            plat::ERROR_SUCCESS &&
        type == plat::REG_SZ) {
      plat::wcopy(filter, plat::wview(value));  // the whole filter, not an addition
    }
    plat::RegCloseKey(key);
  }
  return plat::WString(plat::wview(filter));
}

plat::WString OpenInitialFolder(OpenMode mode) {
  if (mode != OpenMode::Skin) return u"";
  return plat::fromUtf8(plat::programDir()) + u"/Skins/";
}

void OpenCommand(plat::HWND window, OpenMode mode) {
  OpenCommand(window, mode == OpenMode::StreamAddress ? 1 : 0, mode == OpenMode::Receive ? 1 : 0, mode);
}

void OpenCommand(plat::HWND window, int32_t urlFlag, int32_t receiveFlag, OpenMode mode) {
  InputPanelButton button(window);
  engine::Session& session = engine::session;
  if (receiveFlag) {
    state.last.store(0);
    state.index.store(0);
    session.isStream.store(urlFlag ? 1 : 0);
    plat::wcopy(session.currentPath, u"Broadcast");
    session.startPlaying.store(1);
    stopOrStart(window);
    return;
  }

  plat::WString filter = OpenFilter(mode);
  plat::WString folder = OpenInitialFolder(mode);
  char16_t* list = nullptr;
  std::memset(chosenName, 0, sizeof chosenName);
  int32_t result = dialog(window, filter.c_str(), folder.empty() ? nullptr : folder.c_str(), chosenName,
                          kPathChars, &list, settingsOrDefault().openDialogOption, urlFlag);
  chosenName[kPathChars - 1] = 0;
  if (result <= 0) {
    if (list) releaseList(list);
    return;  // cancelled: nothing changes
  }
  plat::WView name = plat::wview(chosenName);

  if (contains(name, u".vxs")) {
    if (list) releaseList(list);
    applyChosenSkin(window);
    return;
  }

  // The playlist text, read before anything changes: a playlist that cannot
  // be read leaves the playlist as it was.
  bool playlistFile = contains(name, u".vxl") || IsM3uName(name);
  plat::WString text;
  bool fromList = list != nullptr && (result > 1 || name.empty());
  if (playlistFile && !fromList) {
    std::optional<plat::WString> read = ReadPlaylistFile(name);
    if (!read) {
      plat::WString message = plat::wformatString(u"Cannot read the playlist %s", chosenName);
      plat::MessageBox(window, message.c_str(), u"Load Error", plat::MB_OK);
      return;
    }
    text = std::move(*read);
  } else if (fromList) {
    int32_t n = 0;
    while (n < kListBound && list[n] != 0) ++n;
    text.assign(list, static_cast<size_t>(n));
  }
  // The library that allocated the list releases it, once its text is copied.
  if (list) releaseList(list);

  session.isStream.store(urlFlag ? 1 : 0);
  session.startPlaying.store(settingsOrDefault().autoPlay ? 1 : 0);
  ReleaseEntries();
  if (playlistFile || fromList) startPlaylist(text);
  else plat::wcopy(session.currentPath, name);
  setStreamFlag();
  stopOrStart(window);
}

}  // namespace playlist
