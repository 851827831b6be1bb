#pragma once
// The decoder contract: what the player passes to and expects from decoder
// plug-ins. A plug-in author needs only this header. All buffers belong to
// the player.
#include <cstddef>
#include <cstdint>

// Handed to "DecodeInit" at the start of playback.
struct PictureDesc {
  int32_t width;
  int32_t height;
  int32_t zero;
  int32_t kind;       // 5 plain, 7 rotated, 8 zoomed, 9 rotated and zoomed
  int32_t filtering;  // the settings' filtering byte
};
static_assert(sizeof(PictureDesc) == 20);

// Filled by "DecodeFrame": the planes of a planar YCbCr 4:2:0 picture.
// Pointer-sized words, so addresses fit on 64-bit hosts.
struct PictureRecord {
  uintptr_t word[11];
};
enum PictureWord : int {
  kLuma = 0,          // luma plane, one byte a pixel
  kCr = 1,            // red-difference plane, one byte per 2 x 2 block
  kCb = 2,            // blue-difference plane
  kLumaStride = 3,    // bytes from one luma row to the next
  kChromaStride = 4,  // bytes from one chroma row to the next (both planes)
  kPrevLuma = 7,      // planes of the previous picture the decoder produced
  kPrevCr = 8,
  kPrevCb = 9,
};
static_assert(sizeof(PictureRecord) == 11 * sizeof(uintptr_t));

// "DecodeInit" flags.
constexpr int32_t kDecodeOpen = 0x8000;
constexpr int32_t kDecodeClose = 0x10000;
// "DecodeFrame" modes.
constexpr int32_t kDecodeOnly = 0;
constexpr int32_t kDecodeLate = 1;
constexpr int32_t kDecodeShow = 2;

extern "C" {
// Video decoder exports.
using DecodeInitFn = int32_t (*)(int32_t zero, int32_t flags, PictureDesc* desc, int32_t zero2);
// Nonzero = a picture is in the record.
using DecodeFrameFn = int32_t (*)(const uint8_t* frame, int32_t size, PictureRecord* record,
                                  int32_t mode);

// Audio decoder exports.
using AudioInitFn = int32_t (*)(int32_t equalizerOn, const uint8_t* bands);
using AudioExitFn = int32_t (*)();
using AudioSeekStartFn = int32_t (*)();
using AudioSeekEndFn = int32_t (*)();
// 0 = header known; 0x8000 = all input used, call again with new input;
// 1..4095 = keep that many bytes from the end of the input and call again.
using GetHeaderInfoFn = int32_t (*)(const uint8_t* input, int32_t length, int32_t* sampleRate,
                                    int32_t* channels, int32_t* bitrate, char16_t* title,
                                    char16_t* artist, char16_t* album);
// 0 = more output pending (call again with null input); 0x8000 = all input
// consumed; 1..4095 = that many bytes at the end were not consumed; 4096 =
// nothing consumed. *position counts consumed stream bytes since Init/SeekEnd.
using DecompressAudioFn = int32_t (*)(const uint8_t* input, int32_t length, uint8_t* output,
                                      int32_t capacity, int32_t* produced, int32_t* position);
}

constexpr int32_t kAudioAllInputUsed = 0x8000;
constexpr int32_t kAudioNothingConsumed = 4096;
constexpr int32_t kAudioInputBytes = 4096;
constexpr int32_t kAudioOutputCapacity = 4800;
constexpr int kTagChars = 200;
