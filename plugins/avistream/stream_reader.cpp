// The http AVI reader's entry points over a source. Playback starts as soon
// as the headers and the first frames are in; what is not there yet is
// waited for, so a slow network holds the picture instead of ending it.
//
// Where the whole file can be reached (a local file, or a server that answers
// range requests) the built-in AVI reader reads it through this plug-in's
// source, index and all, so the record is the one the built-in reader fills.
// A server without range requests is read in order by the progressive reader.
#include <algorithm>
#include <cstdint>

#include "plugins/avistream/stream_reader.h"

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "plugins/avistream/progressive.h"

namespace avistream {

namespace {


// The open waits this long for data that does not come; playback waits until
// the data, the end of the transfer or Stop.
constexpr int32_t kOpenPatienceMs = 20000;

enum class Mode { Closed, Indexed, Progressive };

Source* source = nullptr;
Mode mode = Mode::Closed;
ReaderOps builtIn{};
plat::WString loadError;

// The input layer the built-in reader reads through while it parses: one
// current position over the source (the open runs on one thread), and the
// positional read for everything after.
int64_t position = 0;

int32_t inputOpen(const char16_t*, int32_t, int32_t, int32_t, int32_t) {
  position = 0;
  const int64_t size = source->size();
  return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
}

int32_t inputRead(void* buffer, int32_t count) {
  const int32_t got = source->readAt(position, buffer, count);
  position += std::max(got, 0);
  return got;
}

int32_t inputSeek(int32_t offset, int32_t origin) {
  if (origin != 0 && origin != 1) return -1;
  const int64_t target = (origin == 1 ? position : 0) + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  position = target;
  return static_cast<int32_t>(position);
}

void inputClose() {}

int32_t inputReadAt(int64_t at, void* buffer, int32_t count) { return source->readAt(at, buffer, count); }

int64_t inputSize64() { return source->size(); }

int64_t inputSeek64(int64_t offset, int32_t origin) {
  if (origin != 0 && origin != 1) return -1;
  const int64_t target = (origin == 1 ? position : 0) + offset;
  if (target < 0 || target > source->size()) return -1;
  position = target;
  return position;
}

const media::avi::InputBinding kBinding{inputOpen,   inputRead,   inputSeek,  inputClose,
                                        inputReadAt, inputSize64, inputSeek64};

int32_t streamClose() {
  if (mode == Mode::Indexed && builtIn.Close) builtIn.Close();
  progressive::close();
  mode = Mode::Closed;
  delete source;
  source = nullptr;
  return 1;
}

int32_t failOpen(const plat::WString& reason) {
  loadError = reason;
  return 0;
}

plat::WString reasonOr(const char16_t* otherwise) {
  const plat::WString failure = source != nullptr ? source->failure() : plat::WString();
  return failure.empty() ? plat::WString(otherwise) : failure;
}

constexpr const char16_t* kNotAvi = u"This is not an AVI file.";

int32_t streamReadAudio(uint8_t* buffer, int32_t count) {
  if (mode == Mode::Indexed) return builtIn.ReadAudio(buffer, count);
  return mode == Mode::Progressive ? progressive::readAudio(buffer, count) : 0;
}

int32_t streamReadVideoFrame(uint8_t* buffer, int32_t mayDrop) {
  if (mode == Mode::Indexed) return builtIn.ReadVideoFrame(buffer, mayDrop);
  return mode == Mode::Progressive ? progressive::readVideoFrame(buffer, mayDrop) : -1;
}

// A stream read in order cannot seek: the answer is the sound still to come.
int32_t streamSeek(int32_t to, int32_t isFrameNumber) {
  if (mode == Mode::Indexed) return builtIn.Seek(to, isFrameNumber);
  return progressive::audioLeft();
}

int32_t streamSyncAudioToVideo() {
  if (mode == Mode::Indexed) return builtIn.SyncAudioToVideo();
  return progressive::audioLeft();
}

double streamGetPositionPercent() {
  if (mode == Mode::Indexed) return builtIn.GetPositionPercent();
  return mode == Mode::Progressive ? progressive::positionPercent() : 0.0;
}

// Key frames are known from the index; read in order, none is known.
int32_t streamIsKeyFrame(int32_t frame) { return mode == Mode::Indexed ? builtIn.IsKeyFrame(frame) : 0; }

// Makes a read that waits for the network return at once; called while the
// playback and audio threads may be inside a read.
int32_t streamStop() {
  if (source != nullptr) source->stop();
  return 0;
}

}  // namespace

int32_t openFrom(Source* from, const char16_t* path, int32_t useCache, int32_t cacheSize, MediaInfo** info) {
  streamClose();
  loadError.clear();
  source = from;
  if (source == nullptr) return failOpen(u"The file could not be opened.");
  source->setPatience(kOpenPatienceMs);
  uint8_t header[12];
  // The first bytes: they also tell whether the server answers range requests.
  if (source->readAt(0, header, sizeof header) != static_cast<int32_t>(sizeof header)) {
    return failOpen(reasonOr(kNotAvi));
  }
  if (source->randomAccess()) {
    source->allowJumps(true);
    const int32_t opened = media::avi::openWithInput(kBinding, path, useCache, cacheSize, info);
    source->allowJumps(false);
    if (!source->jumpRefused()) {
      mode = Mode::Indexed;
      if (opened == 0) {
        const char16_t* parseError = media::avi::loadErrorText();
        return failOpen(parseError != nullptr ? plat::WString(parseError) : reasonOr(kNotAvi));
      }
      source->setPatience(0);
      return opened;
    }
    // The server advertised range requests but did not answer one: read in order.
    builtIn.Close();
  }
  switch (progressive::open(*source, path)) {
    case progressive::OpenResult::Opened:
      break;
    case progressive::OpenResult::NotAvi:
      return failOpen(kNotAvi);
    case progressive::OpenResult::Unreadable:
    case progressive::OpenResult::Failed:
      return failOpen(reasonOr(u"The file could not be read."));
  }
  mode = Mode::Progressive;
  source->setPatience(0);
  if (info != nullptr) *info = &media::avi::reader.info;
  return 1;
}

void fillReaderOps(ReaderOps* ops) {
  media::initializeAviReader(&builtIn);
  ops->ReadAudio = streamReadAudio;
  ops->ReadVideoFrame = streamReadVideoFrame;
  ops->Seek = streamSeek;
  ops->SyncAudioToVideo = streamSyncAudioToVideo;
  ops->GetPositionPercent = streamGetPositionPercent;
  ops->Close = streamClose;
  ops->IsKeyFrame = streamIsKeyFrame;
  ops->Stop = streamStop;
}

const char16_t* loadErrorText() { return loadError.c_str(); }

}  // namespace avistream
