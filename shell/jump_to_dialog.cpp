// JumpTo: the user types the time to go to, as seconds or as [h:]mm:ss.
// The field starts with the current position; the first key typed replaces
// it, as a selected text would be replaced. A time the dialog cannot read is
// explained and the dialog stays open.
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {
namespace {

using namespace plat;

enum : int32_t { kPrompt = 301, kTime, kHint };

const DialogItem kItems[] = {
    {WC_STATIC, u"Go to the time:", SS_LEFT, 4, 6, 168, 15, kPrompt},
    {WC_EDIT, u"", 0, 4, 24, 168, 19, kTime},
    {WC_STATIC, u"Seconds (75) or minutes and seconds (1:15), hours first when needed (1:02:05).", SS_LEFT,
     4, 52, 168, 60, kHint},
};
const DialogTemplate kTemplate{u"Jump To", CW_USEDEFAULT, 0, 0, 0, kItems, std::size(kItems)};

struct Session {
  int32_t now;
  WString opened;
  bool fresh = true;  // nothing typed yet: the first key replaces the text
  int32_t result = -1;
};

intptr_t procedure(HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* session = reinterpret_cast<Session*>(GetWindowLong(dialog, GWL_USERDATA));
  if (msg == WM_INITDIALOG) {
    session = reinterpret_cast<Session*>(lParam);
    SetWindowLong(dialog, GWL_USERDATA, lParam);
    session->opened = formatTimeEntry(session->now);
    SetDlgItemText(dialog, kTime, session->opened.c_str());
    SendMessage(GetDlgItem(dialog, kTime), EM_LIMITTEXT, 12, 0);
    return 1;
  }
  if (msg != WM_COMMAND || !session) return 0;
  auto id = static_cast<int32_t>(wParam & 0xFFFF);
  if (id == kTime && (wParam >> 16) == EN_CHANGE && session->fresh) {
    session->fresh = false;
    WString text = GetDlgItemText(dialog, kTime);
    // A character added to the untouched text starts a new entry; Back
    // edits the text shown.
    if (text.size() > session->opened.size() && text.compare(0, session->opened.size(), session->opened) == 0)
      SetDlgItemText(dialog, kTime, text.substr(session->opened.size()).c_str());
    return 1;
  }
  if (id == IDOK) {
    std::optional<int32_t> seconds = parseTimeEntry(GetDlgItemText(dialog, kTime));
    if (!seconds) {
      MessageBox(dialog, u"Type the time as seconds (75) or as minutes and seconds (1:15).", u"Jump To", MB_OK);
      return 1;
    }
    session->result = *seconds;
    EndDialog(dialog, IDOK);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace shell

int32_t JumpTo(plat::HWND owner, int32_t now) {
  shell::Session session{now < 0 ? 0 : now, {}};
  intptr_t result = plat::DialogBoxIndirectParam(nullptr, &shell::kTemplate, owner, shell::procedure,
                                                 reinterpret_cast<plat::LPARAM>(&session));
  return result == plat::IDOK ? session.result : -1;
}
