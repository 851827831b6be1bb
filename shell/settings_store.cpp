// The shell library's settings store: the record as one text file in the
// config folder, replaced atomically on every save.
#include "shell/settings_store.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shell/shell.h"

namespace shell {
namespace {

// Keeps the Settings record as readable name=value lines between a header and an end line. kFields
// drives both directions: formatSettings walks it to write each field, and parseSettings looks up
// each name in it and lets readField fill the record. saveSettings clears old temporary files,
// formats the record and replaces the file in one step. loadSettings reads it back, and a file
// that fails any check is set aside and replaced by defaults as a whole, never used in part.
constexpr std::string_view kHeader = "Lumivexor settings 1";
// Its presence proves that the file is complete; parseSettings refuses a text without it.
constexpr std::string_view kEnd = "end";
constexpr char kFileName[] = "settings.txt";
// Every field at its longest fits in a few kilobytes; anything much larger
// is not a settings file.
constexpr size_t kMaxFileBytes = 64u << 10;

// Selects the text form and the copy size in readField and writeField. Word is unsigned and
// written in hexadecimal, while Int32 is signed decimal.
enum class Kind { Byte, Int32, Word, Bytes, Text };

// Ties a name in the file to a place in the record. The offset and kind must agree with the
// member's real type, because the bytes are copied without further checks.
struct Field {
  const char* name;
  size_t offset;
  Kind kind;
  size_t count;  // bytes for Bytes, UTF-16 units for Text, else 1
};

// The member's own name becomes the key in the file, so renaming a member makes existing files
// lose that value: the old key is ignored and the default stays.
#define LVX_FIELD(name, kind, count) {#name, offsetof(Settings, name), Kind::kind, count}
// In record order; the file lists the fields in this order.
constexpr Field kFields[] = {
    LVX_FIELD(rotate, Byte, 1),
    LVX_FIELD(keepBacklight, Byte, 1),
    LVX_FIELD(audioOn, Byte, 1),
    LVX_FIELD(zoom, Byte, 1),
    LVX_FIELD(filtering, Byte, 1),
    LVX_FIELD(useCache, Byte, 1),
    LVX_FIELD(autoPlay, Byte, 1),
    LVX_FIELD(shuffle, Byte, 1),
    LVX_FIELD(cacheSize, Int32, 1),
    LVX_FIELD(openDialogOption, Int32, 1),
    LVX_FIELD(showStatistics, Byte, 1),
    LVX_FIELD(brightness, Int32, 1),
    LVX_FIELD(maxLag, Int32, 1),
    LVX_FIELD(fullScreen, Byte, 1),
    LVX_FIELD(useAviStream, Byte, 1),
    LVX_FIELD(equalizerOn, Byte, 1),
    LVX_FIELD(equalizerBands, Bytes, sizeof(Settings::equalizerBands)),
    LVX_FIELD(skinPath, Text, sizeof(Settings::skinPath) / sizeof(char16_t)),
    LVX_FIELD(muted, Byte, 1),
    LVX_FIELD(showPlaylist, Byte, 1),
    LVX_FIELD(showMediaInfo, Byte, 1),
    LVX_FIELD(sizeToViewport, Byte, 1),
    LVX_FIELD(repeat, Byte, 1),
    LVX_FIELD(resumeLast, Byte, 1),
    LVX_FIELD(lastFile, Text, sizeof(Settings::lastFile) / sizeof(char16_t)),
    LVX_FIELD(lastPosition, Int32, 1),
    LVX_FIELD(volume, Word, 1),
};
#undef LVX_FIELD

// Gives raw bytes with no alignment or type attached, which is why wider values are moved with
// memcpy.
uint8_t* at(Settings& s, const Field& f) { return reinterpret_cast<uint8_t*>(&s) + f.offset; }
const uint8_t* at(const Settings& s, const Field& f) {
  return reinterpret_cast<const uint8_t*>(&s) + f.offset;
}

// --- texts: UTF-8 with '%', control characters and edge spaces as %XX ---

std::string escapeText(std::string_view utf8) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    // Only the first and last spaces need escaping, since trim would remove them on reading; inner
    // spaces are kept as they are.
    bool edgeSpace = c == ' ' && (i == 0 || i + 1 == utf8.size());
    if (c < 0x20 || c == 0x7F || c == '%' || edgeSpace) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses escapeText and accepts hex digits in either case. On false, out may hold a partial text
// and must not be used.
bool unescapeText(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be present: "%4" at the end is refused.
    if (i + 2 >= text.size()) return false;
    int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop itself steps over the percent sign.
    i += 2;
  }
  // Checked after decoding, because escapes can produce broken UTF-8 or a zero, and a zero would
  // end the text early in its field.
  return plat::isValidUtf8(out) && out.find('\0') == std::string::npos;
}

// Copies a text into a field of `units` units, cutting it to fit without
// splitting a surrogate pair.
void storeText(char16_t* field, size_t units, plat::WView text) {
  if (text.size() >= units) {
    size_t keep = units - 1;
    // The last unit kept must not be the first half of a pair. With 255 units the cut is at 254,
    // or at 253 if the unit before the cut is a high surrogate.
    if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text = text.substr(0, keep);
  }
  plat::wcopy(field, units, text);
}

// --- numbers: decimal (with a sign) or 0x-hexadecimal ---

template <typename T>
bool readNumber(std::string_view text, T& value) {
  // Zero-led digits such as "010" stay decimal; only a 0x prefix with something after it switches
  // the base.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
    // from_chars would accept a minus after the prefix for a signed type, so "0x-5" is refused
    // here.
    if (!text.empty() && text[0] == '-') return false;
  }
  // from_chars does not take a plus sign, so it is removed first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used and the value must fit T: "12a" fails, and so do "256" for a byte
  // and "-1" for an unsigned type.
  return err == std::errc() && end == text.data() + text.size();
}

