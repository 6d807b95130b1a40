#pragma once
// The renderer's random numbers: integers 0…32767, every use scaled by the
// factor just below 1/32767. They come from the platform's source
// (platform/random_source.h): the C library's rand() on Windows, a 15-bit
// generator of our own on Linux.
#include <cstdint>
#include <vector>

namespace hl {

void SeedRandom15(uint32_t seed);

// The next number, 0…32767.
int Random15();

// Tests: the next calls return these values, in order, before the generator
// takes over again.
void QueueRandom15(const std::vector<int>& values);

}  // namespace hl
