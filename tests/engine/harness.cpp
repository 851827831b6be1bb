/*
 * Builds a complete engine environment around each test and takes it down again. SetUp resets the
 * global state, creates a real window on the headless platform and hands the engine a link whose
 * UI operations write to a shared record. A test then opens an item and pumps messages on its own
 * thread, which is how UI calls and the end message reach the window procedure. TearDown first
 * waits for the engine's threads, because they use the reader, the events and the lock it destroys
 * afterwards.
 */
#include "tests/engine/harness.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "codecs/binding.h"
#include "tests/engine/fake_decoder.h"
#include "media/reader.h"
#include "platform/gx.h"
#include "platform/library.h"
#include "platform/host/host_internal.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui/window_system.h"
#include "platform/threads.h"
#include "platform/window.h"

namespace enginetest {

namespace {

std::mutex messageLock;
std::vector<WindowMessage> received;

const char* buttonName(engine::SkinButton b) {
  return b == engine::SkinButton::PlayButton ? "PlayButton" : "FFWDButton";
}

plat::LRESULT mainWindowProc(plat::HWND w, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
  // UI calls are carried out while the test's thread dispatches messages, so a test that waits for
  // one has to keep pumping.
  if (msg == engine::kMsgEngineUiCall) {
    engine::runUiCall(wp, lp);
    return 0;
  }
  // These are kept for the test to inspect and go no further; other messages get the default
  // handling.
  if (msg == engine::kMsgPlaybackEnded || msg == engine::kMsgBusyCursor || msg == plat::WM_COMMAND) {
    std::lock_guard<std::mutex> hold(messageLock);
    received.push_back({msg, wp, lp});
    return 0;
  }
  return plat::DefWindowProc(w, msg, wp, lp);
}

}  // namespace

void UiRecord::add(std::string call) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back(std::move(call));
}
std::vector<std::string> UiRecord::take() {
  std::lock_guard<std::mutex> hold(lock);
  std::vector<std::string> out;
  // Swapping empties the record and hands over its contents under one lock, so a call added at the
  // same time lands in one list or the other.
  out.swap(calls);
  return out;
}
std::vector<std::string> UiRecord::all() {
  std::lock_guard<std::mutex> hold(lock);
  return calls;
}
bool UiRecord::has(const std::string& call) {
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& c : calls) {
    if (c == call) return true;
  }
  return false;
}

UiRecord& ui() {
  static UiRecord record;
  return record;
}

engine::UiOps recordingUiOps() {
  engine::UiOps ops;
  ops.DrawPushed = [](engine::SkinButton b) { ui().add(std::string("DrawPushed ") + buttonName(b)); };
  ops.DrawNormal = [](engine::SkinButton b) { ui().add(std::string("DrawNormal ") + buttonName(b)); };
  ops.IsPushed = [](engine::SkinButton b) {
    return b == engine::SkinButton::FFWDButton && ui().ffwdPushed.load();
  };
  ops.ClearPushed = [](engine::SkinButton b) {
    ui().add(std::string("ClearPushed ") + buttonName(b));
    if (b == engine::SkinButton::FFWDButton) ui().ffwdPushed = false;
  };
  ops.LayOutPicture = [] { ui().add("LayOutPicture"); };
  ops.LayOutLists = [] { ui().add("LayOutLists"); };
  ops.ShowBars = [](bool shown) {
    ui().noteThread();
    ui().showBarsThread = plat::GetCurrentThreadId();
    ui().add(shown ? "ShowBars 1" : "ShowBars 0");
  };
  ops.Repaint = [](bool whole) { ui().add(whole ? "Repaint 1" : "Repaint 0"); };
  // Agrees with pictureTop and a left edge of 0 on a screen 176 pixels wide: top 10 gives an
  // offset of 1760.
  ops.originOffset = [] { return int32_t{176} * ui().pictureTop.load(); };
  ops.rowGap = [] { return int32_t{0}; };
  ops.pictureTop = [] { return ui().pictureTop.load(); };
  ops.pictureLeft = [] { return int16_t{0}; };
  ops.fullScreenVideo = [] { return ui().fullScreen.load(); };
  ops.setFullScreenVideo = [](bool on) { ui().fullScreen = on; };
  ops.UpdateTitle = [] {
    ui().noteThread();
    ui().updateTitleCalls++;
    ui().updateTitleThread = plat::GetCurrentThreadId();
    ui().add("UpdateTitle");
  };
  ops.DrawTitle = [] { ui().add("DrawTitle"); };
  // Wraps at both ends of the list: with a last index of 2, a step of 1 from 2 gives 0 and a step
  // of -1 from 0 gives 2. With a last index of 0 either step stays on item 0. The start flag is
  // set in each case.
  ops.Advance = [](int32_t step) {
    ui().add("Advance " + std::to_string(step));
    int32_t last = ui().playlistLast.load();
    int32_t index = ui().playlistIndex.load() + step;
    if (index > last) index = 0;
    if (index < 0) index = last;
    ui().playlistIndex = index;
    engine::session.startPlaying = 1;
  };
  ops.playlistIndex = [] { return ui().playlistIndex.load(); };
  ops.playlistLast = [] { return ui().playlistLast.load(); };
  ops.stepOnEnd = [] { return ui().stepOnEnd.load(); };
  ops.setStepOnEnd = [](int32_t step) { ui().stepOnEnd = step; };
  ops.SetBacklightHold = [](bool on) { ui().add(on ? "Backlight 1" : "Backlight 0"); };
  // An arbitrary nonzero handle; the chapter operations below ignore it and record the call.
  ops.menuBarMenu = [] { return reinterpret_cast<void*>(uintptr_t{0x4242}); };
  ops.InsertChapterItem = [](void*, uint32_t before, uint32_t command, const char16_t* text) {
    ui().add("InsertChapter " + std::to_string(before) + " " + std::to_string(command) + " " +
             plat::toUtf8(text));
    return true;
  };
  ops.DeleteChapterItem = [](void*, uint32_t command) {
    ui().add("DeleteChapter " + std::to_string(command));
    return true;
  };
  ops.DrawMenuBar = [] { ui().add("DrawMenuBar"); };
  ops.EnableMenuBar = [](bool on) { ui().add(on ? "EnableMenuBar 1" : "EnableMenuBar 0"); };
  return ops;
}

