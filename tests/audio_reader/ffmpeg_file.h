#pragma once
// Test media for the audio reader tests, made at test time with ffmpeg.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace lvxtest
