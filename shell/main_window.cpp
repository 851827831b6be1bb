// Entry 1 of the shell library: the main window and its soft-key menu bar.
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {
constexpr const char16_t* kClass = u"LumivexorClass";
constexpr const char16_t* kTitle = u"Lumivexor";
constexpr uint32_t kMenuBarResource = 106;
}  // namespace

LVX_SHELL_API plat::HWND createMainWindow(int32_t, void* instance, int32_t showState, Settings*,
                                          plat::HWND* menuBar, plat::WNDPROC procedure,
                                          const char16_t* const*) {
  if (menuBar) *menuBar = nullptr;
  if (!procedure) return nullptr;
  plat::WNDCLASS windowClass{0, procedure, kClass};
  plat::RegisterClass(&windowClass);  // a class registered earlier in the run is kept
  plat::HWND window = plat::CreateWindowEx(0, kClass, kTitle, 0, plat::CW_USEDEFAULT, plat::CW_USEDEFAULT,
                                           plat::CW_USEDEFAULT, plat::CW_USEDEFAULT, nullptr, 0, nullptr);
  if (!window) return nullptr;
  // The bar exists only once creation is over: the window procedure paints
  // nothing and leaves the check marks alone until then.
  plat::SHMENUBARINFO info{};
  info.cbSize = sizeof info;
  info.hwndParent = window;
  info.nToolBarId = kMenuBarResource;
  info.hInstRes = instance;
  if (plat::SHCreateMenuBar(&info) && menuBar) *menuBar = info.hwndMB;
  plat::ShowWindow(window, showState);
  plat::UpdateWindow(window);
  return window;
}
