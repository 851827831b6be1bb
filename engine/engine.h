#pragma once
// The playback engine: opening an item, the playback and audio threads, and
// the transport operations. Everything declared here runs on the window
// thread unless it says otherwise.
#include <cstdint>

#include "engine/state.h"
#include "engine/ui_ops.h"

namespace engine {

// Private window messages.
constexpr uint32_t kMsgBusyCursor = 1134;
constexpr uint32_t kMsgPlaybackEnded = 1135;  // lParam 0, or -1 for a stream that broke off
constexpr uint32_t kCommandExit = 40002;
constexpr uint32_t kCommandEndOfChapters = 40060;

// Closes what was open, opens currentPath and starts its playback thread;
// startPercent nonzero seeks there once it runs.
void openAndStart(plat::HWND window, int32_t startPercent);

// Transport.
void togglePause();
void stopOrStart(plat::HWND window);
void seekTo(int32_t position, bool byChapter, bool byFrame);
void endFastForward();
// The fast-forward command: enters fast forward (pausing first), or, given
// again, leaves it and resumes.
void fastForwardCommand();
void playPauseButton();
void changeVideoOption(plat::HWND window, uint8_t* option);

// Hands the settings' equaliser switch and bands to the bound audio
// decoder's "Init" while its audio thread runs it (the decoder then changes
// only its equaliser); does nothing when no decoder is running. Returns
// whether a decoder took them.
bool handEqualizerToDecoder();

// The reader's position in percent; 0 when nothing is open.
double positionPercent();

// True while a playback thread runs.
bool playing();

}  // namespace engine
