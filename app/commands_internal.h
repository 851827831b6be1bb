#pragma once
// Inside the command handler: the command table's rows and the helpers the
// commands share with the keypad.
#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"
#include "skin/skin.h"

struct MediaInfo;

namespace app {

// Commands no menu carries: the skin's buttons, keys and the playlist tap
// send them.
constexpr uint32_t kCmdPlayPause = 40004;
constexpr uint32_t kCmdRotate = 40005;
constexpr uint32_t kCmdStop = 40008;
constexpr uint32_t kCmdZoom = 40011;
constexpr uint32_t kCmdFastForward = 40016;
constexpr uint32_t kCmdNext = 40026;
constexpr uint32_t kCmdPrevious = 40032;
constexpr uint32_t kCmdEqualizerButton = 40033;
constexpr uint32_t kCmdMute = 40038;

// One row of the command table: the number and what it does.
using CommandHandler = void (*)(plat::HWND window);
struct CommandRow {
  uint32_t id;
  CommandHandler handler;
};
// Rows defined in commands_playback.cpp and commands_dialogs.cpp.
extern const CommandRow kPlaybackRows[];
extern const size_t kPlaybackRowCount;
extern const CommandRow kDialogRows[];
extern const size_t kDialogRowCount;

// The open item's record, or null when no file is open.
MediaInfo* openMediaInfo();
// A file with video: a file is open and has frames.
bool fileWithVideo();
// Draws the button in the look of the state its option is about to take:
// normal when the option (still on) is about to go off, pushed otherwise.
void drawForToggle(skin::SkinElement& button, uint8_t optionNow);
// Clears keepBacklight with its check mark and releases the hold, when set.
void dropBacklightOption();
// The menu bar's menu, or null.
void* barMenu();

}  // namespace app
