#pragma once
// The open command: asks the file-name dialog for a media file, an audio
// file, a stream address, a skin or a playlist (or receives a broadcast),
// turns the choice into a new skin, a new playlist or a single item, and
// hands the item to the engine (stopOrStart). Runs on the window thread.
#include <cstdint>

#include "platform/text.h"
#include "platform/types.h"

namespace playlist {

enum class OpenMode : int32_t {
  MediaFile,      // 40010 "File" and the OpenButton
  StreamAddress,  // 40027 "URL"
  Receive,        // 40035 "Receive": no dialog
  Skin,           // 40036 "Skin"
  AudioFile,      // 40056 "Audio File"
  Playlist,       // 40040 "Playlist"
};

// The command as the menu calls it: window, URL flag, receive flag, mode.
void OpenCommand(plat::HWND window, int32_t urlFlag, int32_t receiveFlag, OpenMode mode);
// The same with the flags that belong to the mode (URL flag in the stream
// address mode, receive flag in the receive mode).
void OpenCommand(plat::HWND window, OpenMode mode);

// The mode's filter: "*.divx,*.avi" or the format key's "SupportedExtensions"
// value for the media modes, "*.vxs", "AUDIO" or "VXL".
plat::WString OpenFilter(OpenMode mode);
// The mode's initial folder: the program's folder and "Skins\" for the skin
// mode, else none ("").
plat::WString OpenInitialFolder(OpenMode mode);

// The file-name dialog as the open command calls it (GetFileName's
// signature) and the release of its multiple-choice list. Tests may put
// their own in; null restores the dialog library's.
using FileNameDialog = int32_t (*)(plat::HWND owner, const char16_t* filter,
                                   const char16_t* initialFolder, char16_t* name,
                                   int32_t capacity, char16_t** list, int32_t option,
                                   int32_t urlFlag);
using FileNameListRelease = void (*)(char16_t* list);
void setFileNameDialogForTests(FileNameDialog dialog, FileNameListRelease release);

// The chosen-name buffer (the last choice, kept for the run).
const char16_t* ChosenName();

}  // namespace playlist
