#pragma once
// Decoder binding: which decoder library serves each stream of the open item,
// the bound video entries, and the audio entries the audio thread takes.
#include <atomic>
#include <cstdint>

#include "codecs/decoder_api.h"
#include "media/reader_api.h"
#include "platform/text.h"
#include "platform/types.h"

namespace codecs {

struct DecoderState {
  bool builtInPcm = false;              // audio through the built-in PCM path
  plat::HMODULE audioDecoder = nullptr;  // null when none is loaded
  plat::HMODULE videoDecoder = nullptr;
  DecodeInitFn decodeInit = nullptr;     // the video decoder's entries (or the built-in ones)
  DecodeFrameFn decodeFrame = nullptr;
  std::atomic<uint8_t> skipTwo{0};       // when far behind, skip two frames per step
  // The registry's library names of the bound decoders ("" for none or the
  // built-in paths), for the host log.
  plat::WString audioLibrary;
  plat::WString videoLibrary;
};
extern DecoderState decoders;

// Chooses and loads the decoders for the item the reader just opened; shows
// the fixed messages (owner: mainWindow) and switches a refused stream off
// (info.audioBytes or info.frameCount = 0). 0 = bound; -1 = a library could
// not be loaded, or neither audio nor video is left.
int bindDecoders(MediaInfo& info, plat::HWND mainWindow);

// The six audio entries. A null Init means no audio decoder is bound.
struct AudioEntries {
  AudioInitFn Init = nullptr;
  AudioExitFn Exit = nullptr;
  AudioSeekStartFn SeekStart = nullptr;
  AudioSeekEndFn SeekEnd = nullptr;
  DecompressAudioFn DecompressAudio = nullptr;
  GetHeaderInfoFn GetHeaderInfo = nullptr;
};
// The built-in PCM path when decoders.builtInPcm, else the exports of
// decoders.audioDecoder. Returns false (and leaves *out empty) when an export
// is missing or no library is loaded.
bool bindAudioEntries(AudioEntries* out);

// The built-in PCM path reports the open item's PCM header; the engine tells
// it which record that is before the audio thread starts.
void setBuiltInPcmSource(const MediaInfo* info);

// The built-in video decoder: DecodeInit does nothing, DecodeFrame copies a
// ready PictureRecord out of the frame data.
int32_t builtInDecodeInit(int32_t, int32_t, PictureDesc*, int32_t);
int32_t builtInDecodeFrame(const uint8_t* frame, int32_t size, PictureRecord* record, int32_t mode);

// Releases both decoder libraries (end of run).
void releaseDecoders();

}  // namespace codecs
