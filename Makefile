# Thin wrapper around cmake and ctest; every target does its own set-up.
BUILD ?= build
JOBS ?= $(shell nproc)
# More cmake options for every build, as CI gives them: CMAKE_FLAGS=-DKRSX_WERROR=ON.
CMAKE_FLAGS ?=

.PHONY: all deps build test sanitize fuzz demo package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-sanitize -G "Unix Makefiles" -DKRSX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -E '^(WindowDisplayTest|SdlApiTest)\.'
	@# SDL unloads the X11 and sound libraries it loaded itself, so their allocations that live as
	@# long as the process can be neither freed nor told apart; the window tests run without the
	@# leak check and with every other check.
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -R '^(WindowDisplayTest|SdlApiTest)\.'

# The fuzz targets with clang and libFuzzer: each target fuzzed for a while by the finding build
# (no sanitizers), then the corpus and all it found replayed by the sanitizer build.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = series_file_fuzzer library_files_fuzzer course_plan_fuzzer
fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang++ (Debian: clang)" >&2; exit 1; }
	@cmake -S . -B build-fuzz-fast -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DKRSX_FUZZ=ON -DKRSX_FUZZ_FAST=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz-fast -j $(JOBS) --target $(FUZZ_TARGETS)
	@cmake -S . -B build-fuzz -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DKRSX_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@fuzz/run.sh build-fuzz-fast build-fuzz $(FUZZ_SECONDS)

# Only the three programs the demo runs, built quietly: the build's output is shown when it fails.
demo: deps
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" >/dev/null
	@log=$$(mktemp); \
	if ! cmake --build $(BUILD) -j $(JOBS) --target KRSXLIB KRSXMAK krsxtool >"$$log" 2>&1; then \
	  cat "$$log" >&2; rm -f "$$log"; exit 1; \
	fi; rm -f "$$log"
	@scripts/demo.sh $(BUILD)

# A Debian package of the three programs, their manual pages and the docs, in the build folder.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-fuzz-fast demo
