#pragma once
// The source of the renderer's random numbers: integers 0…32767 after a seed.
// On Windows it is the C library's srand()/rand(), whose range is exactly
// that. glibc's rand() spans 0…2^31−1, so the Linux build has a 15-bit
// generator of its own (the classic portable C library one), which also makes
// a seeded --render repeat exactly on every machine.
#include <cstdint>

namespace platform {

void SeedRandomSource(uint32_t seed);

// The next number, 0…32767.
int NextRandomSource();

}  // namespace platform
