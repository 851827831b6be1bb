// Program entry. Until the main window arrives the program answers --version
// and says plainly that it cannot play yet.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Lumivexor %s\n", LVX_VERSION);
    return 0;
  }
  std::fprintf(stderr, "lumivexor: this build has no player window yet; only --version works\n");
  return 2;
}
