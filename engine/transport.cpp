// Transport: pause and resume, stop (or start), seek, fast forward and its
// end, the Play/Pause button and picture options. All run on the window
// thread and steer the playback and audio threads through the shared state,
// the wave-out device and the named events.
#include <algorithm>

#include "codecs/binding.h"
#include "engine/clocks.h"
#include "engine/engine.h"
#include "engine/host_log.h"
#include "engine/internal.h"
#include "platform/gx.h"
#include "video/presentation.h"

namespace engine {

namespace {

video::PlaybackCounters& counters() { return playback.counters; }

bool itemHasVideo() {
  MediaInfo* info = openInfo();
  return info && info->frameCount != 0;
}

// The clock's origin moves to the reader's position: the frames left are
// spread over what remains, counted again from the start.
void restartClockAtReader() {
  video::PlaybackCounters& c = counters();
  MediaInfo* info = openInfo();
  int32_t left = info ? info->frameCount - currentFrameOf(info) : 0;
  c.clockFrames.store(left, kRelease);
  c.nextFrame.store(0, kRelease);
  c.clockStartTick.store(0, kRelease);
}

// The still picture reads and decodes frames on this thread: never at the
// same time as a pass of the playback loop.
void stillPicture() {
  std::lock_guard<std::mutex> hold(passLock());
  video::showStillPicture();
}

// A picture laid out full screen while it plays covers only its own
// rectangle, and no skin is drawn around it: the rest of the screen (the old
// picture, the skin) is cleared to black. The next frame draws the picture.
void clearScreenForFullScreen() {
  std::lock_guard<std::mutex> hold(passLock());
  auto* screen = static_cast<uint16_t*>(plat::GXBeginDraw());
  if (!screen) return;
  std::fill(screen, screen + plat::kScreenWidth * plat::kScreenHeight, uint16_t{0});
  plat::GXEndDraw();
}

void pause() {
  video::PlaybackCounters& c = counters();
  setFlag(playback.paused, true);
  // The device the item opened, whatever the sound setting says now.
  pauseDevice();
  // A pass that looked at the clock before the flag was set ends first, so
  // the catch-up below sees the due frame the stopped clock left.
  { std::lock_guard<std::mutex> hold(passLock()); }
  // The loop catches up with the stopped clock before the still picture is
  // taken; it stops waiting once the loop itself has ended.
  for (;;) {
    MediaInfo* info = openInfo();
    int32_t due = c.dueFrame.load(kAcquire);
    bool behind = due != 0 && c.nextFrame.load(kAcquire) <= due && info && info->frameCount != 0;
    if (!behind || !flag(playback.loopRunning) || flag(playback.stopRequested)) break;
    plat::Sleep(1);
  }
  bool ffwdPushed = ui().IsPushed && ui().IsPushed(SkinButton::FFWDButton);
  if (!ffwdPushed) {
    stillPicture();
    if (fullScreenVideo()) showBars(true);
  }
  backlightHoldIfKept(false);
}

void resume() {
  video::PlaybackCounters& c = counters();
  video::presentation.previousFrameValid.store(0, kRelease);
  c.presentMode.store(2, kRelease);
  MediaInfo* info = openInfo();
  bool audioClock = itemHasAudio();
  if (!audioClock) {
    c.clockStartTick.store(plat::GetTickCount(), kRelease);
    c.clockFrames.fetch_sub(c.nextFrame.load(kAcquire), kAcqRel);
    c.nextFrame.store(1, kRelease);
  }
  double fps = info ? info->framesPerSecond : 0.0;
  playback.clockSpanMs.store(clockSpanFor(c.clockFrames.load(kAcquire), fps), kRelease);
  restartDevice();
  setFlag(playback.paused, false);
  backlightHoldIfKept(true);
  if (fullScreenVideo()) showBars(false);
}

}  // namespace

std::mutex& decoderLock() {
  static std::mutex lock;
  return lock;
}

void callDecoder(int32_t (*entry)()) {
  std::lock_guard<std::mutex> hold(decoderLock());
  if (entry && flag(audio.decoderActive)) entry();
}

bool handEqualizerToDecoder() {
  std::lock_guard<std::mutex> hold(decoderLock());
  if (!flag(audio.decoderActive) || !audio.entries.Init) return false;
  audio.entries.Init(settings().equalizerOn, settings().equalizerBands);
  return true;
}

void restartDecoder() {
  std::lock_guard<std::mutex> hold(decoderLock());
  if (!flag(audio.decoderActive) || !audio.entries.Exit || !audio.entries.Init) return;
  audio.entries.Exit();
  audio.entries.Init(settings().equalizerOn, nullptr);
}

void resetDeviceUntilEmpty() {
  for (;;) {
    resetDevice();
    if (audio.queuedBlocks.load(kAcquire) <= 0) return;
    plat::Sleep(10);
  }
}

void togglePause() {
  if (flag(playback.paused)) {
    resume();
    logPlayback("resumed");
  } else {
    pause();
    logPlayback("paused");
  }
}

void stopOrStart(plat::HWND window) {
  bool running = playback.playbackThreadId.load(kAcquire) != 0;
  // A stop in progress (or a playback that is ending) is left to finish. Once
  // the thread is gone, an earlier stop or end no longer holds a new start.
  if (flag(playback.stopRequested) && running) return;
  if (!running) {
    openAndStart(window, 0);
    return;
  }
  stopPlayback();
}

void releaseStart() {
  playback.startHeld.store(0, kRelease);
  playback.startHeld.notify_all();
}

void stopPlayback() {
  if (playback.playbackThreadId.load(kAcquire) == 0) return;
  if (flag(playback.stopRequested)) {
    // Already ending: only wait for it.
    while (playback.playbackThreadId.load(kAcquire) != 0) plat::Sleep(1);
    return;
  }
  bool wasPaused = playback.paused.exchange(0, kAcqRel) != 0;
  // Without the reader locks: a read waiting for the network holds them, and
  // Stop is what makes it return.
  if (media::readerOps.Stop) media::readerOps.Stop();
  Events events = openEvents();
  // Cleared before the stop is asked for: a thread that ends at once must
  // find its "eventStopped" kept, not reset after it was set.
  plat::ResetEvent(events.stopped);
  setFlag(playback.stopAsked, true);
  setFlag(playback.stopRequested, true);
  // A thread held at its start sees the stop once let go.
  releaseStart();
  if (itemHasAudio()) {
    // A paused device would never return the blocks the audio thread waits
    // for; the reset hands them all back first.
    if (wasPaused) resetDevice();
    plat::SetEvent(events.audio);
  }
  // A thread that was ending by itself may have set the event before the
  // reset above; it cleared the playback id just before, which ends the
  // wait as well.
  while (plat::WaitForSingleObject(events.stopped, 10) == plat::WAIT_TIMEOUT) {
    if (playback.playbackThreadId.load(kAcquire) == 0) break;
  }
  plat::ResetEvent(events.stopped);
  closeEvents(events);
}

void seekTo(int32_t position, bool byChapter, bool byFrame) {
  MediaInfo* info = openInfo();
  if (!info || flag(session.isStream)) return;
  const ReaderOps& ops = media::readerOps;
  if (byChapter ? !ops.SeekChapter : !ops.Seek) return;
  video::PlaybackCounters& c = counters();
  bool wasPaused = flag(playback.paused);
  if (!byFrame && position > 99) position = 99;
  bool withAudio = itemHasAudio();
  bool whilePlaying = ops.SeekWhilePlaying != nullptr;

  c.dueFrame.store(-99, kRelease);
  setFlag(audio.seeking, true);
  setFlag(audio.seekInProgress, true);
  // A feed of the audio thread that began before the flag was set ends
  // before the decoder restarts; any later one waits for the seek.
  if (withAudio) {
    std::lock_guard<std::mutex> feeding(audioFeedLock());
    audio.seeks.fetch_add(1, kAcqRel);
  }
  if (!wasPaused && !whilePlaying) togglePause();
  // Every block queued for the old position comes back before the reader
  // and the clock move, paused or not: a position of before the seek is
  // never measured against the frames left after it.
  if (withAudio) resetDeviceUntilEmpty();
  if (withAudio) callDecoder(audio.entries.SeekStart);
  {
    // The reader and the clock move together, between two passes of the loop.
    std::lock_guard<std::mutex> pass(passLock());
    int32_t left = 0;
    {
      std::scoped_lock hold(readerLock(), audioReadLock());
      left = byChapter ? ops.SeekChapter(position) : ops.Seek(position, byFrame ? 1 : 0);
    }
    audio.audioSpanBytes.store(static_cast<int64_t>(left), kRelease);
    // Nothing of the new position has been played yet.
    audio.lastPlayedPosition.store(0, kRelease);
    c.dueFrame.store(-99, kRelease);
    // The frames left are spread over the time they take from now on. A
    // reader that seeks while playing gets no resume to do this, and its loop
    // reads the clock meanwhile: the tick clock's origin is never left at 0.
    int32_t framesLeft = info->frameCount - currentFrameOf(info);
    c.clockFrames.store(framesLeft, kRelease);
    playback.clockSpanMs.store(clockSpanFor(framesLeft, info->framesPerSecond), kRelease);
    c.nextFrame.store(0, kRelease);
    c.clockStartTick.store(withAudio ? 0 : plat::GetTickCount(), kRelease);
  }
  if (withAudio) callDecoder(audio.entries.SeekEnd);
  setFlag(audio.seeking, true);
  if (!wasPaused) {
    setFlag(audio.dropFirstBlock, true);
    if (!whilePlaying) togglePause();
  } else {
    // Anything queued meanwhile comes back while the seek still runs, when
    // the completion leaves the clock alone.
    if (withAudio) resetDevice();
    stillPicture();
  }
  plat::Sleep(100);
  c.dueFrame.store(-99, kRelease);
  setFlag(audio.seeking, false);
  setFlag(audio.seekInProgress, false);
}

void endFastForward() {
  playback.fastForward.fetch_xor(1, kAcqRel);
  restartClockAtReader();
  if (fullScreenVideo()) {
    if (ui().ClearPushed) ui().ClearPushed(SkinButton::FFWDButton);
  } else {
    drawNormal(SkinButton::FFWDButton);
  }
  if (itemHasAudio()) {
    {
      // The sound moves and the decoder restarts with no feed between.
      std::lock_guard<std::mutex> feeding(audioFeedLock());
      int32_t left = 0;
      if (media::readerOps.SyncAudioToVideo) {
        std::scoped_lock hold(readerLock(), audioReadLock());
        left = media::readerOps.SyncAudioToVideo();
      }
      audio.audioSpanBytes.store(static_cast<int64_t>(left), kRelease);
      restartDecoder();
      audio.seeks.fetch_add(1, kAcqRel);
    }
    resetDevice();
  }
}

void fastForwardCommand() {
  if (!playing()) return;
  if (flag(playback.fastForward)) {
    endFastForward();
    togglePause();
    return;
  }
  if (!flag(playback.paused)) {
    togglePause();
    plat::Sleep(1000);
  }
  if (fullScreenVideo()) showBars(false);
  setFlag(playback.fastForward, true);
}

void playPauseButton() {
  if (flag(playback.transportBusy) || !playing()) return;
  if (flag(playback.paused)) {
    drawPushed(SkinButton::PlayButton);
  } else {
    drawNormal(SkinButton::PlayButton);
  }
  if (flag(playback.fastForward)) {
    endFastForward();
    plat::Sleep(500);
    showBars(true);
    stillPicture();
    return;
  }
  togglePause();
}

void changeVideoOption(plat::HWND, uint8_t* option) {
  auto toggle = [option] {
    if (option) *option = *option ? 0 : 1;
  };
  if (!playing() || !itemHasVideo()) {
    toggle();
    return;
  }
  if (flag(playback.paused)) {
    toggle();
    if (ui().LayOutPicture) ui().LayOutPicture();
    stillPicture();
  } else {
    togglePause();
    toggle();
    if (ui().LayOutPicture) ui().LayOutPicture();
    video::chooseConverter(-1);
    if (fullScreenVideo()) clearScreenForFullScreen();
    togglePause();
    // The pause may have painted the skin (its bars came back over a full
    // screen picture) with the Play button paused and the option not yet
    // flipped: with the skin in view, the Play button shows the playing look
    // again and the controls are drawn in the state they are in now.
    if (!fullScreenVideo()) {
      drawPushed(SkinButton::PlayButton);
      if (ui().Repaint) ui().Repaint(true);
    }
  }
}

}  // namespace engine
