BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean install deb

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/scrivo

test: build
	scripts/with-display ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Text recognition against the tesseract tool, then the idle program's memory (bench/README.md).
bench: build
	bench/ocr/compare.py --bench $(BUILD_DIR)/bench/ocr/scrivo-ocr-bench
	scripts/with-display bench/memory/idle_memory.py --build $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# Installing: under the build's prefix (/usr/local unless PREFIX says
# otherwise), staged below DESTDIR when that is set.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) $(if $(PREFIX),--prefix "$(PREFIX)")

# The Debian package, in $(BUILD_DIR).
deb: build
	cd $(BUILD_DIR) && cpack -G DEB

# --- Sanitizer build and fuzzing (own build folder) ---
# asan-test: the whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer by clang. fuzz: the libFuzzer targets of fuzz/,
# each run for FUZZ_SECONDS from its seed corpus. Leak reports that come from
# system libraries are suppressed in scripts/lsan-suppressions.txt.
ASAN_DIR ?= build-asan
FUZZ_SECONDS ?= 60
# Sanitized tests run several times slower and the end-to-end ones share one
# X server and its clipboard: fewer at once, so that their waits do not run
# out on a loaded machine.
ASAN_TEST_JOBS ?= $(shell n=$$(( $$(nproc) / 2 )); [ $$n -lt 1 ] && n=1; [ $$n -gt 6 ] && n=6; echo $$n)
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0

.PHONY: asan-configure asan-test fuzz

asan-configure: deps
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCRIVO_SANITIZE=ON >/dev/null

asan-test: asan-configure
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	$(SANITIZER_ENV) scripts/with-display ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(ASAN_TEST_JOBS)

fuzz: asan-configure
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target fuzzers
	$(SANITIZER_ENV) scripts/run-fuzzers $(ASAN_DIR) $(FUZZ_SECONDS)
