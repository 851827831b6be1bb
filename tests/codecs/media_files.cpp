/*
 * Makes media with the ffmpeg tool in a temporary folder and reads it back, as raw bytes or as the
 * compressed packets libavformat finds. The folder goes away with its MediaDir, so a path from
 * make is good only while that object lives. A file that can't be opened gives an empty result,
 * which callers have to check.
 */
#include "tests/codecs/media_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lvxtest {

MediaDir::MediaDir() {
  char pattern[] = "/tmp/lvx-media-XXXXXX";
  dir_ = mkdtemp(pattern);
}

MediaDir::~MediaDir() {
  std::error_code ec;
  // The error_code overload keeps a failed clean-up from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

std::string MediaDir::make(const std::string& name, const std::string& args) const {
  std::string out = dir_ + "/" + name;
  std::string cmd = "ffmpeg -nostdin -y -v error " + args + " '" + out + "'";
  return std::system(cmd.c_str()) == 0 ? out : std::string();
}

int MediaDir::run(const std::string& command) const { return std::system(command.c_str()); }

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

VideoStream demuxVideo(const std::string& path) {
  VideoStream v;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return v;
  if (avformat_find_stream_info(fmt, nullptr) >= 0) {
    int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
      AVCodecParameters* par = fmt->streams[index]->codecpar;
      v.codecId = par->codec_id;
      // Lowest byte first: a tag of 0x34363248 reads "H264", and a tag of 0 gives four NUL
      // characters.
      for (int i = 0; i < 4; ++i) v.fourCC.push_back(static_cast<char>((par->codec_tag >> (8 * i)) & 0xFF));
      v.width = par->width;
      v.height = par->height;
      AVPacket* pkt = av_packet_alloc();
      while (av_read_frame(fmt, pkt) >= 0) {
        // Copied, since the unref below gives up the packet's buffer.
        if (pkt->stream_index == index) v.packets.emplace_back(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
      }
      av_packet_free(&pkt);
    }
  }
  avformat_close_input(&fmt);
  return v;
}

}  // namespace lvxtest
