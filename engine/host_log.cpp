/*
 * Builds one line of text per item event and hands it to plat::hostLog. The open call stores the
 * item's path in openedPath on the window thread before the playback thread is created, and that
 * thread reads it back when the item ends.
 */
#include "engine/host_log.h"

#include <cstdio>
#include <string>

#include "codecs/binding.h"
#include "engine/state.h"
#include "media/reader.h"
#include "platform/host.h"
#include "platform/text.h"

namespace engine {

namespace {

// The item as it was opened (currentPath moves on to the next entry before
// the end is logged).
std::string openedPath;

// An empty library name selects the built-in label.
std::string decoderOf(const plat::WString& library, const char* builtIn) {
  return library.empty() ? std::string(builtIn) : plat::toUtf8(library);
}

}  // namespace

void logItemOpened(const MediaInfo& info) {
  openedPath = plat::toUtf8(plat::wview(session.currentPath));
  std::string line = "[Open] " + openedPath + ": reader " + plat::toUtf8(media::selectedReaderName());
  char text[160];
  if (info.frameCount > 0) {
    char fourCC[5] = {};
    // Stops at a zero byte; the fifth byte stays zero, so %s always finds an end.
    for (int i = 0; i < 4 && info.videoFourCC[i]; ++i) fourCC[i] = info.videoFourCC[i];
    std::snprintf(text, sizeof text, "; video %s %dx%d, %d frames at %.3f fps, decoder ", fourCC,
                  info.width, info.height, info.frameCount, info.framesPerSecond);
    line += text + decoderOf(codecs::decoders.videoLibrary, "built-in");
  } else {
    line += "; no video";
  }
  // bindAudio has already zeroed audioBytes if the decoder lacked its entries, so such a track is
  // logged as "no audio".
  if (info.audioBytes != 0) {
    std::snprintf(text, sizeof text, "; audio format %d, %d Hz, %d channels, decoder ",
                  info.audioFormatTag, info.audioSampleRate, info.audioChannels);
    line += text + decoderOf(codecs::decoders.audioLibrary, "built-in PCM");
  } else {
    line += "; no audio";
  }
  plat::hostLog(line);
}

void logItemNotOpened(const char16_t* reader) {
  std::string path = plat::toUtf8(plat::wview(session.currentPath));
  // openFailed calls this before it appends "!!!" and advances, so currentPath still names the
  // failed item.
  plat::hostLog("[Open] " + path + (reader ? ": could not be opened by " + plat::toUtf8(reader) : ": no reader"));
}

void logItemEnded(const char* how, int32_t framesShown, int32_t dropped, int32_t frameCount,
                  int64_t audioBytesPlayed) {
  char text[200];
  // The path is joined outside this buffer, so a long one is not cut.
  std::snprintf(text, sizeof text,
                ": %s; frames shown %d of %d, dropped %d; audio bytes played %lld",
                how, framesShown, frameCount, dropped,
                static_cast<long long>(audioBytesPlayed));
  plat::hostLog("[End] " + openedPath + text);
}

void logPlayback(const char* what) { plat::hostLog(std::string("[Playback] ") + what); }

}  // namespace engine
