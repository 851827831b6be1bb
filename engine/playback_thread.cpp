// The playback thread: starts the audio thread, runs the clock and the frame
// loop (show on time, wait when early, skip when late) and the end sequence.
#include "codecs/binding.h"
#include "engine/clocks.h"
#include "engine/engine.h"
#include "engine/host_log.h"
#include "engine/internal.h"
#include "platform/gx.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "video/presentation.h"

namespace engine {

namespace {

video::PlaybackCounters& counters() { return playback.counters; }

void runClock() {
  video::PlaybackCounters& c = counters();
  switch (playback.clock.load(kAcquire)) {
    case Clock::Tick: {
      if (flag(playback.paused)) return;
      uint32_t elapsed = plat::GetTickCount() - c.clockStartTick.load(kAcquire);
      c.dueFrame.store(tickDueFrame(elapsed, c.clockFrames.load(kAcquire),
                                    playback.clockSpanMs.load(kAcquire), c.nextFrame.load(kAcquire)),
                       kRelease);
      return;
    }
    case Clock::Audio:
      return;  // the wave-out completion moves dueFrame
    case Clock::SelfPaced:
      c.dueFrame.store(flag(playback.paused) ? -99 : c.nextFrame.load(kAcquire), kRelease);
      return;
  }
}

int32_t present(const uint8_t* frame, int32_t size, uint16_t* destination, int32_t mode,
                int32_t rowGap, int32_t key) {
  int32_t shown = video::presentFrame(frame, size, destination, mode, rowGap, key);
  if (shown != 0 && mode != 0) {
    playback.framesPresented.fetch_add(1, kRelaxed);
    if (link().framePresented) link().framePresented(playback.lastReadFrame.load(kAcquire));
  }
  return shown;
}

// Consumes one frame, or two when far behind, without showing them. Returns
// how far the loop's frame number moves on: the frames consumed (a frame
// that did not come counts as one).
int32_t skipFrames() {
  video::PlaybackCounters& c = counters();
  int32_t size = 0, key = 0;
  const uint8_t* frame = readNextFrame(1, &size, &key);
  if (!frame) {
    c.droppedFrames.fetch_add(1, kRelaxed);
    return 1;
  }
  present(frame, size, nullptr, 0, 0, key);
  c.droppedFrames.fetch_add(1, kRelaxed);
  if (codecs::decoders.skipTwo.load(kAcquire) == 0) return 1;
  frame = readNextFrame(1, &size, &key);
  if (frame) {
    present(frame, size, nullptr, 0, 0, key);
    c.droppedFrames.fetch_add(1, kRelaxed);
  }
  return 2;
}

// One pass for a frame that is due: read it and show it (or decode it only).
void showDueFrame(int16_t lag, uint16_t** lastDestination) {
  video::PlaybackCounters& c = counters();
  int32_t size = 0, key = 0;
  const uint8_t* frame = readNextFrame(lag > 0 ? 2 : 0, &size, &key);
  if (!frame) {
    c.droppedFrames.fetch_add(1, kRelaxed);
    return;
  }
  auto* screen = static_cast<uint16_t*>(plat::GXBeginDraw());
  // A layout that would place the picture past the frame buffer gets the
  // frame decoded only, never written outside the screen.
  const int32_t offset = layoutOriginOffset();
  uint16_t* destination =
      offset < 0 ? nullptr
                 : video::pictureTarget(screen, offset / plat::kScreenWidth,
                                        offset % plat::kScreenWidth, layoutRowGap());
  *lastDestination = destination;
  int32_t presentMode = c.presentMode.load(kAcquire);
  if (!destination || flag(playback.paused) || presentMode == 0) {
    present(frame, size, destination, 0, 0, key);
  } else {
    present(frame, size, destination, lag > 0 ? 1 : presentMode, layoutRowGap(), key);
  }
  if (screen) plat::GXEndDraw();
}

// The loop is early: it waits outside the pass lock, so the window thread's
// transport can take it meanwhile.
void waitWhileEarly(const Events& events, bool withAudio) {
  if (withAudio && !flag(playback.fastForward)) {
    plat::WaitForSingleObject(events.nextFrame, 500);
    plat::ResetEvent(events.nextFrame);
  } else {
    plat::Sleep(0);
  }
}

void frameLoop(MediaInfo* info, const Events& events, bool withAudio) {
  video::PlaybackCounters& c = counters();
  uint16_t* lastDestination = nullptr;
  setFlag(playback.loopRunning, true);
  for (;;) {
    Pace pace = Pace::Early;
    {
      std::lock_guard<std::mutex> hold(passLock());
      if (currentFrameOf(info) >= info->frameCount || flag(playback.stopRequested)) break;
      if (flag(playback.videoEnded)) break;
      runClock();
      int16_t lag = lagOf(c.dueFrame.load(kAcquire), c.nextFrame.load(kAcquire));
      pace = paceFor(lag, settings().maxLag);
      // The frame number moves by its net step only: the window thread reads
      // it (pause, resume, seek) and must never see a passing value.
      switch (pace) {
        case Pace::OnTime:
          showDueFrame(lag, &lastDestination);
          c.nextFrame.fetch_add(1, kAcqRel);
          break;
        case Pace::Late:
          c.nextFrame.fetch_add(skipFrames(), kAcqRel);
          break;
        case Pace::Early:
          if (flag(playback.fastForward)) video::fastForwardStep(lastDestination, layoutRowGap());
          break;
      }
    }
    if (pace == Pace::Early) waitWhileEarly(events, withAudio);
  }
  setFlag(playback.loopRunning, false);
}

// Starts the clock (and the audio thread). Returns whether an audio thread runs.
bool startClock(MediaInfo* info, const Events& events) {
  video::PlaybackCounters& c = counters();
  c.nextFrame.store(0, kRelease);
  c.dueFrame.store(-99, kRelease);
  playback.clockSpanMs.store(clockSpanFor(c.clockFrames.load(kAcquire), info->framesPerSecond),
                             kRelease);
  setFlag(playback.endReached, false);
  setFlag(playback.videoEnded, false);
  setFlag(playback.stopAsked, false);
  bool withAudio = false;
  if (flag(playback.withSound) && info->audioBytes > 0) {
    plat::ResetEvent(events.nextFrame);
    playback.clock.store(Clock::Audio, kRelease);
    void* parameter = flag(playback.startedPlaying) ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
    threadStarted();
    plat::HANDLE thread = plat::CreateThread(audioThreadMain, parameter, nullptr);
    if (thread) {
      plat::CloseHandle(thread);  // the end is signalled by "eventAudioStopped"
      withAudio = true;
      plat::WaitForSingleObject(events.nextFrame, plat::INFINITE);
      plat::ResetEvent(events.nextFrame);
    } else {
      threadEnded();
      setFlag(playback.stopRequested, true);
    }
  }
  if (!withAudio) {
    c.clockStartTick.store(plat::GetTickCount(), kRelease);
    playback.clock.store(Clock::Tick, kRelease);
  }
  if (info->selfPaced != 0) playback.clock.store(Clock::SelfPaced, kRelease);
  c.presentMode.store(2, kRelease);
  setFlag(playback.transportBusy, false);
  logPlayback("started");
  c.nextFrame.store(1, kRelease);
  return withAudio;
}

// An item that starts paused reads and shows nothing before the window
// thread has paused it (and sought its start position): the loop begins only
// once the open lets it go, or a stop came.
void waitForTheStart() {
  if (!flag(playback.startHeld)) return;
  setFlag(playback.waitingAtStart, true);
  playback.startHeld.wait(1, kAcquire);
  setFlag(playback.waitingAtStart, false);
}

// The end-of-item rule of the playlist.
void stepPlaylist() {
  const UiOps& ops = ui();
  int32_t last = ops.playlistLast ? ops.playlistLast() : 0;
  if (last != 0) {
    int32_t index = ops.playlistIndex ? ops.playlistIndex() : 0;
    if (last > index || settings().repeat) {
      if (ops.Advance) ops.Advance(ops.stepOnEnd ? ops.stepOnEnd() : 1);
    }
    if (ops.setStepOnEnd) ops.setStepOnEnd(1);
  } else if (settings().repeat) {
    setFlag(session.startPlaying, true);
  }
}

// What ended the item, for the host log. Next and Previous stop the item
// with endReached set, so the playlist steps as at an end.
const char* endHow() {
  if (!flag(playback.stopAsked)) return flag(playback.endReached) ? "played to its end" : "stopped";
  if (!flag(playback.endReached)) return "stopped";
  int32_t step = ui().stepOnEnd ? ui().stepOnEnd() : 1;
  return step < 0 ? "stopped for the previous item" : "stopped for the next item";
}

}  // namespace

plat::DWORD playbackThreadMain(void* parameter) {
  plat::HWND window = launchWindow(parameter);
  video::PlaybackCounters& c = counters();
  setFlag(playback.transportBusy, true);
  Events events = openEvents();
  MediaInfo* info = openInfo();
  playback.framesPresented.store(0, kRelease);

  bool withAudio = startClock(info, events);
  waitForTheStart();
  frameLoop(info, events, withAudio);

  if (playback.fastForward.exchange(0, std::memory_order_acq_rel)) {
    postUiCall(UiCall::ShowBars, 1);
  }
  int32_t clockFrames = c.clockFrames.load(kAcquire);
  // The frames ran out with no stop asked for: the sound still queued (and
  // any the track has beyond the last frame) plays out rather than being
  // dropped by a stop.
  bool videoRanOut = !flag(playback.stopRequested);
  if (clockFrames != 0) {
    if (c.nextFrame.load(kAcquire) >= clockFrames) setFlag(playback.endReached, true);
    // Frames that end early end a silent item there; with sound, the sound
    // plays out and its own end ends the item.
    if (videoRanOut && !withAudio && flag(playback.videoEnded)) setFlag(playback.endReached, true);
    if (!(videoRanOut && withAudio)) {
      setFlag(playback.stopRequested, true);
      if (withAudio) plat::SetEvent(events.audio);
    }
  }
  if (withAudio) plat::WaitForSingleObject(events.audioStopped, plat::INFINITE);
  logItemEnded(endHow(), playback.framesPresented.load(kAcquire), c.droppedFrames.load(kAcquire),
               info->frameCount, audio.bytesPlayed.load(kAcquire));
  if (flag(playback.endReached)) stepPlaylist();
  plat::ResetEvent(events.audioStopped);

  bool statistics = settings().showStatistics && clockFrames != 0 && !flag(session.windowClosing);
  if (statistics) {
    statisticsText(playback.statisticsText, 256, c.droppedFrames.load(kAcquire),
                   currentFrameOf(info), info->frameCount, info->framesPerSecond);
  }
  playback.droppedAtEnd.store(c.droppedFrames.load(kAcquire), kRelease);
  c.droppedFrames.store(0, kRelease);
  video::endVideoDecoder();
  playback.playbackThreadId.store(0, kRelease);
  plat::SetEvent(events.stopped);

  plat::LPARAM endCode = 0;
  if (flag(session.isStream) && (!ui().playlistLast || ui().playlistLast() == 0) &&
      !flag(playback.endReached)) {
    setFlag(playback.transportBusy, false);
    endCode = -1;
  }
  plat::PostMessage(window, kMsgPlaybackEnded, 0, endCode);
  if (statistics) {
    plat::MessageBox(window, playback.statisticsText, u"Playback Statistics", plat::MB_OK);
  }
  closeEvents(events);
  // Posted, not sent: a worker never waits for the window thread.
  if (session.skinOverridePath[0] != 0) {
    plat::PostMessage(window, plat::WM_COMMAND, kCommandExit, 0);
  }
  releaseLaunch(parameter, nullptr);
  threadEnded();
  return 0;
}

}  // namespace engine
