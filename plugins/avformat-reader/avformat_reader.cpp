// "avformat-reader.dll": the format reader for audio files that libavformat
// demuxes (WAV, FLAC, M4A and AAC, Opus, WMA). Open reads the track's
// packets once to index them; ReadAudio then hands out the packet stream
// the wave decoder plays (packet_stream.h): its preamble with the coding,
// the wave format and the tags, then each packet after its header. The
// stream is reported under format tag 65535, which the registry gives to
// the wave decoder.
//
// Positions are bytes of that stream. A seek by percent lands on the packet
// holding that byte: the demuxer seeks to the packet's time and reads on to
// it, or, where it cannot, reads from the start to it.
//
// The player has one item open at a time and calls in from the window
// thread (seek, position) and the audio thread (reads): one lock guards the
// state.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include "media/reader_api.h"
#include "platform/text.h"
#include "plugins/avformat-reader/demuxer.h"
#include "plugins/avformat-reader/packet_stream.h"
#include "plugins/plugin_export.h"

namespace {

constexpr int32_t kStreamTag = 65535;

struct IndexEntry {
  int64_t pts;    // AV_NOPTS_VALUE when the container gives none
  int32_t size;   // packet bytes
  uint32_t skipStart, skipEnd;  // samples to drop, as the first reading said
  int64_t start;  // stream byte of its length (counted from the packets' start until Open ends)
};

struct OpenFile {
  avreader::Demuxer demuxer;
  plat::WString path;
  MediaInfo info{};
  std::vector<uint8_t> preamble;
  std::vector<IndexEntry> index;
  int64_t total = 0;     // stream bytes
  int64_t position = 0;  // of the next byte ReadAudio delivers
  size_t nextPacket = 0;             // index entry of the packet after `current`
  std::vector<uint8_t> current;      // the packet being handed out, its header in front
  int64_t currentStart = 0;          // its first stream byte
};

std::mutex lock;
std::unique_ptr<OpenFile> item;  // null while nothing is open

int32_t bytesLeft(const OpenFile& f) { return static_cast<int32_t>(f.total - f.position); }

// The samples a packet says to drop at its start and end.
void skipOf(const AVPacket* p, uint32_t* start, uint32_t* end) {
  *start = *end = 0;
  size_t sideSize = 0;
  const uint8_t* side = av_packet_get_side_data(p, AV_PKT_DATA_SKIP_SAMPLES, &sideSize);
  if (side == nullptr || sideSize < 8) return;
  for (int b = 0; b < 4; ++b) {
    *start |= uint32_t{side[b]} << (8 * b);
    *end |= uint32_t{side[4 + b]} << (8 * b);
  }
}

// Reads the track once: the index, and the stream's size.
bool buildIndex(OpenFile& f) {
  AVPacket* p = nullptr;
  int64_t bytes = 0;
  while (f.demuxer.next(&p)) {
    if (p->size <= 0) continue;
    // A packet the wave decoder would not take ends the track.
    if (p->size > avreader::kMaxPacket) break;
    IndexEntry e{p->pts != AV_NOPTS_VALUE ? p->pts : p->dts, p->size, 0, 0, bytes};
    skipOf(p, &e.skipStart, &e.skipEnd);
    f.index.push_back(e);
    bytes += avreader::kPacketHeader + p->size;
    // Audio lengths are 32-bit: the track ends before a stream too long to describe.
    if (bytes > INT32_MAX / 2) break;
  }
  return !f.index.empty();
}

// Packet k, just read again, with its header into `current`. The samples to
// drop come from the index: a demuxer that has sought does not say them
// again the same way.
void takePacket(OpenFile& f, const AVPacket* p, size_t k) {
  const IndexEntry& e = f.index[k];
  const uint32_t words[3] = {static_cast<uint32_t>(p->size), e.skipStart, e.skipEnd};
  f.current.resize(avreader::kPacketHeader + static_cast<size_t>(p->size));
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b) f.current[size_t(4 * w + b)] = static_cast<uint8_t>(words[w] >> (8 * b));
  std::memcpy(f.current.data() + avreader::kPacketHeader, p->data, static_cast<size_t>(p->size));
}

