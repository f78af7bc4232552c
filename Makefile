# Two commands matter:
#   make test   installs what is missing, builds everything and runs every test
#   make run    installs what is missing, builds and starts the program
# Others: make build, make bench, make clean, and
#   make deb    the Debian package qurvo_<version>_<arch>.deb, built in
#               build-release (the "release" preset) and copied here
#   make deb-check  that package installed and run on a fresh Debian 12
#               (a debootstrap chroot, removed afterwards; needs root)

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps configure build test run bench deb deb-check clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQURVO_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

# The packager's build: no test or benchmark framework needed, the package's
# dependencies computed by dpkg-shlibdeps.
deb: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	rm -f build-release/qurvo_*.deb qurvo_*.deb
	cpack --preset release
	cp build-release/qurvo_*.deb .
	@ls -1 qurvo_*.deb

deb-check: deb
	scripts/deb-fresh-check.sh qurvo_*.deb

clean:
	rm -rf $(BUILD) build-release out qurvo_*.deb
