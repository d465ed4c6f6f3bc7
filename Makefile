# Entry points: `make play` builds everything and starts the demo game,
# `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build install deb play play-packed datacheck effect-previews test test-asan test-tsan bench bench-report fuzz fuzz-corpus fuzz-run format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || cmake -S . -B $(BUILD_DIR) $(GENERATOR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The game runs through the build tree's launcher in the player folder
# $(BUILD_DIR)/player, which links the built data: the player files stay out
# of $(BUILD_DIR)/demo, so every copy of it starts as a first start.
play: build
	@if [ -f $(BUILD_DIR)/demo/data/data.dtm ]; then \
	  TOVO_PLAYER_DIR=$(BUILD_DIR)/player $(BUILD_DIR)/packaging/build-tree/tovo; \
	else \
	  $(BUILD_DIR)/tovo; \
	fi

# Installs the game, its tools and data below PREFIX (and DESTDIR, when set).
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package, in $(BUILD_DIR)/package/.
deb: build
	@cmake --build $(BUILD_DIR) --target package

# The same game with the framework's files packed into main.pak.
play-packed: build
	@cmake --build $(BUILD_DIR) --target tovo_demo_packed
	@$(BUILD_DIR)/tovo -changedir=$(BUILD_DIR)/demo-packed

# Checks the built demo data folder.
datacheck: build
	@$(BUILD_DIR)/tools/datacheck/datacheck $(BUILD_DIR)/demo

# Contact sheets of every demo effect (after 10, 40 and 100 updates).
effect-previews: build
	@mkdir -p $(BUILD_DIR)/effect-previews
	@for f in content/effects/*.json; do \
	  n=$$(basename $$f .json); [ $$n = textures ] && continue; \
	  $(BUILD_DIR)/tools/effectpreview/effectpreview --textures $(BUILD_DIR)/demo/data/effect \
	    --sheet 10,40,100 $$f $(BUILD_DIR)/effect-previews/$$n.png || exit 1; \
	done
	@echo "Effect previews are in $(BUILD_DIR)/effect-previews/"

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Every test under the address and undefined-behaviour sanitizers; any report
# fails the test.
test-asan: deps
	@cmake -S . -B $(BUILD_DIR)-asan $(GENERATOR) -DTOVO_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	@cd $(BUILD_DIR)-asan && ctest --output-on-failure -j $(JOBS)

# The tests that start threads (the loop with its loading and cursor threads,
# the audio feeder, the game run end to end) under ThreadSanitizer, in
# $(BUILD_DIR)-tsan; a data race fails the test that caused it.
TSAN_TEST_FOLDERS := app audio integration
test-tsan: deps
	@cmake -S . -B $(BUILD_DIR)-tsan $(GENERATOR) -DTOVO_TSAN=ON -DTOVO_BUILD_TOOLS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-tsan -j $(JOBS) --target tovo $(TSAN_TEST_FOLDERS:%=tovo_%_tests)
	@for d in $(TSAN_TEST_FOLDERS); do \
	  (cd $(BUILD_DIR)-tsan/tests/$$d && ctest --output-on-failure -j $(JOBS)) || exit 1; \
	done

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTOVO_BUILD_BENCH=ON -DTOVO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target tovo_benchmarks
	@$(BUILD_DIR)-bench/bench/tovo_benchmarks

# Our drawing figures beside their peers (SDL2's software renderer, pixman)
# from one run: medians of repeated runs and the ratio of each pair.
bench-report: deps
	@cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DTOVO_BUILD_BENCH=ON -DTOVO_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS) --target tovo_benchmarks
	@scripts/bench-report.py $(BUILD_DIR)-bench/bench/tovo_benchmarks

fuzz:
	@TOVO_FUZZ_DEPS=1 scripts/install-deps.sh
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD_DIR)-fuzz -DTOVO_FUZZ=ON -DTOVO_BUILD_TESTS=OFF -DTOVO_BUILD_TOOLS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-fuzz -j $(JOBS)
	@echo "Fuzz targets are in $(BUILD_DIR)-fuzz/fuzz/"

# Seeds for every fuzz target from the demo data and files made by other
# programs, in $(BUILD_DIR)-fuzz/seeds/.
fuzz-corpus: fuzz configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tovo_demo pak
	@scripts/make-fuzz-corpus.sh $(BUILD_DIR)/demo $(BUILD_DIR)-fuzz $(BUILD_DIR) $(BUILD_DIR)-fuzz/seeds

# Runs every fuzz target (or FUZZ_TARGETS) for FUZZ_SECONDS each, FUZZ_PARALLEL
# at once, and fails when any of them finds a crash.
FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 2
FUZZ_TARGETS ?=
fuzz-run: fuzz-corpus
	@scripts/fuzz-run.sh $(BUILD_DIR)-fuzz $(BUILD_DIR)-fuzz/seeds $(BUILD_DIR)-fuzz/run \
	  $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(BUILD_DIR)-tsan $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz
