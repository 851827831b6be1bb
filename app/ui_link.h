#pragma once
// How the main window reaches the skin, the playlist and the engine: the
// engine's table of UI entry points filled with the real operations, and the
// few skin and playlist calls the window procedure makes.
#include <cstdint>

#include "platform/text.h"
#include "platform/types.h"
#include "platform/window.h"

namespace app {

// The engine and the skin learn the main window, its memory surface, the
// frame lock and the settings; the engine gets the full UI table.
void linkEngine(plat::HWND window);
// Before the frame lock goes: the engine and video output forget it.
void unlinkEngine();

// Skin.
void applyStartSkin(plat::HWND window);
void restoreListProcedures(bool playlistShown);
void killSeekTick(plat::HWND window);
void followPlayback();
void drawPlayButtonNormal();
void onStylus(uint32_t msg, plat::LPARAM lParam);
plat::HWND playlistList();
void addPlaylistItem(plat::WView path);

// Playlist.
int32_t playlistLast();
int32_t playlistIndex();
void setPlaylistIndex(int32_t index);
bool hasPlaylistEntries();
// The path of entry `index` ("" for an index with no entry).
plat::WString playlistEntry(int32_t index);
void advancePlaylist(int32_t step);
void freePlaylist();
// The playlist learns the settings, the main window (null before it
// exists) and the skin's list.
void linkPlaylist(plat::HWND window);

}  // namespace app
