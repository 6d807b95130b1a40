#include "renderer/random15.h"

#include <deque>

#include "platform/random_source.h"

namespace hl {
namespace {
std::deque<int>& Queued() {
  static std::deque<int> queued;
  return queued;
}
}  // namespace

void SeedRandom15(uint32_t seed) { platform::SeedRandomSource(seed); }

int Random15() {
  if (!Queued().empty()) {
    int value = Queued().front();
    Queued().pop_front();
    return value;
  }
  return platform::NextRandomSource();
}

void QueueRandom15(const std::vector<int>& values) { Queued().insert(Queued().end(), values.begin(), values.end()); }

}  // namespace hl
