#pragma once
// Built-in controls: the list view (class "SysListView32", report view with
// one column), push buttons and check boxes ("BUTTON"), text and number
// fields ("EDIT"), labels ("STATIC"), modal dialogs built from them, and the
// input panel. Every control is a child window; it tells its parent what the
// user did with WM_COMMAND or WM_NOTIFY, with the numbers the device uses.
#include <cstdint>

#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat {

// ---------------------------------------------------------------------------
// Notifications (WM_NOTIFY's lParam points at an NMHDR or a record that
// starts with one; wParam is the control's id).

struct NMHDR {
  HWND hwndFrom;
  uintptr_t idFrom;
  uint32_t code;
};
constexpr uint32_t NM_CLICK = static_cast<uint32_t>(-2);
constexpr uint32_t NM_RETURN = static_cast<uint32_t>(-4);
constexpr uint32_t NM_SETFOCUS = static_cast<uint32_t>(-7);
constexpr uint32_t NM_KILLFOCUS = static_cast<uint32_t>(-8);

// NM_CLICK and NM_RETURN from a list view: the item index (-1 beside the
// items) is the 32-bit value right after the header. NM_CLICK comes when the
// stylus lifts and names the item pressed, where it is by then (-1 if gone).
struct NMITEMACTIVATE {
  NMHDR hdr;
  int32_t iItem;
  int32_t iSubItem;
  uint32_t uNewState;
  uint32_t uOldState;
  uint32_t uChanged;
  POINT ptAction;  // client coordinates of the tap
  LPARAM lParam;
  uint32_t uKeyFlags;
};

// ---------------------------------------------------------------------------
// List view.

constexpr char16_t WC_LISTVIEW[] = u"SysListView32";

// Styles. Only the report view exists: one row per item, the first column's
// text in the row.
constexpr uint32_t LVS_REPORT = 0x0001;
constexpr uint32_t LVS_SINGLESEL = 0x0004;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;
constexpr uint32_t LVS_EX_FULLROWSELECT = 0x00000020;

// Item states.
constexpr uint32_t LVIS_FOCUSED = 0x0001;
constexpr uint32_t LVIS_SELECTED = 0x0002;

constexpr uint32_t LVIF_TEXT = 0x0001;
constexpr uint32_t LVIF_PARAM = 0x0004;
constexpr uint32_t LVIF_STATE = 0x0008;

struct LVITEM {
  uint32_t mask;
  int32_t iItem;
  int32_t iSubItem;
  uint32_t state;
  uint32_t stateMask;
  char16_t* pszText;  // LVIF_TEXT: the text to set, or the buffer to fill
  int32_t cchTextMax;
  int32_t iImage;
  LPARAM lParam;
};

constexpr uint32_t LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004;
constexpr int32_t LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2;
struct LVCOLUMN {
  uint32_t mask;
  int32_t fmt;
  int32_t cx;
  char16_t* pszText;
  int32_t cchTextMax;
  int32_t iSubItem;
};

constexpr uint32_t LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002;
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;
constexpr uint32_t LVIR_BOUNDS = 0;

struct LVHITTESTINFO {
  POINT pt;
  uint32_t flags;
  int32_t iItem;
  int32_t iSubItem;
};
constexpr uint32_t LVHT_NOWHERE = 0x0001, LVHT_ONITEM = 0x000E;

