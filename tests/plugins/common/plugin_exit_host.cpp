// A host that starts a plug-in's worker and then exits without Deinit*:
//   plugin_exit_host <plug-in path> <Init export> <start export> card|reader
// It prints "started" once the worker runs and returns from main when a line
// arrives on its standard input. Results: 0 after a normal exit, 2 when the
// plug-in does not load, 3 when Init or the start fails.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void onCardEvent(int, void*) { }
void onReaderEvent(int, int, void*) { }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: plugin_exit_host <plug-in> <Init export> <start export> card|reader\n";
    return 1;
  }
  void* plugin = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!plugin) {
    std::cerr << ::dlerror() << '\n';
    return 2;
  }
  auto init = reinterpret_cast<int (*)()>(::dlsym(plugin, argv[2]));
  if (!init || init() != 0)
    return 3;
  int started = -1;
  if (std::strcmp(argv[4], "reader") == 0) {
    auto start = reinterpret_cast<int (*)(void (*)(int, int, void*), void*)>(::dlsym(plugin, argv[3]));
    started = start ? start(onReaderEvent, nullptr) : -1;
  } else {
    auto start = reinterpret_cast<int (*)(void (*)(int, void*), void*)>(::dlsym(plugin, argv[3]));
    started = start ? start(onCardEvent, nullptr) : -1;
  }
  if (started != 0)
    return 3;
  std::cout << "started" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  return 0;
}
