// The C library's generator (msvcrt's), whose RAND_MAX is 32767.
#include <cstdlib>

#include "platform/random_source.h"

namespace platform {

static_assert(RAND_MAX == 32767, "the renderer's numbers are 15-bit");

void SeedRandomSource(uint32_t seed) { std::srand(seed); }
int NextRandomSource() { return std::rand(); }

}  // namespace platform
