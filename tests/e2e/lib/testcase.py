"""The base class of the end-to-end cases: a scratch directory per case,
the program run inside it, and assertions phrased in what a user sees."""

import os
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from . import fixtures, oracles
from .env import CONFIG
from .run import exit_status, mergepdf

PDF_HEADER = b"%PDF-1.4\r\n%\xe2\xe3\xcf\xd3\r\n"
# The version is the highest of the inputs', never below 1.4.
PDF_HEADER_SHAPE = re.compile(rb"%PDF-(1\.[4-7]|2\.0)\r\n%\xe2\xe3\xcf\xd3\r\n")


def source_pages(name, pages=None):
    """[(fixture or path, page number)] for pages of a source document, all
    of them by default. A fixture name stands for its render twin."""
    if pages is None:
        pages = range(1, fixtures.info(name).pages + 1)
    return [(name, p) for p in pages]


def _reference(src):
    """(path, password) of the document whose render a page must match."""
    if isinstance(src, Path):
        return src, None
    fx = fixtures.info(src)
    if fx.twin:
        return fixtures.get(fx.twin), None
    return fixtures.get(src), fx.password


class E2ETestCase(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        runs = CONFIG.work_dir / "runs"
        runs.mkdir(parents=True, exist_ok=True)
        label = re.sub(r"[^A-Za-z0-9_]+", "_", self.id().split(".", 1)[-1])[:60]
        self.dir = Path(tempfile.mkdtemp(prefix=label + "-", dir=runs))
        if not CONFIG.keep:
            self.addCleanup(shutil.rmtree, self.dir, True)

    # ------------------------------------------------------------ arranging

    def place(self, name, as_name=None):
        """Copies fixture name into the scratch directory; returns the file
        name to pass on the command line."""
        as_name = as_name or name + ".pdf"
        shutil.copyfile(fixtures.get(name), self.dir / as_name)
        return as_name

    def corpus(self, relative, as_name):
        """Copies the corpus file `relative` into the scratch directory as
        as_name, skipping the case when the corpus does not have it."""
        path = CONFIG.corpus_dir / relative
        if not path.is_file():
            self.skipTest("corpus file %s not present" % relative)
        (self.dir / as_name).write_bytes(path.read_bytes())
        return as_name

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        (self.dir / name).write_bytes(data)
        return name

    def path(self, name):
        return self.dir / name

    def merge(self, *args, timeout=60.0, stdin=b""):
        """Runs the program in the scratch directory."""
        return mergepdf(*args, cwd=self.dir, timeout=timeout, stdin=stdin)

    def merged(self, *args, stdin=b""):
        """Runs the program, which must succeed and write a sound PDF to the
        last argument; returns that file's path."""
        res = self.merge(*args, stdin=stdin)
        self.assertRun(res, 0)
        self.assertValidPdf(args[-1])
        return self.path(args[-1])

    # ------------------------------------------------------------ judging

    def assertRun(self, res, code=0, stdout=None, stderr=None):
        """The process ended by itself with code (as a POSIX parent sees it),
        and, when given, its standard output and error are exactly these
        bytes (or match these compiled byte patterns in full)."""
        self.assertFalse(res.timed_out, "hung: " + res.describe())
        self.assertIsNone(res.signal, "crashed: " + res.describe())
        self.assertEqual(res.returncode, exit_status(code),
                         "exit status (code %d) wrong: %s" % (code, res.describe()))
        for what, got, want in (("stdout", res.stdout, stdout), ("stderr", res.stderr, stderr)):
            if want is None:
                continue
            if isinstance(want, re.Pattern):
                self.assertIsNotNone(want.fullmatch(got), "%s %r does not match %r\n%s"
                                     % (what, got, want.pattern, res.describe()))
            else:
                self.assertEqual(got, want, "%s differs: %s" % (what, res.describe()))

    def assertEndsCleanly(self, res):
        """Robustness: an exit code within the time bound, never a signal."""
        self.assertFalse(res.timed_out, "hung: " + res.describe())
        self.assertIsNone(res.signal, "crashed: " + res.describe())

    def assertValidPdf(self, name, shape=True):
        """qpdf finds nothing wrong; with shape, the file also has the
        header, the single classic cross-reference table and the ending
        that this program writes."""
        path = self.path(name) if not isinstance(name, Path) else name
        self.assertTrue(path.is_file(), "%s was not written" % path)
        ok, report = oracles.qpdf_check(path)
        self.assertTrue(ok, report)
        if shape:
            data = path.read_bytes()
            self.assertIsNotNone(PDF_HEADER_SHAPE.match(data), "file header %r" % data[:20])
            self.assertTrue(data.endswith(b"%%EOF\r\n"), "file end: %r" % data[-40:])
            kinds = oracles.xref_kinds(path)
            self.assertLessEqual(kinds, {"uncompressed", "free"},
                                 "cross-reference entries of kinds %s" % kinds)

    def assertPageCount(self, name, count, password=None):
        path = self.path(name) if not isinstance(name, Path) else name
        self.assertEqual(oracles.page_count(path, password), count, "page count of %s" % path)

    def assertPages(self, name, expected, max_bad=oracles.DEFAULT_MAX_BAD, password=None):
        """The output has exactly the expected pages, each rendering as the
        source page: expected is [(fixture name or Path, page number)]."""
        path = self.path(name) if not isinstance(name, Path) else name
        self.assertPageCount(path, len(expected), password)
        if not expected:
            return
        got = oracles.render(path, password=password)
        self.assertEqual(len(got), len(expected), "pages rendered of %s" % path)
        failures = []
        for i, ((src, page), image) in enumerate(zip(expected, got), 1):
            ref_path, password = _reference(src)
            ref = oracles.render_page(ref_path, page, password)
            ok, message = oracles.same_render(image, ref, max_bad=max_bad)
            if not ok:
                failures.append("output page %d should be page %d of %s: %s"
                                % (i, page, src, message))
        self.assertFalse(failures, "\n".join(failures[:20]))

    def assertUnchanged(self, name, data):
        self.assertEqual(self.path(name).read_bytes(), data, "%s was changed" % name)

    def assertFiles(self, *names):
        """The scratch directory holds exactly these files: nothing left
        half-written, no temporary left behind."""
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(names))
