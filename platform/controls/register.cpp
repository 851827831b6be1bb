// Registers the built-in control classes with the window manager (before the
// first window is made) and routes the soft keys to the menu bar or to the
// modal window that is up.
#include "platform/controls/controls_internal.h"
#include "platform/host/host_internal.h"
#include "platform/ui/window_system.h"

namespace plat::ui {

WNDPROC listViewClassProcedure();
WNDPROC buttonClassProcedure();
WNDPROC editClassProcedure();
WNDPROC staticClassProcedure();
WNDPROC menuBarClassProcedure();
WNDPROC menuPopupClassProcedure();
const char16_t* menuPopupClassName();
WNDPROC messageBoxClassProcedure();
const char16_t* messageBoxClassName();
WNDPROC dialogClassProcedure();
const char16_t* dialogClassName();

namespace {
void registerAll() {
  registerBuiltinClass(WC_LISTVIEW, listViewClassProcedure());
  registerBuiltinClass(WC_BUTTON, buttonClassProcedure());
  registerBuiltinClass(WC_EDIT, editClassProcedure());
  registerBuiltinClass(WC_STATIC, staticClassProcedure());
  registerBuiltinClass(kMenuBarClass, menuBarClassProcedure());
  registerBuiltinClass(menuPopupClassName(), menuPopupClassProcedure());
  registerBuiltinClass(messageBoxClassName(), messageBoxClassProcedure());
  registerBuiltinClass(dialogClassName(), dialogClassProcedure());
}
[[maybe_unused]] const bool added = addBuiltinClasses(&registerAll);

bool softKey(uint32_t virtualKey, bool down) {
  if (virtualKey != VK_F1 && virtualKey != VK_F2) return false;
  HWND target = softKeyTarget();
  if (!target) return false;
  PostMessage(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey,
              down ? 1 : static_cast<LPARAM>(0xC0000001u));
  return true;
}
}  // namespace

void registerControlClasses() {
  ensureBuiltinClasses();
  // The soft keys go to the bar (or the modal window) from the first bar,
  // box or dialog on; installing again replaces the same handler.
  host::setSoftKeyHandler(&softKey);
}

}  // namespace plat::ui
