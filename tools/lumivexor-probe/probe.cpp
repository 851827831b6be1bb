// lumivexor-probe [--cache] FILE
//
// Opens FILE the way the player does (reader selection, then the reader's
// Open) and prints what the reader found as JSON: the MediaInfo fields, the
// built-in reader's index sizes and the number of key frames. When the open
// fails it prints the player's own message and exits with a non-zero status.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "media/avi/avi_reader.h"
#include "media/reader.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitSelect = 3;  // no reader for the file
constexpr int kExitOpen = 4;    // the reader could not open it

// The text and caption of the last message box the player would have shown.
plat::MessageBoxCall lastBox;
bool boxShown = false;

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// 8-bit codes from the file: printable ASCII kept, anything else escaped
// (they are bytes, not text, and need not be valid UTF-8).
std::string jsonBytes(const char* bytes, size_t cap) {
  std::string out = "\"";
  for (size_t i = 0; i < cap && bytes[i] != 0; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

int fail(int status, const char16_t* text, const char16_t* caption) {
  std::fprintf(stderr, "lumivexor-probe: %s: %s\n", plat::toUtf8(caption).c_str(), plat::toUtf8(text).c_str());
  return status;
}

void printInfo(const MediaInfo& info, bool builtIn, bool cached) {
  std::string out = "{\n";
  const auto field = [&out](const char* name, const std::string& value) {
    out += "  \"";
    out += name;
    out += "\": " + value + ",\n";
  };
  const auto number = [](int64_t v) { return std::to_string(v); };
  field("reader", builtIn ? "\"built-in AVI\"" : "\"format plug-in\"");
  field("input", cached ? "\"InputMediaCache.dll\"" : "\"InputMedia.dll\"");
  field("width", number(info.width));
  field("height", number(info.height));
  field("framesPerSecond", jsonNumber(info.framesPerSecond));
  field("videoFourCC", jsonBytes(info.videoFourCC, sizeof info.videoFourCC));
  field("frameCount", number(info.frameCount));
  field("currentFrame", number(info.currentFrame));
  field("audioFormatTag", number(info.audioFormatTag));
  field("audioChannels", number(info.audioChannels));
  field("audioSampleRate", number(info.audioSampleRate));
  field("audioBitrate", number(info.audioBitrate));
  field("audioBytes", number(info.audioBytes));
  field("keyFrameSizeLimit", number(info.keyFrameSizeLimit));
  field("selfPaced", number(info.selfPaced));
  const int32_t chapters = info.chapterCount < 0 ? 0 : (info.chapterCount > 100 ? 100 : info.chapterCount);
  field("chapterCount", number(info.chapterCount));
  std::string names = "[";
  for (int32_t i = 0; i < chapters; ++i) {
    if (i > 0) names += ", ";
    names += jsonString(plat::toUtf8(plat::wview(info.chapterNames[i])));
  }
  field("chapterNames", names + "]");
  int64_t keyFrames = 0;
  int64_t oversize = 0;
  int64_t largest = 0;
  if (builtIn) {
    const auto& r = media::avi::reader;
    field("videoStream", number(info.videoStream));
    field("audioStream", number(info.audioStream));
    field("videoChunkId", jsonBytes(info.videoChunkId, 4));
    field("audioChunkId", jsonBytes(info.audioChunkId, 4));
    field("moviPosition", number(info.moviPosition));
    field("indexEntries", number(info.indexEntryCount[0]));
    field("videoIndexEntries", number(r.videoIndexCount));
    field("audioIndexEntries", number(info.audioChunkCount));
    for (int32_t i = 0; i < r.videoIndexCount; ++i) {
      keyFrames += r.videoIndex[i].keyFrame;
      largest = std::max<int64_t>(largest, r.videoIndex[i].size);
      if (r.videoIndex[i].size > kCompressedFrameBufferSize) ++oversize;
    }
    field("largestFrameBytes", number(largest));
    field("framesTooLargeToPlay", number(oversize));
  } else if (media::readerOps.IsKeyFrame != nullptr) {
    for (int32_t i = 0; i < info.frameCount; ++i) keyFrames += media::readerOps.IsKeyFrame(i) != 0;
  }
  field("keyFrames", number(keyFrames));
  // What the player does next with such a file.
  if (info.width > 640 || info.height > 480) {
    field("playable", "false");
    out += "  \"reason\": " + jsonString("File resolution is greater than supported by the player.") + "\n";
  } else if (info.audioBytes == 0 && info.frameCount == 0) {
    field("playable", "false");
    out += "  \"reason\": " + jsonString("nothing to play: no audio and no video") + "\n";
  } else {
    out += "  \"playable\": true\n";
  }
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool cached = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cache") == 0) {
      cached = true;
    } else if (file == nullptr && (argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0)) {
      file = argv[i];
    } else {
      file = nullptr;
      break;
    }
  }
  if (file == nullptr) {
    std::fprintf(stderr, "usage: lumivexor-probe [--cache] FILE\n");
    return kExitUsage;
  }
  // Message boxes are the player's way of telling why; here they go to stderr.
  plat::setMessageBoxHandler([](const plat::MessageBoxCall& call) {
    lastBox = call;
    boxShown = true;
    return plat::IDOK;
  });
  const plat::WString path = plat::fromUtf8(file);
  const bool isStream = path.rfind(u"http://", 0) == 0 || path.rfind(u"https://", 0) == 0;
  if (media::selectReader(path.c_str(), isStream, false, nullptr) != 0) {
    if (!boxShown) return fail(kExitSelect, u"no reader for this file", u"Error loading file reader");
    return fail(kExitSelect, lastBox.text.c_str(), lastBox.caption.c_str());
  }
  ReaderOps builtInOps{};
  media::initializeAviReader(&builtInOps);
  const bool builtIn = media::readerOps.Open == builtInOps.Open;
  MediaInfo* info = nullptr;
  // The player's cached open: Open, Close and Open again in mode 2.
  int32_t opened = media::readerOps.Open(path.c_str(), cached ? 1 : 0, 1 << 20, &info);
  if (opened != 0 && cached) {
    if (media::readerOps.Close != nullptr) media::readerOps.Close();
    opened = media::readerOps.Open(path.c_str(), 2, 1 << 20, &info);
  }
  if (opened == 0 || info == nullptr) {
    // The reader's own reason when it gives one, as the player shows it.
    const char16_t* reason = media::readerLoadErrorText();
    const plat::WString text = reason != nullptr ? reason : u"Failed to load file, Please check available memory.";
    if (media::readerOps.Close != nullptr) media::readerOps.Close();
    return fail(kExitOpen, text.c_str(), u"Load Error");
  }
  printInfo(*info, builtIn, cached);
  if (media::readerOps.Close != nullptr) media::readerOps.Close();
  return 0;
}
