# The two commands of the README, and a few more for developers.
#   make run    install what building and running need, build the program, start the saver
#   make test   install what the tests need too, build, run every test (not the
#               long soak and fuzz runs: make soak, make fuzz-long)
# Each target installs only its own packages (scripts/install-deps.sh, by group).
BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
PACKAGE_BUILD ?= build-package
JOBS        ?= 2
CMAKE_FLAGS ?=
ifneq ($(filter true 1 yes,$(CI)),)
CMAKE_FLAGS += -DHL_WERROR=ON
endif

.PHONY: all deps deps-test build test run bench test-asan fuzz fuzz-long soak package install clean pictures

all: build

# What building and running need.
deps:
	@scripts/install-deps.sh

# And what the tests and the benchmarks they build need.
deps-test:
	@scripts/install-deps.sh --test

# A first configure from make run leaves the tests and benchmarks out (their
# libraries are not installed then); the full build takes them in again.
WITHOUT_TESTS = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DHL_BUILD_TESTS=OFF -DHL_BUILD_BENCH=OFF)

build: deps-test
	@cmake -S . -B $(BUILD) -G Ninja -DHL_BUILD_TESTS=ON -DHL_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE 'fuzz|soak'

# Only what it runs: the program and its dialog module, not the tests.
run: deps
	@cmake -S . -B $(BUILD) -G Ninja $(WITHOUT_TESTS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target harbor-lights harbor-lights-gtk harbor-lights-x11 harbor-lights-wayland
	@scripts/run.sh $(BUILD)

bench: build
	@scripts/install-deps.sh --bench
	@$(BUILD)/bench/harbor-lights-bench
	@$(BUILD)/bench/hidden-window-bench
	@$(BUILD)/bench/first-frame-bench
	@$(BUILD)/bench/idle-watcher-bench

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-test
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHL_SANITIZE=ON -DHL_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=0 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'fuzz|soak'

# The long scenarios (tests labelled soak, and a 10-minute live run whose
# memory is sampled), printing their figures.
soak: build
	@scripts/soak.sh $(BUILD)

# Short libFuzzer runs (clang).
fuzz:
	@scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DHL_FUZZ=ON -DHL_BUILD_TESTS=OFF -DHL_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@ctest --test-dir $(FUZZ_BUILD) --output-on-failure -L fuzz

# Every libFuzzer target for a million executions from its seed corpus,
# printing executions, their rate and the coverage reached.
fuzz-long:
	@scripts/install-deps.sh --fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DHL_FUZZ=ON -DHL_BUILD_TESTS=OFF -DHL_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz-long.sh $(FUZZ_BUILD)

# The Debian package, harbor-lights_<version>_<arch>.deb, from a release tree
# of its own configured for /usr.
package:
	@scripts/install-deps.sh --package
	@scripts/build-package.sh $(PACKAGE_BUILD) $(CMAKE_FLAGS)

# The Windows screen saver, cross-built with mingw-w64: build-windows/harbor-lights.scr
# (libjpeg comes from Debian's source package, built once into that folder), and
# its installer, build-windows/harbor-lights-<version>-x64.msi (wixl).
WINDOWS_BUILD ?= build-windows
.PHONY: windows
# The .scr and its installer only; make test-windows builds the test suites.
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_BUILD) -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
windows:
	@scripts/install-deps.sh --windows
	@$(WINDOWS_CONFIGURE) $(if $(wildcard $(WINDOWS_BUILD)/CMakeCache.txt),,-DHL_BUILD_TESTS=OFF) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target harbor-lights harbor-lights-msi

# Its tests under Wine, on a private X server with a fresh Wine prefix.
.PHONY: test-windows
test-windows:
	@scripts/install-deps.sh --windows
	@$(WINDOWS_CONFIGURE) -DHL_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@ctest --test-dir $(WINDOWS_BUILD) -L windows --output-on-failure

# Remakes the four pictures in resources/ (deterministic: the same bytes each time).
pictures: deps
	@cmake -S . -B $(BUILD) -G Ninja $(WITHOUT_TESTS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target hl_make_pictures
	@$(BUILD)/tools/hl_make_pictures resources

# Every folder the targets above build in.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD)
