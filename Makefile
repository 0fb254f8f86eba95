# The two set-up commands: `make play` (build and play the carried song) and
# `make test` (build and run the tests). Both install missing packages first.
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
WIN_BUILD ?= build-win
WEB_BUILD ?= build-web
WIN_HOST ?= $(WIN_BUILD)/host
WIN_HOST_FLAGS ?= -DTRS_TESTS=OFF
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The test builds treat warnings as errors (WERROR=OFF for a compiler that warns
# where GCC 12 does not).
WERROR ?= ON
# Every configure forgets the carried song first, so that a song named once in
# CMAKE_FLAGS is not kept by the cache for the runs that name none.
SONG_RESET := -UTARSLE_SONG

.PHONY: all play test asan-test package bench footprint fidelity fuzz windows windows-test web web-test neon-test clean

all:
	scripts/deps.sh build
	cmake -S . -B $(BUILD) -G Ninja -DTRS_TESTS=OFF $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Build tarsle with its carried song (-DTARSLE_SONG=path in CMAKE_FLAGS carries
# another XM or TRS file) and play it until a key is pressed.
play:
	scripts/deps.sh play
	cmake -S . -B $(BUILD) -G Ninja -DTRS_TESTS=OFF $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target tarsle
	$(BUILD)/player/tarsle

test:
	scripts/deps.sh test
	cmake -S . -B $(BUILD) -G Ninja -DTRS_TESTS=ON -DTRS_WERROR=$(WERROR) $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test:
	scripts/deps.sh test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DTRS_TESTS=ON -DTRS_SANITIZE=ON -DTRS_WERROR=$(WERROR) -DCMAKE_BUILD_TYPE=Debug $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The Debian package, from an optimised tree of its own:
# $(PKG_BUILD)/tarsle_<version>_<arch>.deb (contents listed in the README).
PKG_BUILD ?= build-pkg
package:
	scripts/deps.sh build package
	cmake -S . -B $(PKG_BUILD) -G Ninja -DTRS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(PKG_BUILD) -j $(JOBS)
	cd $(PKG_BUILD) && cpack -G DEB

# Speed, in optimised builds of their own (not part of the tests): the render
# benchmark, the comparison with libxmp and libopenmpt through the calls a host
# makes (both tables), then the same comparison (defaults table) for the
# x86-64 baseline build (SSE2 loops only, TRS_AVX2=OFF), for the full engine
# built without vector loops (TRS_VECTOR=OFF: the scalar table) and for the
# scalar-only small engine.
BENCH_SMALL_BUILD ?= build-bench-small
BENCH_SSE2_BUILD ?= build-bench-sse2
BENCH_SCALAR_BUILD ?= build-bench-scalar
bench:
	scripts/deps.sh build bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DTRS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target render_bench peerbench duration_bench
	cmake -S . -B $(BENCH_SSE2_BUILD) -G Ninja -DTRS_TESTS=OFF -DTRS_AVX2=OFF -DCMAKE_BUILD_TYPE=Release $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_SSE2_BUILD) -j $(JOBS) --target peerbench
	cmake -S . -B $(BENCH_SCALAR_BUILD) -G Ninja -DTRS_TESTS=OFF -DTRS_VECTOR=OFF -DCMAKE_BUILD_TYPE=Release $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_SCALAR_BUILD) -j $(JOBS) --target peerbench
	cmake -S . -B $(BENCH_SMALL_BUILD) -G Ninja -DTRS_TESTS=OFF -DTRS_SMALL_ENGINE=ON -DCMAKE_BUILD_TYPE=Release $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_SMALL_BUILD) -j $(JOBS) --target peerbench
	$(BENCH_BUILD)/bench/render_bench
	$(BENCH_BUILD)/bench/peers/peerbench
	$(BENCH_SSE2_BUILD)/bench/peers/peerbench -t 0
	$(BENCH_SCALAR_BUILD)/bench/peers/peerbench -t 0
	$(BENCH_SMALL_BUILD)/bench/peers/peerbench -t 0
	$(BENCH_BUILD)/bench/duration_bench

