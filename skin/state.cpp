/*
 * Keeps the skin's shared state: the loaded skin record, the link to the main window and a
 * fallback settings record, beside the name and key tables that drive the loader. The helpers
 * consult the link at each call, so a callback filled in there takes over at once, and an empty
 * one falls back to the engine or to 0. Pictures reach the window through one shared memory
 * surface, used under a lock.
 */
#include <cstring>

#include "engine/engine.h"
#include "engine/state.h"
#include "shell/settings.h"
#include "skin/controls.h"
#include "skin/internal.h"
#include "skin/skin.h"

namespace skin {

Skin theSkin{};

// Row i is also LoadReport::elements[i]. A row too few still compiles, but leaves a null name and
// member for the loader to use.
const ElementName kElements[kElementCount] = {
    {"ViewPort", &Skin::ViewPort},         {"StopButton", &Skin::StopButton},
    {"NextButton", &Skin::NextButton},     {"PrevButton", &Skin::PrevButton},
    {"PlayButton", &Skin::PlayButton},     {"FFWDButton", &Skin::FFWDButton},
    {"InfoView", &Skin::InfoView},         {"SeekArea", &Skin::SeekArea},
    {"SeekButton", &Skin::SeekButton},     {"VolumeArea", &Skin::VolumeArea},
    {"VolumeButton", &Skin::VolumeButton}, {"RotateButton", &Skin::RotateButton},
    {"FullScreenButton", &Skin::FullScreenButton}, {"EQButton", &Skin::EQButton},
    {"RepeatButton", &Skin::RepeatButton}, {"MuteButton", &Skin::MuteButton},
    {"OpenButton", &Skin::OpenButton},     {"PlaylistButton", &Skin::PlaylistButton},
    {"Time", &Skin::Time},                 {"PlaylistView", &Skin::PlaylistView},
    {"MediaView", &Skin::MediaView},
};

// The order must match the loader's Key enum and kIntegerField table. The "=" belongs to each key
// because the value is read from the key's offset plus its length: "Left=" found at 40 has its
// value at 45.
const char* const kElementKeys[kKeyCount] = {
    "Left=",     "Top=",     "Width=",    "Height=",  "PushedLeft=", "PushedTop=",
    "BigStep=",  "Font=",    "PointSize=", "FontRed=", "FontGreen=",  "FontBlue=",
    "BackRed=",  "BackGreen=", "BackBlue=", "ScrollText=",
};

namespace {
WindowLink currentLink;
Settings ownSettings{};
}  // namespace

WindowLink& windowLink() { return currentLink; }
Settings& settings() { return currentLink.settings ? *currentLink.settings : ownSettings; }

void resetSkinForTest() {
  // The record holds bare handles, so both pictures are deleted before the memset wipes them out.
  if (theSkin.BackgroundImage) plat::DeleteObject(theSkin.BackgroundImage);
  if (theSkin.ButtonsImage) plat::DeleteObject(theSkin.ButtonsImage);
  std::memset(static_cast<void*>(&theSkin), 0, sizeof theSkin);
  currentLink = WindowLink{};
  std::memset(static_cast<void*>(&ownSettings), 0, sizeof ownSettings);
}

namespace detail {

std::u16string_view cutUnits(std::u16string_view text, size_t units) {
  if (text.size() <= units) return text;
  size_t n = units;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;  // keep a pair whole
  return text.substr(0, n);
}

// Only the low bytes count, so 256,0,0 is as good as 0,0,0: no colour given. Pure black therefore
// cannot be requested, while 1,0,0 can.
bool colourGiven(int32_t red, int32_t green, int32_t blue) {
  return (red & 0xFF) != 0 || (green & 0xFF) != 0 || (blue & 0xFF) != 0;
}
plat::COLORREF colourOf(int32_t red, int32_t green, int32_t blue) {
  return plat::RGB(static_cast<uint32_t>(red) & 0xFF, static_cast<uint32_t>(green) & 0xFF,
                   static_cast<uint32_t>(blue) & 0xFF);
}

// The window is remembered so that the release names the same one even if the link changes
// meanwhile. The member window_ must stay declared before dc_, whose initializer reads it.
WindowDC::WindowDC() : window_(currentLink.mainWindow), dc_(plat::GetDC(window_)) {}
WindowDC::~WindowDC() {
  if (dc_) plat::ReleaseDC(window_, dc_);
}

void playPause() {
  if (currentLink.playPauseButton) currentLink.playPauseButton();
  else engine::playPauseButton();
}
void seekPercent(int32_t percent) {
  if (currentLink.seekTo) currentLink.seekTo(percent);
  else engine::seekTo(percent, false, false);
}
double position() {
  return currentLink.positionPercent ? currentLink.positionPercent() : engine::positionPercent();
}
int32_t playlistIndex() { return currentLink.playlistIndex ? currentLink.playlistIndex() : 0; }
int32_t playlistLast() { return currentLink.playlistLast ? currentLink.playlistLast() : 0; }
bool paused() { return engine::playback.paused.load(std::memory_order_acquire) != 0; }
bool fastForward() { return engine::playback.fastForward.load(std::memory_order_acquire) != 0; }

void sendCommand(uint32_t command) {
  if (currentLink.mainWindow) plat::SendMessage(currentLink.mainWindow, plat::WM_COMMAND, command, 0);
}

void copyPicture(plat::HBITMAP picture, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t sourceX, int32_t sourceY) {
  plat::HDC memory = currentLink.memoryDC;
  if (!memory) return;
  WindowDC window;
  // The surface holds one bitmap at a time, so selecting, copying and restoring must not
  // interleave with another thread's. Restoring also matters because GDI does not delete a bitmap
  // that is still selected.
  std::lock_guard<std::recursive_mutex> hold(surfaceLock());
  plat::HGDIOBJ previous = plat::SelectObject(memory, picture);
  plat::BitBlt(window.get(), x, y, width, height, memory, sourceX, sourceY, plat::SRCCOPY);
  if (previous) plat::SelectObject(memory, previous);
}

}  // namespace detail

std::recursive_mutex& surfaceLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace skin
