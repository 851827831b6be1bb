// Reading and writing the .reg export text form:
//   Windows Registry Editor Version 5.00
//   [HKEY_LOCAL_MACHINE\software\Lumivexor]
//   "Name"="text with \\ and \" escaped"
//   "Count"=dword:0000000a
//   @="the key's default value"
// Besides the export form, "[-KEY]" deletes a key and "name"=- a value, and
// "\n" and "\r" stand for line breaks inside a text (the export form has no
// way to write them).
#include "platform/core/reg_text.h"

#include <cstdio>

namespace plat::reg {
namespace {

// Converts between .reg text and the in-memory tree. parse() decodes the bytes, walks the lines
// and hands value lines to parseValue(), which builds on readQuoted() and readDword(); format()
// writes the tree out again. Key paths go through normalPath() first, and the tree is searched by
// their lower-case form while the written spelling is kept for output. addKey(), keyExists() and
// deleteTree() rely on that form and on the map's sorted order.
constexpr char16_t kHeader5[] = u"Windows Registry Editor Version 5.00";
constexpr char16_t kHeader4[] = u"REGEDIT4";
constexpr const char16_t* kRoots[] = {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER"};

WView trim(WView s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  // Dropping a carriage return at the end lets CRLF text be read like LF text.
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r'))
    s.remove_suffix(1);
  return s;
}

// Reads a quoted text at s[0] == '"'; leaves s after the closing quote.
bool readQuoted(WView& s, WString* out) {
  out->clear();
  size_t i = 1;
  for (; i < s.size() && s[i] != u'"'; ++i) {
    // An escape takes two characters at once, so an escaped quote does not end the text. For an
    // unknown one such as \t both characters are kept.
    if (s[i] == u'\\' && i + 1 < s.size()) {
      char16_t e = s[++i];
      if (e == u'\\' || e == u'"') out->push_back(e);
      else if (e == u'n') out->push_back(u'\n');
      else if (e == u'r') out->push_back(u'\r');
      else { out->push_back(u'\\'); out->push_back(e); }  // a lone backslash stays
    } else {
      out->push_back(s[i]);
    }
  }
  // No closing quote was found: s is left as it was, though out may already hold text.
  if (i >= s.size()) return false;
  s.remove_prefix(i + 1);
  return true;
}

bool readDword(WView s, DWORD* out) {
  // Eight hex digits fill 32 bits, so the shift below loses nothing. "0000000a" gives 10.
  if (s.empty() || s.size() > 8) return false;
  DWORD v = 0;
  for (char16_t c : s) {
    int d = c >= u'0' && c <= u'9' ? c - u'0'
          : c >= u'a' && c <= u'f' ? c - u'a' + 10
          : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<DWORD>(d);
  }
  *out = v;
  return true;
}

// The keys below a lower-case path sort right after "path\\": one range.
void deleteTree(Tree& tree, const WString& lowerPath) {
  // The key itself has no trailing backslash and so lies outside the range below. The backslash in
  // the prefix protects siblings: deleting "software" leaves "software2" alone.
  tree.erase(lowerPath);
  WString prefix = lowerPath + u"\\";
  auto it = tree.lower_bound(prefix);
  while (it != tree.end() && it->first.starts_with(prefix)) it = tree.erase(it);
}

// One value line inside a key; false when malformed.
bool parseValue(WView line, Key& key) {
  Value v;
  // The line must not be empty, which parse() ensures by skipping blank lines. For "@" the name
  // stays empty, which is how the default value is stored.
  if (line[0] == u'@') {
    line.remove_prefix(1);
  } else if (!readQuoted(line, &v.name)) {
    return false;
  }
  line = trim(line);
  if (line.empty() || line[0] != u'=') return false;
  line = trim(line.substr(1));
  WString lower = wlower(v.name);
  // Deleting a value that is not there still counts as success.
  if (line == u"-") {
    key.values.erase(lower);
    return true;
  }
  if (!line.empty() && line[0] == u'"') {
    if (!readQuoted(line, &v.text) || !trim(line).empty()) return false;
    v.type = 1;  // REG_SZ
  } else if (line.size() > 6 && wequalsNoCase(line.substr(0, 6), u"dword:")) {
    if (!readDword(line.substr(6), &v.number)) return false;
    v.type = 4;  // REG_DWORD
  } else {
    return false;
  }
  // A value whose name differs only in ASCII letter case is replaced, along with its written
  // spelling.
  key.values[lower] = std::move(v);
  return true;
}

// Line breaks must be escaped because parse() splits the text at them before it looks at quotes.
void appendEscaped(std::string& out, WView text) {
  out.push_back('"');
  for (char16_t c : text) {
    if (c == u'\\') out += "\\\\";
    else if (c == u'"') out += "\\\"";
    else if (c == u'\n') out += "\\n";
    else if (c == u'\r') out += "\\r";
    else out += toUtf8(WView(&c, 1));
  }
  out.push_back('"');
}

}  // namespace

WString normalPath(WView path) {
  WString out;
  size_t start = 0, levels = 0;
  // The "<=" gives a trailing backslash its empty last component; start then moves past the size
  // and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == WView::npos) end = path.size();
    WView part = path.substr(start, end - start);
    // The root is counted as 0, so the component numbered 512 still passes and 513 makes the path
    // invalid.
    if (levels++ > kMaxKeyLevels || part.size() > kMaxKeyNameChars) return WString();
    if (!part.empty()) {
      if (!out.empty()) out.push_back(u'\\');
      out.append(part);
    }
    start = end + 1;
  }
  size_t rootEnd = out.find(u'\\');
  WView root = WView(out).substr(0, rootEnd == WString::npos ? out.size() : rootEnd);
  // The root gets its standard spelling, while the rest keeps the caller's letter case.
  for (const char16_t* r : kRoots)
    if (wequalsNoCase(root, r)) return WString(r) + out.substr(root.size());
  return WString();
}

Key& addKey(Tree& tree, WView normalisedPath) {
  auto& k = tree[wlower(normalisedPath)];
  // Only a new entry takes the path; a later call with other letter case keeps the first spelling.
  if (k.path.empty()) k.path = WString(normalisedPath);
  return k;
}

bool keyExists(const Tree& tree, WView normalisedPath) {
  WString lower = wlower(normalisedPath);
  if (tree.count(lower)) return true;
  // With the backslash added, the first entry not below this bound is a descendant if there is
  // one. "software2" cannot pass for a child of "software".
  lower.push_back(u'\\');
  auto it = tree.lower_bound(lower);
  return it != tree.end() && it->first.starts_with(lower);
}

bool parse(std::string_view bytes, Tree& tree) {
  WString text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {  // UTF-16LE, as the system's editor writes
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (bytes.size() % 2) return false;
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    text = fromAnsi(bytes);
  }
  if (text.find(u'\0') != WString::npos) return false;  // binary, not a text file

  // All changes go to a copy, so an error on a late line leaves the caller's tree as it was.
  Tree result = tree;
  bool sawHeader = false;
  Key* key = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == WString::npos) end = text.size();
    WView line = trim(WView(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == u';') continue;
    if (!sawHeader) {
      if (line != kHeader5 && line != kHeader4) return false;
      sawHeader = true;
      continue;
    }
    if (line[0] == u'[') {
      // This also rejects a lone "[", whose last character is the bracket itself, so size() - 2
      // below cannot wrap around.
      if (line.back() != u']') return false;
      WView inner = line.substr(1, line.size() - 2);
      bool remove = !inner.empty() && inner[0] == u'-';
      WString path = normalPath(remove ? inner.substr(1) : inner);
      if (path.empty()) return false;
      if (remove) {
        deleteTree(result, wlower(path));
        // The old pointer may refer to an erased key. Value lines are malformed until the next key
        // line sets it again.
        key = nullptr;
      } else {
        key = &addKey(result, path);
      }
      continue;
    }
    if ((line[0] != u'@' && line[0] != u'"') || !key || !parseValue(line, *key)) return false;
  }
  // A text with only blank lines or comments is malformed, but a header alone is valid and changes
  // nothing.
  if (!sawHeader) return false;
  tree = std::move(result);
  return true;
}

std::string format(const Tree& tree) {
  std::string out = "Windows Registry Editor Version 5.00\n";
  for (const auto& [lower, key] : tree) {
    bool isRoot = key.path.find(u'\\') == WString::npos;
    // Roots count as existing without an entry, so an empty one need not be written.
    if (isRoot && key.values.empty()) continue;
    out += "\n[" + toUtf8(key.path) + "]\n";
    for (const auto& [lowerName, v] : key.values) {  // "" (the default value) sorts first
      if (v.name.empty()) out += "@";
      else appendEscaped(out, v.name);
      out += "=";
      if (v.type == 4) {
        char hex[16];
        snprintf(hex, sizeof hex, "dword:%08x", v.number);
        out += hex;
      } else {
        appendEscaped(out, v.text);
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace plat::reg
