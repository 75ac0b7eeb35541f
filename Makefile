# make run: install what is missing, build, start ximora2.   make test: install, build, run every test.
# make package: the Debian package in build/, checked by the desktop's validators and lintian.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench package clean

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

package: build
	@scripts/install-deps --package
	cd $(BUILD) && cpack -G DEB
	scripts/check-package $(BUILD)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x $$b ] && $$b; done

clean:
	rm -rf $(BUILD)
