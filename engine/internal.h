#pragma once
// Helpers shared by the engine's own files; not for callers of the engine.
#include <cstdint>
#include <mutex>

#include "engine/state.h"
#include "engine/ui_ops.h"
#include "media/reader.h"
#include "shell/settings.h"

namespace engine {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr auto kAcqRel = std::memory_order_acq_rel;

inline const UiOps& ui() { return link().ui; }
inline MediaInfo* openInfo() { return playback.mediaInfo.load(kAcquire); }
inline bool flag(const std::atomic<uint8_t>& f) { return f.load(kAcquire) != 0; }
inline void setFlag(std::atomic<uint8_t>& f, bool on) { f.store(on ? 1 : 0, kRelease); }

// The item has sound when audio was on as it started and it has an audio
// track; the sound setting may change meanwhile and applies to the next item.
inline bool itemHasAudio() {
  MediaInfo* info = openInfo();
  return flag(playback.withSound) && info && info->audioBytes != 0;
}

// Every call into the reader that moves its video position goes through
// this lock, so the window thread's calls (seek, open, close) and the
// playback thread's reads are ordered. The audio thread's reads go through
// the audio lock instead: a stream reader waiting for sound that has not
// arrived must not hold up a frame that has, and calls that move both
// positions (open, close, seek, re-aligning the sound) take both, the
// reader lock first. The position peeks and the reader's Stop take neither:
// Stop is what makes a read that waits for the network return.
std::mutex& readerLock();
std::mutex& audioReadLock();
// The audio thread reads its input and hands it to the decoder under this
// lock, so that a seek (or the end of a fast forward), which takes it before
// it restarts the decoder and moves the reader, never comes between the
// two. Taken before the reader locks and the decoder lock.
std::mutex& audioFeedLock();
int32_t lockedReadVideoFrame(int32_t mayDrop);
int32_t currentFrameOf(const MediaInfo* info);

// One pass of the playback loop that reads or decodes frames (with the clock
// look that decides it) runs under this lock, and so do the window thread's
// frame reads (the still picture) and a seek's move of the reader and the
// clock: the compressed-frame buffer and the decoder serve one thread at a
// time, frames reach the decoder in the order they were read, and a pass
// never mixes the clock of before a pause or seek with the one after. The
// loop's waits happen outside it. Taken before the reader, frame and screen
// locks, never inside them.
std::mutex& passLock();

// The wave-out device is closed by the audio thread while the window thread
// may pause, restart or reset it; both sides take this lock around the use.
std::mutex& deviceLock();
void withDevice(void (*operation)(plat::HWAVEOUT device));
// Resets the device until every queued block has come back (a block the
// audio thread writes just after a reset is returned by the next one).
void resetDeviceUntilEmpty();
void resetDevice();
// Resets a device: the blocks it hands back are counted as dropped.
void resetUnplayed(plat::HWAVEOUT device);
void pauseDevice();
void restartDevice();

// The window thread's calls into the audio decoder: made only while the
// audio thread's decoder is between its Init and Exit.
std::mutex& decoderLock();
void callDecoder(int32_t (*entry)());
// Exit, then Init with the equaliser switch and no bands (a fresh start).
void restartDecoder();

// Stops a running playback and waits for its thread's end (stopOrStart's
// stop); returns at once when nothing plays.
void stopPlayback();
// Lets a playback thread held at its start (a paused start) go on.
void releaseStart();

// The playback loop's frame read (also used by the still picture).
const uint8_t* readNextFrame(int32_t mode, int32_t* size, int32_t* keyFrame);

// Threads. The playback thread's id reads kThreadStarting until its creator
// has stored the real one.
constexpr plat::DWORD kThreadStarting = 0xFFFFFFFFu;
plat::HWND launchWindow(void* parameter);
// Called by the creator with the new handle and by the thread at its end
// with null: the second caller closes the handle.
void releaseLaunch(void* parameter, plat::HANDLE handle);
plat::DWORD playbackThreadMain(void* parameter);
plat::DWORD audioThreadMain(void* parameter);

// The audio thread's queue: queues one block on the device or drops it
// (no bytes, position 0, or a seek or stop while it waited for room).
void submitBlock(AudioBlock* block, int32_t length, int32_t position, plat::HANDLE queueEvent);
// The device's completion routine.
void waveOutCompletion(plat::HWAVEOUT device, uint32_t message, uintptr_t instance,
                       uintptr_t param1, uintptr_t param2);

// Layout values with null-safe defaults.
inline int32_t layoutOriginOffset() { return ui().originOffset ? ui().originOffset() : 0; }
inline int32_t layoutRowGap() { return ui().rowGap ? ui().rowGap() : 0; }
inline bool fullScreenVideo() { return ui().fullScreenVideo && ui().fullScreenVideo(); }
inline void showBars(bool shown) { if (ui().ShowBars) ui().ShowBars(shown); }
inline void drawNormal(SkinButton b) { if (ui().DrawNormal) ui().DrawNormal(b); }
inline void drawPushed(SkinButton b) { if (ui().DrawPushed) ui().DrawPushed(b); }
inline void enableMenuBar(bool on) { if (ui().EnableMenuBar) ui().EnableMenuBar(on); }
inline void backlightHoldIfKept(bool on) {
  if (settings().keepBacklight && ui().SetBacklightHold) ui().SetBacklightHold(on);
}
inline void backlightHold(bool on) { if (ui().SetBacklightHold) ui().SetBacklightHold(on); }

}  // namespace engine
