#pragma once
// The command lines of the live benchmarks: a few positive numbers first,
// then programs. A help request or a number that does not read as one prints
// the usage and ends the run, rather than measuring for zero seconds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Leaves `*value` as it is when there is no argument `index`; ends the run
// with status 2 (0 for -h/--help) when the argument is not a positive number.
inline void ReadPositiveArgument(int argc, char** argv, int index, double* value, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: %s\n", usage);
      std::exit(0);
    }
  }
  if (index >= argc) return;
  char* end = nullptr;
  const double number = std::strtod(argv[index], &end);
  if (end == argv[index] || *end != '\0' || !(number > 0)) {
    std::fprintf(stderr, "%s: not a positive number\nusage: %s\n", argv[index], usage);
    std::exit(2);
  }
  *value = number;
}

}  // namespace bench
