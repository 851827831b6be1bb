#pragma once
// Wave-out audio with the device's semantics: open with a PCM format and a
// completion callback that runs on a device thread of its own, prepare,
// write, unprepare, pause, restart, reset (every queued block comes back at
// once), close, and the volume word (left channel low, right high), applied
// as a gain to the samples.
//
// The devices behind it are chosen by the host: SDL audio, a WAV file writer,
// and a null device that plays blocks at the real-time pace of their sample
// rate (or, untimed, returns them as soon as they are written).
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;
using MMRESULT = uint32_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;  // only check the format; open nothing
constexpr DWORD WAVE_MAPPED = 0x0004;
constexpr uint32_t WOM_OPEN = 0x3BB, WOM_CLOSE = 0x3BC, WOM_DONE = 0x3BD;  // WOM_DONE = 957

constexpr uint16_t WAVE_FORMAT_PCM = 1;
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};

constexpr DWORD WHDR_DONE = 0x1, WHDR_PREPARED = 0x2, WHDR_INQUEUE = 0x10;
struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  uintptr_t dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  uintptr_t reserved;
};

// callback(device, message, instance, WAVEHDR* as param1, 0). It runs on the
// device's own thread, never with a device lock held, so it may call
// waveOutUnprepareHeader and waveOutWrite. It receives WOM_OPEN first,
// WOM_DONE for every block in the order written, and WOM_CLOSE last.
using WaveOutCallback = void (*)(HWAVEOUT device, uint32_t message, uintptr_t instance,
                                 uintptr_t param1, uintptr_t param2);

// deviceId is WAVE_MAPPER or 0; the format is PCM, 1 or 2 channels, 16 bits,
// block alignment and byte rate consistent. WAVERR_BADFORMAT for any other
// format or a sample rate the device refuses. flags: CALLBACK_FUNCTION or
// CALLBACK_NULL, optionally WAVE_MAPPED.
MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutCallback callback, uintptr_t instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize);
// WAVERR_STILLPLAYING while the block is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize);
// Queues a prepared block (WAVERR_UNPREPARED otherwise) behind the others.
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t headerSize);
// While paused no block completes; blocks written meanwhile wait.
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Drops what is not yet played and returns every queued block, in order,
// through the callback; all those callbacks have run when it returns. A
// paused device stays paused.
MMRESULT waveOutReset(HWAVEOUT device);
// Blocks still queued come back as with waveOutReset, then WOM_CLOSE; the
// handle is invalid afterwards. Refused (MMSYSERR_ERROR) from the callback.
MMRESULT waveOutClose(HWAVEOUT device);
// Device 0 (or a handle cast to an id) is the default device; the volume
// word persists across opens.
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);

}  // namespace plat
