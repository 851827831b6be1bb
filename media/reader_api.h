#pragma once
// The reader contract: what a container reader (the built-in AVI reader or a
// format plug-in) offers the player. A plug-in author needs only this header.
//
// Both records cross the plug-in boundary, so their layouts are a binary
// interface; every offset is checked below.
#include <cstddef>
#include <cstdint>

// What the reader found in the item. Owned by the reader from a successful
// Open until Close; the player holds only a pointer to it. Fields marked
// "reader's own" are never touched by the player.
struct MediaInfo {
  int32_t width;               // 0x000 picture width in pixels
  int32_t height;              // 0x004 picture height in pixels
  double framesPerSecond;      // 0x008 video frame rate
  char videoFourCC[8];         // 0x010 zero-terminated; empty = built-in video decoder
  int32_t videoStream;         // 0x018 reader's own
  int32_t frameCount;          // 0x01C number of video frames; 0 = no video
  char videoChunkId[4];        // 0x020 reader's own
  int32_t currentFrame;        // 0x024 next frame ReadVideoFrame delivers
  int32_t audioFormatTag;      // 0x028 wave format tag; below 2 = built-in PCM path
  int32_t audioChannels;       // 0x02C
  int32_t audioSampleRate;     // 0x030
  int32_t audioBitrate;        // 0x034 bits per second
  int32_t audioStream;         // 0x038 reader's own
  int32_t audioBytes;          // 0x03C audio length in the reader's byte units; 0 = no audio
  int32_t audioChunkCount;     // 0x040 reader's own
  char audioChunkId[4];        // 0x044 reader's own
  int32_t audioChunk;          // 0x048 reader's own
  int32_t audioChunkOffset;    // 0x04C reader's own
  uint8_t reserved050[4];      // 0x050
  int32_t indexEntryCount[2];  // 0x054 reader's own (two copies)
  uint8_t reserved05C[4];      // 0x05C always null
  // 0x060 and 0x064 held the reader's index addresses on the 32-bit device;
  // the built-in reader keeps its pointers beside the record instead.
  uint32_t videoIndexSlot;     // 0x060 reader's own
  uint32_t audioIndexSlot;     // 0x064 reader's own
  uint8_t reserved068[8];      // 0x068
  int32_t moviPosition;        // 0x070 reader's own
  uint32_t readerLockSlot;     // 0x074 reader's own (the lock lives beside the record)
  char16_t path[200];          // 0x078 reader's own
  int32_t useCache;            // 0x208 reader's own
  int32_t keyFrameSizeLimit;   // 0x20C a longer frame counts as a key frame
  uint32_t selfPaced;          // 0x210 nonzero: show each frame as soon as it is read
  int32_t chapterCount;        // 0x214 0 to 100
  char16_t chapterNames[100][50];  // 0x218 zero-terminated, 100 bytes apart
  uint8_t reserved2928[24];    // 0x2928
};

static_assert(sizeof(MediaInfo) == 10560);
static_assert(offsetof(MediaInfo, width) == 0x000);
static_assert(offsetof(MediaInfo, height) == 0x004);
static_assert(offsetof(MediaInfo, framesPerSecond) == 0x008);
static_assert(offsetof(MediaInfo, videoFourCC) == 0x010);
static_assert(offsetof(MediaInfo, videoStream) == 0x018);
static_assert(offsetof(MediaInfo, frameCount) == 0x01C);
static_assert(offsetof(MediaInfo, videoChunkId) == 0x020);
static_assert(offsetof(MediaInfo, currentFrame) == 0x024);
static_assert(offsetof(MediaInfo, audioFormatTag) == 0x028);
static_assert(offsetof(MediaInfo, audioChannels) == 0x02C);
static_assert(offsetof(MediaInfo, audioSampleRate) == 0x030);
static_assert(offsetof(MediaInfo, audioBitrate) == 0x034);
static_assert(offsetof(MediaInfo, audioStream) == 0x038);
static_assert(offsetof(MediaInfo, audioBytes) == 0x03C);
static_assert(offsetof(MediaInfo, audioChunkCount) == 0x040);
static_assert(offsetof(MediaInfo, audioChunkId) == 0x044);
static_assert(offsetof(MediaInfo, audioChunk) == 0x048);
static_assert(offsetof(MediaInfo, audioChunkOffset) == 0x04C);
static_assert(offsetof(MediaInfo, indexEntryCount) == 0x054);
static_assert(offsetof(MediaInfo, videoIndexSlot) == 0x060);
static_assert(offsetof(MediaInfo, audioIndexSlot) == 0x064);
static_assert(offsetof(MediaInfo, moviPosition) == 0x070);
static_assert(offsetof(MediaInfo, readerLockSlot) == 0x074);
static_assert(offsetof(MediaInfo, path) == 0x078);
static_assert(offsetof(MediaInfo, useCache) == 0x208);
static_assert(offsetof(MediaInfo, keyFrameSizeLimit) == 0x20C);
static_assert(offsetof(MediaInfo, selfPaced) == 0x210);
static_assert(offsetof(MediaInfo, chapterCount) == 0x214);
static_assert(offsetof(MediaInfo, chapterNames) == 0x218);
static_assert(offsetof(MediaInfo, reserved2928) == 0x2928);

