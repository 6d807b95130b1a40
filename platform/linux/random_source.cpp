#include "platform/random_source.h"

namespace platform {
namespace {
uint32_t state = 1;
}  // namespace

void SeedRandomSource(uint32_t seed) { state = seed; }

int NextRandomSource() {
  state = state * 1103515245u + 12345u;
  return static_cast<int>((state / 65536u) % 32768u);
}

}  // namespace platform
