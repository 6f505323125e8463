# The one front door: `make`, `make check`, `make demo`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build check demo deps asan clean

all: build

build:
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

asan:
	@cmake --preset asan >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

deps:
	@scripts/install-deps

check: deps build asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

demo: deps build
	@scripts/demo

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-debug
