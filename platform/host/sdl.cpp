// The sdl host: the screen in a desktop window, scaled; the keyboard as the
// keypad and the mouse as the stylus. The program runs on a thread of its
// own; this thread pumps SDL's events and shows the screen whenever it
// changed. Closing the desktop window closes the program's main window, so
// the program ends the normal way.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "platform/controls.h"
#include "platform/device.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/host/host_internal.h"
#include "platform/host/script.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "platform/ui/gdi_internal.h"
#include "platform/ui/window_system.h"

namespace plat::host {

namespace {

Uint32 hostEvent = 0;  // SDL user event: code 1 program ended, 2 raise, 3 cursor
enum : int { kEnded = 1, kRaise = 2, kCursor = 3 };

void push(int code, bool flag = false) {
  SDL_Event e{};
  e.type = hostEvent;
  e.user.code = code;
  e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(flag));
  SDL_PushEvent(&e);
}

}  // namespace

// The keypad key for a desktop key, or 0.
uint32_t keypadKey(int32_t key) {
  if (key >= SDLK_0 && key <= SDLK_9) return 0x30 + static_cast<uint32_t>(key - SDLK_0);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x31 + static_cast<uint32_t>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_KP_0: return 0x30;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_F1: return VK_F1;
    case SDLK_F2: return VK_F2;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_SPACE: return VK_SPACE;
    default: return 0;
  }
}

namespace {

void closeProgram(const std::shared_ptr<ui::Queue>& programQueue) {
  HWND main = mainWindow();
  if (main && IsWindow(main)) PostMessage(main, WM_CLOSE, 0, 0);
  else if (programQueue) ui::postQuitTo(*programQueue, 0);
}

}  // namespace

int runSdl(const HostOptions& options, ProgramMain program) {
  // SDL keeps the desktop awake by default while a window is open; the
  // player does so only while it holds the backlight (below).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "lumivexor: cannot open a desktop window (%s); use --headless\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  const int scale = options.scale;
  SDL_Window* window = SDL_CreateWindow("Lumivexor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kScreenWidth * scale, kScreenHeight * scale, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer == nullptr && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR565,
                                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight)
                                  : nullptr;
  if (!texture) {
    std::fprintf(stderr, "lumivexor: cannot set up the desktop window (%s)\n", SDL_GetError());
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 1;
  }
  hostEvent = SDL_RegisterEvents(1);
  SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_Cursor* wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  Hooks hooks;
  hooks.raise = [] { push(kRaise); };
  hooks.cursor = [](bool on) { push(kCursor, on); };
  setHooks(hooks);
  // Message boxes are drawn on the phone's screen and wait for the user there.
  const bool boxesWaited = messageBoxesWait();
  setMessageBoxesWait(true);
  SDL_StartTextInput();

  std::atomic<int> exitCode{0};
  std::promise<std::shared_ptr<ui::Queue>> queueOfProgram;
  std::future<std::shared_ptr<ui::Queue>> queueReady = queueOfProgram.get_future();
  std::thread programThread([&] {
    queueOfProgram.set_value(ui::currentQueue());
    exitCode = program(options.commandLine.c_str());
    push(kEnded);
  });
  std::shared_ptr<ui::Queue> programQueue = queueReady.get();
  // A script drives the desktop window as it drives the headless host.
  Script script(programQueue);
  if (!options.script.empty()) {
    std::string error;
    if (script.load(options.script, &error)) script.start();
    else std::fprintf(stderr, "lumivexor: %s\n", error.c_str());
  }

  auto present = [&] {
    std::vector<uint16_t> pixels = ui::snapshotScreen();
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidth * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  };
  uint64_t shown = ~uint64_t{0};
  bool pressed = false;
  bool running = true;
  bool holdShown = false;
  Uint32 holdChecked = 0;
  while (running) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 15)) {
      do {
        if (e.type == SDL_QUIT) {
          closeProgram(programQueue);
        } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
          uint32_t vk = keypadKey(e.key.keysym.sym);
          if (!vk) continue;
          noteUserInput();
          if (e.type == SDL_KEYDOWN) keyDown(vk, e.key.repeat != 0);
          else keyUp(vk);
        } else if (e.type == SDL_TEXTINPUT && inputPanelShown()) {
          // Typed text while the input panel is on; digits and the space
          // already come as keys that TranslateMessage turns into characters.
          WString text = fromUtf8(e.text.text);
          for (char16_t ch : text)
            if ((ch < u'0' || ch > u'9') && ch != u' ') character(ch);
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
          pressed = true;
          noteUserInput();
          stylus(Stylus::Down, e.button.x / scale, e.button.y / scale);
        } else if (e.type == SDL_MOUSEMOTION && pressed) {
          stylus(Stylus::Move, e.motion.x / scale, e.motion.y / scale);
        } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && pressed) {
          pressed = false;
          stylus(Stylus::Up, e.button.x / scale, e.button.y / scale);
        } else if (e.type == SDL_DROPFILE) {
          if (e.drop.file) dropFile(e.drop.file);
          SDL_free(e.drop.file);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          shown = ~uint64_t{0};
        } else if (e.type == hostEvent) {
          if (e.user.code == kEnded) running = false;
          if (e.user.code == kRaise) SDL_RaiseWindow(window);
          if (e.user.code == kCursor) SDL_SetCursor(e.user.data1 ? wait : arrow);
        }
      } while (SDL_PollEvent(&e));
    }
    uint64_t now = ui::screenGeneration();
    if (now != shown) {
      shown = now;
      present();
    }
    // The registry's backlight and screen-saver hold keeps the desktop awake.
    if (SDL_GetTicks() - holdChecked > 1000) {
      holdChecked = SDL_GetTicks();
      bool hold = idleHoldWanted();
      if (hold != holdShown) {
        holdShown = hold;
        if (hold) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
      }
    }
  }
  programThread.join();
  script.stop();
  present();
  if (!options.screenshotOnExit.empty()) {
    // Read back what the window shows, before it is presented (the back
    // buffer is undefined after a present).
    std::vector<uint16_t> pixels = ui::snapshotScreen();
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidth * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0 ||
        !writeRgbPng(options.screenshotOnExit, rgb.data(), w, h))
      std::fprintf(stderr, "lumivexor: cannot write %s\n", options.screenshotOnExit.c_str());
  }
  setMessageBoxesWait(boxesWaited);
  setHooks(Hooks{});
  SDL_FreeCursor(arrow);
  SDL_FreeCursor(wait);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return exitCode;
}

}  // namespace plat::host
