// Entry 4, the configuration dialog: every option of the record that no
// menu item toggles, each shown with its current value. OK writes back what
// the user changed (after checking the numbers); Cancel leaves the record as
// it was.
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {
namespace {

using namespace plat;

enum : int32_t {
  kSound = 101,
  kAutoPlay,
  kResumeLast,
  kCache,
  kCacheSize,
  kStatistics,
  kFullScreen,
  kAviStream,
  kBacklight,
  kLagLabel,
  kLag,
  kBrightnessLabel,
  kBrightness,
};

// A check box of the dialog and the byte of the record it shows.
struct Toggle {
  int32_t id;
  uint8_t Settings::*field;
};
constexpr Toggle kToggles[] = {
    {kSound, &Settings::audioOn},           {kAutoPlay, &Settings::autoPlay},
    {kResumeLast, &Settings::resumeLast},   {kCache, &Settings::useCache},
    {kStatistics, &Settings::showStatistics}, {kFullScreen, &Settings::fullScreen},
    {kAviStream, &Settings::useAviStream},  {kBacklight, &Settings::keepBacklight},
};

// A number field: the record's value as shown (scaled by `unit`), and the
// range the field accepts.
struct Number {
  int32_t id;
  int32_t Settings::*field;
  int32_t unit;
  int32_t low, high;
  const char16_t* complaint;
};
constexpr Number kNumbers[] = {
    {kCacheSize, &Settings::cacheSize, 1024, 64, 65536, u"The cache size is a number of KB from 64 to 65536."},
    {kLag, &Settings::maxLag, 1, 1, 1000, u"Skip frames late by 1 to 1000 frames."},
    {kBrightness, &Settings::brightness, 1, -1000, 1000, u"The brightness is a number from -1000 to 1000."},
};

constexpr int32_t kRow = 16;
const DialogItem kItems[] = {
    {WC_BUTTON, u"Sound on", BS_AUTOCHECKBOX, 4, 3, 168, 15, kSound},
    {WC_BUTTON, u"Auto play", BS_AUTOCHECKBOX, 4, 3 + kRow, 168, 15, kAutoPlay},
    {WC_BUTTON, u"Resume last file", BS_AUTOCHECKBOX, 4, 3 + 2 * kRow, 168, 15, kResumeLast},
    {WC_BUTTON, u"Cache, KB", BS_AUTOCHECKBOX, 4, 4 + 3 * kRow, 104, 15, kCache},
    {WC_EDIT, u"", ES_NUMBER, 112, 3 + 3 * kRow, 60, 17, kCacheSize},
    {WC_BUTTON, u"Statistics after video", BS_AUTOCHECKBOX, 4, 5 + 4 * kRow, 168, 15, kStatistics},
    {WC_BUTTON, u"Full-screen video", BS_AUTOCHECKBOX, 4, 5 + 5 * kRow, 168, 15, kFullScreen},
    {WC_BUTTON, u"AVI through stream reader", BS_AUTOCHECKBOX, 4, 5 + 6 * kRow, 168, 15, kAviStream},
    {WC_BUTTON, u"Backlight on while playing", BS_AUTOCHECKBOX, 4, 5 + 7 * kRow, 168, 15, kBacklight},
    {WC_STATIC, u"Lag limit, frames", SS_LEFT, 4, 9 + 8 * kRow, 108, 15, kLagLabel},
    {WC_EDIT, u"", ES_NUMBER, 112, 7 + 8 * kRow, 60, 17, kLag},
    {WC_STATIC, u"Brightness", SS_LEFT, 4, 11 + 9 * kRow, 108, 15, kBrightnessLabel},
    {WC_EDIT, u"", 0, 112, 9 + 9 * kRow, 60, 17, kBrightness},
};
const DialogTemplate kTemplate{u"Configure", CW_USEDEFAULT, 0, 0, 0, kItems, std::size(kItems)};

struct Session {
  Settings* record;
  WString shown[std::size(kNumbers)];  // each field's text as the dialog opened
};

WString numberText(const Settings& s, const Number& n) {
  return wformatString(u"%d", s.*n.field / n.unit);
}

void fillDialog(HWND dialog, Session& session) {
  const Settings& s = *session.record;
  for (const Toggle& t : kToggles) CheckDlgButton(dialog, t.id, s.*t.field ? BST_CHECKED : BST_UNCHECKED);
  for (size_t i = 0; i < std::size(kNumbers); ++i) {
    session.shown[i] = numberText(s, kNumbers[i]);
    SetDlgItemText(dialog, kNumbers[i].id, session.shown[i].c_str());
    SendMessage(GetDlgItem(dialog, kNumbers[i].id), EM_LIMITTEXT, 6, 0);
  }
}

// Checks every field first, so a refused number changes nothing at all.
bool accept(HWND dialog, Session& session) {
  int32_t values[std::size(kNumbers)] = {};
  bool changed[std::size(kNumbers)] = {};
  for (size_t i = 0; i < std::size(kNumbers); ++i) {
    const Number& n = kNumbers[i];
    WString text = GetDlgItemText(dialog, n.id);
    // A field left as it was keeps the record's exact value (a cache size
    // that is not a whole number of KB, a brightness the keys took further).
    if (text == session.shown[i]) continue;
    bool ok = false;
    int32_t v = GetDlgItemInt(dialog, n.id, &ok, true);
    if (!ok || v < n.low || v > n.high) {
      MessageBox(dialog, n.complaint, u"Configure", MB_OK);
      SetFocus(GetDlgItem(dialog, n.id));
      return false;
    }
    values[i] = v * n.unit;
    changed[i] = true;
  }
  Settings& s = *session.record;
  for (const Toggle& t : kToggles) s.*t.field = IsDlgButtonChecked(dialog, t.id) == BST_CHECKED ? 1 : 0;
  for (size_t i = 0; i < std::size(kNumbers); ++i)
    if (changed[i]) s.*kNumbers[i].field = values[i];
  return true;
}

intptr_t procedure(HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* session = reinterpret_cast<Session*>(GetWindowLong(dialog, GWL_USERDATA));
  if (msg == WM_INITDIALOG) {
    session = reinterpret_cast<Session*>(lParam);
    SetWindowLong(dialog, GWL_USERDATA, lParam);
    fillDialog(dialog, *session);
    return 1;
  }
  if (msg == WM_COMMAND && session && (wParam & 0xFFFF) == static_cast<WPARAM>(IDOK)) {
    if (accept(dialog, *session)) EndDialog(dialog, IDOK);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace shell

int32_t configurationDialog(int32_t, void* instance, plat::HWND owner, Settings* settings) {
  if (!settings) return plat::IDCANCEL;
  shell::Session session{settings, {}};
  intptr_t result = plat::DialogBoxIndirectParam(instance, &shell::kTemplate, owner, shell::procedure,
                                                 reinterpret_cast<plat::LPARAM>(&session));
  return result == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
}
