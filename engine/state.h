#pragma once
// The playback engine's shared state: one instance of each record, shared by
// the window thread, the playback thread, the audio thread and the wave-out
// completion routine. Every value that more than one thread touches is an
// atomic of the width the player gives it; loads acquire and stores release
// where one thread hands data to another.
#include <atomic>
#include <cstdint>

#include "codecs/binding.h"
#include "media/reader_api.h"
#include "platform/threads.h"
#include "platform/waveout.h"
#include "video/presentation.h"

namespace engine {

constexpr int kPathChars = 200;
constexpr int kSkinPathChars = 255;

// What to open next and how: written by the shell, the open commands and the
// playlist step, read by openAndStart and the end of a playback.
struct Session {
  char16_t currentPath[kPathChars] = {};
  std::atomic<uint8_t> isStream{0};
  std::atomic<uint8_t> startPlaying{0};     // the item starts playing rather than paused
  std::atomic<uint8_t> windowClosing{0};    // the main window is being destroyed
  char16_t skinOverridePath[kSkinPathChars] = {};  // "-ts": end the program after one item
};
extern Session session;

// The clock routine the playback thread chose.
enum class Clock : uint8_t { Tick, Audio, SelfPaced };

struct PlaybackState {
  video::PlaybackCounters counters;         // nextFrame, dueFrame, clockFrames, ...
  std::atomic<int32_t> clockSpanMs{0};
  std::atomic<Clock> clock{Clock::Tick};
  std::atomic<MediaInfo*> mediaInfo{nullptr};  // null while nothing is open
  std::atomic<uint8_t> openInProgress{0};
  std::atomic<uint8_t> chaptersInMenu{0};
  int32_t chaptersListed = 0;               // chapter items currently in the menu
  std::atomic<uint8_t> stopRequested{0};
  std::atomic<uint8_t> endReached{0};
  std::atomic<uint8_t> paused{0};
  std::atomic<uint8_t> fastForward{0};
  std::atomic<uint8_t> transportBusy{0};
  std::atomic<uint8_t> loopRunning{0};      // the playback loop is between its start and end
  std::atomic<uint8_t> videoEnded{0};       // a file's frame read failed: its frames end there
  std::atomic<uint8_t> stopAsked{0};        // the window thread stopped this playback
  // startPlaying as the open found it: the window thread may set the shared
  // flag for the next item (a drop, a playlist click) before this item's
  // playback thread has started, and that must not be taken or cleared by it.
  std::atomic<uint8_t> startedPlaying{0};
  // An item that starts paused: its playback thread waits before its first
  // pass until the window thread has paused it and moved it to its start
  // position (startHeld), and says that it waits (waitingAtStart).
  std::atomic<uint8_t> startHeld{0};
  std::atomic<uint8_t> waitingAtStart{0};
  std::atomic<uint8_t> withSound{0};        // the open item plays its sound (fixed at its start)
  int32_t failedOpens = 0;                  // playlist entries that failed to open in a row
  std::atomic<plat::HANDLE> playbackThread{nullptr};
  std::atomic<plat::DWORD> playbackThreadId{0};
  char16_t statisticsText[256] = {};
  // What the last run did, for the tools and tests (the counters above are
  // cleared by the end of a playback).
  std::atomic<int32_t> framesPresented{0};  // pictures put on the screen
  std::atomic<int32_t> droppedAtEnd{0};     // droppedFrames as the run ended
  std::atomic<int32_t> lastReadFrame{-1};   // number of the frame read last
};
extern PlaybackState playback;

// One wave-out block: the device header, then the samples.
constexpr int32_t kAudioBlockBytes = 8192;
struct AudioBlock {
  plat::WAVEHDR header;
  uint8_t data[kAudioBlockBytes];
};
constexpr int32_t kQueueLimit = 50;

struct AudioState {
  codecs::AudioEntries entries;             // bound at open; a null Init means none
  std::atomic<plat::HWAVEOUT> device{nullptr};
  std::atomic<int32_t> queuedBlocks{0};
  std::atomic<int32_t> lastQueuedPosition{0};
  std::atomic<int32_t> lastPlayedPosition{0};
  std::atomic<int64_t> audioSpanBytes{0};
  std::atomic<uint8_t> dropFirstBlock{0};
  std::atomic<uint8_t> seeking{0};
  // Set by a seek from its start to its end: the audio thread reads and
  // decodes nothing meanwhile, so the queue can empty on the paused device.
  std::atomic<uint8_t> seekInProgress{0};
  // Counts the seeks (and fast-forward ends) that moved the sound: input the
  // audio thread kept from before one is dropped.
  std::atomic<uint32_t> seeks{0};
  std::atomic<int32_t> decoderBitrate{0};
  char16_t tagTitle[kTagChars] = {};
  char16_t tagArtist[kTagChars] = {};
  char16_t tagAlbum[kTagChars] = {};
  // The decoder is between its Init and Exit (the audio thread runs it); the
  // window thread's seek and fast-forward calls into it check this under
  // decoderLock, so they never reach a decoder the audio thread has ended.
  std::atomic<uint8_t> decoderActive{0};
  // The audio thread's event handles, used by the completion routine.
  std::atomic<plat::HANDLE> eventNextFrame{nullptr};
  std::atomic<plat::HANDLE> eventAudio{nullptr};
  std::atomic<int64_t> bytesWritten{0};     // PCM bytes handed to the device in this run
  std::atomic<int64_t> bytesPlayed{0};      // of those, the bytes the device played
  std::atomic<uint8_t> resetting{0};        // blocks coming back now were dropped, not played
  std::atomic<int32_t> sampleRate{0};       // the format the device was opened with
  std::atomic<int32_t> channels{0};
};
extern AudioState audio;

// The four named events, created by the main window before any worker runs.
inline constexpr const char16_t* kEventStopped = u"eventStopped";
inline constexpr const char16_t* kEventAudioStopped = u"eventAudioStopped";
inline constexpr const char16_t* kEventAudio = u"eventAudio";
inline constexpr const char16_t* kEventNextFrame = u"eventNextFrame";

struct Events {
  plat::HANDLE stopped = nullptr;
  plat::HANDLE audioStopped = nullptr;
  plat::HANDLE audio = nullptr;
  plat::HANDLE nextFrame = nullptr;
};
// Opens (creating when missing) the four events with their initial states.
Events openEvents();
void closeEvents(Events& events);

// Worker threads of the engine still running (the playback and audio threads).
int32_t activeThreads();
void threadStarted();
void threadEnded();

// Puts every record above back to its start-up state (tests). Nothing may be
// playing.
void resetState();

}  // namespace engine