void EngineTest::SetUp() {
  char pattern[] = "/tmp/lvx-engine-XXXXXX";
  tempDir = mkdtemp(pattern);
  // Each test has its own configuration folder, so settings written by one do not reach the next.
  setenv("LUMIVEXOR_CONFIG_DIR", tempDir.c_str(), 1);
  if (const char* program = std::getenv("LVX_PROGRAM_DIR")) setenv("LUMIVEXOR_PROGRAM_DIR", program, 1);
  plat::registry::resetForTests();
  plat::clock::setScale(1);
  plat::resetAudioOutputForTests();
  useNullAudio(true);

  engine::resetState();
  // Called for its side effect: the record is a process-wide object and still holds the previous
  // test's calls.
  ui().take();
  ui().playlistLast = 0;
  ui().playlistIndex = 0;
  ui().stepOnEnd = 1;
  ui().ffwdPushed = false;
  ui().fullScreen = false;
  ui().pictureTop = 10;
  ui().windowThread = plat::GetCurrentThreadId();
  ui().updateTitleCalls = 0;
  ui().callsOffWindowThread = 0;
  {
    std::lock_guard<std::mutex> hold(messageLock);
    received.clear();
  }

  plat::ui::resetWindowsForTest();
  plat::host::resetForTest();
  // The static runs the registration once per process; later tests reuse the class and its result.
  static const bool registered = [] {
    plat::WNDCLASS c{0, mainWindowProc, u"EngineTestMain"};
    return plat::RegisterClass(&c);
  }();
  ASSERT_TRUE(registered);
  window = plat::CreateWindowEx(0, u"EngineTestMain", u"Lumivexor", 0, 0, 0, 176, 220, nullptr, 0,
                                nullptr);
  ASSERT_NE(window, nullptr);
  plat::GXOpenDisplay(window, plat::GX_FULLSCREEN);
  // The lock and the events are ready before the link is set, since the link hands out the lock's
  // address.
  plat::InitializeCriticalSection(&frameLock);
  events = engine::openEvents();

  settings = Settings{};
  settings.audioOn = 1;
  settings.maxLag = 10;
  settings.cacheSize = 65536;
  engine::EngineLink link;
  link.ui = recordingUiOps();
  // The link holds pointers to members of this fixture, so no engine thread may outlive the test
  // object.
  link.settings = &settings;
  link.mainWindow = window;
  link.frameLock = &frameLock;
  engine::setEngineLink(link);

  // Clears the operations a previous test's reader may have left before the test reader is
  // installed.
  media::readerOps = ReaderOps{};
  testreader::install();
  fakedecoder::install();
}