// Also drops a carriage return at the end, so a file saved with CR LF line ends still reads.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Converts one value and stores it only after it has passed completely; on false the field in s is
// unchanged.
bool readField(const Field& f, std::string_view value, Settings& s) {
  uint8_t* p = at(s, f);
  switch (f.kind) {
    case Kind::Byte: {
      uint8_t v;
      if (!readNumber(value, v)) return false;
      *p = v;
      return true;
    }
    case Kind::Int32: {
      int32_t v;
      if (!readNumber(value, v)) return false;
      std::memcpy(p, &v, sizeof v);
      return true;
    }
    case Kind::Word: {
      uint32_t v;
      if (!readNumber(value, v)) return false;
      std::memcpy(p, &v, sizeof v);
      return true;
    }
    case Kind::Bytes: {
      // Collected aside first, so a bad entry leaves the field alone. A Bytes field may not be
      // longer than this buffer.
      uint8_t bytes[16] = {};
      size_t n = 0;
      while (true) {
        size_t comma = value.find(',');
        // The count is tested before the number is read, which keeps bytes[n] in range. A twelfth
        // value for an 11-byte field fails here, and so does the empty piece after a trailing
        // comma.
        if (n == f.count || !readNumber(trim(value.substr(0, comma)), bytes[n])) return false;
        ++n;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
      }
      // Too few values are refused as well; the list is not padded.
      if (n != f.count) return false;
      std::memcpy(p, bytes, f.count);
      return true;
    }
    case Kind::Text: {
      std::string utf8;
      if (!unescapeText(value, utf8)) return false;
      plat::WString text = plat::fromUtf8(utf8);
      if (text.size() >= f.count)
        std::fprintf(stderr, "[settings] %s is longer than %zu characters; cut to fit\n", f.name,
                     f.count - 1);
      char16_t field[255] = {};  // the units after the terminator are zero too
      static_assert(sizeof field == sizeof(Settings::skinPath) &&
                    sizeof field == sizeof(Settings::lastFile));
      storeText(field, f.count, text);
      std::memcpy(p, field, sizeof field);
      return true;
    }
  }
  return false;
}

std::string writeField(const Field& f, const Settings& s) {
  const uint8_t* p = at(s, f);
  char number[16];
  switch (f.kind) {
    case Kind::Byte:
      return std::to_string(*p);
    case Kind::Int32: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return std::to_string(v);
    }
    case Kind::Word: {
      uint32_t v;
      std::memcpy(&v, p, sizeof v);
      // Eight digits and the prefix take 10 characters and a terminator, within the 16 of number.
      std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(v));
      return number;
    }
    case Kind::Bytes: {
      std::string out;
      for (size_t i = 0; i < f.count; ++i) out += (i ? "," : "") + std::to_string(p[i]);
      return out;
    }
    case Kind::Text: {
      char16_t field[255];
      std::memcpy(field, p, sizeof field);
      return escapeText(plat::toUtf8(plat::wview(field)));
    }
  }
  return {};
}

// A save that died between writing its temporary file and renaming it leaves
// that file behind; the next save clears such leftovers.
void removeLeftovers(const std::string& file) {
  namespace fs = std::filesystem;
  fs::path target(file);
  // Must match the way the atomic write names its temporary files, or leftovers would stay. For
  // settings.txt the prefix is "settings.txt.tmp-", which the settings file itself does not match.
  std::string prefix = target.filename().string() + ".tmp-";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    // rfind from position 0 tests for the prefix at the start only. A file that cannot be removed
    // is left, and the save goes on.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), ec);
  }
}

}  // namespace

