"""--compact judged against the default output of the same run: every page
renders as it does there and qpdf gives the same verdict, the file is PDF
1.5 with object streams and a cross-reference stream, streams without a
filter come out compressed while images keep their filters, identical
streams of several inputs are written once, and pages and annotations are
never joined however alike they are."""

import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfgen  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

TAGGED_DIR = env.CONFIG.corpus_dir.parent / "tagged" if env.CONFIG else None


def objects(path):
    """{number: object} of every object pypdf finds through the
    cross-reference data."""
    import pypdf
    reader = pypdf.PdfReader(str(path))
    numbers = set(reader.xref_objStm)
    for generation in reader.xref.values():
        numbers |= set(generation)
    found = {}
    for number in sorted(numbers):
        obj = reader.get_object(number)
        if obj is not None:
            found[number] = obj
    return reader, found


def streams(path):
    import pypdf
    _, found = objects(path)
    return {n: o for n, o in found.items() if isinstance(o, pypdf.generic.StreamObject)}


class CompactBase(E2ETestCase):
    def both(self, *args):
        """Runs the merge without and with --compact; returns both paths."""
        plain = self.merge("-o", *args, "plain.pdf")
        compact = self.merge("-o", "--compact", *args, "compact.pdf")
        self.assertEqual(compact.returncode, plain.returncode, compact.describe())
        self.assertEqual(compact.stdout, plain.stdout)
        return self.path("plain.pdf"), self.path("compact.pdf")

    def assertSameAsPlain(self, plain, compact, max_bad=oracles.DEFAULT_MAX_BAD):
        self.assertEqual(plain.is_file(), compact.is_file())
        if not plain.is_file():
            return
        plain_ok, plain_report = oracles.qpdf_check(plain)
        compact_ok, compact_report = oracles.qpdf_check(compact)
        self.assertEqual(compact_ok, plain_ok, compact_report + "\n" + plain_report)
        count = oracles.page_count(plain)
        self.assertEqual(oracles.page_count(compact), count)
        if not count:
            return
        failures = []
        for i, (a, b) in enumerate(zip(oracles.render(compact), oracles.render(plain)), 1):
            ok, message = oracles.same_render(a, b, max_bad=max_bad)
            if not ok:
                failures.append("page %d: %s" % (i, message))
        self.assertFalse(failures, "\n".join(failures[:10]))

    def assertCompactShape(self, path):
        data = path.read_bytes()
        # At least 1.5, which object streams need; higher when an input is.
        self.assertRegex(data[:10], rb"^%PDF-(1\.[5-7]|2\.0)\r\n$")
        self.assertTrue(data.endswith(b"%%EOF\r\n"), data[-40:])
        self.assertNotIn(b"\r\ntrailer\r\n", data)
        kinds = oracles.xref_kinds(path)
        self.assertIn("compressed", kinds)


class CompactCorpusTests(CompactBase):
    def test_every_corpus_file_renders_as_the_default_output(self):
        files = env.corpus_files()
        if not files:
            self.skipTest("no corpus at %s" % env.CONFIG.corpus_dir)
        for path in files:
            with self.subTest(path=str(path.relative_to(env.CONFIG.corpus_dir))):
                plain, compact = self.both(str(path))
                self.assertSameAsPlain(plain, compact)
                if compact.is_file():
                    self.assertCompactShape(compact)

    def test_the_tagged_files_and_corpus_files_merged_in_one_run(self):
        tagged = sorted(TAGGED_DIR.glob("*.pdf")) if TAGGED_DIR and TAGGED_DIR.is_dir() else []
        geotopo = env.CONFIG.corpus_dir / "009-pdflatex-geotopo" / "GeoTopo-komprimiert.pdf"
        if not tagged or not geotopo.is_file():
            self.skipTest("no tagged files or no corpus")
        inputs = [str(p) for p in tagged] + ["-r:1-20", str(geotopo)] + [str(p) for p in tagged]
        plain, compact = self.both(*inputs)
        self.assertSameAsPlain(plain, compact)
        self.assertCompactShape(compact)


