#pragma once
// The text on the skin: the title line in the InfoView (centred or
// scrolling), the playing time in the Time element, and the two list
// controls inside the ViewPort (the playlist and the media information).
#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/window.h"
#include "skin/skin.h"

struct MediaInfo;

namespace skin {

constexpr int kLineChars = 200;  // title and list lines, terminator included

// The title as drawn: one space, the text, one space.
struct TitleState {
  char16_t titleText[kLineChars] = {};
  int32_t scrollPos = 0;  // never reset: a new title goes on where the old one stood
};
extern TitleState title;

// The two lists, children of the main window, and what they replaced.
struct Lists {
  plat::HWND PlaylistList = nullptr;
  plat::HWND MediaInfoList = nullptr;
  plat::WNDPROC playlistPrevious = nullptr;   // their procedures before the list procedure
  plat::WNDPROC mediaInfoPrevious = nullptr;
  plat::HFONT playlistFont = nullptr;         // released when the lists are recreated
  plat::HFONT mediaInfoFont = nullptr;
};
extern Lists lists;
// The procedure a list had before the list procedure took its place (null
// for any other window).
plat::WNDPROC previousListProcedure(plat::HWND list);
void resetTextForTest();

// Seconds as [h:]mm:ss: 0 "00:00", 65 "01:05", 3725 "1:02:05".
std::u16string durationText(int64_t seconds);
// The open item's running time and playing position in seconds (null: 0).
// decoderBitrate is in bits per second; positionPercent 0..100.
int64_t runningTime(const MediaInfo* info, int32_t decoderBitrate);
int64_t playingPosition(const MediaInfo* info, int32_t decoderBitrate, double positionPercent);

// The skin's font for an element: its face and PointSize, or "Tahoma" at 9
// points when PointSize is 0; the height from the context's LOGPIXELSY.
plat::HFONT CreateElementFont(const SkinElement& element, plat::HDC dc);

// Where a scrolling title cx pixels wide goes in an InfoView at `left`,
// `width` wide: scrollPos after the wrap of a title that has left the area,
// and the x of the second copy when one is drawn.
struct ScrollPlacement {
  int32_t scrollPos;
  bool second;
  int32_t secondX;
};
ScrollPlacement placeScrollingTitle(int32_t scrollPos, int64_t cx, int32_t left, int32_t width);

// Rebuilds the title from the tags or the current path and the running
// time, draws it, and refills the media-information list.
void UpdateTitle();
// Draws the title on a drawing context of the main window and moves
// scrollPos 16 pixels left.
void DrawTitle(plat::HDC dc);
// The playing position in the Time element (only while a file is open).
void DrawTime(plat::HDC dc);

// Destroys and recreates both lists with the PlaylistView and MediaView
// fonts and colours, hidden, over the ViewPort.
void CreateLists(plat::HWND mainWindow);
// Inserts a playlist line (the part of the path after its last '\' or '/')
// at the index, or appends it when the index is negative.
void AddPlaylistItem(const char16_t* path, int32_t index);
// Inserts a media-information line at the index (negative: appends).
void AddMediaInfoItem(const char16_t* text, int32_t index);

}  // namespace skin
