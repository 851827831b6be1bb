// The browser of the file-name dialog: a full-screen modal dialog with the
// current folder on top, an optional address field, and a list of folders
// and files. Keys: Up / Down move, Action opens a folder or chooses a file,
// "0" marks a file, the left soft key chooses, the right one cancels. The
// stylus: a tap on a folder opens it, a tap on a file marks or unmarks it,
// OK chooses what is marked.
#include <algorithm>

#include "platform/controls.h"
#include "platform/paths.h"
#include "shell/filename_internal.h"

namespace filename {

namespace {

constexpr int32_t kFolderId = 101;
constexpr int32_t kAddressId = 102;
constexpr int32_t kListId = 103;
constexpr int32_t kAreaHeight = 220 - 16 - 20;  // below the caption, above the soft-key strip
constexpr int32_t kAddressChars = 1024;
constexpr uint32_t kMarkKey = 0x30;             // the "0" key

struct Browser {
  const Filter* filter = nullptr;
  plat::WString folder;
  std::vector<Row> rows;
  bool urlFlag = false;
  Choice choice;
  plat::HWND dialog = nullptr;
  plat::HWND list = nullptr;
  plat::WNDPROC listProcedure = nullptr;
};
Browser* active = nullptr;  // the dialog is modal: one browser at a time

plat::WString rowText(const Row& row) {
  if (row.isFolder) return u"[" + plat::displayName(row.name) + u"]";
  return (row.marked ? u"* " : u"  ") + plat::displayName(row.name);
}

void showRow(Browser& b, int32_t index) {
  plat::WString text = rowText(b.rows[static_cast<size_t>(index)]);
  plat::ListView_SetItemText(b.list, index, 0, text.c_str());
}

// The folder as the label shows it: the home folder written "~", the
// desktop's way, so the start of a long path stays readable.
plat::WString folderLabel(const plat::WString& folder) {
  plat::WString home = plat::fromHostName(plat::userFolder(plat::UserFolder::Home));
  plat::WString shown = folder;
  if (home.size() > 1 && folder.compare(0, home.size(), home) == 0 &&
      (folder.size() == home.size() || folder[home.size()] == u'/' || folder[home.size()] == u'\\'))
    shown = u"~" + folder.substr(home.size());
  return plat::displayName(shown);
}

void fill(Browser& b) {
  b.rows = listRows(b.folder, *b.filter);
  plat::SetDlgItemText(b.dialog, kFolderId, folderLabel(b.folder).c_str());
  plat::ListView_DeleteAllItems(b.list);
  for (size_t i = 0; i < b.rows.size(); ++i) {
    plat::WString text = rowText(b.rows[i]);
    plat::LVITEM item{plat::LVIF_TEXT, static_cast<int32_t>(i), 0, 0, 0, text.data(), 0, 0, 0};
    plat::ListView_InsertItem(b.list, &item);
  }
  if (!b.rows.empty()) {
    // The first file when there is one, else the first row.
    auto first = std::find_if(b.rows.begin(), b.rows.end(), [](const Row& r) { return !r.isFolder; });
    int32_t index = first == b.rows.end() ? 0 : static_cast<int32_t>(first - b.rows.begin());
    plat::ListView_SetItemState(b.list, index, plat::LVIS_SELECTED | plat::LVIS_FOCUSED,
                                plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
    plat::ListView_EnsureVisible(b.list, index, false);
  }
}

void open(Browser& b, const Row& row) {
  b.folder = row.isParent ? parentOf(b.folder) : joinPath(b.folder, row.name);
  fill(b);
}

std::vector<plat::WString> markedPaths(const Browser& b) {
  std::vector<plat::WString> out;
  for (const Row& r : b.rows)
    if (r.marked) out.push_back(joinPath(b.folder, r.name));
  return out;
}

void finish(Browser& b, Choice choice) {
  if (choice.result > 0) rememberFolder(b.folder);
  b.choice = std::move(choice);
  plat::EndDialog(b.dialog, b.choice.result > 0 ? plat::IDOK : plat::IDCANCEL);
}

// The marked files when there are any, else `path`.
void choose(Browser& b, plat::WString path) {
  std::vector<plat::WString> marked = markedPaths(b);
  Choice c;
  if (marked.size() > 1) {
    c.result = static_cast<int32_t>(marked.size());
    c.names = std::move(marked);
  } else {
    c.result = 1;
    c.name = marked.empty() ? std::move(path) : marked.front();
  }
  finish(b, std::move(c));
}

void activate(Browser& b, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(b.rows.size())) {
    if (!markedPaths(b).empty()) choose(b, u"");
    return;
  }
  const Row row = b.rows[static_cast<size_t>(index)];
  if (row.isFolder) open(b, row);
  else choose(b, joinPath(b.folder, row.name));
}

void toggleMark(Browser& b, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(b.rows.size())) return;
  Row& row = b.rows[static_cast<size_t>(index)];
  if (row.isFolder) return;
  row.marked = !row.marked;
  showRow(b, index);
}

int32_t focusedRow(const Browser& b) { return plat::ListView_GetNextItem(b.list, -1, plat::LVNI_FOCUSED); }

plat::LRESULT listProcedure(plat::HWND window, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  Browser* b = active;
  if (b && window == b->list) {
    if (msg == plat::WM_KEYDOWN && wParam == kMarkKey) {
      toggleMark(*b, focusedRow(*b));
      return 0;
    }
    if (msg == plat::WM_CHAR && wParam == u'0') return 0;
  }
  plat::WNDPROC previous = b ? b->listProcedure : nullptr;
  return previous ? plat::CallWindowProc(previous, window, msg, wParam, lParam)
                  : plat::DefWindowProc(window, msg, wParam, lParam);
}

void onOk(Browser& b) {
  plat::HWND address = plat::GetDlgItem(b.dialog, kAddressId);
  plat::WString typed = address ? plat::GetWindowText(address) : plat::WString();
  if (address && plat::GetFocus() == address && !typed.empty()) {
    Choice c;
    c.result = 1;
    c.name = typed;
    finish(b, std::move(c));
    return;
  }
  if (!markedPaths(b).empty()) {
    choose(b, u"");
    return;
  }
  activate(b, focusedRow(b));
}

intptr_t browserProcedure(plat::HWND dialog, uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  Browser* b = active;
  if (!b) return 0;
  switch (msg) {
    case plat::WM_INITDIALOG: {
      b->dialog = dialog;
      b->list = plat::GetDlgItem(dialog, kListId);
      plat::LVCOLUMN column{plat::LVCF_WIDTH, plat::LVCFMT_LEFT, 176 - plat::kScrollBarWidth - 4, nullptr, 0, 0};
      plat::SendMessage(b->list, plat::LVM_INSERTCOLUMNW, 0, reinterpret_cast<plat::LPARAM>(&column));
      plat::SendMessage(b->list, plat::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, plat::LVS_EX_FULLROWSELECT);
      b->listProcedure = reinterpret_cast<plat::WNDPROC>(
          plat::SetWindowLong(b->list, plat::GWL_WNDPROC, reinterpret_cast<intptr_t>(&listProcedure)));
      if (plat::HWND address = plat::GetDlgItem(dialog, kAddressId))
        plat::SendMessage(address, plat::EM_LIMITTEXT, kAddressChars, 0);
      fill(*b);
      return 1;
    }
    case plat::WM_COMMAND: {
      uint32_t id = static_cast<uint32_t>(wParam) & 0xFFFF;
      if (id == plat::IDOK) {
        onOk(*b);
        return 1;
      }
      if (id == plat::IDCANCEL) {
        finish(*b, Choice{});
        return 1;
      }
      return 0;
    }
    case plat::WM_NOTIFY: {
      auto* note = reinterpret_cast<const plat::NMITEMACTIVATE*>(lParam);
      if (!note || note->hdr.hwndFrom != b->list) return 0;
      if (note->hdr.code == plat::NM_RETURN) {
        activate(*b, note->iItem);
        return 1;
      }
      if (note->hdr.code == plat::NM_CLICK && note->iItem >= 0 &&
          note->iItem < static_cast<int32_t>(b->rows.size())) {
        const Row row = b->rows[static_cast<size_t>(note->iItem)];
        if (row.isFolder) open(*b, row);
        else toggleMark(*b, note->iItem);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

Choice runBrowser(plat::HWND owner, const Filter& filter, plat::WView folder, bool urlFlag) {
  Browser browser;
  browser.filter = &filter;
  browser.folder = withoutTrailingSeparator(folder);
  browser.urlFlag = urlFlag;
  int32_t listTop = urlFlag ? 34 : 16;
  std::vector<plat::DialogItem> items = {
      {plat::WC_STATIC, u"", plat::SS_LEFT, 2, 1, 172, 14, kFolderId},
  };
  if (urlFlag) items.push_back({plat::WC_EDIT, u"", plat::WS_BORDER, 2, 16, 172, 17, kAddressId});
  items.push_back({plat::WC_LISTVIEW, u"",
                   plat::WS_VSCROLL | plat::LVS_REPORT | plat::LVS_NOCOLUMNHEADER | plat::LVS_SINGLESEL |
                       plat::LVS_SHOWSELALWAYS,
                   0, listTop, 176, kAreaHeight - listTop, kListId});
  plat::DialogTemplate dialog{urlFlag ? u"Open URL or file" : u"Open", plat::CW_USEDEFAULT, 0, 0, 0,
                              items.data(), items.size()};
  Browser* outer = active;
  active = &browser;
  // The address field takes typed text: the input panel (on the desktop, the
  // keyboard's text) is on while the dialog runs.
  bool panelWasOn = plat::inputPanelShown();
  if (urlFlag) plat::SipShowIM(plat::SIPF_ON);
  plat::DialogBoxIndirectParam(nullptr, &dialog, owner, browserProcedure, 0);
  if (urlFlag && !panelWasOn) plat::SipShowIM(plat::SIPF_OFF);
  active = outer;
  return browser.choice;
}

}  // namespace filename