// The eleven entry points of a reader, in slot order. An empty slot is null;
// the player clears every slot before a reader's initialisation fills them.
struct ReaderOps {
  // 0, required. Opens path; useCache 0, 1 or 2 (nonzero asks for cached
  // input). Nonzero = opened, and *info holds the reader's record.
  int32_t (*Open)(const char16_t* path, int32_t useCache, int32_t cacheSize, MediaInfo** info);
  // 1, required. Bytes delivered; 0 = no more audio.
  int32_t (*ReadAudio)(uint8_t* buffer, int32_t count);
  // 2, required. Reads the next frame into buffer (the player's compressed
  // frame buffer). mayDrop nonzero: the frame may be dropped. Returns its
  // length; 0 = dropped; negative = the video has ended.
  int32_t (*ReadVideoFrame)(uint8_t* buffer, int32_t mayDrop);
  // 3, required. position is a percentage 0..99 unless isFrameNumber. Returns
  // the audio bytes from the new position to the end of the audio.
  int32_t (*Seek)(int32_t position, int32_t isFrameNumber);
  // 4, required. Re-aligns audio to the current frame; bytes left.
  int32_t (*SyncAudioToVideo)();
  // 5, required. Current position as a percentage of the item.
  double (*GetPositionPercent)();
  // 6, optional. Result ignored.
  int32_t (*Close)();
  // 7, required. Nonzero = that frame is a key frame.
  int32_t (*IsKeyFrame)(int32_t frame);
  // 8, needed when the reader reports chapters. As Seek.
  int32_t (*SeekChapter)(int32_t chapter);
  // 9, optional, never called: its presence means seeks need no pause.
  int32_t (*SeekWhilePlaying)();
  // 10, optional. Called as playback is stopped.
  int32_t (*Stop)();
};
static_assert(sizeof(ReaderOps) == 11 * sizeof(void*));

// The one export of a format plug-in: fills the slots it implements.
using InitializeReaderFn = int32_t (*)(ReaderOps* ops);

// The frame buffer every reader delivers into. Readers built against the
// contract may rely on 48000 bytes; the player's buffer is larger so that
// real files with big key frames play.
constexpr int32_t kContractFrameBytes = 48000;
constexpr int32_t kCompressedFrameBufferSize = 1 << 20;

// The input layer ("InputMedia.dll", "InputMediaCache.dll") that the built-in
// AVI reader reads through.
using InputMediaOpenFn = int32_t (*)(const char16_t* path, int32_t, int32_t, int32_t, int32_t);
using InputMediaReadFn = int32_t (*)(void* buffer, int32_t count);
using InputMediaSeekFn = int32_t (*)(int32_t offset, int32_t origin);
using InputMediaCloseFn = void (*)();
// Optional export "InputMediaReadAt": reads `count` bytes at an absolute
// 64-bit position without moving the layer's current position, and may be
// called from several threads at once. A reader that finds it needs no lock
// around its reads. Returns the bytes delivered.
using InputMediaReadAtFn = int32_t (*)(int64_t position, void* buffer, int32_t count);
// Optional exports for media beyond 2 GiB, used by a reader when the layer
// offers both: "InputMediaSize64", the size of the open medium in bytes, and
// "InputMediaSeek64", InputMediaSeek with a 64-bit offset and result (-1,
// the position unchanged, when the target is outside the medium's range).
using InputMediaSize64Fn = int64_t (*)();
using InputMediaSeek64Fn = int64_t (*)(int64_t offset, int32_t origin);