// Messages (wParam, lParam -> result):
constexpr uint32_t LVM_FIRST = 0x1000;
constexpr uint32_t LVM_GETBKCOLOR = LVM_FIRST + 0;        // -> COLORREF
constexpr uint32_t LVM_SETBKCOLOR = LVM_FIRST + 1;        // 0, COLORREF -> 1
constexpr uint32_t LVM_GETITEMCOUNT = LVM_FIRST + 4;      // -> count
constexpr uint32_t LVM_DELETEITEM = LVM_FIRST + 8;        // index -> 1 / 0
constexpr uint32_t LVM_DELETEALLITEMS = LVM_FIRST + 9;    // -> 1
constexpr uint32_t LVM_GETNEXTITEM = LVM_FIRST + 12;      // start (-1: from the first), LVNI_* -> index / -1
constexpr uint32_t LVM_GETITEMRECT = LVM_FIRST + 14;      // index, RECT* -> 1 / 0
constexpr uint32_t LVM_HITTEST = LVM_FIRST + 18;          // 0, LVHITTESTINFO* -> index / -1
constexpr uint32_t LVM_ENSUREVISIBLE = LVM_FIRST + 19;    // index, partial ok -> 1 / 0
constexpr uint32_t LVM_SCROLL = LVM_FIRST + 20;           // dx, dy pixels -> 1
constexpr uint32_t LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;   // column, width -> 1
constexpr uint32_t LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr uint32_t LVM_SETTEXTCOLOR = LVM_FIRST + 36;     // 0, COLORREF -> 1
constexpr uint32_t LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr uint32_t LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;   // 0, COLORREF (CLR_NONE: the list's) -> 1
constexpr uint32_t LVM_GETTOPINDEX = LVM_FIRST + 39;      // -> index of the first row shown
constexpr uint32_t LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;  // -> whole rows that fit
constexpr uint32_t LVM_SETITEMSTATE = LVM_FIRST + 43;     // index (-1: every item), LVITEM* -> 1 / 0
constexpr uint32_t LVM_GETITEMSTATE = LVM_FIRST + 44;     // index, mask -> state
constexpr uint32_t LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // mask (0: all), style -> old
constexpr uint32_t LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr uint32_t LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;   // column -> width
constexpr uint32_t LVM_GETITEMW = LVM_FIRST + 75;         // 0, LVITEM* -> 1 / 0
constexpr uint32_t LVM_SETITEMW = LVM_FIRST + 76;         // 0, LVITEM* -> 1 / 0
constexpr uint32_t LVM_INSERTITEMW = LVM_FIRST + 77;      // 0, LVITEM* -> index / -1
constexpr uint32_t LVM_INSERTCOLUMNW = LVM_FIRST + 97;    // index, LVCOLUMN* -> index / -1
constexpr uint32_t LVM_GETITEMTEXTW = LVM_FIRST + 115;    // index, LVITEM* -> units copied
constexpr uint32_t LVM_SETITEMTEXTW = LVM_FIRST + 116;    // index, LVITEM* -> 1 / 0

// Geometry of the list view's look, for callers that size things to it.
constexpr int32_t kScrollBarWidth = 9;

// Convenience wrappers over the messages above.
inline int32_t ListView_GetItemCount(HWND list) {
  return static_cast<int32_t>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}