// Reads from the start, packet by packet, so that the next packet read is
// index entry k.
bool readUpTo(OpenFile& f, size_t k) {
  AVPacket* p = nullptr;
  if (!f.demuxer.open(f.path)) return false;
  f.current.clear();
  f.currentStart = 0;
  size_t skipped = 0;
  while (skipped < k && f.demuxer.next(&p)) {
    if (p->size > 0) ++skipped;
  }
  f.nextPacket = k;
  return skipped == k;
}

// Positions the demuxer so that the next packet read is index entry k.
bool moveTo(OpenFile& f, size_t k) {
  AVPacket* p = nullptr;
  const IndexEntry& target = f.index[k];
  // The first packet is read from the start, so that it comes as it came
  // first (with what the container says to drop at the start).
  if (k > 0 && target.pts != AV_NOPTS_VALUE && f.demuxer.seek(target.pts)) {
    // Read on to the packet itself; the packet after it is next.
    for (;;) {
      if (!f.demuxer.next(&p) || (p->pts != AV_NOPTS_VALUE && p->pts > target.pts)) break;
      if (p->size <= 0) continue;
      if (p->pts == target.pts && p->size == target.size) {
        takePacket(f, p, k);
        f.currentStart = target.start;
        f.nextPacket = k + 1;
        return true;
      }
    }
  }
  return readUpTo(f, k);
}

// The next packet into `current`; false at the end of the track.
bool takeNext(OpenFile& f) {
  AVPacket* p = nullptr;
  bool reread = false;
  while (f.nextPacket < f.index.size() && f.demuxer.next(&p)) {
    if (p->size <= 0) continue;
    const IndexEntry& e = f.index[f.nextPacket];
    if (p->size != e.size) {
      // After a seek by time a demuxer that finds its frames by parsing
      // (FLAC, ADTS) may cut them otherwise for a while: the packets are
      // read again from the start. Guard: a reading that still differs
      // from the index would shift every position after it; the track
      // ends there instead.
      if (reread || !readUpTo(f, f.nextPacket)) return false;
      reread = true;
      continue;
    }
    takePacket(f, p, f.nextPacket);
    f.currentStart = e.start;
    ++f.nextPacket;
    return true;
  }
  return false;
}

int32_t Open(const char16_t* path, int32_t, int32_t, MediaInfo** info) {
  std::lock_guard guard(lock);
  item.reset();
  if (info) *info = nullptr;
  if (!path || !info) return 0;
  auto f = std::make_unique<OpenFile>();
  f->path = plat::WString(plat::WView(path));
  if (plat::wlen(path) >= std::size(f->info.path)) return 0;
  if (!f->demuxer.open(f->path) || !buildIndex(*f)) return 0;
  const IndexEntry& last = f->index.back();
  const int64_t packetBytes = last.start + avreader::kPacketHeader + last.size + avreader::kPacketHeader;
  f->preamble = avreader::preamble(f->demuxer.track(), packetBytes, f->demuxer.seconds());
  f->total = static_cast<int64_t>(f->preamble.size()) + packetBytes;
  if (f->total > INT32_MAX) return 0;
  // The packets are read again from the start.
  if (!f->demuxer.open(f->path)) return 0;
  for (IndexEntry& e : f->index) e.start += static_cast<int64_t>(f->preamble.size());
  MediaInfo& m = f->info;
  const avreader::Track& t = f->demuxer.track();
  m.audioFormatTag = kStreamTag;
  m.audioChannels = t.channels;
  m.audioSampleRate = static_cast<int32_t>(t.rate);
  m.audioBitrate = f->demuxer.seconds() > 0
                       ? static_cast<int32_t>(std::min(8.0 * static_cast<double>(f->total) / f->demuxer.seconds(),
                                                       double(INT32_MAX)))
                       : 0;
  m.audioBytes = static_cast<int32_t>(f->total);
  m.keyFrameSizeLimit = INT32_MAX;
  plat::wcopy(m.path, plat::WView(path));
  *info = &f->info;
  item = std::move(f);
  return 1;
}

