# The one front door: `make`, `make check`, `make demo`, `make install`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=
BINDIR = $(DESTDIR)$(PREFIX)/bin
MANDIR = $(DESTDIR)$(PREFIX)/share/man/man1

.PHONY: all build check demo deps asan install clean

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

demo: deps
	@$(MAKE) --no-print-directory build
	@scripts/demo

install: build
	install -d $(BINDIR) $(MANDIR)
	install -m 755 $(BUILD)/mergepdf $(BINDIR)/mergepdf
	install -m 644 doc/mergepdf.1 $(MANDIR)/mergepdf.1

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-debug
