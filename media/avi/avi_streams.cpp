// Stream headers and formats from the header-list copy, and the fields
// derived from them once the indexes are built.
#include <cmath>
#include <cstring>

#include "media/avi/avi_reader.h"

namespace media::avi {

namespace {

enum class Pending { None, Video, Audio };

// Bytes of a "strh" the reader uses (up to the stream length at +32) and of
// the bitmap header's width and height in a video "strf".
constexpr int64_t kStreamHeaderBytes = 36;
constexpr int64_t kBitmapSizeBytes = 12;
constexpr int64_t kWaveTagBytes = 2;
constexpr int64_t kWaveFormatBytes = 12;
// Guard: a picture dimension beyond this is not a picture.
constexpr int32_t kMaxDimension = 65535;

void takeStreamHeader(const uint8_t* data, int64_t bytes, int32_t stream, Pending& pending) {
  MediaInfo& info = reader.info;
  pending = Pending::None;
  // Guard: a stream header too short for the fields read describes nothing.
  if (bytes < kStreamHeaderBytes) return;
  if (isId(data, "vids") && !reader.videoFound) {
    std::memcpy(info.videoFourCC, data + 4, 4);
    info.videoFourCC[4] = 0;
    const int32_t scale = le32(data + 20);
    const int32_t rate = le32(data + 24);
    if (scale != 0) {
      const double fps = static_cast<double>(rate) / scale;
      // Guard: a negative rate is no frame rate (later divisions assume > 0).
      info.framesPerSecond = fps > 0 && std::isfinite(fps) ? fps : 0;
    }
    // Guard: a length with the top bit set is absurd; it would make every
    // frame-count product overflow.
    const int32_t length = le32(data + 32);
    info.frameCount = length > 0 ? length : 0;
    info.videoStream = stream;
    reader.videoFound = true;
    pending = Pending::Video;
  } else if (isId(data, "auds") && !reader.audioFound) {
    info.audioBytes = le32(data + 32);
    reader.audioScale = le32(data + 20);
    reader.audioRate = le32(data + 24);
    reader.audioSampleSize = bytes >= kStreamHeaderBytes + 12 ? le32(data + 44) : 0;
    info.audioStream = stream;
    reader.audioFound = true;
    pending = Pending::Audio;
  }
}

void takeStreamFormat(const uint8_t* data, int64_t bytes, Pending pending) {
  MediaInfo& info = reader.info;
  // Guard: a format shorter than the fields read is ignored rather than read
  // past its end.
  if (pending == Pending::Video && bytes >= kBitmapSizeBytes) {
    info.width = le32(data + 4);
    info.height = le32(data + 8);
    noteVideoFormat(data, bytes);
  } else if (pending == Pending::Audio && bytes >= kWaveTagBytes) {
    info.audioFormatTag = le16(data);
    noteAudioFormat(data, bytes);
    // The wave format's channels, rate and byte rate: the built-in PCM path
    // reports them as the stream's header, and without them a PCM track
    // could not open the device.
    if (bytes >= kWaveFormatBytes) {
      info.audioChannels = le16(data + 2);
      info.audioSampleRate = le32(data + 4);
      const int64_t bitrate = static_cast<int64_t>(static_cast<uint32_t>(le32(data + 8))) * 8;
      info.audioBitrate = bitrate <= INT32_MAX ? static_cast<int32_t>(bitrate) : 0;
    }
  }
}

void chunkId(char (&id)[4], int32_t stream, char c2, char c3) {
  id[0] = static_cast<char>('0' + (stream / 10) % 10);
  id[1] = static_cast<char>('0' + stream % 10);
  id[2] = c2;
  id[3] = c3;
}

}  // namespace

// Four times the average video bytes per frame after setting aside 4000
// bytes per second of running time for the sound; INT32_MAX (no frame is a
// key frame by its size) when the running time is under a second or unknown.
int32_t keyFrameSizeLimit(int32_t frameCount, double fps, int64_t mediaSize) {
  if (!(fps > 0)) return INT32_MAX;
  const double spf = 1.0 / fps;
  const double runningTime = frameCount * spf;
  if (!(runningTime >= 1.0) || runningTime > INT32_MAX) return INT32_MAX;
  const int64_t seconds = static_cast<int64_t>(runningTime);
  // 64-bit so that long files cannot overflow seconds * 4000.
  const int64_t bytesPerSecond = (mediaSize - seconds * 32000 / 8) / seconds;
  const double limit = static_cast<double>(bytesPerSecond) * spf * 4.0;
  if (limit >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (limit <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(limit);
}

void readStreamHeaders(const uint8_t* list, int32_t size) {
  int32_t stream = 0;
  int32_t current = -1;  // the stream whose list the walk is in
  Pending pending = Pending::None;
  int64_t offset = 0;
  // Every step advances by at least 8 bytes, and every field read is checked
  // against the copy's end, so a forged size can neither loop nor over-read.
  while (offset + 4 <= size) {
    const uint8_t* p = list + offset;
    if (isId(p, "LIST")) {
      offset += 12;
      continue;
    }
    if (offset + 8 > size) break;
    const int64_t chunkSize = static_cast<uint32_t>(le32(p + 4));
    const int64_t inCopy = size - (offset + 8);
    const int64_t bytes = chunkSize < inCopy ? chunkSize : inCopy;
    if (isId(p, "strh")) {
      takeStreamHeader(p + 8, bytes, stream, pending);
      current = stream++;
    } else if (isId(p, "strf")) {
      takeStreamFormat(p + 8, bytes, pending);
      pending = Pending::None;
    } else {
      if (isId(p, "indx")) takeSuperIndex(p + 8, bytes, current);
      pending = Pending::None;
    }
    offset += 8 + ((chunkSize + 1) & ~int64_t{1});
  }
  MediaInfo& info = reader.info;
  // Guard: a negative or absurd picture size cannot be decoded into a
  // picture buffer; such a video is left out and the sound still plays.
  if (info.width < 0 || info.width > kMaxDimension || info.height < 0 || info.height > kMaxDimension) {
    info.width = info.height = 0;
    info.frameCount = 0;
  }
}

void setChunkIds() {
  MediaInfo& info = reader.info;
  chunkId(info.videoChunkId, info.videoStream, 'd', 'b');
  chunkId(info.audioChunkId, info.audioStream, 'w', 'b');
}

void limitFrameCountToIndex() {
  MediaInfo& info = reader.info;
  // A file cut short (no index chunk at its end; its header still counts
  // the frames it was meant to hold) has only the frames found in its movie
  // data: the clock, the running time and the seek bar are made of those, so
  // the picture keeps pace with the sound that is there.
  if (reader.videoIndexCount > 0 && reader.videoIndexCount < info.frameCount) {
    info.frameCount = reader.videoIndexCount;
  }
}

bool finishParse() {
  MediaInfo& info = reader.info;
  setChunkIds();
  reader.inputClose();
  const int32_t opened = reader.inputOpen(info.path, 0, 0, 4000000, reader.cacheSize);
  if (opened == 0) return false;
  const int64_t size = wideInput() ? reader.inputSize64() : opened;
  info.keyFrameSizeLimit = keyFrameSizeLimit(info.frameCount, info.framesPerSecond, size);
  seekTo(reader.moviStart);
  info.currentFrame = 0;
  return true;
}

}  // namespace media::avi
