// The sdl back end: the desktop's sound through SDL audio. Samples are queued
// with SDL_QueueAudio; a byte counts as played once SDL has taken it from the
// queue for the sound card.
#include <SDL.h>

#include <new>

#include "platform/audio/driver.h"

namespace plat::audio {

namespace {

struct SdlSink : Sink {
  SDL_AudioDeviceID device = 0;
  uint64_t written = 0;
  uint64_t dropped = 0;  // bytes cleared from SDL's queue by flush
};

SdlSink* self(Sink* sink) { return static_cast<SdlSink*>(sink); }

MMRESULT open(Sink** sink, const SinkFormat& format, const AudioOutputOptions&) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return MMSYSERR_NODRIVER;
  SDL_AudioSpec want{};
  want.freq = int(format.rate);
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(format.channels);
  want.samples = 1024;
  want.callback = nullptr;  // queued audio
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the sound card takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_NODRIVER;
  }
  auto* s = new (std::nothrow) SdlSink;
  if (!s) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_NOMEM;
  }
  s->device = device;
  SDL_PauseAudioDevice(device, 0);
  *sink = s;
  return MMSYSERR_NOERROR;
}

void write(Sink* sink, const uint8_t* data, size_t bytes) {
  SdlSink* s = self(sink);
  if (SDL_QueueAudio(s->device, data, uint32_t(bytes)) != 0) s->dropped += bytes;
  s->written += bytes;
}

uint64_t played(Sink* sink) {
  SdlSink* s = self(sink);
  const uint64_t queued = SDL_GetQueuedAudioSize(s->device);
  const uint64_t inSdl = s->written - s->dropped;
  return s->dropped + (queued < inSdl ? inSdl - queued : 0);
}

void setPaused(Sink* sink, bool paused) { SDL_PauseAudioDevice(self(sink)->device, paused ? 1 : 0); }

void flush(Sink* sink) {
  SdlSink* s = self(sink);
  SDL_ClearQueuedAudio(s->device);
  s->dropped = s->written;
}

void close(Sink* sink) {
  SdlSink* s = self(sink);
  SDL_CloseAudioDevice(s->device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  delete s;
}

}  // namespace

const Driver sdlDriver = {"sdl", false, {open, write, played, setPaused, flush, close}};

}  // namespace plat::audio
