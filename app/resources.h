#pragma once
// The program's resources: menus 106 and 102, the soft-key bar 106 and the
// string table, kept as data and registered with the platform at start-up
// (the device loaded them from the program file).
#include <cstdint>

namespace app {

constexpr uint32_t kMenuMain = 106;       // the menu bar's menu
constexpr uint32_t kMenuSecond = 102;     // the second menu, same commands
constexpr uint32_t kSoftKeyBar = 106;     // the soft-key bar resource

// Strings.
constexpr uint32_t kStringProduct = 1;        // "Lumivexor"
constexpr uint32_t kStringProductCaps = 2;    // "LUMIVEXOR"
constexpr uint32_t kStringFile = 40025;       // right soft key
constexpr uint32_t kStringSettings = 40042;   // left soft key
constexpr uint32_t kStringView = 40045;
constexpr uint32_t kStringMediaInfo = 40048;

// Commands the menus carry.
constexpr uint32_t kCmdExit = 40002;
constexpr uint32_t kCmdOpenFile = 40010;
constexpr uint32_t kCmdFiltering = 40012;
constexpr uint32_t kCmdUrl = 40027;
constexpr uint32_t kCmdShuffle = 40028;
constexpr uint32_t kCmdConfigure = 40029;
constexpr uint32_t kCmdAbout = 40030;
constexpr uint32_t kCmdEqualizer = 40031;
constexpr uint32_t kCmdPlayAll = 40034;
constexpr uint32_t kCmdReceive = 40035;
constexpr uint32_t kCmdSkin = 40036;
constexpr uint32_t kCmdMediaInfo = 40037;
constexpr uint32_t kCmdHelp = 40039;
constexpr uint32_t kCmdOpenPlaylist = 40040;
constexpr uint32_t kCmdViewPlaylist = 40049;
constexpr uint32_t kCmdViewMediaInfo = 40050;
constexpr uint32_t kCmdSizeToViewport = 40053;
constexpr uint32_t kCmdRepeat = 40054;
constexpr uint32_t kCmdJumpTo = 40055;
constexpr uint32_t kCmdAudioFile = 40056;
constexpr uint32_t kCmdResumeLast = 40057;
constexpr uint32_t kCmdReinitRegistry = 40058;
constexpr uint32_t kCmdBacklight = 40059;
constexpr uint32_t kCmdEndOfChapters = 40060;
constexpr uint32_t kCmdKeyLock = 40061;

// Chapter items share their numbers with other commands (the first chapter
// item is 40061, "KeyLock"): a chapter item's identifier carries this mark
// in the high 16 bits, so its WM_COMMAND's wParam tells the two apart while
// the low 16 bits stay the chapter's command number.
constexpr uint32_t kChapterItemMark = 0x10000;

// Registers every resource above (once per process; again is harmless).
void registerResources();

}  // namespace app