# The small engine (scalar mixing loops only, TRS_SMALL_ENGINE=ON) at -Os: its
# code, constants and handler tables per group of files, then the whole, which
# must stay within FOOTPRINT_LIMIT bytes.
FOOTPRINT_BUILD ?= build-footprint
FOOTPRINT_LIMIT ?= 14336
# Measured without the ProTracker rule set, which the small engine may leave
# out (-DTRS_NO_MOD_RULES=ON); FOOTPRINT_NOMOD=OFF counts it in, on a line of its own.
FOOTPRINT_NOMOD ?= ON
# Measured without the volume ramp too (-DTRS_NO_RAMP=ON: every module then
# plays unramped); FOOTPRINT_NORAMP=OFF counts it in.
FOOTPRINT_NORAMP ?= ON
# And without the song clock (-DTRS_CLOCK=OFF), which it may leave out too;
# FOOTPRINT_CLOCK=ON counts it in, on a line of its own.
FOOTPRINT_CLOCK ?= OFF
# And without the host's output rate (-DTRS_RATES=OFF: 44100 only);
# FOOTPRINT_RATES=ON counts it in.
FOOTPRINT_RATES ?= OFF
footprint:
	scripts/deps.sh build
	cmake -S . -B $(FOOTPRINT_BUILD) -G Ninja -DTRS_TESTS=OFF -DTRS_SMALL_ENGINE=ON -DTRS_NO_MOD_RULES=$(FOOTPRINT_NOMOD) -DTRS_CLOCK=$(FOOTPRINT_CLOCK) -DTRS_NO_RAMP=$(FOOTPRINT_NORAMP) -DTRS_RATES=$(FOOTPRINT_RATES) -DCMAKE_BUILD_TYPE=MinSizeRel $(CMAKE_FLAGS) >/dev/null
	cmake --build $(FOOTPRINT_BUILD) -j $(JOBS) --target trsengine
	scripts/footprint.sh $(FOOTPRINT_BUILD) $(FOOTPRINT_LIMIT)

# How close the corpus songs play to libxmp and libopenmpt, in the classic and
# the tracker-faithful mode (not part of the tests; figures in bench/FIDELITY.md),
# then the trackers' own test modules through the judge, with the peers' counts.
fidelity:
	scripts/deps.sh build fidelity
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DTRS_TESTS=OFF -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target fidelity
	$(BENCH_BUILD)/fidelity/fidelity -j $(JOBS)
	$(BENCH_BUILD)/fidelity/fidelity --cases

# Long local fuzzing (clang, libFuzzer, sanitizers): FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 1800
fuzz:
	JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS)

# The 32-bit Windows programs, cross-built into $(WIN_BUILD)/: player/tarsle.exe
# with the carried song and converter/trsconv.exe (only these: the tools are
# not built for Windows). The helpers that run during
# the build (the song's check and conversion) come from a host build in $(WIN_HOST).
windows:
	scripts/deps.sh windows
	cmake -S . -B $(WIN_HOST) -G Ninja $(WIN_HOST_FLAGS) $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WIN_HOST) -j $(JOBS) --target trsconv carrymodule
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTRS_SMALL_ENGINE=ON -DTRS_TESTS=OFF -DTRS_WERROR=$(WERROR) -DTRS_HOST_BUILD=$(abspath $(WIN_HOST)) $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS) --target tarsle trsconv trsplay

# The Windows programs under wine, in a fresh prefix, held to the host build's
# test expectations (the host build in $(BUILD) provides those tests).
windows-test:
	scripts/deps.sh test windows wine e2e
	$(MAKE) windows WIN_HOST=$(BUILD) WIN_HOST_FLAGS=-DTRS_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS) --target converter_tests capturecheck
	cmake -S . -B $(WIN_BUILD) >/dev/null
	cmake --build $(WIN_BUILD) -j $(JOBS) --target keyfeed
	prefix=$$(mktemp -d) && cd $(WIN_BUILD) && \
	  TRS_WINE_PREFIX=$$prefix/wine ctest --output-on-failure -j $(JOBS); \
	  status=$$?; rm -rf "$$prefix"; exit $$status

# The AArch64 build (NEON mixing loops), cross-compiled with Debian's
# g++-aarch64-linux-gnu: the mixer held to its reference under qemu-user.
ARM_BUILD ?= build-arm
neon-test:
	scripts/deps.sh arm
	cmake -S . -B $(ARM_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTRS_TESTS=ON -DTRS_WERROR=$(WERROR) $(SONG_RESET) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ARM_BUILD) -j $(JOBS) --target mixer_tests
	qemu-aarch64 -L /usr/aarch64-linux-gnu $(ARM_BUILD)/tests/mixer_tests

# The web player: the engine and the converter as WebAssembly modules, the
# page and its ES module in $(WEB_BUILD)/ (sizes printed).
web:
	scripts/deps.sh web
	web/build.sh $(abspath $(WEB_BUILD))

# The web player in headless Chromium against the desktop renderer's frames.
web-test:
	scripts/deps.sh build web
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target trsrender
	web/test.sh $(abspath $(WEB_BUILD)) $(abspath $(BUILD))/tools/trsrender \
	  "$$(sed -n 's/^TRS_CORPUS:PATH=//p' $(BUILD)/CMakeCache.txt)"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(ARM_BUILD) $(PKG_BUILD) $(BENCH_BUILD) $(BENCH_SSE2_BUILD) $(BENCH_SCALAR_BUILD) $(BENCH_SMALL_BUILD) $(FOOTPRINT_BUILD) build-fuzz $(WIN_BUILD) $(WEB_BUILD)
