# The two set-up commands: `make play` (build and play the carried song) and
# `make test` (build and run the tests). Both install missing packages first.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all play test asan-test bench fuzz clean

all:
	scripts/deps.sh build
	cmake -S . -B $(BUILD) -G Ninja -DTRS_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Build tarsle with its carried song (-DTARSLE_SONG=path in CMAKE_FLAGS carries
# another XM or TRS file) and play it until a key is pressed.
play:
	scripts/deps.sh play
	cmake -S . -B $(BUILD) -G Ninja -DTRS_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target tarsle
	$(BUILD)/player/tarsle

test:
	scripts/deps.sh test
	cmake -S . -B $(BUILD) -G Ninja -DTRS_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test:
	scripts/deps.sh test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DTRS_TESTS=ON -DTRS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Speed, in an optimised build of its own (not part of the tests): the render
# benchmark, then the comparison with libxmp and libopenmpt.
bench:
	scripts/deps.sh build bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DTRS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target render_bench peerbench
	$(BENCH_BUILD)/bench/render_bench
	$(BENCH_BUILD)/bench/peers/peerbench

# Long local fuzzing (clang, libFuzzer, sanitizers): FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 1800
fuzz:
	JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) build-fuzz
