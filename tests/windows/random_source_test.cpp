// On Windows the renderer's numbers are the C library's rand(): after the
// same seed they are the very numbers srand()/rand() give.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/random15.h"

namespace hl {
namespace {

TEST(RandomSource, IsTheCLibrarysGeneratorAfterTheSameSeed) {
  for (unsigned seed : {1u, 42u, 1765620000u}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    std::vector<int> library;
    for (int i = 0; i < 64; ++i) library.push_back(std::rand());
    SeedRandom15(seed);
    std::vector<int> ours;
    for (int i = 0; i < 64; ++i) ours.push_back(Random15());
    EXPECT_EQ(ours, library);
  }
}

}  // namespace
}  // namespace hl
