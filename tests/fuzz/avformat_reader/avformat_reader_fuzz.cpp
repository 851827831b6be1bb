// The avformat reader, loaded by name as the player loads it, over arbitrary
// files: the first byte picks the file type (its extension) and the read
// size; the rest is the file. Each input is opened, read to its end, sought
// to a few places and read again, and closed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/reader_api.h"
#include "platform/library.h"
#include "platform/text.h"

namespace {

const char* const kExtensions[] = {"wav", "flac", "m4a", "aac", "opus", "wma"};
constexpr int kKinds = sizeof kExtensions / sizeof kExtensions[0];
const int32_t kReads[] = {4096, 1, 333, 8192};

ReaderOps ops;

bool bind() {
  if (ops.Open) return true;
  plat::HMODULE m = plat::LoadLibrary(u"avformat-reader.dll");
  if (m == nullptr) return false;
  auto init = reinterpret_cast<int32_t (*)(ReaderOps*)>(plat::GetProcAddress(m, "InitializeReader"));
  return init != nullptr && init(&ops) != 0 && ops.Open && ops.ReadAudio && ops.Seek && ops.Close;
}

// Reads until the end; the stream may not grow past what Open reported.
void readToEnd(const MediaInfo* info, int32_t piece) {
  std::vector<uint8_t> buffer(static_cast<size_t>(piece));
  int64_t total = 0;
  for (int32_t got; (got = ops.ReadAudio(buffer.data(), piece)) > 0;) {
    if (got > piece) std::abort();
    total += got;
    if (total > info->audioBytes) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (!std::getenv("LUMIVEXOR_PROGRAM_DIR")) setenv("LUMIVEXOR_PROGRAM_DIR", LVX_PROGRAM_DIR_BUILD, 1);
  if (!bind()) std::abort();  // a missing plug-in must not look like a clean run
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lvx-fuzz-avformat-" + std::to_string(getpid()) + "." + kExtensions[data[0] % kKinds]))
                               .string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  const int32_t piece = kReads[(data[0] / kKinds) % 4];
  const plat::WString wide = plat::fromUtf8(path);
  MediaInfo* info = nullptr;
  if (ops.Open(wide.c_str(), 0, 0, &info) != 0) {
    if (info == nullptr || info->audioBytes < 0) std::abort();
    readToEnd(info, piece);
    for (int32_t percent : {50, 0, 99, 100, 25}) {
      const int32_t left = ops.Seek(percent, 0);
      if (left < 0 || left > info->audioBytes) std::abort();
      readToEnd(info, piece);
    }
    ops.GetPositionPercent();
  }
  ops.Close();
  std::filesystem::remove(path);
  return 0;
}
