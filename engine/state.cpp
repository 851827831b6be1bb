/*
 * Defines the single session, playback and audio records the engine's threads share, with the
 * operations that act on them as a whole. A caller gets its own handles to the four named events
 * from openEvents and gives them back through closeEvents. A separate atomic count follows the
 * worker threads: each threadStarted needs one matching threadEnded, or activeThreads does not
 * return to zero.
 */
#include "engine/state.h"

#include <cstring>

namespace engine {

Session session;
PlaybackState playback;
AudioState audio;

namespace {
std::atomic<int32_t> liveThreads{0};

// The events are manual-reset: a set one stays set until ResetEvent, which is why stopPlayback
// resets the stopped event itself.
plat::HANDLE openNamed(const char16_t* name, bool initiallySet) {
  // The main window creates the events; creating by name opens the existing
  // one and only makes a new event when the window did not.
  return plat::CreateEvent(nullptr, 1, initiallySet ? 1 : 0, name);
}
}  // namespace

Events openEvents() {
  Events events;
  events.stopped = openNamed(kEventStopped, false);
  events.audioStopped = openNamed(kEventAudioStopped, false);
  // Created set, so a first wait on it returns at once unless something has reset it.
  events.audio = openNamed(kEventAudio, true);
  events.nextFrame = openNamed(kEventNextFrame, false);
  return events;
}

void closeEvents(Events& events) {
  for (plat::HANDLE* handle :
       {&events.stopped, &events.audioStopped, &events.audio, &events.nextFrame}) {
    // Nulling each handle makes a second call on the same record do nothing.
    if (*handle) plat::CloseHandle(*handle);
    *handle = nullptr;
  }
}

int32_t activeThreads() { return liveThreads.load(std::memory_order_acquire); }
void threadStarted() { liveThreads.fetch_add(1, std::memory_order_acq_rel); }
void threadEnded() { liveThreads.fetch_sub(1, std::memory_order_acq_rel); }

// Fields are cleared one at a time and the text buffers without atomics, so a running thread could
// see a half-reset mix.
void resetState() {
  std::memset(session.currentPath, 0, sizeof session.currentPath);
  std::memset(session.skinOverridePath, 0, sizeof session.skinOverridePath);
  session.isStream = 0;
  session.startPlaying = 0;
  session.windowClosing = 0;

  video::PlaybackCounters& c = playback.counters;
  c.nextFrame = 0;
  // pause waits while dueFrame is nonzero and nextFrame <= dueFrame; 0 <= -99 is false, so this
  // pair causes no wait.
  c.dueFrame = -99;
  c.clockFrames = 0;
  c.droppedFrames = 0;
  c.presentMode = 0;
  c.clockStartTick = 0;
  playback.clockSpanMs = 0;
  playback.clock = Clock::Tick;
  playback.mediaInfo = nullptr;
  playback.openInProgress = 0;
  playback.chaptersInMenu = 0;
  playback.chaptersListed = 0;
  playback.stopRequested = 0;
  playback.endReached = 0;
  playback.paused = 0;
  playback.fastForward = 0;
  playback.transportBusy = 0;
  playback.loopRunning = 0;
  playback.startedPlaying = 0;
  playback.withSound = 0;
  playback.failedOpens = 0;
  playback.playbackThread = nullptr;
  playback.playbackThreadId = 0;
  std::memset(playback.statisticsText, 0, sizeof playback.statisticsText);
  playback.framesPresented = 0;
  playback.droppedAtEnd = 0;
  playback.lastReadFrame = -1;

  audio.entries = codecs::AudioEntries{};
  audio.device = nullptr;
  audio.queuedBlocks = 0;
  audio.lastQueuedPosition = 0;
  audio.lastPlayedPosition = 0;
  audio.audioSpanBytes = 0;
  audio.dropFirstBlock = 0;
  audio.seeking = 0;
  audio.seekInProgress = 0;
  audio.decoderBitrate = 0;
  std::memset(audio.tagTitle, 0, sizeof audio.tagTitle);
  std::memset(audio.tagArtist, 0, sizeof audio.tagArtist);
  std::memset(audio.tagAlbum, 0, sizeof audio.tagAlbum);
  audio.decoderActive = 0;
  audio.eventNextFrame = nullptr;
  audio.eventAudio = nullptr;
  audio.bytesWritten = 0;
  audio.bytesPlayed = 0;
  audio.sampleRate = 0;
  audio.channels = 0;
}

}  // namespace engine
