// Program entry: --version, or the player under the host its options choose.
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "platform/host.h"

namespace {
int playerMain(const char16_t* commandLine) { return app::runPlayer(commandLine); }
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Lumivexor %s\n", LVX_VERSION);
    return 0;
  }
  return plat::runProgram(argc, argv, playerMain, app::kHelpText);
}
