// "BroadcastReader.dll": the reader behind the Receive command. It receives
// an MPEG transport stream over UDP (unicast or multicast) at the address
// kept in the registry, demultiplexes it with libavformat and hands its
// video (MPEG-4 part 2, H.264) and sound (MP3, MP2, AAC, AC-3) to the
// player's decoder plug-ins under their usual codes and tags.
//
// The item is live: it is self-paced (each frame is shown as it arrives), it
// does not seek, and it ends when the sender has been silent for
// kSilenceSeconds. Nothing at all within kOpenSeconds fails the open.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "media/reader_api.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "plugins/BroadcastReader/broadcast_config.h"
#include "plugins/BroadcastReader/broadcast_reader.h"
#include "plugins/plugin_export.h"

namespace broadcast {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOpenSeconds = 5;
constexpr int kSilenceSeconds = 3;
// A live item has no length; it is given a day, which keeps every product
// of frames and milliseconds inside 32 bits.
constexpr int32_t kLiveSeconds = 24 * 60 * 60;
// Queues hold this much before the oldest data is dropped (a receiver that
// cannot keep up falls behind no further).
constexpr size_t kMaxVideoPackets = 250;
constexpr size_t kMaxAudioBytes = 2 << 20;

struct Packet {
  std::vector<uint8_t> data;
  bool key = false;
};

struct State {
  MediaInfo info{};
  AVFormatContext* format = nullptr;
  int videoIndex = -1;
  int audioIndex = -1;
  std::vector<uint8_t> videoHeaders;  // the stream's extradata, put in front of the first key frame
  std::thread demuxer;
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<Packet> video;
  std::deque<uint8_t> audio;
  bool ended = false;    // the sender fell silent, or the stream broke
  bool stopped = false;  // Stop or Close
  bool sawKey = false;
  bool lastKey = false;
  Clock::time_point lastData;
  int32_t silenceLimitSeconds = kOpenSeconds;
  plat::WString loadError;
};

State state;

// Called by libavformat while it waits (on the thread that reads): ends the
// wait on Stop and after the silence limit. Bytes read since the last call
// count as data, so the open's probing is not cut short while data flows.
int64_t bytesSeen = 0;
int interrupted(void*) {
  const AVIOContext* io = state.format != nullptr ? state.format->pb : nullptr;
  std::lock_guard hold(state.lock);
  if (state.stopped) return 1;
  if (io != nullptr && io->bytes_read != bytesSeen) {
    bytesSeen = io->bytes_read;
    state.lastData = Clock::now();
  }
  return Clock::now() - state.lastData > std::chrono::seconds(state.silenceLimitSeconds) ? 1 : 0;
}

void noteData() {
  std::lock_guard hold(state.lock);
  state.lastData = Clock::now();
}

// The player's four-character code and wave format tag for a codec; empty
// or 0 when the player has no decoder for it.
const char* fourCCFor(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MPEG4:
      return "FMP4";
    case AV_CODEC_ID_H264:
      return "H264";
    default:
      return nullptr;
  }
}

int32_t tagFor(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_MP3:
      return 85;
    case AV_CODEC_ID_MP2:
      return 80;
    case AV_CODEC_ID_AAC:
      return 255;
    case AV_CODEC_ID_AC3:
      return 8192;
    default:
      return 0;
  }
}

