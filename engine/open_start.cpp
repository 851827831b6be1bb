// openAndStart: closes what was open, opens currentPath through the reader
// chosen for it, checks what it found, binds the decoders, prepares the
// picture and starts the playback thread.
#include <cstring>
#include <new>

#include "codecs/binding.h"
#include "engine/engine.h"
#include "engine/host_log.h"
#include "engine/internal.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/window.h"
#include "video/presentation.h"

namespace engine {

namespace {

constexpr int32_t kMaxWidth = 640;
constexpr int32_t kMaxHeight = 480;
constexpr int32_t kMaxChapters = 100;

// Calls the reader's Open; true when it succeeded (nonzero low word) and
// handed back its record.
bool openReader(int32_t mode, MediaInfo** info) {
  *info = nullptr;
  if (!media::readerOps.Open) return false;
  std::scoped_lock hold(readerLock(), audioReadLock());
  int32_t result = media::readerOps.Open(session.currentPath, mode, settings().cacheSize, info);
  return (result & 0xFFFF) != 0 && *info != nullptr;
}

void closeReader() {
  playback.mediaInfo.store(nullptr, kRelease);
  if (!media::readerOps.Close) return;
  std::scoped_lock hold(readerLock(), audioReadLock());
  media::readerOps.Close();
}

void releasePictureBuffer() {
  delete[] video::presentation.pictureBuffer;
  video::presentation.pictureBuffer = nullptr;
}

void removeChapterItems(void* menu) {
  if (!flag(playback.chaptersInMenu)) return;
  for (int32_t k = 0; k < playback.chaptersListed; ++k) {
    if (ui().DeleteChapterItem) ui().DeleteChapterItem(menu, kCommandEndOfChapters + 1 + k);
  }
  playback.chaptersListed = 0;
  setFlag(playback.chaptersInMenu, false);
}

void listChapters(void* menu, const MediaInfo& info) {
  int32_t n = info.chapterCount;
  if (n <= 0) return;
  if (n > kMaxChapters) n = kMaxChapters;
  for (int32_t k = 0; k < n; ++k) {
    char16_t name[51];
    plat::wcopy(name, plat::wview(info.chapterNames[n - 1 - k], 50));
    if (ui().InsertChapterItem) {
      ui().InsertChapterItem(menu, kCommandEndOfChapters + k, kCommandEndOfChapters + 1 + k, name);
    }
  }
  if (ui().DrawMenuBar) ui().DrawMenuBar();
  playback.chaptersListed = n;
  setFlag(playback.chaptersInMenu, true);
}

void busyCursor(plat::HWND window, bool on) {
  if (window) plat::SendMessage(window, kMsgBusyCursor, 0, on ? 1 : 0);
}

void loadError(const char16_t* text, const char16_t* caption) {
  plat::MessageBox(link().mainWindow, text, caption, plat::MB_OK);
}

// The open failed: a playlist moves on after showing the marked name, a
// single item says so.
void openFailed(plat::HWND window) {
  logItemNotOpened(media::selectedReaderName().c_str());
  busyCursor(window, false);
  enableMenuBar(true);
  int32_t last = ui().playlistLast ? ui().playlistLast() : 0;
  if (last != 0) {
    plat::wappend(session.currentPath, u"!!!");
    if (ui().Repaint) ui().Repaint(true);
    plat::Sleep(5000);
    if (ui().Advance) ui().Advance(1);
    // The window goes on with the entry the step made current, as after an
    // item that ended; once every entry has failed in a row it stops there.
    if (++playback.failedOpens <= last) {
      if (window) plat::PostMessage(window, kMsgPlaybackEnded, 0, 0);
    } else {
      playback.failedOpens = 0;
      setFlag(session.startPlaying, false);
      loadError(u"No entry of the playlist could be played.", u"Load Error");
    }
  } else {
    // A reader that can say why (a stream's server refused, say) is believed;
    // the others fail for the reason the player has always given.
    const char16_t* reason = media::readerLoadErrorText();
    loadError(reason != nullptr ? reason : u"Failed to load file, Please check available memory.", u"Load Error");
  }
}

// Binding failed once: close, bind again on a copy of what the reader found
// (its record is gone once it is closed) and open again when that worked.
bool bindAfterClose(MediaInfo** info, int32_t mode) {
  MediaInfo found = **info;
  closeReader();
  if (codecs::bindDecoders(found, link().mainWindow) != 0) return false;
  if (!openReader(mode, info)) {
    loadError(u"Failed to load file, Please check available memory.", u"Load Error");
    return false;
  }
  if (found.audioBytes == 0) (*info)->audioBytes = 0;
  if (found.frameCount == 0) (*info)->frameCount = 0;
  return true;
}

// The audio entries are looked up now, on the window thread; a decoder that
// lacks them leaves the item without sound rather than without playback.
void bindAudio(MediaInfo& info) {
  audio.entries = codecs::AudioEntries{};
  if (info.audioBytes == 0) return;
  codecs::setBuiltInPcmSource(&info);
  if (!codecs::bindAudioEntries(&audio.entries) || !audio.entries.Init) {
    audio.entries = codecs::AudioEntries{};
    info.audioBytes = 0;
  }
}

struct Launch {
  plat::HWND window;
  std::atomic<plat::HANDLE> handle{nullptr};
};

}  // namespace

// Whichever of the creator and the ending thread comes second closes the
// thread's handle and frees the launch record.
plat::HANDLE const kThreadEnded = reinterpret_cast<plat::HANDLE>(uintptr_t{1});

void releaseLaunch(void* parameter, plat::HANDLE handle) {
  auto* launch = static_cast<Launch*>(parameter);
  plat::HANDLE mine = handle ? handle : kThreadEnded;
  plat::HANDLE other = launch->handle.exchange(mine, std::memory_order_acq_rel);
  if (other == nullptr) return;  // the other side comes later
  plat::HANDLE thread = handle ? handle : other;
  plat::HANDLE expected = thread;
  playback.playbackThread.compare_exchange_strong(expected, nullptr);
  plat::CloseHandle(thread);
  delete launch;
}

plat::HWND launchWindow(void* parameter) { return static_cast<Launch*>(parameter)->window; }

namespace {

bool startPlaybackThread(plat::HWND window) {
  auto* launch = new Launch{window};
  plat::DWORD id = 0;
  threadStarted();
  playback.playbackThreadId.store(kThreadStarting, kRelease);
  plat::HANDLE thread = plat::CreateThread(playbackThreadMain, launch, &id);
  if (!thread) {
    playback.playbackThreadId.store(0, kRelease);
    threadEnded();
    delete launch;
    return false;
  }
  playback.playbackThread.store(thread, kRelease);
  // The thread clears the id at its end; one that already ended keeps it 0.
  plat::DWORD starting = kThreadStarting;
  playback.playbackThreadId.compare_exchange_strong(starting, id ? id : kThreadStarting);
  releaseLaunch(launch, thread);
  return true;
}

void finishOpen() { setFlag(playback.openInProgress, false); }

}  // namespace

void openAndStart(plat::HWND window, int32_t startPercent) {
  if (playback.openInProgress.exchange(1, std::memory_order_acq_rel)) return;
  // The reader is closed below: a playback still running on it ends first.
  stopPlayback();
  setFlag(playback.fastForward, false);
  drawNormal(SkinButton::PlayButton);
  if (session.currentPath[0] == 0) return finishOpen();

  if (ui().setFullScreenVideo) ui().setFullScreenVideo(false);
  showBars(true);
  enableMenuBar(false);
  setFlag(playback.paused, false);
  void* menu = ui().menuBarMenu ? ui().menuBarMenu() : nullptr;
  removeChapterItems(menu);

  audio.decoderBitrate.store(0, kRelease);
  closeReader();
  setFlag(playback.withSound, false);
  releasePictureBuffer();
  if (flag(session.windowClosing)) return finishOpen();

  bool stream = flag(session.isStream);
  if (media::selectReader(session.currentPath, stream, settings().useAviStream != 0, window) != 0) {
    logItemNotOpened(nullptr);
    enableMenuBar(true);
    return finishOpen();
  }
  busyCursor(window, true);
  int32_t mode = stream ? 1 : (settings().useCache ? 2 : 0);
  MediaInfo* info = nullptr;
  if (!openReader(mode == 1 ? 1 : 0, &info)) {
    openFailed(window);
    return finishOpen();
  }
  if (mode == 2) {
    closeReader();
    if (!openReader(2, &info)) {
      openFailed(window);
      return finishOpen();
    }
  }
  playback.mediaInfo.store(info, kRelease);
  playback.failedOpens = 0;
  busyCursor(window, false);
  listChapters(menu, *info);

  if (info->audioBytes == 0 && info->frameCount == 0) {
    enableMenuBar(true);
    return finishOpen();
  }
  bool badSize = info->width > kMaxWidth || info->height > kMaxHeight ||
                 (info->frameCount > 0 && (info->width <= 0 || info->height <= 0));
  if (badSize) {
    loadError(u"File resolution is greater than supported by the player.", u"Load Error");
    enableMenuBar(true);
    return finishOpen();
  }
  video::discardStillPicture();
  if (ui().DrawTitle) ui().DrawTitle();

  if (codecs::bindDecoders(*info, window) != 0) {
    if (!bindAfterClose(&info, mode)) {
      closeReader();
      return finishOpen();
    }
    playback.mediaInfo.store(info, kRelease);
  }

  int32_t width = info->width > 0 ? info->width : 0;
  int32_t height = info->height > 0 ? info->height : 0;
  video::presentation.pictureWidth = width;
  video::presentation.pictureHeight = height;
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  video::presentation.pictureBuffer = new (std::nothrow) uint16_t[pixels > 0 ? pixels : 1];
  if (!video::presentation.pictureBuffer) {
    loadError(u"Could not allocate enough memory", u"");
    enableMenuBar(true);
    return finishOpen();
  }
  std::memset(video::presentation.pictureBuffer, 0, (pixels > 0 ? pixels : 1) * 2);

  if (ui().LayOutLists) ui().LayOutLists();
  playback.counters.clockFrames.store(info->frameCount, kRelease);
  audio.tagTitle[0] = audio.tagArtist[0] = audio.tagAlbum[0] = 0;
  if (ui().UpdateTitle) ui().UpdateTitle();
  enableMenuBar(true);
  plat::wcopy(settings().lastFile, plat::wview(session.currentPath));
  if (ui().LayOutPicture) ui().LayOutPicture();
  setFlag(playback.stopRequested, false);

  bindAudio(*info);
  setFlag(playback.withSound, settings().audioOn != 0 && info->audioBytes > 0);
  video::chooseConverter(0);

  bool playNow = flag(session.startPlaying);
  setFlag(playback.startedPlaying, playNow);
  logItemOpened(*info);
  // Taken by this item here on the window thread, not when its playback
  // thread gets to it: a start asked for meanwhile is the next item's. It is
  // taken before the thread starts: a short item may end (and ask for the
  // next start, by repeat or the playlist) before the start call returns.
  setFlag(session.startPlaying, false);
  // A paused start holds the thread before its first pass: no frame is read
  // or dropped before the pause and the seek below are in place.
  setFlag(playback.startHeld, !playNow);
  if (!startPlaybackThread(window)) {
    releaseStart();
    setFlag(session.startPlaying, playNow);
    return finishOpen();
  }
  if (link().playbackThreadCreated) link().playbackThreadCreated();
  if (playNow) {
    if (settings().keepBacklight) backlightHold(true);
    drawPushed(SkinButton::PlayButton);
  } else {
    togglePause();
  }
  if (startPercent != 0) {
    MediaInfo* now = openInfo();
    if (!now || now->frameCount == 0) plat::Sleep(2000);
    seekTo(startPercent, false, false);
  }
  releaseStart();
  finishOpen();
}

}  // namespace engine
