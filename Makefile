BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench clean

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