std::string settingsFilePath() { return plat::configDir() + "/" + kFileName; }

void fillDefaults(Settings& s) {
  // Clears the reserved bytes too. They have no entry in kFields, so they are not saved and are
  // zero after every load.
  std::memset(&s, 0, sizeof s);
  s.keepBacklight = 1;
  s.audioOn = 1;
  s.filtering = 1;
  s.autoPlay = 1;
  s.cacheSize = 2000000;
  s.maxLag = 10;
  storeText(s.skinPath, std::size(s.skinPath),
            plat::fromUtf8(plat::programDir() + "/Skins/Lumivexor.vxs"));
  s.showPlaylist = 1;
  s.showMediaInfo = 1;
  s.volume = 0xCCCCCCCCu;  // 80 % in both channels
}

// Produces the exact form parseSettings expects, including the line break after the end line,
// without which the text would be refused.
std::string formatSettings(const Settings& s) {
  std::string out(kHeader);
  out += '\n';
  for (const Field& f : kFields) out += std::string(f.name) + "=" + writeField(f, s) + "\n";
  out += kEnd;
  out += '\n';
  return out;
}

// Returns true only for a complete, well-formed text; on false s holds the defaults.
bool parseSettings(std::string_view text, Settings& s) {
  fillDefaults(s);
  // Values go into a copy that starts from the defaults, so a field absent from the file keeps its
  // default and a late error leaves no half-read record.
  Settings parsed = s;
  bool sawHeader = false, sawEnd = false;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    // The writer ends every line with a break, so a last line without one means the text was cut
    // short, even if it reads "end".
    if (newline == std::string_view::npos) return fillDefaults(s), false;  // cut mid-line
    std::string_view line = trim(text.substr(0, newline));
    text.remove_prefix(newline + 1);
    if (!sawHeader) {
      // An editor may have put a UTF-8 byte order mark in front; it is accepted on the first line
      // only.
      if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      // The header must be the very first line; even a blank line or a '#' comment before it is
      // refused.
      if (line != kHeader) return fillDefaults(s), false;
      sawHeader = true;
      continue;
    }
    if (sawEnd) {
      if (!line.empty()) return fillDefaults(s), false;  // something after the end
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (line == kEnd) {
      sawEnd = true;
      continue;
    }
    // Splits at the first '=', so a path that contains one comes through whole.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fillDefaults(s), false;
    std::string_view name = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // A name without an entry here is ignored, which lets a file with additional fields load. If a
    // name appears twice, the later line wins.
    for (const Field& f : kFields) {
      if (name != f.name) continue;
      if (!readField(f, value, parsed)) return fillDefaults(s), false;
      break;
    }
  }
  if (!sawEnd) return fillDefaults(s), false;
  s = parsed;
  return true;
}

}  // namespace shell

// Returns 1 once the file is written and 0 for a null record or a failed write.
LVX_SHELL_API int32_t saveSettings(const Settings* settings) {
  if (!settings) return 0;
  std::string file = shell::settingsFilePath();
  shell::removeLeftovers(file);
  std::string text = shell::formatSettings(*settings);
  if (!plat::writeFileAtomic(file, text.data(), text.size())) {
    std::fprintf(stderr, "[settings] cannot write %s\n", file.c_str());
    return 0;
  }
  return 1;
}

// Returns 1 only when the stored values were used. With a record given, a 0 still leaves it filled
// with defaults and ready for use.
LVX_SHELL_API int32_t loadSettings(Settings* settings) {
  if (!settings) return 0;
  std::string file = shell::settingsFilePath();
  // A missing file is the normal first start, so it gives defaults with no message and nothing is
  // set aside.
  if (!plat::fileExists(file)) {
    shell::fillDefaults(*settings);
    return 0;
  }
  auto data = plat::readWholeFile(file, shell::kMaxFileBytes);
  if (data) {
    std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    if (shell::parseSettings(text, *settings)) return 1;
  }
  // Reached when the file could not be read within the size limit or did not parse. Setting it
  // aside keeps the user's values from being overwritten by the next save.
  std::string aside = plat::setAsideBadFile(file);
  if (!aside.empty())
    std::fprintf(stderr, "[settings] unreadable settings kept as %s; using defaults\n", aside.c_str());
  // Needed when reading failed, because parseSettings has not run then and the record is still
  // untouched.
  shell::fillDefaults(*settings);
  return 0;
}
