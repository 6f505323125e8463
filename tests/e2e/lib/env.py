"""Where things are, which tools exist, and the entry point of every test
script.

CTest passes the paths; run by hand, a script finds them relative to the
source tree (build/mergepdf, ../shared/corpus).
"""

import argparse
import importlib.util
import os
import shutil
import sys
import unittest
from pathlib import Path

SKIP_CODE = 77

_HERE = Path(__file__).resolve().parent
_SOURCE = _HERE.parents[2]


class Config:
    binary = _SOURCE / "build" / "mergepdf"
    source_dir = _SOURCE
    corpus_dir = (_SOURCE / ".." / "shared" / "corpus").resolve()
    work_dir = _SOURCE / "build" / "e2e-work"
    # Sanitizer builds run several times slower; every time bound scales.
    timeout_scale = 1.0
    keep = bool(os.environ.get("MERGEPDF_E2E_KEEP"))


CONFIG = Config()

TOOLS = ("qpdf", "pdftoppm", "gs")


def missing_tools(tools=TOOLS, pypdf=True):
    missing = [t for t in tools if shutil.which(t) is None]
    if pypdf and importlib.util.find_spec("pypdf") is None:
        missing.append("python3-pypdf")
    return missing


def corpus_files():
    """Every PDF below the corpus directory, sorted by relative path."""
    root = CONFIG.corpus_dir
    if not root.is_dir():
        return []
    return sorted((p for p in root.rglob("*") if p.suffix.lower() == ".pdf" and p.is_file()),
                  key=lambda p: str(p.relative_to(root)))


def main(tools=TOOLS, pypdf=True, needs_corpus=False, needs_binary=True):
    """Parses the paths, skips (exit 77) when a requirement is missing, runs
    the unittest cases of the calling script and returns its exit code."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--binary")
    parser.add_argument("--source-dir")
    parser.add_argument("--corpus-dir")
    parser.add_argument("--work-dir")
    parser.add_argument("--timeout-scale", type=float)
    opts, rest = parser.parse_known_args()
    if opts.binary:
        CONFIG.binary = Path(opts.binary)
    if opts.source_dir:
        CONFIG.source_dir = Path(opts.source_dir)
    if opts.corpus_dir:
        CONFIG.corpus_dir = Path(opts.corpus_dir)
    if opts.work_dir:
        CONFIG.work_dir = Path(opts.work_dir)
    if opts.timeout_scale:
        CONFIG.timeout_scale = opts.timeout_scale
    CONFIG.work_dir.mkdir(parents=True, exist_ok=True)

    missing = missing_tools(tools, pypdf)
    if missing:
        print("SKIP: missing test tools: %s (scripts/install-deps installs them)"
              % ", ".join(missing))
        return SKIP_CODE
    if needs_binary and not os.access(CONFIG.binary, os.X_OK):
        print("SKIP: program not built: %s" % CONFIG.binary)
        return SKIP_CODE
    if needs_corpus and not corpus_files():
        print("SKIP: no corpus PDFs in %s" % CONFIG.corpus_dir)
        return SKIP_CODE

    main_module = sys.modules["__main__"]
    argv = [sys.argv[0]] + rest
    prog = unittest.main(module=main_module, argv=argv, exit=False, verbosity=2)
    result = prog.result
    if result.testsRun == 0:
        print("no test selected")
        return 1
    if result.testsRun == len(result.skipped):
        return SKIP_CODE
    return 0 if result.wasSuccessful() else 1
