#pragma once
// The skin: one ".vxs" text file naming two pictures and describing the 21
// elements drawn around the video (buttons, the seek and volume bars, the
// time, the scrolling title and the two lists). This header holds the
// records, the loader, the picture decoding and the operation that applies a
// skin to the running player, and the link through which the skin reaches
// the main window that owns it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"

struct Settings;

namespace skin {

constexpr int kSkinPathChars = 255;    // a skin path and each picture path, terminated
constexpr int kFontChars = 100;        // a font face name, terminated
constexpr int kElementCount = 21;

// One element of the skin, fields in the order the player keeps them.
struct SkinElement {
  int32_t Top;
  int32_t Left;
  int32_t Width;
  int32_t Height;
  int32_t PushedTop;     // the pushed look inside the Buttons picture
  int32_t PushedLeft;
  int32_t Vertical;      // 1 when Height > Width: the axis of a bar
  int32_t Pushed;        // 1 while the pushed look shows (a bar's button: while dragged)
  int32_t StepSign;      // +1 when BigStep > 0, else -1; 0 for a missing element
  int32_t BigStep;
  char16_t Font[kFontChars];
  int32_t PointSize;     // 0: "Tahoma" at 9 points
  int32_t FontRed;
  int32_t FontGreen;
  int32_t FontBlue;
  int32_t BackRed;
  int32_t BackGreen;
  int32_t BackBlue;
  uint8_t ScrollText;
};

struct Skin {
  char16_t BackgroundPath[kSkinPathChars];
  char16_t ButtonsPath[kSkinPathChars];
  plat::HBITMAP BackgroundImage;   // null when absent
  plat::HBITMAP ButtonsImage;
  SkinElement ViewPort;
  SkinElement StopButton;
  SkinElement NextButton;
  SkinElement PrevButton;
  SkinElement PlayButton;
  SkinElement FFWDButton;
  SkinElement InfoView;
  SkinElement SeekArea;
  SkinElement SeekButton;
  SkinElement VolumeArea;
  SkinElement VolumeButton;
  SkinElement RotateButton;
  SkinElement FullScreenButton;
  SkinElement EQButton;
  SkinElement RepeatButton;
  SkinElement MuteButton;
  SkinElement OpenButton;
  SkinElement PlaylistButton;
  SkinElement Time;
  SkinElement PlaylistView;
  SkinElement MediaView;
  // A picture value that did not fit its buffer was cut there; such a path is
  // never opened, so a cut name cannot open some other file.
  bool BackgroundPathCut;
  bool ButtonsPathCut;
};

// The elements in the order the loader reads them: name and field.
struct ElementName {
  const char* name;
  SkinElement Skin::*member;
};
extern const ElementName kElements[kElementCount];

// The one loaded skin, written on the window thread only.
extern Skin theSkin;
// Back to the start-up state: everything zero, pictures released (tests).
void resetSkinForTest();

// The keys of an element section, in the order they are read.
constexpr int kKeyCount = 16;
extern const char* const kElementKeys[kKeyCount];

// Where the loader found things, for the skin checker. Offsets count bytes
// from the start of the file; -1 means not found.
struct SectionFinding {
  int64_t name = -1;
  int64_t end = -1;              // the CR LF CR LF that ends the section
  int64_t keys[kKeyCount] = {};  // first occurrence at or after the name (used when < end)
};
struct LoadReport {
  bool opened = false;           // a file was read
  bool usedDefault = false;      // the named file did not open; the default did
  std::string text;              // the file's text as the loader searched it
  int64_t marker = -1;           // "[PocketPC]"
  SectionFinding elements[kElementCount];
  SectionFinding files;          // keys[0] "Background=", keys[1] "Buttons="
};

// The default skin: "Skins/Lumivexor.vxs" in the program folder.
std::u16string defaultSkinPath();

// Fills theSkin from the file named by `path` (a buffer of kSkinPathChars
// units) and decodes both pictures. When that file does not open, `path` is
// overwritten with the default skin's path and that file is read. When
// neither opens, the skin becomes all zero (no elements, no pictures) and a
// line on stderr says so; the result is then false.
bool LoadSkin(char16_t* path, LoadReport* report = nullptr);

// Decodes a picture file (BMP, PNG, JPEG, GIF) at 100 % scale into a bitmap,
// through the platform's image library; null when the file does not open or
// does not decode.
plat::HBITMAP ImageLoader(const char16_t* path);

// What the skin needs from the main window that owns it. The application
// fills it when the window is created; tests fill it with a test window.
struct WindowLink {
  plat::HWND mainWindow = nullptr;
  plat::HWND menuBar = nullptr;
  // The window's shared memory drawing surface; pictures are selected into
  // it for copying. Null (before it exists): the copies are skipped.
  plat::HDC memoryDC = nullptr;
  Settings* settings = nullptr;   // null: a zeroed record of the skin's own
  // The shell's full-screen call kept by start-up; null: skipped.
  plat::BOOL (*shFullScreen)(plat::HWND window, plat::DWORD state) = nullptr;
  // The list procedure both lists get (the previous one is kept, see text.h);
  // null: the lists keep their own.
  plat::WNDPROC listProcedure = nullptr;
  // The playlist's values; null answers 0.
  int32_t (*playlistIndex)() = nullptr;
  int32_t (*playlistLast)() = nullptr;
  // The transport calls of the controls; null means the engine's own
  // (engine::playPauseButton, engine::seekTo by percentage,
  // engine::positionPercent). Tests put recorders here.
  void (*playPauseButton)() = nullptr;
  void (*seekTo)(int32_t percent) = nullptr;
  double (*positionPercent)() = nullptr;
};
WindowLink& windowLink();
Settings& settings();

// Applies a skin to the running player: loads it, remembers its path as the
// skinPath setting, restarts the one-second SeekTick timer (id 11) when the
// skin has a SeekButton, places the volume button, recreates both lists,
// posts MsgRefreshPlaylist (1425) to the window and rebuilds the title.
constexpr uintptr_t kTimerSeekTick = 11;
constexpr uint32_t kMsgRefreshPlaylist = 1425;
void ApplySkin(char16_t* path, plat::HWND window);

}  // namespace skin
