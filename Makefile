# The two commands a new machine needs: `make run` and `make test`.
# Both install what is missing first (scripts/bootstrap).

BUILD ?= build
# Parallel compile jobs: one per core the machine has.
JOBS ?= $(shell nproc)

.PHONY: all bootstrap configure build impress-addin run run-impress test-impress lint test test-host test-ui test-tools test-e2e test-asan asan-build bench package test-package fuzz faults clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run

# The LibreOffice Impress extension (build/addins/lumora-impress.oxt).
impress-addin: configure
	@cmake --build $(BUILD) --target lumora_impress_addin

# The stand-in services, the host and Impress with the extension (a
# throwaway profile) on a new presentation.
run-impress: build
	@scripts/run-impress

test-impress: build
	@scripts/test impress

lint: bootstrap
	@scripts/lint

test: build asan-build
	@scripts/test all

test-host: build
	@scripts/test host

test-ui: bootstrap
	@scripts/test ui

test-tools: bootstrap
	@scripts/test tools

test-e2e: build
	@scripts/test e2e

# Host unit tests built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the front end embedded is the one the main build made).
asan-build: build
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON \
	  -DLUMORA_UI_DIST=$(abspath $(BUILD))/ui-dist >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS) --target lumora_tests

test-asan: asan-build
	@scripts/test asan

bench: build
	@scripts/bench

# The Debian package ($(BUILD)-package/lumora*_<version>_<arch>.deb, built
# with the distribution's hardening flags and without the self-updater; a
# release with RELEASE_CONFIG=file.cmake, see docs/packaging.md) and its
# test: lintian, the desktop entry and metainfo validated, the hardening
# checked, then unpacked and started as the desktop menu starts it, as a
# user with the sandbox on, under Xvfb with the stand-ins.
package: build
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/package

test-package: package
	@BUILD=$(BUILD) scripts/test-package

# libFuzzer targets (clang, ASan+UBSan) in $(BUILD)-fuzz, each run for
# FUZZ_SECONDS from its seed corpus in host/fuzz/corpus/.
fuzz: bootstrap
	@BUILD_FUZZ=$(BUILD)-fuzz JOBS=$(JOBS) scripts/fuzz

# Fault runs against the real host (kill -9 and restart, a burst of add-in
# messages, a misbehaving account service). Slow; not part of `make test`.
faults: build
	@scripts/faults

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz
