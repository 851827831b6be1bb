// Entry 5, the equaliser dialog: on or off, and the 11 band gains as bars
// that follow the keys and the stylus. OK writes back the switch and every
// band the user moved; Cancel leaves the record as it was.
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {
namespace {

using namespace plat;

// Runs the modal equaliser dialog on a Session that lives on the stack of equalizerDialog.
// WM_INITDIALOG stores the session pointer in the window, and fillDialog loads the switch and the
// clamped gains into the controls. From then on the bar control holds the edited gains, and
// showBand reads them back for the text line. Only OK calls accept, so the record stays untouched
// until then.
enum : int32_t { kOn = 201, kBars, kBandText, kFlat };

// The bar control is 2 * 12 * 4 + 13 = 109 high, which puts the flat line at 54 and the limits at
// 6 and 102, with room for the focus marker from 106.
const DialogItem kItems[] = {
    {WC_BUTTON, u"Equalizer on", BS_AUTOCHECKBOX, 4, 3, 110, 15, kOn},
    {WC_BUTTON, u"Flat", BS_PUSHBUTTON, 124, 2, 48, 17, kFlat},
    {kEqualizerBarsClass, u"", 0, 5, 24, kBandCount * kBarsColumn, 2 * kGainLimit * kBarsPixelsPerDb + 13, kBars},
    {WC_STATIC, u"", SS_CENTER, 4, 142, 168, 15, kBandText},
};
const DialogTemplate kTemplate{u"Equalizer", CW_USEDEFAULT, 0, 0, 0, kItems, std::size(kItems)};

struct Session {
  Settings* record;
  int8_t opened[kBandCount];  // the gains as the dialog opened, clamped
};

void showBand(HWND dialog) {
  HWND bars = GetDlgItem(dialog, kBars);
  int8_t gains[kBandCount] = {};
  SendMessage(bars, EQB_GETGAINS, 0, reinterpret_cast<LPARAM>(gains));
  auto band = static_cast<int32_t>(SendMessage(bars, EQB_GETSELECTED, 0, 0));
  int32_t gain = gains[band];
  // The format writes a minus itself but no plus: index 2 at 4 dB reads "Band 3: +4 dB".
  WString text = gain > 0 ? wformatString(u"Band %d: +%d dB", band + 1, gain)
                          : wformatString(u"Band %d: %d dB", band + 1, gain);
  SetDlgItemText(dialog, kBandText, text.c_str());
}

void fillDialog(HWND dialog, Session& session) {
  const Settings& s = *session.record;
  // accept compares against these values, so they must be what the control returns for an
  // untouched band. A byte of 20 opens as 12, comes back as 12 and stays 20 in the record.
  for (int32_t i = 0; i < kBandCount; ++i) session.opened[i] = gainOfBand(s.equalizerBands[i]);
  CheckDlgButton(dialog, kOn, s.equalizerOn ? BST_CHECKED : BST_UNCHECKED);
  HWND bars = GetDlgItem(dialog, kBars);
  SendMessage(bars, EQB_SETGAINS, 0, reinterpret_cast<LPARAM>(session.opened));
  SendMessage(bars, EQB_SETENABLED, s.equalizerOn ? 1 : 0, 0);
  showBand(dialog);
}

// A band moved and then returned to its opening gain also keeps its byte. A new gain of -5 is
// stored as 251, which gainOfBand reads back as -5.
void accept(HWND dialog, Session& session) {
  Settings& s = *session.record;
  s.equalizerOn = IsDlgButtonChecked(dialog, kOn) == BST_CHECKED ? 1 : 0;
  int8_t gains[kBandCount] = {};
  SendMessage(GetDlgItem(dialog, kBars), EQB_GETGAINS, 0, reinterpret_cast<LPARAM>(gains));
  // A band left alone keeps its byte, even one beyond what the plug-ins use.
  for (int32_t i = 0; i < kBandCount; ++i)
    if (gains[i] != session.opened[i]) s.equalizerBands[i] = static_cast<uint8_t>(gains[i]);
}

intptr_t procedure(HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* session = reinterpret_cast<Session*>(GetWindowLong(dialog, GWL_USERDATA));
  if (msg == WM_INITDIALOG) {
    session = reinterpret_cast<Session*>(lParam);
    SetWindowLong(dialog, GWL_USERDATA, lParam);
    fillDialog(dialog, *session);
    return 1;
  }
  if (msg != WM_COMMAND || !session) return 0;
  auto id = static_cast<int32_t>(wParam & 0xFFFF);
  auto code = static_cast<uint32_t>(wParam >> 16);
  switch (id) {
    case IDOK:
      accept(dialog, *session);
      EndDialog(dialog, IDOK);
      return 1;
    case kOn:
      SendMessage(GetDlgItem(dialog, kBars), EQB_SETENABLED, IsDlgButtonChecked(dialog, kOn) == BST_CHECKED, 0);
      return 1;
    case kFlat: {
      if (code != BN_CLICKED) return 0;
      const int8_t flat[kBandCount] = {};
      SendMessage(GetDlgItem(dialog, kBars), EQB_SETGAINS, 0, reinterpret_cast<LPARAM>(flat));
      // EQB_SETGAINS sends no EN_CHANGE, so the text is refreshed here.
      showBand(dialog);
      return 1;
    }
    case kBars:
      if (code == EN_CHANGE) showBand(dialog);
      return 1;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace shell

int32_t equalizerDialog(int32_t, void* instance, plat::HWND owner, Settings* settings) {
  if (!settings) return plat::IDCANCEL;
  // The template names the bar class, so it must be registered before the dialog creates its
  // controls.
  shell::registerEqualizerBars();
  shell::Session session{settings, {}};
  intptr_t result = plat::DialogBoxIndirectParam(instance, &shell::kTemplate, owner, shell::procedure,
                                                 reinterpret_cast<plat::LPARAM>(&session));
  // Any result other than IDOK, such as -1 for a dialog that failed to open, counts as cancelled.
  return result == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
}