void demux() {
  AVPacket* packet = av_packet_alloc();
  while (packet != nullptr && av_read_frame(state.format, packet) >= 0) {
    noteData();
    std::unique_lock hold(state.lock);
    if (state.stopped) break;
    if (packet->stream_index == state.videoIndex) {
      const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      // A receiver that joins mid-stream starts at a key frame, with the
      // stream's headers in front of it when the demultiplexer found them.
      if (key || state.sawKey) {
        Packet p;
        if (key && !state.sawKey) p.data = state.videoHeaders;
        p.data.insert(p.data.end(), packet->data, packet->data + packet->size);
        p.key = key;
        state.sawKey = true;
        if (state.video.size() >= kMaxVideoPackets) state.video.pop_front();
        state.video.push_back(std::move(p));
      }
    } else if (packet->stream_index == state.audioIndex) {
      state.audio.insert(state.audio.end(), packet->data, packet->data + packet->size);
      if (state.audio.size() > kMaxAudioBytes) {
        state.audio.erase(state.audio.begin(), state.audio.begin() + (state.audio.size() - kMaxAudioBytes));
      }
    }
    hold.unlock();
    state.arrived.notify_all();
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  {
    std::lock_guard hold(state.lock);
    state.ended = true;
  }
  state.arrived.notify_all();
}

int32_t broadcastClose() {
  {
    std::lock_guard hold(state.lock);
    state.stopped = true;
  }
  state.arrived.notify_all();
  if (state.demuxer.joinable()) state.demuxer.join();
  if (state.format != nullptr) avformat_close_input(&state.format);
  std::lock_guard hold(state.lock);
  state.video.clear();
  state.audio.clear();
  return 1;
}

int32_t failOpen(const plat::WString& reason) {
  if (state.format != nullptr) avformat_close_input(&state.format);
  state.loadError = reason;
  return 0;
}

void resetForOpen() {
  broadcastClose();
  state.info = MediaInfo{};
  state.videoIndex = state.audioIndex = -1;
  state.videoHeaders.clear();
  state.loadError.clear();
  state.ended = state.stopped = state.sawKey = state.lastKey = false;
  state.silenceLimitSeconds = kOpenSeconds;
  state.lastData = Clock::now();
  bytesSeen = 0;
}

// Chooses the streams the player can play and fills the record.
bool takeStreams() {
  MediaInfo& m = state.info;
  for (unsigned i = 0; i < state.format->nb_streams; ++i) {
    const AVStream* stream = state.format->streams[i];
    const AVCodecParameters* p = stream->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && state.videoIndex < 0 && fourCCFor(p->codec_id) != nullptr &&
        p->width > 0 && p->height > 0) {
      state.videoIndex = static_cast<int>(i);
      std::memcpy(m.videoFourCC, fourCCFor(p->codec_id), 4);
      m.width = p->width;
      m.height = p->height;
      const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
      const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
      // Guard: a rate outside what a broadcast uses would make the day's frame count overflow.
      m.framesPerSecond = fps >= 1.0 && fps <= 240.0 ? fps : 25.0;
      m.frameCount = static_cast<int32_t>(m.framesPerSecond * kLiveSeconds);
      if (p->extradata != nullptr && p->extradata_size > 0 && p->extradata_size < (1 << 16)) {
        state.videoHeaders.assign(p->extradata, p->extradata + p->extradata_size);
      }
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && state.audioIndex < 0 && tagFor(p->codec_id) != 0) {
      state.audioIndex = static_cast<int>(i);
      m.audioFormatTag = tagFor(p->codec_id);
      m.audioChannels = p->ch_layout.nb_channels;
      m.audioSampleRate = p->sample_rate;
      m.audioBitrate = static_cast<int32_t>(std::clamp<int64_t>(p->bit_rate, 0, INT32_MAX));
      const int64_t bytes = std::clamp<int64_t>(p->bit_rate, 64000, INT32_MAX) / 8 * kLiveSeconds;
      m.audioBytes = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
      m.audioStream = static_cast<int32_t>(i);
    }
  }
  if (state.videoIndex < 0 && state.audioIndex < 0) return false;
  m.selfPaced = 1;
  m.keyFrameSizeLimit = INT32_MAX;
  plat::wcopy(m.path, plat::WView(u"Broadcast"));
  return true;
}

