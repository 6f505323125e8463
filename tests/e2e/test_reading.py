#!/usr/bin/python3
"""Inputs that other readers open: damaged copies of real documents, whose
cross-reference is rebuilt from a scan of the file, and sound layouts that
are rare in practice. Every such input merges like a sound one (its progress
line, exit code 0, nothing on standard error) and its pages render as the
undamaged source renders. MERGEPDF_DEBUG=1 shows the diagnostic log."""

import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from lib import env, fixtures, oracles  # noqa: E402
from lib.env import CONFIG  # noqa: E402
from lib.run import run  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402


def progress(name):
    return name.encode() + b"..\n"


def header_end(data):
    """The end of the header line and of the binary comment after it."""
    at = data.index(b"\n") + 1
    if data[at:at + 1] == b"%":
        at = data.index(b"\n", at) + 1
    return at


# Each damage takes the bytes of a document and returns a damaged copy; all
# of them lose what a reader needs to open the file the usual way.
def truncated_tail(data):
    return data[:data.rindex(b"endobj") + len(b"endobj\n")]


def startxref_nowhere(data):
    at = data.rindex(b"startxref")
    return data[:at] + b"startxref\n987654321\n%%EOF\n"


def startxref_into_an_object(data):
    at = data.rindex(b"startxref")
    return data[:at] + b"startxref\n%d\n%%%%EOF\n" % (header_end(data) + 3)


def shifted_offsets(data):
    at = header_end(data)
    return data[:at] + b"% bytes inserted by a careless editor\n" * 3 + data[at:]


def lost_trailer(data):
    at = data.rindex(b"trailer")
    return data[:at] + data[data.index(b"startxref", at):]


def broken_xref_stream(data):
    """The cross-reference stream's data overwritten with noise."""
    at = data.index(b"/XRef")
    start = data.index(b"stream", at) + len(b"stream\n")
    end = data.index(b"endstream", start)
    noise = bytes((i * 37 + 11) & 0xFF for i in range(end - start))
    return data[:start] + noise + data[end:]


CLASSIC_DAMAGES = [truncated_tail, startxref_nowhere, startxref_into_an_object,
                   shifted_offsets, lost_trailer]
STREAM_DAMAGES = [truncated_tail, startxref_nowhere, shifted_offsets, broken_xref_stream]


class DamagedInputTests(E2ETestCase):
    """Damaged copies of fixtures made by real producers."""

    def check_damaged(self, source, damages, pages):
        data = Path(source).read_bytes()
        for damage in damages:
            with self.subTest(damage.__name__):
                name = self.write("d.pdf", damage(data))
                res = self.merge("-o", name, "out.pdf")
                self.assertRun(res, 0, stdout=progress(name), stderr=b"")
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", pages)

    def test_classic_table(self):
        self.check_damaged(fixtures.get("numbered10"), CLASSIC_DAMAGES,
                           source_pages("numbered10"))

    def test_incremental_update(self):
        # Cut behind its last object, the update loses its table, and the
        # older revision, which is whole, opens as it is (as with qpdf).
        damages = [d for d in CLASSIC_DAMAGES if d is not truncated_tail]
        self.check_damaged(fixtures.get("incremental"), damages, source_pages("incremental"))

    def test_xref_stream_and_object_streams(self):
        self.check_damaged(fixtures.get("xref_stream10"), STREAM_DAMAGES,
                           source_pages("xref_stream10"))

    def test_corpus_documents(self):
        corpus = CONFIG.corpus_dir
        files = sorted(corpus.rglob("*.pdf")) if corpus.is_dir() else []
        if not files:
            self.skipTest("corpus not present at %s" % corpus)
        for path in files[:8]:
            data = path.read_bytes()
            if b"/Encrypt" in data or oracles.page_count(path) == 0:
                continue
            damages = STREAM_DAMAGES if b"/XRef" in data else CLASSIC_DAMAGES
            with self.subTest(path.name):
                pages = [(path, p) for p in range(1, oracles.page_count(path) + 1)]
                self.check_damaged(path, damages, pages)

    def test_garbage_without_objects_fails_as_before(self):
        name = self.write("g.pdf", b"%PDF-1.4\n" + bytes(range(256)) * 4000)
        res = self.merge("-o", name, "out.pdf")
        self.assertRun(res, 1001 & 0xFF, stdout=b"", stderr=b"g.pdf not found, skipped\n")


class DebugLogTests(E2ETestCase):
    """MERGEPDF_DEBUG=1 sends the diagnostic log to standard error."""

    def run_with(self, value, *args):
        environment = dict(os.environ)
        environment.pop("MERGEPDF_DEBUG", None)
        if value is not None:
            environment["MERGEPDF_DEBUG"] = value
        return run([CONFIG.binary, *args], cwd=self.dir, env=environment)

    def test_rebuilt_input_is_reported(self):
        data = startxref_nowhere(fixtures.get("numbered3").read_bytes())
        name = self.write("d.pdf", data)
        res = self.run_with("1", "-o", name, "out.pdf")
        self.assertEqual(res.returncode, 0, res.describe())
        self.assertEqual(res.stdout, progress(name))
        self.assertIn(b"expect 'xref'\n", res.stderr)
        self.assertRegex(res.stderr, rb"cross-reference rebuilt from \d+ objects found \(d.pdf\)\n")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_skipped_input_tells_why(self):
        name = self.write("n.pdf", b"not a document at all\n")
        res = self.run_with("1", "-o", name, "out.pdf")
        self.assertEqual(res.stderr, b"skipped input (not a PDF): n.pdf\nn.pdf not found, skipped\n"
                         b"no input gave a page: out.pdf is not written\n")
        name = self.write("s.pdf", b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")
        res = self.run_with("1", "-o", name, "out.pdf")
        # No table, and a catalog without pages: even rebuilt it is no
        # document to copy from.
        self.assertIn(b"error scanning xref position (s.pdf)\n", res.stderr)
        self.assertIn(b"pages root not found\n", res.stderr)
        self.assertTrue(res.stderr.endswith(b"skipped input (unreadable): s.pdf\n"
                                            b"s.pdf not found, skipped\n"
                                            b"no input gave a page: out.pdf is not written\n"),
                        res.describe())

    def test_without_it_nothing_changes(self):
        data = startxref_nowhere(fixtures.get("numbered3").read_bytes())
        name = self.write("d.pdf", data)
        for value in (None, "", "0"):
            with self.subTest(repr(value)):
                res = self.run_with(value, "-o", name, "out.pdf")
                self.assertRun(res, 0, stdout=progress(name), stderr=b"")


class CopyFailureMessageTests(E2ETestCase):
    """A copy that fails without a system error says what failed."""

    def test_messages(self):
        doc = fixtures.get("numbered3").read_bytes()
        empty = (b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                 b"2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n")
        cases = [
            (["-r:20", self.write("a.pdf", doc)], b"Error: the document has no page 20\n",
             1005),
            ([self.write("e.pdf", empty)], b"Error: the document has no pages\n", 1005),
        ]
        for args, first_line, code in cases:
            with self.subTest(args[-1]):
                res = self.merge("-o", *args, "out.pdf")
                self.assertEqual(res.returncode, 1009 & 0xFF, res.describe())
                self.assertEqual(res.stderr,
                                 first_line + b"Error copying file, error=%d\n" % code)
                self.assertNotIn(b"Success", res.stderr)
                # Its only input failed: no output is written.
                self.assertFalse(self.path("out.pdf").exists())


if __name__ == "__main__":
    sys.exit(env.main())
