// Host options: mpv-style "--name=value" arguments in front of the player's
// own command line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/host.h"

namespace plat {
namespace {

// Turns the leading `--` arguments into a HostOptions and joins the rest into the player's command
// line. parseHostOptions compares each argument with the plain flags, uses valueOf for the
// `--name=value` forms, and hands what it does not know to the audio option parser. valueOf needs
// the `=` right after the name, so a longer name with the same beginning does not match, while
// `--log=` matches with an empty value. When an option is repeated the last one wins, and a
// rejected one ends the parse with nullopt and a message.
bool valueOf(std::string_view arg, std::string_view name, std::string* value) {
  if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=')
    return false;
  *value = std::string(arg.substr(name.size() + 1));
  return true;
}

bool parseUnsigned(const std::string& text, uint64_t limit, uint64_t* out) {
  // strtoull accepts a sign and negates modulo 2^64, so "-18446744073709551615" would come out as
  // 1.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 follows C notation: "0x10" is 16 and "010" is 8.
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // errno catches overflow of 64 bits, and the end pointer catches trailing text such as "4x".
  if (errno != 0 || *end != '\0' || v > limit) return false;
  *out = v;
  return true;
}

}  // namespace

std::string hostUsage() {
  return "usage: lumivexor [host options] [--] [player command line]\n"
         "host options:\n"
         "  --headless                 no window and no sound card, driven by a script\n"
         "  --sdl                      a desktop window (the default)\n"
         "  --script=FILE              an input script (headless or desktop window)\n"
         "  --scale=N                  desktop window scale, 1 to 8 (default 2)\n"
         "  --screenshot-on-exit=FILE  write the screen as a PNG at exit\n"
         "  --time-scale=X             run every clock X times faster\n"
         "  --start-tick=N             start the tick count at N\n"
         "  --oem-info=TEXT            the device's OEM information text\n"
         "  --log=FILE                 copy the host log (message boxes, items opened and ended) to FILE\n"
         "  --ao=sdl|pcm|null          audio output (headless default: null)\n"
         "  --ao-pcm-file=FILE         the WAV file of --ao=pcm\n"
         "  --ao-untimed               null and pcm output return blocks at once\n"
         "  --ao-refuse-rate=R[,R...]  sample rates the audio device refuses\n";
}

std::optional<HostOptions> parseHostOptions(int argc, const char* const* argv, std::string* error) {
  HostOptions o;
  std::string scratch;
  // Lets the branches below write a message without testing for null.
  if (!error) error = &scratch;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == "--") {
      // Steps over the separator itself; a second `--` stays in the player's command line.
      ++i;
      break;
    }
    if (arg.size() < 2 || arg.substr(0, 2) != "--") break;  // the player's command line begins
    std::string value;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--sdl") {
      o.headless = false;
    } else if (arg == "--help") {
      o.help = true;
    } else if (valueOf(arg, "--script", &value)) {
      // The comma expression stores the message first and then returns nullopt.
      if (value.empty()) return *error = "--script needs a file name", std::nullopt;
      o.script = value;
    } else if (valueOf(arg, "--scale", &value)) {
      uint64_t n;
      if (!parseUnsigned(value, 8, &n) || n < 1) return *error = "--scale must be 1 to 8", std::nullopt;
      o.scale = static_cast<int>(n);
    } else if (valueOf(arg, "--screenshot-on-exit", &value)) {
      if (value.empty()) return *error = "--screenshot-on-exit needs a file name", std::nullopt;
      o.screenshotOnExit = value;
    } else if (valueOf(arg, "--time-scale", &value)) {
      char* end = nullptr;
      double x = value.empty() ? 0 : std::strtod(value.c_str(), &end);
      // `end` stays null for an empty value, so emptiness must be tested before `*end`. isfinite
      // is needed for "nan", which passes both range comparisons.
      if (value.empty() || *end != '\0' || !std::isfinite(x) || x < 0.01 || x > 1000)
        return *error = "--time-scale must be a number from 0.01 to 1000", std::nullopt;
      o.timeScale = x;
    } else if (valueOf(arg, "--start-tick", &value)) {
      uint64_t n;
      // The limit is the largest 32-bit value, so the cast below loses nothing.
      if (!parseUnsigned(value, 0xFFFFFFFFu, &n))
        return *error = "--start-tick must be a number from 0 to 4294967295", std::nullopt;
      o.startTick = static_cast<uint32_t>(n);
    } else if (valueOf(arg, "--oem-info", &value) || arg == "--oem-info=") {
      o.oemInfo = value;
    } else if (valueOf(arg, "--log", &value)) {
      if (value.empty()) return *error = "--log needs a file name", std::nullopt;
      o.logFile = value;
    } else {
      switch (applyAudioOutputOption(arg, &o.audio)) {
        case AudioOption::kApplied:
          // Makes runProgram use these settings and skip the audio environment variables.
          o.audioGiven = true;
          break;
        case AudioOption::kInvalid:
          return *error = "bad value in " + std::string(arg), std::nullopt;
        case AudioOption::kNotAudio:
          return *error = "unknown host option " + std::string(arg) +
                          " (put -- before a player argument that starts with --)",
                 std::nullopt;
      }
    }
  }
  for (int first = i; i < argc; ++i) {
    // Arguments are joined by one space and not quoted again: `a b` and `c` become `a b c`.
    if (i > first) o.commandLine += u' ';
    o.commandLine += fromAnsi(argv[i] ? argv[i] : "");
  }
  return o;
}

}  // namespace plat