// Opens the transport stream at `address` (or from `io`), finds its streams
// and starts the demultiplexing thread.
int32_t openStream(const std::string& address, AVIOContext* io, MediaInfo** info) {
  state.format = avformat_alloc_context();
  if (state.format == nullptr) return failOpen(u"Could not allocate enough memory");
  state.format->interrupt_callback = {interrupted, nullptr};
  if (io != nullptr) {
    state.format->pb = io;
    state.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  AVDictionary* options = nullptr;
  // Only the network protocols of a broadcast: a registry value cannot make
  // the receiver read files or fetch pages.
  av_dict_set(&options, "protocol_whitelist", "udp,rtp", 0);
  av_dict_set(&options, "analyzeduration", "2000000", 0);
  const AVInputFormat* mpegts = av_find_input_format("mpegts");
  int result = avformat_open_input(&state.format, io != nullptr ? nullptr : address.c_str(), mpegts, &options);
  av_dict_free(&options);
  const plat::WString nothing = u"Nothing was received from " + plat::fromUtf8(address) + u" within " +
                                plat::fromUtf8(std::to_string(kOpenSeconds)) + u" seconds.";
  if (result < 0) return failOpen(result == AVERROR_EXIT ? nothing : u"The broadcast address cannot be received.");
  result = avformat_find_stream_info(state.format, nullptr);
  if (result < 0 || interrupted(nullptr)) return failOpen(nothing);
  if (!takeStreams()) return failOpen(u"The broadcast carries no picture or sound that can be played.");
  {
    std::lock_guard hold(state.lock);
    state.silenceLimitSeconds = kSilenceSeconds;
    state.lastData = Clock::now();
  }
  state.demuxer = std::thread(demux);
  if (info != nullptr) *info = &state.info;
  return 1;
}

int32_t broadcastOpen(const char16_t*, int32_t, int32_t, MediaInfo** info) {
  resetForOpen();
  const std::string address = configuredAddress();
  if (!acceptableAddress(address)) {
    return failOpen(u"The broadcast address " + plat::fromUtf8(address) + u" is not a udp:// address.");
  }
  return openStream(address, nullptr, info);
}

int32_t broadcastReadVideoFrame(uint8_t* buffer, int32_t) {
  std::unique_lock hold(state.lock);
  state.arrived.wait(hold, [] { return !state.video.empty() || state.ended || state.stopped; });
  if (state.video.empty() || state.stopped) return -1;
  Packet p = std::move(state.video.front());
  state.video.pop_front();
  hold.unlock();
  std::atomic_ref<int32_t>(state.info.currentFrame).fetch_add(1);
  state.lastKey = p.key;
  // Guard: a frame longer than the compressed-frame buffer is dropped.
  if (p.data.size() > static_cast<size_t>(kCompressedFrameBufferSize)) return 0;
  std::memcpy(buffer, p.data.data(), p.data.size());
  return static_cast<int32_t>(p.data.size());
}

// Waits for `count` bytes of sound (a whole buffer, as from a file), or
// delivers what is left at the end.
int32_t broadcastReadAudio(uint8_t* buffer, int32_t count) {
  if (count <= 0) return 0;
  std::unique_lock hold(state.lock);
  const size_t want = static_cast<size_t>(count);
  state.arrived.wait(hold, [&] { return state.audio.size() >= want || state.ended || state.stopped; });
  if (state.stopped) return 0;
  const size_t n = std::min(want, state.audio.size());
  std::copy_n(state.audio.begin(), n, buffer);
  state.audio.erase(state.audio.begin(), state.audio.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<int32_t>(n);
}

// A live item does not seek; the sound still to come is the whole day.
int32_t broadcastSeek(int32_t, int32_t) { return state.info.audioBytes; }
int32_t broadcastSyncAudioToVideo() { return state.info.audioBytes; }

double broadcastGetPositionPercent() {
  const int32_t frames = state.info.frameCount;
  return frames > 0 ? std::atomic_ref<int32_t>(state.info.currentFrame).load() * 100.0 / frames : 0.0;
}

int32_t broadcastIsKeyFrame(int32_t frame) {
  return frame == std::atomic_ref<int32_t>(state.info.currentFrame).load() - 1 && state.lastKey ? 1 : 0;
}

int32_t broadcastStop() {
  {
    std::lock_guard hold(state.lock);
    state.stopped = true;
  }
  state.arrived.notify_all();
  return 0;
}

}  // namespace

int32_t openFromIo(AVIOContext* io, MediaInfo** info) {
  resetForOpen();
  return openStream("the given input", io, info);
}

void fillReaderOps(ReaderOps* ops) {
  ops->Open = broadcastOpen;
  ops->ReadAudio = broadcastReadAudio;
  ops->ReadVideoFrame = broadcastReadVideoFrame;
  ops->Seek = broadcastSeek;
  ops->SyncAudioToVideo = broadcastSyncAudioToVideo;
  ops->GetPositionPercent = broadcastGetPositionPercent;
  ops->Close = broadcastClose;
  ops->IsKeyFrame = broadcastIsKeyFrame;
  ops->Stop = broadcastStop;
}

const char16_t* loadErrorText() { return state.loadError.c_str(); }

}  // namespace broadcast

LVX_EXPORT int32_t InitializeReader(ReaderOps* ops) {
  if (ops == nullptr) return 0;
  broadcast::fillReaderOps(ops);
  return 1;
}

LVX_EXPORT const char16_t* GetLoadErrorText() { return broadcast::loadErrorText(); }
