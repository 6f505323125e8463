"""Real documents from many producers (the shared corpus), protected and
damaged ones among them.

Every file makes the program end with an exit code within the time bound.
What a file must give beyond that follows from what qpdf makes of it:
- readable with the empty password and undamaged: merges alone, paired and
  all together into outputs qpdf accepts, every page rendering as before;
- needing a password (or copying forbidden by its owner): skipped with the
  protected-input line;
- damaged: whatever the program makes of it, a written output is sound.
"""

import sys
import unittest
from functools import lru_cache
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

TIME_BOUND = 60.0

# Files whose expected outcome differs from what the rule above gives, with
# the reason: relative path -> (kind, reason).
OVERRIDES = {}

# Pixels a page of a file may differ by when a difference is understood
# (the render comparison's default allows a dozen): relative path -> count.
RENDER_ALLOWANCE = {}


@lru_cache(maxsize=None)
def classify(path):
    """"good", "protected" or "damaged"."""
    rel = str(path.relative_to(env.CONFIG.corpus_dir))
    if rel in OVERRIDES:
        return OVERRIDES[rel][0]
    code, text = oracles.encryption(path)
    if "invalid password" in text or "Incorrect password" in text:
        return "protected"
    if "not allowed" in text and "extract for any purpose: not allowed" in text \
            and "Supplied password is owner password" not in text:
        return "protected"
    ok, report = oracles.qpdf_check(path)
    if not ok and ("damaged" in report or "reconstruct" in report or "exit 2" in report):
        return "damaged"
    if oracles.page_count(path) is None:
        return "damaged"
    return "good"


def corpus(kind=None):
    return [p for p in env.corpus_files() if kind is None or classify(p) == kind]


def pages_of(path):
    return [(path, n) for n in range(1, oracles.page_count(path) + 1)]


def allowance(*paths):
    return max(RENDER_ALLOWANCE.get(str(p.relative_to(env.CONFIG.corpus_dir)),
                                    oracles.DEFAULT_MAX_BAD) for p in paths)


class CorpusBase(E2ETestCase):
    def merge_files(self, *paths, out="out.pdf"):
        return self.merge("-o", *[str(p) for p in paths], out, timeout=TIME_BOUND)

    def assertSoundIfWritten(self, name="out.pdf"):
        if self.path(name).exists():
            self.assertValidPdf(name, shape=False)


class CorpusAloneTests(CorpusBase):
    def test_every_file_ends_with_an_exit_code(self):
        for path in corpus():
            with self.subTest(str(path.relative_to(env.CONFIG.corpus_dir))):
                res = self.merge_files(path)
                self.assertEndsCleanly(res)
                self.assertIn(res.returncode, (0, 1001 & 0xFF, 1009 & 0xFF), res.describe())
                self.assertSoundIfWritten()

    def test_good_files_merge_alone(self):
        for path in corpus("good"):
            with self.subTest(str(path.relative_to(env.CONFIG.corpus_dir))):
                res = self.merge_files(path)
                self.assertRun(res, 0, stdout=str(path).encode() + b"..\n")
                self.assertValidPdf("out.pdf", shape=False)
                self.assertPages("out.pdf", pages_of(path), max_bad=allowance(path))

    def test_protected_files_are_skipped(self):
        for path in corpus("protected"):
            with self.subTest(str(path.relative_to(env.CONFIG.corpus_dir))):
                res = self.merge_files(path)
                self.assertRun(res, 0, stdout=str(path).encode()
                               + b" protected and password is wrong. Skipping. \n")
                # Its only input gave no page: no output is written.
                self.assertFalse(self.path("out.pdf").exists())


class CorpusPairedTests(CorpusBase):
    def test_good_files_merge_in_pairs(self):
        good = corpus("good")
        for i, first in enumerate(good):
            second = good[(i + 1) % len(good)]
            label = "%s + %s" % (first.relative_to(env.CONFIG.corpus_dir),
                                 second.relative_to(env.CONFIG.corpus_dir))
            with self.subTest(label):
                res = self.merge_files(first, second)
                self.assertRun(res, 0)
                self.assertValidPdf("out.pdf", shape=False)
                self.assertPages("out.pdf", pages_of(first) + pages_of(second),
                                 max_bad=allowance(first, second))

    def test_bad_files_do_not_spoil_a_good_one(self):
        good = corpus("good")
        if not good:
            self.skipTest("no readable corpus file")
        partner = good[0]
        for path in corpus("protected") + corpus("damaged"):
            with self.subTest(str(path.relative_to(env.CONFIG.corpus_dir))):
                res = self.merge_files(path, partner)
                self.assertEndsCleanly(res)
                self.assertTrue(res.stdout.endswith(str(partner).encode() + b"..\n"),
                                res.describe())
                self.assertValidPdf("out.pdf", shape=False)
                count = oracles.page_count(self.path("out.pdf"))
                want = pages_of(partner)
                self.assertGreaterEqual(count, len(want))
                tail = oracles.render(self.path("out.pdf"), first=count - len(want) + 1,
                                      last=count)
                for image, (src, page) in zip(tail, want):
                    ok, message = oracles.same_render(image, oracles.render_page(src, page),
                                                      max_bad=allowance(src))
                    self.assertTrue(ok, message)


class CorpusTogetherTests(CorpusBase):
    def test_all_good_files_in_one_run(self):
        good = corpus("good")
        if not good:
            self.skipTest("no readable corpus file")
        res = self.merge_files(*good)
        self.assertRun(res, 0)
        self.assertValidPdf("out.pdf", shape=False)
        self.assertPages("out.pdf", [p for path in good for p in pages_of(path)],
                         max_bad=allowance(*good))

    def test_every_file_in_one_run(self):
        res = self.merge_files(*corpus())
        self.assertEndsCleanly(res)
        self.assertSoundIfWritten()
        good_pages = sum(len(pages_of(p)) for p in corpus("good"))
        self.assertGreaterEqual(oracles.page_count(self.path("out.pdf")), good_pages)


class CorpusClassificationTests(unittest.TestCase):
    """Shows how the corpus divides; fails only if no file is readable."""

    def test_classification(self):
        kinds = {}
        for path in corpus():
            kinds.setdefault(classify(path), []).append(
                str(path.relative_to(env.CONFIG.corpus_dir)))
        for kind, names in sorted(kinds.items()):
            print("%s (%d): %s" % (kind, len(names), ", ".join(names)))
        self.assertTrue(kinds.get("good"))


if __name__ == "__main__":
    sys.exit(env.main(needs_corpus=True))
