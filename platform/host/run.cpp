// runProgram: reads the host options, sets the clock, the OEM text and the
// audio output, then runs the program under the sdl or the headless host.
#include <cstdio>
#include <cstdlib>

#include "platform/device.h"
#include "platform/host.h"
#include "platform/host/host_internal.h"
#include "platform/host/script.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "platform/ui/window_system.h"

namespace plat {
namespace host {
int runSdl(const HostOptions& options, ProgramMain program);
}

namespace {

int runHeadless(const HostOptions& options, ProgramMain program) {
  host::setHeadless(true);
  // Boxes are logged and answered at once (OK, or the script's answer).
  const bool boxesWaited = messageBoxesWait();
  setMessageBoxesWait(false);
  host::Script script(ui::currentQueue());
  if (!options.script.empty()) {
    std::string error;
    if (!script.load(options.script, &error)) {
      std::fprintf(stderr, "lumivexor: %s\n", error.c_str());
      setMessageBoxesWait(boxesWaited);
      return 2;
    }
    script.start();
  }
  int code = program(options.commandLine.c_str());
  script.stop();
  setMessageBoxesWait(boxesWaited);
  if (!options.screenshotOnExit.empty() && !writeScreenshot(options.screenshotOnExit))
    std::fprintf(stderr, "lumivexor: cannot write %s\n", options.screenshotOnExit.c_str());
  return code;
}

}  // namespace

int runProgram(int argc, char** argv, ProgramMain program, const char* programHelp) {
  std::string error;
  auto options = parseHostOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "lumivexor: %s\n%s", error.c_str(), hostUsage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(hostUsage().c_str(), stdout);
    if (programHelp) std::fputs(programHelp, stdout);
    return 0;
  }
  if (!program) return 1;
  if (options->startTick) clock::setStartTick(*options->startTick);
  clock::setScale(options->timeScale);
  if (options->oemInfo) setOemInfo(fromUtf8(*options->oemInfo));
  if (options->audioGiven) {
    configureAudioOutput(options->audio);
  } else if (options->headless &&
             !audioOutputFromEnvironment(std::getenv("LUMIVEXOR_AO"), std::getenv("LUMIVEXOR_AO_UNTIMED"),
                                         std::getenv("LUMIVEXOR_AO_REFUSE"))) {
    AudioOutputOptions silent;
    silent.driver = "null";  // no sound card in a headless run
    configureAudioOutput(silent);
  }
  if (!options->logFile.empty()) host::setLogFile(options->logFile);
  int code = options->headless ? runHeadless(*options, program) : host::runSdl(*options, program);
  host::setLogFile("");
  return code;
}

}  // namespace plat