inline bool ListView_DeleteAllItems(HWND list) {
  return SendMessage(list, LVM_DELETEALLITEMS, 0, 0) != 0;
}
inline int32_t ListView_InsertItem(HWND list, const LVITEM* item) {
  return static_cast<int32_t>(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline bool ListView_SetItemText(HWND list, int32_t index, int32_t subItem, const char16_t* text) {
  LVITEM item{};
  item.iSubItem = subItem;
  item.pszText = const_cast<char16_t*>(text);
  return SendMessage(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) != 0;
}
inline WString ListView_GetItemText(HWND list, int32_t index) {
  char16_t buffer[512] = {};
  LVITEM item{};
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessage(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return WString(buffer);
}
inline bool ListView_SetItemState(HWND list, int32_t index, uint32_t state, uint32_t mask) {
  LVITEM item{};
  item.state = state;
  item.stateMask = mask;
  return SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) != 0;
}
inline uint32_t ListView_GetItemState(HWND list, int32_t index, uint32_t mask) {
  return static_cast<uint32_t>(SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}
inline int32_t ListView_GetNextItem(HWND list, int32_t start, uint32_t flags) {
  return static_cast<int32_t>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}
inline bool ListView_EnsureVisible(HWND list, int32_t index, bool partialOk) {
  return SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk ? 1 : 0) != 0;
}
inline int32_t ListView_GetTopIndex(HWND list) {
  return static_cast<int32_t>(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
}
inline int32_t ListView_GetCountPerPage(HWND list) {
  return static_cast<int32_t>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
}
inline bool ListView_GetItemRect(HWND list, int32_t index, RECT* rect) {
  return SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(rect)) != 0;
}

// ---------------------------------------------------------------------------
// Buttons, check boxes, fields and labels: the pieces dialogs are made of.

constexpr char16_t WC_BUTTON[] = u"BUTTON";
constexpr char16_t WC_EDIT[] = u"EDIT";
constexpr char16_t WC_STATIC[] = u"STATIC";

constexpr uint32_t BS_PUSHBUTTON = 0x0000;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr uint32_t BS_TYPEMASK = 0x000F;
constexpr uint32_t BM_GETCHECK = 0x00F0;  // -> BST_*
constexpr uint32_t BM_SETCHECK = 0x00F1;  // BST_* -> 0
constexpr uint32_t BM_CLICK = 0x00F5;     // as if tapped
constexpr uint32_t BST_UNCHECKED = 0, BST_CHECKED = 1;
// WM_COMMAND's wParam: id in the low 16 bits, the notification in the high.
constexpr uint32_t BN_CLICKED = 0;

constexpr uint32_t ES_NUMBER = 0x2000;   // digits only (and a leading '-')
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t EM_LIMITTEXT = 0x00C5;  // units (0: the default 255)
constexpr uint32_t EN_CHANGE = 0x0300;

constexpr uint32_t SS_LEFT = 0x0000, SS_CENTER = 0x0001, SS_RIGHT = 0x0002;

constexpr int32_t WM_GETTEXTLENGTH = 0x000E;

// ---------------------------------------------------------------------------
// Modal dialogs. A template lists the controls in screen pixels relative to
// the area below the dialog's caption (the device's screen is small enough
// that dialog units would only round); a strip with OK and Cancel runs along
// the dialog's bottom. The dialog procedure receives WM_INITDIALOG (its
// lParam is the caller's parameter) and every WM_COMMAND of its controls;
// returning nonzero means "handled". WM_COMMAND IDOK or IDCANCEL that the
// procedure does not handle ends the dialog with that id. Enter and the left
// soft key mean IDOK, Escape (back) and the right soft key IDCANCEL; Up and
// Down move the focus between controls. Under a scripted host the queued
// answer ends the dialog as soon as it has been initialised.

constexpr uint32_t WM_INITDIALOG = 0x0110;
// A control of the program's own class takes part in the dialog's focus
// when it answers WM_GETDLGCODE with nonzero; with DLGC_WANTARROWS the
// focused control gets Up and Down instead of the dialog.
constexpr uint32_t WM_GETDLGCODE = 0x0087;
constexpr uint32_t DLGC_WANTARROWS = 0x0001;
constexpr uint32_t DLGC_FOCUSABLE = 0x0100;
// Sent to the dialog: moves the focus to the previous control (wParam
// nonzero) or the next one (0), as Up and Down do.
constexpr uint32_t WM_NEXTDLGCTL = 0x0028;

struct DialogItem {
  const char16_t* className;  // WC_BUTTON, WC_EDIT, WC_STATIC, WC_LISTVIEW
  const char16_t* text;
  uint32_t style;             // WS_CHILD and WS_VISIBLE are added
  int32_t x, y, width, height;
  int32_t id;
};
struct DialogTemplate {
  const char16_t* caption;
  // The controls' area; x CW_USEDEFAULT: the whole screen, caption and strip included.
  int32_t x, y, width, height;
  const DialogItem* items;
  size_t itemCount;
};
using DLGPROC = intptr_t (*)(HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam);

// Runs the dialog until EndDialog; returns its result, or -1 when the dialog
// could not be made. Meanwhile the dialog has the focus and takes every key
// and tap; the windows below go on painting and running their timers.
intptr_t DialogBoxIndirectParam(void* instance, const DialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM param);
bool EndDialog(HWND dialog, intptr_t result);
HWND GetDlgItem(HWND dialog, int32_t id);
bool SetDlgItemText(HWND dialog, int32_t id, const char16_t* text);
WString GetDlgItemText(HWND dialog, int32_t id);
bool SetDlgItemInt(HWND dialog, int32_t id, int32_t value, bool isSigned);
// The field's number; *ok (optional) tells whether it held one.
int32_t GetDlgItemInt(HWND dialog, int32_t id, bool* ok, bool isSigned);
bool CheckDlgButton(HWND dialog, int32_t id, uint32_t check);
uint32_t IsDlgButtonChecked(HWND dialog, int32_t id);

// ---------------------------------------------------------------------------
// The input panel: while it is on, the host delivers typed text as WM_CHAR
// to the focus window (on the device, the on-screen keyboard).

constexpr uint32_t SIPF_OFF = 0x0, SIPF_ON = 0x1;
bool SipShowIM(uint32_t flags);
bool inputPanelShown();

}  // namespace plat
