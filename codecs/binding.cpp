// bindDecoders: picks the decoder library for each stream from the registry,
// loads it and binds the video decoder's entries. A stream nothing can decode
// is switched off with a message, so the item plays with the other one.
#include <string>

#include "codecs/binding.h"
#include "codecs/builtin_pcm.h"
#include "platform/library.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace codecs {

DecoderState decoders;

namespace {

constexpr const char16_t* kAudioKey = u"software\\Lumivexor\\plugins\\audio";
constexpr const char16_t* kVideoKey = u"software\\Lumivexor\\plugins\\video";
constexpr const char16_t* kAudioText = u"This file contains an incompatible audio format";
constexpr const char16_t* kVideoText1 = u"This file contains an incompatible video format 1";
constexpr const char16_t* kVideoText2 = u"This file contains an incompatible video format 2";
constexpr int kValueBytes = 400;  // 199 characters and the terminator

enum class Lookup { NoKey, NoValue, Empty, Named };

// Reads a string value of key into value (400 bytes). A value that is not a
// string, or longer than the buffer, cannot be read.
Lookup lookUp(const char16_t* key, const char16_t* name, char16_t (&value)[kValueBytes / 2]) {
  plat::HKEY handle = nullptr;
  if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, key, 0, plat::KEY_READ, &handle) !=
      plat::ERROR_SUCCESS)
    return Lookup::NoKey;
  plat::DWORD type = 0;
  plat::DWORD size = kValueBytes;
  value[0] = 0;
  long rc = plat::RegQueryValueEx(handle, name, nullptr, &type, value, &size);
  plat::RegCloseKey(handle);
  if (rc != plat::ERROR_SUCCESS || type != plat::REG_SZ) return Lookup::NoValue;
  size_t units = size / sizeof(char16_t);
  value[units < kValueBytes / 2 ? units : kValueBytes / 2 - 1] = 0;
  return value[0] == 0 ? Lookup::Empty : Lookup::Named;
}

void tell(plat::HWND owner, const char16_t* text, const char16_t* caption) {
  plat::MessageBox(owner, text, caption, plat::MB_OK);
}

void freeModule(plat::HMODULE& module) {
  if (module != nullptr) plat::FreeLibrary(module);
  module = nullptr;
}

// Audio: 0 = go on, -1 = the named library could not be loaded.
int bindAudio(MediaInfo& info, plat::HWND owner) {
  if (info.audioFormatTag < 2) {
    decoders.builtInPcm = true;
    return 0;
  }
  decoders.builtInPcm = false;
  std::string digits = std::to_string(info.audioFormatTag);
  plat::WString name(digits.begin(), digits.end());
  char16_t value[kValueBytes / 2];
  switch (lookUp(kAudioKey, name.c_str(), value)) {
    case Lookup::NoKey:
    case Lookup::NoValue:
    // An empty value names no library, and nothing else could decode the
    // stream: the item plays without sound, and the user hears why.
    case Lookup::Empty:
      tell(owner, kAudioText, u"Audio Error");
      info.audioBytes = 0;
      return 0;
    case Lookup::Named:
      decoders.audioDecoder = plat::LoadLibrary(value);
      decoders.audioLibrary = value;
      return decoders.audioDecoder ? 0 : -1;
  }
  return 0;
}

// Video: 0 = go on, -1 = the named library could not be loaded or lacks an
// entry (calling through a missing entry would crash the player).
int bindVideo(MediaInfo& info, plat::HWND owner) {
  if (info.videoFourCC[0] == 0) return 0;
  plat::WString fourCC;
  for (int i = 0; i < 4 && info.videoFourCC[i] != 0; ++i)
    fourCC.push_back(static_cast<char16_t>(static_cast<unsigned char>(info.videoFourCC[i])));
  fourCC = plat::wlower(fourCC);
  char16_t value[kValueBytes / 2];
  switch (lookUp(kVideoKey, fourCC.c_str(), value)) {
    case Lookup::NoKey:
      tell(owner, kVideoText2, u"Video Error");
      info.frameCount = 0;
      return 0;
    case Lookup::NoValue:
      tell(owner, kVideoText1, u"Video Error");
      info.frameCount = 0;
      return 0;
    case Lookup::Empty:
      decoders.skipTwo.store(0, std::memory_order_relaxed);
      return 0;
    case Lookup::Named:
      break;
  }
  decoders.videoDecoder = plat::LoadLibrary(value);
  if (decoders.videoDecoder == nullptr) return -1;
  auto init = reinterpret_cast<DecodeInitFn>(plat::GetProcAddress(decoders.videoDecoder, "DecodeInit"));
  auto frame =
      reinterpret_cast<DecodeFrameFn>(plat::GetProcAddress(decoders.videoDecoder, "DecodeFrame"));
  if (init == nullptr || frame == nullptr) {
    freeModule(decoders.videoDecoder);
    return -1;
  }
  decoders.decodeInit = init;
  decoders.decodeFrame = frame;
  decoders.videoLibrary = value;
  return 0;
}

}  // namespace

int bindDecoders(MediaInfo& info, plat::HWND mainWindow) {
  releaseDecoders();
  decoders.skipTwo.store(1, std::memory_order_relaxed);
  if (bindAudio(info, mainWindow) != 0) return -1;
  if (bindVideo(info, mainWindow) != 0) return -1;
  if (info.frameCount == 0 && info.audioBytes == 0) return -1;
  if (decoders.videoDecoder == nullptr) {
    decoders.decodeInit = builtInDecodeInit;
    decoders.decodeFrame = builtInDecodeFrame;
  }
  return 0;
}

bool bindAudioEntries(AudioEntries* out) {
  if (out == nullptr) return false;
  *out = AudioEntries{};
  if (decoders.builtInPcm) {
    *out = builtInPcmEntries();
    return true;
  }
  plat::HMODULE m = decoders.audioDecoder;
  if (m == nullptr) return false;
  // All six or none: a decoder missing one entry is not bound at all.
  AudioEntries e;
  e.Init = reinterpret_cast<AudioInitFn>(plat::GetProcAddress(m, "Init"));
  e.Exit = reinterpret_cast<AudioExitFn>(plat::GetProcAddress(m, "Exit"));
  e.SeekStart = reinterpret_cast<AudioSeekStartFn>(plat::GetProcAddress(m, "SeekStart"));
  e.SeekEnd = reinterpret_cast<AudioSeekEndFn>(plat::GetProcAddress(m, "SeekEnd"));
  e.DecompressAudio =
      reinterpret_cast<DecompressAudioFn>(plat::GetProcAddress(m, "DecompressAudio"));
  e.GetHeaderInfo = reinterpret_cast<GetHeaderInfoFn>(plat::GetProcAddress(m, "GetHeaderInfo"));
  if (!e.Init || !e.Exit || !e.SeekStart || !e.SeekEnd || !e.DecompressAudio || !e.GetHeaderInfo)
    return false;
  *out = e;
  return true;
}

void releaseDecoders() {
  freeModule(decoders.videoDecoder);
  freeModule(decoders.audioDecoder);
  decoders.decodeInit = nullptr;
  decoders.decodeFrame = nullptr;
  decoders.audioLibrary.clear();
  decoders.videoLibrary.clear();
}

}  // namespace codecs
