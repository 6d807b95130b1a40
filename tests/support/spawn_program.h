#pragma once
// Starts a program as a child with exactly the environment given: what the
// Wayland tests and benchmarks need to point it at a compositor of their own.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// Runs `program` with `args` (without the program itself) and `environment`
// ("NAME=value" each, nothing else); standard input and output go to
// /dev/null, standard error to `errorFile`. The child's pid, or -1.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, const std::string& errorFile);

}  // namespace testing_support