class CompactShapeTests(CompactBase):
    def test_a_merge_of_fixtures_renders_as_the_default_output(self):
        names = ["numbered3", "links", "filters", "page_tree", "form", "outlines"]
        for name in names:
            self.place(name, name + ".pdf")
        plain, compact = self.both(*[n + ".pdf" for n in names])
        self.assertSameAsPlain(plain, compact)
        self.assertCompactShape(compact)

    def test_identical_streams_of_several_inputs_are_written_once(self):
        for name in ("links", "filters"):
            with self.subTest(name=name):
                self.place(name, "a.pdf")
                self.place(name, "b.pdf")
                self.place(name, "c.pdf")
                self.assertRun(self.merge("-o", "--compact", "a.pdf", "one.pdf"))
                plain, compact = self.both("a.pdf", "b.pdf", "c.pdf")
                self.assertSameAsPlain(plain, compact)
                one = streams(self.path("one.pdf"))
                three = streams(compact)
                self.assertEqual(len(three), len(one))
                self.assertLess(compact.stat().st_size, 1.5 * self.path("one.pdf").stat().st_size)

    def test_pages_and_annotations_are_never_joined(self):
        self.place("links", "a.pdf")
        self.place("links", "b.pdf")
        _, compact = self.both("a.pdf", "b.pdf")
        reader, _ = objects(compact)
        pages = [page.indirect_reference.idnum for page in reader.pages]
        self.assertEqual(len(pages), 4)
        self.assertEqual(len(set(pages)), 4)
        annots = [a.idnum for page in reader.pages for a in page.get("/Annots", [])]
        self.assertEqual(len(annots), 10)
        self.assertEqual(len(set(annots)), len(annots))

    def test_streams_without_a_filter_are_compressed_and_images_keep_theirs(self):
        doc = pdfgen.SimpleDocument()
        # A long plain content stream, and one so short that compression
        # cannot win.
        lines = ["Line %d of a content stream written without a filter" % i for i in range(40)]
        doc.add_page(pdfgen.text_block(lines, size=10), filters=())
        doc.add_page("0 0 m", filters=())
        image = doc.w.add(doc.w.stream(
            bytes(range(256)) * 4, "/Type /XObject /Subtype /Image /Width 32 /Height 32 "
            "/ColorSpace /DeviceGray /BitsPerComponent 8", filters=("ASCIIHexDecode",)))
        doc.add_page("q 100 0 0 100 100 100 cm /Im1 Do Q", filters=(), xobjects={"Im1": image})
        self.write("plain-streams.pdf", doc.finish())
        plain, compact = self.both("plain-streams.pdf")
        self.assertSameAsPlain(plain, compact)
        found = streams(compact)
        filters = sorted(str(s.get("/Filter")) for s in found.values())
        self.assertEqual(filters.count("/ASCIIHexDecode"), 1, filters)
        # (pypdf's ASCIIHex decoder fails on bytes: the image is not read.)
        contents = [s for s in found.values() if s.get("/Subtype") != "/Image"]
        long_ones = [s for s in contents if b"Line 39" in s.get_data()]
        self.assertEqual(len(long_ones), 1)
        self.assertEqual(long_ones[0].get("/Filter"), "/FlateDecode")
        self.assertIn(b"Line 39", zlib.decompress(long_ones[0]._data))
        short = [s for s in contents if s.get_data().strip() == b"0 0 m"]
        self.assertEqual(len(short), 1)
        self.assertIsNone(short[0].get("/Filter"))

    def test_compact_is_a_global_switch(self):
        self.place("numbered3", "a.pdf")
        res = self.merge("a.pdf", "--compact", "a.pdf", "out.pdf")
        self.assertRun(res, 1020, stdout=b"")
        self.assertIn(b"--compact", res.stderr)
        self.assertFiles("a.pdf")


if __name__ == "__main__":
    sys.exit(env.main(needs_corpus=False))
