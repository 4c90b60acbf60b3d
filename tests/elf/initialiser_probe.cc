// A library that runs code when it is loaded: a namespace-scope object with a
// dynamic constructor. The ELF check must refuse it by name.
#include <cstdlib>

namespace {

struct LoadTimeProbe {
  LoadTimeProbe() : home(std::getenv("HOME") != nullptr) {}
  bool home;
};

LoadTimeProbe probe;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool initialiserProbeRan() {
  return probe.home;
}
