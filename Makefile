# Two commands matter:
#   make test   installs what is missing, builds everything and runs every test
#   make run    installs what is missing, builds and starts the program
#   make run-shared  the same with two frames, two desks on one private
#               PostgreSQL server, so that an answer saved in one applies in the other
# Others: make build, make bench, make clean, and
#   make deb    the Debian packages qurvo_<version>_<arch>.deb (the program)
#               and qurvo-script_<version>_<arch>.deb (the scripted-session
#               driver), built in build-release (the "release" preset) and
#               copied here
#   make deb-check  that package installed and run on a fresh Debian 12
#               (a debootstrap chroot, removed afterwards; needs root)
# and for continuous integration
#   make test-asan   the suite built with AddressSanitizer and UBSan, in build-asan
#   make test-tsan   the suite built with ThreadSanitizer, in build-tsan
#   make fuzz        every fuzz target for FUZZ_SECONDS each, in build-fuzz
#   make test-stress only the stress tests (label "stress") of ./build
#   make format      every C++ file formatted by .clang-format (clang-format-14)
#   make format-check  fails, naming the files and lines, where one is not
#
# Each build is configured from its preset in CMakePresets.json (default,
# asan, tsan, fuzz, release), so that `cmake --preset asan` and
# `make test-asan` build the same thing; only the folder (BUILD) and the
# compiler may differ.

PRESET ?= default
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Given, it overrides the preset's (RelWithDebInfo).
BUILD_TYPE ?=
# The sanitized builds use the compiler of the plain one (GCC 12, which built
# Debian's libraries); `make test-asan SANITIZER_CC=clang-14
# SANITIZER_CXX=clang++-14` builds them with clang. The fuzz targets need
# clang: libFuzzer is part of it.
SANITIZER_CC ?=
SANITIZER_CXX ?=
FUZZ_CC ?= clang-14
FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 60
# Fuzz targets run side by side, this many at a time.
FUZZ_JOBS ?= $(JOBS)

# The compiler is named only when asked for, so that a plain build keeps
# the one CMake finds (or $CC/$CXX).
COMPILERS = $(if $(BUILD_CXX),-DCMAKE_C_COMPILER=$(BUILD_CC) -DCMAKE_CXX_COMPILER=$(BUILD_CXX))

.PHONY: all deps configure build test run run-shared bench deb deb-check clean test-asan test-tsan fuzz test-stress \
	format format-check

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake --preset $(PRESET) -B $(BUILD) $(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)) $(COMPILERS) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# A sanitized build's reports are shown (and fail the run) whether or not a
# test failed with them.
test: build
	@scripts/sanitizer-reports.sh $(BUILD) --clear
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_ARGS) || status=$$?; \
		scripts/sanitizer-reports.sh $(BUILD) && exit $$status

# The sanitized builds run the suite only: their presets build no benchmark.
test-asan:
	$(MAKE) test PRESET=asan BUILD=build-asan BUILD_CC=$(SANITIZER_CC) BUILD_CXX=$(SANITIZER_CXX)

test-tsan:
	$(MAKE) test PRESET=tsan BUILD=build-tsan BUILD_CC=$(SANITIZER_CC) BUILD_CXX=$(SANITIZER_CXX)

fuzz:
	$(MAKE) build PRESET=fuzz BUILD=build-fuzz BUILD_CC=$(FUZZ_CC) BUILD_CXX=$(FUZZ_CXX) TARGETS=fuzz
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

test-stress: build
	ctest --test-dir $(BUILD) --output-on-failure -L stress

run: build
	@scripts/run.sh $(BUILD)

run-shared: build
	@scripts/run-shared.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

# The packager's build: no test or benchmark framework needed, the package's
# dependencies computed by dpkg-shlibdeps.
deb: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	rm -f build-release/qurvo*.deb qurvo*.deb
	cpack --preset release
	cp build-release/qurvo_*.deb build-release/qurvo-script_*.deb .
	@ls -1 qurvo*.deb

deb-check: deb
	scripts/deb-fresh-check.sh qurvo_*.deb qurvo-script_*.deb

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-release out qurvo*.deb

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run -Werror
