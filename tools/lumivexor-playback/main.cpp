// lumivexor-playback: plays one item through the playback engine on the
// headless host, the way an engineer checks a file or a build, and prints
// what happened as JSON.
//
//   lumivexor-playback FILE [--ao-pcm-file=F] [--screenshot-every=N --screenshot-dir=D]
//                      [host options: --time-scale=X --ao=null|pcm --ao-untimed ...]
//
// The sound goes to the null device unless --ao-pcm-file names a WAV file.
// With --screenshot-every=N the screen is written as D/frame-NNNNN.png after
// every N-th frame shown. The exit code is 0 when the item played to its
// end, 1 when it stopped early, 2 when it could not be opened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/binding.h"
#include "engine/engine.h"
#include "media/reader.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "shell/settings.h"
#include "video/presentation.h"

namespace {

// Private message from framePresented to windowProc; wParam carries the frame number.
constexpr uint32_t kMsgScreenshot = plat::WM_USER + 77;

// Kept at file scope because the window procedure and the frame callback are plain functions with
// no context argument. The engine link also points at settings, which must stay alive while the
// engine uses it.
struct Run {
  Settings settings{};
  int screenshotEvery = 0;
  std::string screenshotDir;
  std::vector<std::string> screenshots;
  bool ended = false;
  plat::HWND window = nullptr;
} run;

// The picture centred on the screen, or from its top-left corner when it is
// larger: what the layout of the skin does for a plain picture.
int32_t pictureTop() {
  MediaInfo* info = engine::playback.mediaInfo.load();
  int32_t h = info ? info->height : 0;
  return h < plat::kScreenHeight ? (plat::kScreenHeight - h) / 2 : 0;
}
int32_t pictureLeft() {
  MediaInfo* info = engine::playback.mediaInfo.load();
  int32_t w = info ? info->width : 0;
  return w < plat::kScreenWidth ? (plat::kScreenWidth - w) / 2 : 0;
}

// The hooks capture nothing and read the media info afresh at each call, so they can be installed
// before the item is opened.
engine::UiOps layoutOnly() {
  engine::UiOps ops;
  // A pixel index into the screen, not a byte offset: whole rows above the picture plus the
  // columns to its left.
  ops.originOffset = [] { return pictureTop() * plat::kScreenWidth + pictureLeft(); };
  // The pixels from the end of one picture row to the start of the next; 0 once the picture is as
  // wide as the screen.
  ops.rowGap = [] {
    MediaInfo* info = engine::playback.mediaInfo.load();
    int32_t w = info ? info->width : 0;
    return w < plat::kScreenWidth ? plat::kScreenWidth - w : 0;
  };
  ops.pictureTop = [] { return static_cast<int16_t>(pictureTop()); };
  ops.pictureLeft = [] { return static_cast<int16_t>(pictureLeft()); };
  return ops;
}

void framePresented(int32_t frame) {
  // The test for a positive interval also guards the modulo against zero. With an interval of 10,
  // frames 9, 19 and so on are picked, and the file name carries that same number.
  if (run.screenshotEvery > 0 && (frame + 1) % run.screenshotEvery == 0) {
    // Only posts a request; the file is written later, when the loop in playItem dispatches the
    // message.
    plat::PostMessage(run.window, kMsgScreenshot, static_cast<plat::WPARAM>(frame), 0);
  }
}

plat::LRESULT windowProc(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  switch (msg) {
    case engine::kMsgEngineUiCall:
      engine::runUiCall(wp, lp);
      return 0;
    case engine::kMsgPlaybackEnded:
      run.ended = true;
      return 0;
    case kMsgScreenshot: {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%05u.png", static_cast<unsigned>(wp));
      std::string path = run.screenshotDir + name;
      // A screenshot that could not be written is left out of the list, so the JSON names only
      // files that were.
      if (plat::writeScreenshot(path)) run.screenshots.push_back(path);
      return 0;
    }
    default:
      return plat::DefWindowProc(w, msg, wp, lp);
  }
}

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Plays the one item named by the whole command line and prints the JSON. The window, the lock and
// the engine link must be in place before openAndStart, since the engine reports back through
// them.
int playItem(const char16_t* commandLine) {
  plat::WString path(commandLine);
  if (path.empty()) {
    std::fprintf(stderr, "usage: lumivexor-playback FILE [--ao-pcm-file=F] "
                         "[--screenshot-every=N --screenshot-dir=D]\n");
    return 2;
  }
  plat::WNDCLASS c{0, windowProc, u"LumivexorClass"};
  plat::RegisterClass(&c);
  run.window = plat::CreateWindowEx(0, u"LumivexorClass", u"Lumivexor", 0, 0, 0, plat::kScreenWidth,
                                    plat::kScreenHeight, nullptr, 0, nullptr);
  plat::GXOpenDisplay(run.window, plat::GX_FULLSCREEN);
  plat::CRITICAL_SECTION frameLock;
  plat::InitializeCriticalSection(&frameLock);
  engine::Events events = engine::openEvents();

  run.settings.audioOn = 1;
  run.settings.maxLag = 10;
  run.settings.cacheSize = 1 << 20;
  engine::EngineLink link;
  link.ui = layoutOnly();
  link.settings = &run.settings;
  link.mainWindow = run.window;
  link.frameLock = &frameLock;
  link.framePresented = framePresented;
  engine::setEngineLink(link);

  plat::wcopy(engine::session.currentPath, plat::WView(path));
  engine::session.isStream = path.rfind(u"http://", 0) == 0 || path.rfind(u"https://", 0) == 0 ? 1 : 0;
  engine::session.startPlaying = 1;
  auto start = std::chrono::steady_clock::now();
  engine::openAndStart(run.window, 0);
  // An item whose end message has already been handled counts as started, even though it is no
  // longer playing.
  bool started = engine::playing() || run.ended;
  // The end message alone isn't enough: the loop keeps dispatching until the engine's threads are
  // gone too, so UI calls that arrive while they finish are still served.
  while (started && !(run.ended && engine::activeThreads() == 0)) {
    plat::MSG m;
    if (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    } else {
      plat::Sleep(1);
    }
  }
  // Covers opening and the wait for the threads as well as the playing itself.
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  MediaInfo* info = engine::playback.mediaInfo.load();
  std::string shots = "[";
  for (size_t i = 0; i < run.screenshots.size(); ++i) {
    // The separator goes before each entry except the first, so an empty list prints as [].
    shots += (i ? ", " : "") + jsonText(run.screenshots[i]);
  }
  shots += "]";
  std::printf(
      "{\"file\": %s, \"opened\": %s, \"frameCount\": %d, \"framesPerSecond\": %.3f, "
      "\"framesPresented\": %d, \"framesDropped\": %d, \"endReached\": %s, "
      "\"audioSampleRate\": %d, \"audioChannels\": %d, \"audioBytesWritten\": %lld, "
      "\"wallSeconds\": %.3f, \"screenshots\": %s}\n",
      jsonText(plat::toUtf8(path)).c_str(), started ? "true" : "false", info ? info->frameCount : 0,
      info ? info->framesPerSecond : 0.0, engine::playback.framesPresented.load(),
      engine::playback.droppedAtEnd.load(), engine::playback.endReached.load() ? "true" : "false",
      engine::audio.sampleRate.load(), engine::audio.channels.load(),
      static_cast<long long>(engine::audio.bytesWritten.load()), wall, shots.c_str());

  // Read before the teardown below. This flag, not run.ended, decides between exit codes 0 and 1,
  // because the end message only says that playback is over.
  bool reached = engine::playback.endReached.load() != 0;
  // The hook may be unset, for instance when no reader was opened.
  if (media::readerOps.Close) media::readerOps.Close();
  codecs::releaseDecoders();
  engine::closeEvents(events);
  plat::GXCloseDisplay();
  plat::DestroyWindow(run.window);
  plat::DeleteCriticalSection(&frameLock);
  if (!started) return 2;
  return reached ? 0 : 1;
}

// The "=" is part of the match, so an option given without it isn't recognised here and main
// passes it on to the host. *value is left alone when the result is false.
bool takeValue(const std::string& arg, const char* name, std::string* value) {
  std::string prefix = std::string(name) + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  *value = arg.substr(prefix.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The tool's own options and the host's may come before or after the file:
  // they are sorted out here, and the host is always the headless one.
  std::vector<std::string> host{"--headless"};
  std::vector<std::string> rest;
  bool audioDriverGiven = false, pcmFileGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (takeValue(arg, "--screenshot-every", &value)) {
      // Text that isn't a number gives 0, which turns screenshots off.
      run.screenshotEvery = std::atoi(value.c_str());
    } else if (takeValue(arg, "--screenshot-dir", &value)) {
      run.screenshotDir = value;
    } else if (arg == "--") {
      // Everything after a bare "--" belongs to the item, even if it begins with dashes.
      for (++i; i < argc; ++i) rest.push_back(argv[i]);
    } else if (arg.rfind("--", 0) == 0) {
      if (arg.rfind("--ao=", 0) == 0) audioDriverGiven = true;
      if (arg.rfind("--ao-pcm-file=", 0) == 0) pcmFileGiven = true;
      host.push_back(arg);
    } else {
      rest.push_back(arg);
    }
  }
  // Naming a WAV file implies the pcm driver, but an explicit --ao= choice wins.
  if (pcmFileGiven && !audioDriverGiven) host.push_back("--ao=pcm");
  if (run.screenshotEvery > 0 && run.screenshotDir.empty()) run.screenshotDir = ".";
  // Rebuilds the command line as program name, host options, "--" and then the item, so that a
  // file name starting with dashes isn't taken for an option.
  std::vector<std::string> args{argv[0]};
  args.insert(args.end(), host.begin(), host.end());
  args.push_back("--");
  args.insert(args.end(), rest.begin(), rest.end());
  std::vector<char*> pointers;
  // The pointers lead into the strings held by args, so args must not change from here until
  // runProgram returns.
  for (std::string& a : args) pointers.push_back(a.data());
  return plat::runProgram(static_cast<int>(pointers.size()), pointers.data(), playItem);
}
