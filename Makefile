# Thin wrapper around cmake and ctest; every target does its own set-up.
BUILD ?= build
JOBS ?= $(shell nproc)
# The build runs make inside make: without this every inner make names each folder it enters
# and leaves.
MAKEFLAGS += --no-print-directory
# More cmake options for every build, as CI gives them: CMAKE_FLAGS=-DKRSX_WERROR=ON.
CMAKE_FLAGS ?=

.PHONY: all deps build web test check sanitize fuzz demo package clean

all: build

# make test, make package and make web need besides what makes and checks the Debian package,
# the real terminals of the terminal tests, and emscripten and Chromium for the page.
deps:
	@scripts/install-deps.sh $(if $(filter test package web,$(MAKECMDGOALS)),--package)

build: deps
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The page: both programs built to WebAssembly by emscripten, in one self-contained
# $(BUILD)/web/krsx.html. Without emscripten there is nothing to build (and its tests skip).
# The page embeds the part of the font that the screen can show, made by the native build.
WEB_PAGE = $(abspath $(BUILD))/web/krsx.html
WEB_FONT = $(abspath $(BUILD))/page_font.hex
web: deps
	@command -v emcmake >/dev/null || { echo "make web needs emscripten (Debian: emscripten)" >&2; exit 1; }
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target krsx_page_font >/dev/null
	@$(BUILD)/krsx_page_font /usr/share/unifont/unifont_jp.hex $(WEB_FONT)
	@emcmake cmake -S . -B $(BUILD)/wasm -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
	  -DKRSX_PAGE_OUTPUT=$(WEB_PAGE) -DKRSX_PAGE_FONT=$(WEB_FONT) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)/wasm -j $(JOBS)
	@echo "$(WEB_PAGE)"

# The page is built first where emscripten is there, so that its browser tests run, and the
# core's unit tests run under node as built for the page.
test: build
	@if command -v emcmake >/dev/null; then $(MAKE) --no-print-directory web; fi
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@if [ -f $(BUILD)/wasm/CTestTestfile.cmake ]; then cd $(BUILD)/wasm && ctest --output-on-failure -j $(JOBS); fi

# The fast loop while working: every native test but those labelled slow (the real terminals
# under Xvfb, the page in Chromium, the Debian package), in seconds on a warm build.
check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

# The whole suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-sanitize -G "Unix Makefiles" -DKRSX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@# The page's browser tests run in make test, against the page (which this build does not make).
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -E '^(WindowDisplayTest|SdlApiTest|WebPage)\.'
	@# SDL unloads the X11 and sound libraries it loaded itself, so their allocations that live as
	@# long as the process can be neither freed nor told apart; the window tests run without the
	@# leak check and with every other check.
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -R '^(WindowDisplayTest|SdlApiTest)\.'

# The fuzz targets with clang and libFuzzer: each target fuzzed for a while by the finding build
# (no sanitizers), then the corpus and all it found replayed by the sanitizer build.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = series_file_fuzzer library_files_fuzzer course_plan_fuzzer disk_image_fuzzer
fuzz: deps
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang++ (Debian: clang)" >&2; exit 1; }
	@cmake -S . -B build-fuzz-fast -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DKRSX_FUZZ=ON -DKRSX_FUZZ_FAST=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz-fast -j $(JOBS) --target $(FUZZ_TARGETS)
	@cmake -S . -B build-fuzz -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DKRSX_FUZZ=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@fuzz/run.sh build-fuzz-fast build-fuzz $(FUZZ_SECONDS)

# Only the three programs the demo runs and their compressed manual pages (so that the build can
# be installed), built quietly: one line says that it is building, and the build's output is
# shown when it fails.
demo: deps
	@cmake -S . -B $(BUILD) -G "Unix Makefiles" >/dev/null
	@if [ -x $(BUILD)/KRSXLIB ] && [ -x $(BUILD)/KRSXMAK ] && [ -x $(BUILD)/krsxtool ]; then \
	  echo "demo: building KRSXLIB, KRSXMAK and krsxtool in $(BUILD)/ where they changed"; \
	else \
	  echo "demo: building KRSXLIB, KRSXMAK and krsxtool in $(BUILD)/ (the first build takes a minute or two)"; \
	fi
	@log=$$(mktemp); \
	if ! cmake --build $(BUILD) -j $(JOBS) --target KRSXLIB KRSXMAK krsxtool compressed_files >"$$log" 2>&1; then \
	  cat "$$log" >&2; rm -f "$$log"; exit 1; \
	fi; rm -f "$$log"
	@scripts/demo.sh $(BUILD)

# A Debian package of the three programs, their manual pages and the docs, in the build folder.
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-fuzz-fast demo
