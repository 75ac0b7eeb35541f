# make run: install what is missing, build, start ximora2.   make test: install, build, run every test.
# make package: the Debian packages in build-package/ (a /usr tree with Debian's hardening flags,
# apart from build/), checked by the desktop's validators, lintian and hardening-check.
# make sanitize: the headless parts and their tests with ASan+UBSan (clang) in build-asan.
# make fuzz: each libFuzzer target for FUZZ_SECONDS (default 300) on top of that build.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench package sanitize fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/ximora2 ]; then $(BUILD)/ximora2; \
	else $(BUILD)/obri check examples/arm-dance.obx && $(BUILD)/obri compile examples/arm-dance.obx; fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

PACKAGE_BUILD ?= build-package
package: deps
	@scripts/install-deps --package
	JOBS=$(JOBS) scripts/package $(PACKAGE_BUILD)

sanitize: deps
	JOBS=$(JOBS) scripts/sanitize

FUZZ_SECONDS ?= 300
fuzz: deps
	JOBS=$(JOBS) scripts/sanitize --build-only
	scripts/fuzz $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x $$b ] && $$b; done

clean:
	rm -rf $(BUILD) build-asan $(PACKAGE_BUILD)
