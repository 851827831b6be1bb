#pragma once
// The built-in AVI reader's private state and the steps of its Open. The
// player sees the reader only through ReaderOps (see media/reader.h); this
// header is shared by the reader's own files and its tests.
#include <atomic>
#include <cstdint>
#include <functional>

#include "media/reader_api.h"
#include "platform/types.h"

namespace media::avi {

// Positions are 64-bit: an OpenDML file continues past 2 GiB.
struct VideoIndexEntry {
  int64_t position;  // absolute input position of the chunk's data
  int32_t size;      // chunk length
  uint8_t keyFrame;  // 1 when the index flags it as a key frame
};

struct AudioIndexEntry {
  int64_t position;
  int32_t size;       // bytes the chunk delivers: its prefix, then its data
  int32_t startByte;  // first byte of this chunk within the concatenated audio
  int32_t prefix = 0;  // leading bytes made by the reader, not read from the file
};

// Two audio formats cannot be decoded from their chunk bytes alone: extensible
// PCM does not say its layout, and raw AAC frames lack the decoder
// configuration. For those the reader delivers what the decoder needs in
// front of the chunk data: the wave format as "fmt " and "data" chunk headers
// before the first chunk, or an ADTS frame header before every chunk.
enum class AudioPrefixKind { None, WaveFormat, Adts };

struct AudioPrefix {
  static constexpr int32_t kMaxFormat = 1024;  // wave format bytes kept
  AudioPrefixKind kind = AudioPrefixKind::None;
  // WaveFormat: "fmt ", size, the stream format (padded to even), "data", size.
  uint8_t preamble[kMaxFormat + 17] = {};
  int32_t preambleSize = 0;
  int32_t blockAlign = 0;
  // Adts: from the AudioSpecificConfig.
  uint8_t profile = 0;  // object type - 1
  uint8_t samplingIndex = 0;
  uint8_t channelConfig = 0;
};
constexpr int32_t kAdtsHeaderBytes = 7;

// A video stream format longer than the bitmap header carries decoder data
// (codec configuration, tables, a palette) that the decoder is never handed
// otherwise: it is delivered in front of every key frame (and the first
// frame) as a "strf" chunk: id, 32-bit size, the format.
struct VideoFormatPrefix {
  static constexpr int32_t kBitmapHeaderBytes = 40;
  static constexpr int32_t kMaxFormat = 4096;  // longer formats are not delivered
  uint8_t chunk[8 + kMaxFormat] = {};
  int32_t size = 0;  // bytes of chunk in use; 0 = no prefix
};

// Index arrays start with room for this many entries and grow by as many.
constexpr int32_t kIndexGrowth = 15000;
// Index entries are read from the file this many at a time.
constexpr int32_t kIndexBlockEntries = 1000;

// Where the walk found the pieces the later steps need.
struct WalkResult {
  uint8_t* headerList = nullptr;  // copy of the last "hdrl" payload (malloc)
  int32_t headerListSize = 0;
  bool haveMovi = false;
  int64_t moviEnd = 0;           // end of the "movi" list's payload (clamped to the input)
  bool haveIdx1 = false;
  int64_t idx1Position = 0;      // first entry of the last "idx1" chunk
  int64_t idx1Size = 0;          // its padded size, as the header claims
  int64_t idx1MoviPosition = 0;  // the movi position when that "idx1" was met
};

// One entry of an OpenDML super index ("indx"): where a standard index
// chunk ("ix##") of the stream lies.
struct SuperIndexEntry {
  int64_t position;  // of the "ix##" chunk header
  int32_t size;      // its length, header included
};
// Guard: a super index longer than this is forged (real ones list one
// standard index per RIFF list of about 1 GiB).
constexpr int32_t kMaxSuperIndexEntries = 1 << 16;

// The reader's one state: the record the player reads and its own fields.
struct Reader {
  MediaInfo info;
  VideoIndexEntry* videoIndex = nullptr;
  AudioIndexEntry* audioIndex = nullptr;
  int32_t videoIndexCount = 0;
  plat::HANDLE readerLock = nullptr;
  plat::HMODULE input = nullptr;
  InputMediaOpenFn inputOpen = nullptr;
  InputMediaReadFn inputRead = nullptr;
  InputMediaSeekFn inputSeek = nullptr;
  InputMediaCloseFn inputClose = nullptr;
  InputMediaReadAtFn inputReadAt = nullptr;  // optional
  InputMediaSize64Fn inputSize64 = nullptr;  // optional, used with inputSeek64
  InputMediaSeek64Fn inputSeek64 = nullptr;  // optional, used with inputSize64
  bool isOpen = false;  // an input is bound (from a library or given by a caller)
  int32_t cacheSize = 0;
  int64_t mediaSize = 0;    // size of the medium (from the 64-bit export when offered)
  int64_t moviStart = 0;    // just past the first "movi" list type (moviPosition, 64-bit)
  // OpenDML super indexes of the chosen video and audio streams.
  SuperIndexEntry* videoSuper = nullptr;
  int32_t videoSuperCount = 0;
  SuperIndexEntry* audioSuper = nullptr;
  int32_t audioSuperCount = 0;
  // Why the last Open failed, when the reason is worth telling the user.
  const char16_t* loadError = nullptr;
  bool videoFound = false;  // a "vids" stream header was taken
  bool audioFound = false;  // an "auds" stream header was taken
  // The audio stream header's time base and sample size, for readers that
  // must estimate the audio length before the index is known.
  int32_t audioScale = 0;
  int32_t audioRate = 0;
  int32_t audioSampleSize = 0;
  AudioPrefix audioPrefix;
  VideoFormatPrefix videoPrefix;
  // Frames longer than the compressed-frame buffer, skipped instead of copied.
  std::atomic<int32_t> droppedOversize{0};
};

extern Reader reader;

// An input layer given by a caller instead of loaded by name.
struct InputBinding {
  InputMediaOpenFn open;
  InputMediaReadFn read;
  InputMediaSeekFn seek;
  InputMediaCloseFn close;
  InputMediaReadAtFn readAt;  // optional
  InputMediaSize64Fn size64;  // optional, with seek64
  InputMediaSeek64Fn seek64;  // optional, with size64
};

// Whether the bound layer reaches positions beyond INT32_MAX.
inline bool wideInput() { return reader.inputSize64 != nullptr && reader.inputSeek64 != nullptr; }
// The text for a file that lies beyond what the bound layer can reach.
extern const char16_t* const kTooLargeText;

// The first step of every Open: closes what is open, clears the record and
// the reader's state, and takes the path; false when the path does not fit.
bool startOpen(const char16_t* path, int32_t useCache, int32_t cacheSize);

// Open over a caller's input layer: as the reader's Open, without loading a
// library. Close releases it the same way (without unloading anything).
int32_t openWithInput(const InputBinding& input, const char16_t* path, int32_t useCache, int32_t cacheSize,
                      MediaInfo** info);

// Chunk kinds by id: "##db"/"##dc" video, "##wb" audio.
enum class ChunkKind { Other, Video, Audio };
inline ChunkKind chunkKind(const uint8_t* id) {
  if (id[2] == 'd') return ChunkKind::Video;
  if (id[2] == 'w' && id[3] == 'b') return ChunkKind::Audio;
  return ChunkKind::Other;
}
// The stream number in the first two characters of a chunk id, or -1.
inline int32_t chunkStream(const uint8_t* id) {
  if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') return -1;
  return (id[0] - '0') * 10 + (id[1] - '0');
}

// Open's steps, each working on `reader` and its bound input layer.
int32_t headerCheck();
// Walks the top-level chunks; false when the parse must fail.
bool walkTopLevel(WalkResult& walk);
// Reads the stream headers from the header-list copy into reader.info.
void readStreamHeaders(const uint8_t* list, int32_t size);
// Builds both indexes from "idx1" or, lacking one, from the "movi" chunks.
bool buildIndexes(const WalkResult& walk);
// Releases both index arrays and clears their pointers.
void freeIndexes();
// Releases the super indexes.
void freeSuperIndexes();
// Takes an "indx" chunk of stream `stream` (the data after its header).
void takeSuperIndex(const uint8_t* data, int64_t bytes, int32_t stream);
// Receives index entries: chunk id, data position, size, key-frame flag;
// false when the entry could not be stored (the build fails).
using IndexSink = std::function<bool(const uint8_t* id, int64_t position, int64_t size, bool keyFrame)>;
// Reads the standard index chunks a super index lists into `add`; false when
// they held no entry (or `add` failed, which also sets `failed`).
bool readStandardIndexes(const SuperIndexEntry* entries, int32_t count, const IndexSink& add, bool& failed);
// Notes what the audio stream's format needs delivered in front of its chunks.
void noteAudioFormat(const uint8_t* format, int64_t bytes);
// Notes a video stream format that must be delivered in front of key frames.
void noteVideoFormat(const uint8_t* format, int64_t bytes);
// Gives the audio index entries their prefixes, once the index is built.
void applyAudioPrefix();
// Writes the prefix of an audio index entry (entry.prefix bytes) into out.
void audioPrefixBytes(const AudioIndexEntry& entry, uint8_t* out);
// Where audio resumes after a seek that located `offset` in `chunk`.
int64_t audioLandingOffset(int32_t chunk, int64_t offset);
// The prefix the reader delivers in front of audio chunk number `chunk` of
// `size` bytes (its own data), by the kind noted from the stream format.
int32_t audioPrefixFor(int32_t chunk, int32_t size);
// Whether the first bytes of an audio chunk of `size` bytes are an ADTS frame
// header (such chunks need no header made for them).
bool isAdtsFrame(const uint8_t* header, int32_t size);
// Four times the average video bytes per frame (see finishParse); INT32_MAX
// when the running time is under a second or unknown.
int32_t keyFrameSizeLimit(int32_t frameCount, double fps, int64_t mediaSize);
// The video and audio chunk ids from the stream numbers.
void setChunkIds();
// A header that counts more frames than the movie data holds (a file without
// its index chunk) counts those found.
void limitFrameCountToIndex();
// Fills the derived fields, reopens the input and positions it at the movie data.
bool finishParse();
// The whole parse after the header check.
int32_t parse();
// Why the last Open failed when the user should hear it (a file too large for
// the input layer); null otherwise.
const char16_t* loadErrorText();
// Frames skipped since the last Open because they exceed the compressed-frame buffer.
int32_t droppedOversizeFrames();

// Little-endian field readers over bytes known to be in range.
inline int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
inline bool isId(const uint8_t* p, const char* id) {
  return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

// Input helpers: a checked read of exactly `count` bytes and an absolute seek
// that refuses positions outside 0..INT32_MAX.
bool readExact(void* buffer, int32_t count);
bool seekTo(int64_t position);
int64_t tell();

}  // namespace media::avi
