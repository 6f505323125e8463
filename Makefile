# The one front door: `make`, `make check`, `make demo`, `make install`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(DESTDIR)$(PREFIX)/bin
MANDIR = $(DESTDIR)$(PREFIX)/share/man/man1
COMPLETIONDIR = $(DESTDIR)$(PREFIX)/share/bash-completion/completions

.PHONY: all build program check demo deps asan fuzz install install-strip uninstall clean bench

all: build

build:
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only what `make install` installs: the tests are not built for it.
program:
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target mergepdf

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
	@$(MAKE) --no-print-directory program
	@scripts/demo

# Measurements against the peer tools; never part of `make check`.
# BENCH_RUNS=5 for more rounds, BENCH_ONLY=paper to run matching workloads.
bench:
	@scripts/check-deps build
	@cmake --preset release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target mergepdf read_bench
	@/usr/bin/python3 bench/run_bench.py --mergepdf $(BUILD)/mergepdf --read-bench $(BUILD)/bench/read_bench --dir $(BUILD)/bench

# INSTALL_STRIP is -s for `make install-strip`, as GNU's conventions have it.
INSTALL_STRIP ?=
install: program
	install -d $(BINDIR) $(MANDIR) $(COMPLETIONDIR)
	install -m 755 $(INSTALL_STRIP) $(BUILD)/mergepdf $(BINDIR)/mergepdf
	install -m 644 doc/mergepdf.1 $(MANDIR)/mergepdf.1
	install -m 644 doc/mergepdf.bash-completion $(COMPLETIONDIR)/mergepdf

install-strip:
	@$(MAKE) --no-print-directory install INSTALL_STRIP=-s

uninstall:
	rm -f $(BINDIR)/mergepdf $(MANDIR)/mergepdf.1 $(COMPLETIONDIR)/mergepdf

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-debug build-fuzz
