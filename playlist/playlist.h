#pragma once
// The playlist: an array of file paths and stream addresses, the text form
// they are loaded from, the step to the next or previous entry with
// wrap-around, and shuffling.
//
// The playlist drives playback only through the engine's Session
// (currentPath, isStream, startPlaying); nothing here opens or stops an item.
//
// Threads: the window thread builds, steps and shuffles the playlist; the
// playback thread steps it at the end of an item. The counters are atomics;
// the entry storage is guarded by one lock that every reader and writer of
// the entries takes, so a playlist replaced on the window thread is never
// read half-built or after it was released by the playback thread's step.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/text.h"
#include "platform/types.h"

struct Settings;
namespace engine {
struct UiOps;
}

namespace playlist {

constexpr int32_t kPathChars = 200;      // a path or address of at most 199 characters
constexpr int32_t kGrowStep = 100;       // entries are allocated in steps of 100 slots
constexpr int32_t kShownStartChars = 64; // how much of an over-long path a message names
constexpr uint32_t kMsgRefreshPlaylist = 1425;

// One slot of the playlist.
struct PlaylistEntry {
  char16_t path[kPathChars];  // terminated; empty for an empty line or an over-long path
  int32_t taken;              // work flag of ShuffleEntries; meaningless outside it
  // The start of a path that did not fit `path` (empty otherwise). The entry
  // stays empty rather than naming another file; playing it says so.
  char16_t overlongStart[kShownStartChars];
};

// The playlist's values (one instance, `state`).
struct Playlist {
  PlaylistEntry* entries = nullptr;   // playlistEntries; null after a single file
  int32_t capacity = 0;               // slots allocated
  std::atomic<int32_t> last{0};       // playlistLast: 0 for one entry or none, -1 when empty
  std::atomic<int32_t> index{0};      // playlistIndex
  std::atomic<int32_t> startIndex{0}; // 1 + the entry a command-line playlist starts with
  std::atomic<uint8_t> reshufflePending{0};
  std::atomic<int32_t> stepOnEnd{1};  // +1, or -1 after the Previous command
  std::recursive_mutex lock;          // guards entries and capacity
};
extern Playlist state;

// What the playlist needs from the user interface above it, filled by the
// application (tests fill it with a recording fake). A null entry is skipped.
struct PlaylistUi {
  // Adds a line to the PlaylistList (index -1: at the end).
  void (*AddPlaylistItem)(const char16_t* text, int32_t index) = nullptr;
  // Removes every item of the PlaylistList (LVM_DELETEALLITEMS).
  void (*ClearPlaylistList)() = nullptr;
  // Loads and applies a skin file (falling back to the default skin).
  void (*ApplySkin)(const char16_t* path, plat::HWND window) = nullptr;
};

struct PlaylistLink {
  PlaylistUi ui;
  Settings* settings = nullptr;        // shuffle, autoPlay, showPlaylist, openDialogOption
  plat::HWND mainWindow = nullptr;     // receives kMsgRefreshPlaylist
  // The engine's stopOrStart, which the open command ends with (null: the
  // engine's own; tests record the call instead).
  void (*stopOrStart)(plat::HWND window) = nullptr;
};
void setPlaylistLink(const PlaylistLink& link);
const PlaylistLink& playlistLink();

// Empties the playlist: releases the entries, playlistLast 0, playlistIndex 0.
void ReleaseEntries();

// Replaces the playlist by the lines of `text` (at most `length` units; a
// terminator ends it earlier). Every line ends at a CR, and the character
// after the CR is skipped whatever it is; a last line without CR is not read.
// With `list` set every entry is also added to the PlaylistList.
void LoadPlaylistText(const char16_t* text, int32_t length, bool list);

// Puts a path into entry `index` (the running count of a load or a scan),
// allocating or growing the storage by 100 slots so that a free slot follows
// it; a path of 200 units or more leaves the entry empty and keeps its start
// in overlongStart. With `list` set the path is added to the PlaylistList.
void StoreEntry(int32_t index, plat::WView path, bool list);

// Steps by +1 or -1 with wrap-around (shuffling first when the step wraps
// forward or a reshuffle is pending and `shuffle` is set) and makes that
// entry current with startPlaying 1. After a single file the file stays
// current; after an empty playlist nothing changes.
void Advance(int32_t step);

// Reorders the entries at random, following startIndex to its new place,
// and posts kMsgRefreshPlaylist to the main window.
void ShuffleEntries();

// The choice of the first entry by the start and resume timers: a
// command-line start index (shuffled to its new place when `shuffle` is set;
// beyond the last entry it means entry 0), else with several entries the
// step from the last entry to the first. Sets currentPath and isStream.
void ChooseStartEntry();

// The entry's path ("" beyond the playlist or with no entries).
plat::WString EntryPath(int32_t index);
// Number of entries held (playlistLast + 1 with storage, else 0).
int32_t EntryCount();

// True when the path begins with "http://" or "https://" (case-sensitive).
bool IsStreamAddress(plat::WView path);

// The generator of ShuffleEntries (0 to 32767); tests replace it to draw
// chosen values. Null restores the built-in one, seeded from the tick count
// at each shuffle.
using RandomSource = int32_t (*)();
void setRandomSourceForTests(RandomSource source);

// Fills the engine's playlist entries (Advance, playlistIndex, playlistLast,
// stepOnEnd, setStepOnEnd) with this playlist's.
void FillEngineOps(engine::UiOps& ops);

// Back to the start-up state (tests): no entries, every value cleared.
void resetPlaylist();

}  // namespace playlist
