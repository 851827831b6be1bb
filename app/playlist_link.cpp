// The playlist as the main window and the engine reach it.
#include "app/app_state.h"
#include "app/ui_link.h"
#include "engine/ui_ops.h"
#include "platform/controls.h"
#include "playlist/playlist.h"
#include "skin/skin.h"
#include "skin/text.h"

namespace app {

// This load and the one in playlistIndex are separate, so the two values need not belong to the
// same moment if the playlist changes between the calls.
int32_t playlistLast() { return playlist::state.last.load(); }
int32_t playlistIndex() { return playlist::state.index.load(); }
void setPlaylistIndex(int32_t index) { playlist::state.index.store(index); }
bool hasPlaylistEntries() { return playlist::EntryCount() > 0; }
plat::WString playlistEntry(int32_t index) { return playlist::EntryPath(index); }
void advancePlaylist(int32_t step) { playlist::Advance(step); }
void freePlaylist() { playlist::ReleaseEntries(); }

void fillPlaylistOps(engine::UiOps& ops) { playlist::FillEngineOps(ops); }

void linkPlaylist(plat::HWND w) {
  playlist::PlaylistLink link;
  link.ui.AddPlaylistItem = skin::AddPlaylistItem;
  link.ui.ClearPlaylistList = [] {
    // The list handle is read when the playlist calls this, not when the link is made, so a list
    // created later is still found; with no list there is nothing to clear.
    if (skin::lists.PlaylistList) plat::ListView_DeleteAllItems(skin::lists.PlaylistList);
  };
  link.ui.ApplySkin = [](const char16_t* path, plat::HWND owner) {
    // ApplySkin works on a local copy bounded by kSkinPathChars, apart from the caller's string.
    char16_t buffer[skin::kSkinPathChars];
    plat::wcopy(buffer, plat::wview(path, skin::kSkinPathChars));
    skin::ApplySkin(buffer, owner);
  };
  link.settings = &settings;
  link.mainWindow = w;
  playlist::setPlaylistLink(link);
}

}  // namespace app
