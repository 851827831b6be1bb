#pragma once
// Test media for the audio reader tests, made at test time with ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace lvxtest {

// Runs "ffmpeg <args> <folder>/<name>" (the test fails when ffmpeg does);
// returns the file's path.
inline std::string ffmpegFile(const std::string& folder, const std::string& name,
                              const std::string& args) {
  const std::string out = folder + "/" + name;
  const std::string command = "ffmpeg -nostdin -y -v error " + args + " '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

// An MP3 file as older collections have them: the ID3v1 tag at its end and
// no ID3v2 tag (ffmpeg writes the older tag only beside the newer one, so
// the newer one is cut off the front). `args` names the source and codec.
inline std::string mp3WithOnlyId3v1(const std::string& folder, const std::string& name,
                                    const std::string& args) {
  const std::string path = ffmpegFile(folder, name, args + " -id3v2_version 3 -write_id3v1 1");
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  size_t tag = 0;
  if (bytes.size() > 10 && bytes.compare(0, 3, "ID3") == 0)
    tag = 10 + ((size_t(uint8_t(bytes[6])) << 21) | (size_t(uint8_t(bytes[7])) << 14) |
                (size_t(uint8_t(bytes[8])) << 7) | size_t(uint8_t(bytes[9])));
  EXPECT_GT(tag, 0u) << path << " has no ID3v2 tag to remove";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(std::min(tag, bytes.size()));
  return path;
}

}  // namespace lvxtest