int32_t ReadAudio(uint8_t* buffer, int32_t count) {
  std::lock_guard guard(lock);
  if (!item || !buffer || count <= 0) return 0;
  OpenFile& f = *item;
  int32_t delivered = 0;
  while (delivered < count && f.position < f.total) {
    const uint8_t* from = nullptr;
    int64_t available = 0;
    const int64_t preambleSize = static_cast<int64_t>(f.preamble.size());
    if (f.position < preambleSize) {
      from = f.preamble.data() + f.position;
      available = preambleSize - f.position;
    } else {
      const int64_t inCurrent = f.position - f.currentStart;
      if (f.current.empty() || inCurrent < 0 || inCurrent >= static_cast<int64_t>(f.current.size())) {
        if (f.nextPacket >= f.index.size()) {
          // The end mark: a packet header of length 0.
          f.current.assign(avreader::kPacketHeader, 0);
          f.currentStart = f.total - avreader::kPacketHeader;
          if (f.position >= f.currentStart) continue;
        }
        if (!takeNext(f)) {
          f.total = f.position;  // the track ended early: its end is here
          break;
        }
        continue;
      }
      from = f.current.data() + inCurrent;
      available = static_cast<int64_t>(f.current.size()) - inCurrent;
    }
    const int32_t take = static_cast<int32_t>(std::min<int64_t>(available, count - delivered));
    std::memcpy(buffer + delivered, from, static_cast<size_t>(take));
    delivered += take;
    f.position += take;
  }
  return delivered;
}

int32_t ReadVideoFrame(uint8_t*, int32_t) { return -1; }
int32_t IsKeyFrame(int32_t) { return 0; }

// A percentage (clamped to 0..100) moves to the start of the packet that
// holds that byte of the stream; 100 is the end. A frame number means
// nothing without video and leaves the position alone.
int32_t Seek(int32_t position, int32_t isFrameNumber) {
  std::lock_guard guard(lock);
  if (!item) return 0;
  OpenFile& f = *item;
  if (isFrameNumber) return bytesLeft(f);
  const int64_t percent = std::clamp<int64_t>(position, 0, 100);
  const int64_t target = f.total * percent / 100;
  if (target >= f.total) {
    f.position = f.total;
    return 0;
  }
  auto after = std::upper_bound(f.index.begin(), f.index.end(), target,
                                [](int64_t byte, const IndexEntry& e) { return byte < e.start; });
  if (after == f.index.begin()) {
    // In the preamble: the packets from the first, the wave decoder keeps
    // the format it has.
    if (moveTo(f, 0)) f.position = f.index[0].start;
    return bytesLeft(f);
  }
  const size_t k = static_cast<size_t>(after - f.index.begin()) - 1;
  if (moveTo(f, k)) f.position = f.index[k].start;
  return bytesLeft(f);
}

int32_t SyncAudioToVideo() {
  std::lock_guard guard(lock);
  return item ? bytesLeft(*item) : 0;
}

double GetPositionPercent() {
  std::lock_guard guard(lock);
  if (!item || item->total <= 0) return 0;
  return static_cast<double>(item->position) * 100.0 / static_cast<double>(item->total);
}

int32_t Close() {
  std::lock_guard guard(lock);
  item.reset();
  return 0;
}

}  // namespace

LVX_EXPORT int32_t InitializeReader(ReaderOps* ops) {
  if (!ops) return 0;
  ops->Open = Open;
  ops->ReadAudio = ReadAudio;
  ops->ReadVideoFrame = ReadVideoFrame;
  ops->Seek = Seek;
  ops->SyncAudioToVideo = SyncAudioToVideo;
  ops->GetPositionPercent = GetPositionPercent;
  ops->Close = Close;
  ops->IsKeyFrame = IsKeyFrame;
  return 1;
}
