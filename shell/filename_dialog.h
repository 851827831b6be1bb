#pragma once
// The file-name dialog library (lumivexor-filename): a modal file browser on
// the 176 x 220 screen, driven by the keypad and the stylus. On the device
// the library's entries were numbered; here each is a named export and its
// comment gives the number.
//
// The browser shows the current folder on top, then its folders (".." first,
// to go up), then the files the filter admits. Up and Down move, Action opens
// a folder or chooses a file, "0" marks or unmarks a file for a multiple
// choice, the left soft key chooses (the marked files, else the selected
// one), the right soft key or Back cancels, and a tap on a folder opens it.
// With the URL flag a text field above the list takes a typed stream address
// (the keyboard and the input panel type into it); Action or the left soft
// key in the field chooses what was typed.
#include <cstdint>

#include "platform/types.h"

#define LVX_FILENAME_API extern "C" __attribute__((visibility("default")))

// Entry 1: asks the user for a file name.
//   filter: comma-separated wildcard patterns ("*.divx,*.avi", "*.vxs"), or a
//     keyword: "AUDIO" (the extensions the format key registers, other than
//     the AVI ones) or "VXL" (playlist files: .vxl, .m3u, .m3u8).
//   initialFolder: a device path, or null / "" for the folder the dialog
//     showed last (kept in the registry store), else the user's Music folder
//     for "AUDIO", the Videos folder for the media filters, else home.
//   name, capacity: receives the chosen path or typed address, terminated.
//   list: receives, for a multiple choice, a text of the chosen paths, one a
//     line, each ended by CR LF; release it with FreeFileNameList.
//   option: the openDialogOption setting, passed through.
//   urlFlag: 1 offers the address field.
// Returns 0 when cancelled, 1 for one name in `name`, the count of names for
// a multiple choice. A chosen path that does not fit `capacity` is never
// truncated: `name` is left empty and the whole path comes back as a
// one-line list (result 1).
LVX_FILENAME_API int32_t GetFileName(plat::HWND owner, const char16_t* filter,
                                     const char16_t* initialFolder, char16_t* name,
                                     int32_t capacity, char16_t** list, int32_t option,
                                     int32_t urlFlag);

// Entry 2: releases a list that GetFileName handed back (null is ignored).
LVX_FILENAME_API void FreeFileNameList(char16_t* list);
