#pragma once
// The engine's test bench: a clean registry in a temporary folder, the four
// named events and the frame lock as the main window creates them, a main
// window whose procedure records what the engine tells it, a recording
// table of user-interface operations, the test reader, and the wave-out
// device of the test's choice (null, or pcm into a WAV file).
//
// The test's own thread is the window thread: it calls the engine and pumps
// the window's messages while it waits.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/audio_devices.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "shell/settings.h"
#include "tests/engine/fake_presentation.h"
#include "tests/engine/test_reader.h"

namespace enginetest {

// What the engine asked of the user interface, in order, as short texts
// ("DrawPushed PlayButton", "ShowBars 1", "Advance 1", ...).
struct UiRecord {
  std::mutex lock;
  std::vector<std::string> calls;
  // The playlist the fake reports.
  std::atomic<int32_t> playlistLast{0};
  std::atomic<int32_t> playlistIndex{0};
  std::atomic<int32_t> stepOnEnd{1};
  std::atomic<bool> ffwdPushed{false};
  std::atomic<bool> fullScreen{false};
  std::atomic<uint32_t> updateTitleThread{0};
  std::atomic<uint32_t> showBarsThread{0};
  // Calls of window operations, and those made on another thread than the
  // window thread (the test's own).
  std::atomic<uint32_t> windowThread{0};
  std::atomic<int32_t> updateTitleCalls{0};
  std::atomic<int32_t> callsOffWindowThread{0};
  void noteThread() {
    if (plat::GetCurrentThreadId() != windowThread.load()) callsOffWindowThread++;
  }
  // The layout the fake reports: the picture's top row on the screen.
  std::atomic<int16_t> pictureTop{10};
  void add(std::string call);
  std::vector<std::string> take();
  std::vector<std::string> all();
  bool has(const std::string& call);
};
UiRecord& ui();
engine::UiOps recordingUiOps();

struct WindowMessage {
  uint32_t message;
  plat::WPARAM wParam;
  plat::LPARAM lParam;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The wave-out device for the next open.
  void useNullAudio(bool untimed = false, std::vector<uint32_t> refused = {});
  void usePcmAudio(const std::string& wavPath, bool untimed = false);

  // Opens the test reader's item with `config` (startPlaying set unless
  // paused is asked for).
  void openItem(const testreader::Config& config, bool startPaused = false, int32_t startPercent = 0);
  void openPath(const std::u16string& path, bool startPaused = false);

  // Pumps the window's messages until done() or realMs of real time passed.
  bool pumpUntil(const std::function<bool()>& done, int realMs = 20000);
  void pumpFor(int realMs);
  // Until message 1135 arrived.
  bool waitForEnd(int realMs = 30000);
  bool endMessageSeen();
  std::vector<WindowMessage> messages();
  void clearMessages();
  // Stops a playback that still runs and waits for both threads.
  void stopAndSettle();

  std::filesystem::path tempDir;
  Settings settings{};
  plat::HWND window = nullptr;
  plat::CRITICAL_SECTION frameLock{};
  engine::Events events;
  plat::MessageBoxRecorder boxes;
};

}  // namespace enginetest
