#pragma once
// The player's side of the reader contract: its one ReaderOps table, its
// compressed-frame buffer, reader selection and the built-in AVI reader.
#include <cstdint>

#include "media/reader_api.h"
#include "platform/text.h"
#include "platform/types.h"

namespace media {

// The player's table; selectReader binds a reader to it.
extern ReaderOps readerOps;
// Receives each compressed frame (kCompressedFrameBufferSize bytes).
extern uint8_t compressedFrameBuffer[kCompressedFrameBufferSize];

// Binds a reader to readerOps for currentPath: the built-in AVI reader, a
// format plug-in from the registry, "avistream.dll" or "BroadcastReader.dll".
// Returns 0 when bound, -1 after telling the user why not (owner: mainWindow).
int selectReader(const char16_t* currentPath, bool isStream, bool useAviStream,
                 plat::HWND mainWindow);

// Why the bound reader's last Open failed: a format plug-in's optional export
// "GetLoadErrorText" (a zero-terminated text it keeps until its next Open),
// or the built-in reader's own reason (a file too large for its input
// layer); null when there is none.
const char16_t* readerLoadErrorText();

// What the last selection bound, for the host log: the library's name, or
// "built-in AVI reader".
plat::WString selectedReaderName();

// Fills slots 0 to 7 with the built-in AVI reader's entry points.
void initializeAviReader(ReaderOps* ops);

// The extension rule: scans back from the end; a '.' after the first
// character ends it, a '/' means none. Writes at most 11 units and a
// terminator into ext[12]; returns false when there is none (or it is too long).
bool pathExtension(const char16_t* path, char16_t (&ext)[12]);

}  // namespace media
