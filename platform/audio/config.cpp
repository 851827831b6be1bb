// Which back end the next waveOutOpen uses: the host's configuration, else
// the environment, else SDL.
#include <charconv>
#include <cstdlib>
#include <mutex>

#include "platform/audio/config.h"
#include "platform/audio/driver.h"
#include "platform/audio/wav_file.h"

namespace plat {

namespace {

struct Configuration {
  std::mutex lock;
  // Tells options set by the host, even if equal to the defaults, from none set at all.
  bool configured = false;
  AudioOutputOptions options;
};
Configuration& configuration() {
  static Configuration c;
  return c;
}

// "48000,32000" -> rates; false on anything that is not a list of numbers.
bool parseRates(std::string_view text, std::vector<uint32_t>* rates) {
  // Empty text is a valid empty list; applyAudioOutputOption rejects it before calling.
  if (text.empty()) return true;
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    uint32_t rate = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), rate);
    // from_chars stops at the first character that is no digit, so "48000x" yields 48000 but
    // leaves end short and is refused. A number above 32 bits sets error. Rates before the bad
    // item are already in the vector, so callers discard it on false.
    if (item.empty() || error != std::errc() || end != item.data() + item.size()) return false;
    rates->push_back(rate);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);  // "44100," leaves an empty item: refused
  }
}

}  // namespace

std::optional<AudioOutputOptions> audioOutputFromEnvironment(const char* ao, const char* untimed,
                                                             const char* refuse) {
  // Nothing set and a bad setting both give nullopt, which currentAudioOutput turns into the
  // defaults.
  if (!ao && !untimed && !refuse) return std::nullopt;
  AudioOutputOptions options;
  const std::string_view setting(ao ? ao : "sdl");
  // Splits at the first colon only: "pcm:a:b.wav" gives driver "pcm" and file "a:b.wav".
  const size_t colon = setting.find(':');
  options.driver = std::string(setting.substr(0, colon));
  if (colon != std::string_view::npos) options.pcmFile = std::string(setting.substr(colon + 1));
  if (!audio::findDriver(options.driver)) return std::nullopt;
  if (options.driver == "pcm" && options.pcmFile.empty()) return std::nullopt;
  // Any non-empty text other than "0" switches it on, even "false".
  options.untimed = untimed && *untimed && std::string_view(untimed) != "0";
  if (refuse && !parseRates(refuse, &options.refusedRates)) return std::nullopt;
  return options;
}

AudioOption applyAudioOutputOption(std::string_view argument, AudioOutputOptions* options) {
  const auto value = [&](std::string_view name) -> std::optional<std::string_view> {
    // The '=' must follow the name directly, so "--ao" does not match "--ao-pcm-file=x". The size
    // test keeps the index in range.
    if (argument.size() < name.size() + 1 || argument.substr(0, name.size()) != name ||
        argument[name.size()] != '=')
      return std::nullopt;
    return argument.substr(name.size() + 1);
  };
  if (argument == "--ao-untimed") {
    options->untimed = true;
    return AudioOption::kApplied;
  }
  if (const auto driver = value("--ao")) {
    if (!audio::findDriver(*driver)) return AudioOption::kInvalid;
    options->driver = std::string(*driver);
    return AudioOption::kApplied;
  }
  if (const auto file = value("--ao-pcm-file")) {
    if (file->empty()) return AudioOption::kInvalid;
    options->pcmFile = std::string(*file);
    return AudioOption::kApplied;
  }
  if (const auto rates = value("--ao-refuse-rate")) {
    // Parsed aside first, so a bad list leaves the options unchanged. Repeated arguments add to
    // the list, whereas a repeated driver or file replaces the earlier one.
    std::vector<uint32_t> parsed;
    if (rates->empty() || !parseRates(*rates, &parsed)) return AudioOption::kInvalid;
    options->refusedRates.insert(options->refusedRates.end(), parsed.begin(), parsed.end());
    return AudioOption::kApplied;
  }
  return AudioOption::kNotAudio;
}

void configureAudioOutput(const AudioOutputOptions& options) {
  Configuration& c = configuration();
  std::lock_guard guard(c.lock);
  c.configured = true;
  c.options = options;
  // Runs with the configuration lock held; the mutex is not recursive, so the callee must not call
  // currentAudioOutput.
  audio::forgetWavContinuation();
}

void resetAudioOutputForTests() {
  {
    Configuration& c = configuration();
    std::lock_guard guard(c.lock);
    c.configured = false;
    c.options = AudioOutputOptions{};
    audio::forgetWavContinuation();
  }
  audio::resetVolume();
}

namespace audio {

AudioOutputOptions currentAudioOutput() {
  Configuration& c = configuration();
  std::lock_guard guard(c.lock);
  // The host's options win as a whole and are not merged with the environment. The environment is
  // read afresh on each call until then.
  if (c.configured) return c.options;
  if (auto fromEnvironment = audioOutputFromEnvironment(std::getenv("LUMIVEXOR_AO"),
                                                        std::getenv("LUMIVEXOR_AO_UNTIMED"),
                                                        std::getenv("LUMIVEXOR_AO_REFUSE")))
    return *fromEnvironment;
  return AudioOutputOptions{};
}

}  // namespace audio

}  // namespace plat
