# The one front door: `make`, `make check`, `make demo`, `make install`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(DESTDIR)$(PREFIX)/bin
MANDIR = $(DESTDIR)$(PREFIX)/share/man/man1

.PHONY: all build check demo deps asan fuzz install clean bench

all: build

build:
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

asan:
	@scripts/check-deps build
	@cmake --preset asan >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

deps:
	@scripts/install-deps

check: deps
	@$(MAKE) --no-print-directory build
	@$(MAKE) --no-print-directory asan
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	scripts/fuzz -t $(CHECK_FUZZ_SECONDS) -s 1

# Each fuzz target runs this long: `make fuzz FUZZ_SECONDS=600 FUZZ_JOBS=4`.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 1
CHECK_FUZZ_SECONDS ?= 30
fuzz: deps
	scripts/fuzz -t $(FUZZ_SECONDS) -j $(FUZZ_JOBS)

# Only the program: a newcomer's first command should not wait for the tests.
demo: deps
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target mergepdf
	@scripts/demo

# Measurements against the peer tools; never part of `make check`.
# BENCH_RUNS=5 for more rounds, BENCH_ONLY=paper to run matching workloads.
bench:
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target mergepdf read_bench
	@/usr/bin/python3 bench/run_bench.py --mergepdf $(BUILD)/mergepdf --read-bench $(BUILD)/bench/read_bench --dir $(BUILD)/bench

install: build
	install -d $(BINDIR) $(MANDIR)
	install -m 755 $(BUILD)/mergepdf $(BINDIR)/mergepdf
	install -m 644 doc/mergepdf.1 $(MANDIR)/mergepdf.1

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-debug build-fuzz