void EngineTest::TearDown() {
  // Has to come first: a running playback thread could still use the reader, decoder, events and
  // frame lock released below.
  stopAndSettle();
  plat::clock::setScale(1);
  // Close is empty when no reader was opened, and calling an empty operation would crash.
  if (media::readerOps.Close) media::readerOps.Close();
  media::readerOps = ReaderOps{};
  codecs::releaseDecoders();
  testreader::uninstall();
  fakedecoder::uninstall();
  engine::closeEvents(events);
  plat::DeleteCriticalSection(&frameLock);
  plat::GXCloseDisplay();
  if (window) plat::DestroyWindow(window);
  window = nullptr;
  plat::ui::resetWindowsForTest();
  delete[] video::presentation.pictureBuffer;
  // Cleared after the delete so that the next test neither uses nor frees the old buffer.
  video::presentation.pictureBuffer = nullptr;
  engine::resetState();
  plat::resetAudioOutputForTests();
  plat::registry::resetForTests();
  // With an error code the removal reports a failure instead of throwing out of the teardown.
  std::error_code ec;
  std::filesystem::remove_all(tempDir, ec);
}

void EngineTest::useNullAudio(bool untimed, std::vector<uint32_t> refused) {
  plat::AudioOutputOptions options;
  options.driver = "null";
  options.untimed = untimed;
  options.refusedRates = std::move(refused);
  plat::configureAudioOutput(options);
}

void EngineTest::usePcmAudio(const std::string& wavPath, bool untimed) {
  plat::AudioOutputOptions options;
  options.driver = "pcm";
  options.pcmFile = wavPath;
  options.untimed = untimed;
  plat::configureAudioOutput(options);
}

// The reader is configured before the open, which reads from it. A paused start is expressed by
// leaving the start flag at 0.
void EngineTest::openItem(const testreader::Config& config, bool startPaused, int32_t startPercent) {
  testreader::configure(config);
  plat::wcopy(engine::session.currentPath, plat::WView(testreader::kPath));
  engine::session.startPlaying = startPaused ? 0 : 1;
  engine::openAndStart(window, startPercent);
}

void EngineTest::openPath(const std::u16string& path, bool startPaused) {
  plat::wcopy(engine::session.currentPath, plat::WView(path));
  engine::session.startPlaying = startPaused ? 0 : 1;
  engine::openAndStart(window, 0);
}

// Empties the queue before each check, so the condition sees the effect of messages already
// waiting. The check comes before the deadline test, so even a limit of 0 gives it one chance. The
// limit is in real milliseconds and does not follow the scaled platform clock.
bool EngineTest::pumpUntil(const std::function<bool()>& done, int realMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    plat::MSG m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessage(&m);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void EngineTest::pumpFor(int realMs) {
  // The condition never holds, so this pumps for the whole time and the result carries no
  // information.
  pumpUntil([] { return false; }, realMs);
}

bool EngineTest::endMessageSeen() {
  std::lock_guard<std::mutex> hold(messageLock);
  for (const auto& m : received) {
    if (m.message == engine::kMsgPlaybackEnded) return true;
  }
  return false;
}

bool EngineTest::waitForEnd(int realMs) {
  // Both are needed: the end message can arrive while engine threads are still finishing, and a
  // stopped playback can leave no threads without having sent the message.
  return pumpUntil([this] { return endMessageSeen() && engine::activeThreads() == 0; }, realMs);
}

std::vector<WindowMessage> EngineTest::messages() {
  std::lock_guard<std::mutex> hold(messageLock);
  return received;
}

void EngineTest::clearMessages() {
  std::lock_guard<std::mutex> hold(messageLock);
  received.clear();
}

void EngineTest::stopAndSettle() {
  // Returns the platform clock to normal speed in case the test had changed it.
  plat::clock::setScale(1);
  // A playback that is already ending (stop asked for) is only waited for.
  if (engine::playing() && engine::playback.stopRequested.load() == 0) engine::stopOrStart(window);
  pumpUntil([] { return engine::activeThreads() == 0; }, 20000);
  // A fatal assertion leaves this function but not its caller, so TearDown still goes through its
  // remaining steps.
  ASSERT_EQ(engine::activeThreads(), 0) << "engine threads still running";
}

}  // namespace enginetest
