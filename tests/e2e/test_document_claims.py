"""What the merged file says about itself as a whole: the version in its
header, the catalog entries that speak of one input only, and the dates of
its information dictionary as pypdf reads them."""

import datetime
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, pdfgen  # noqa: E402
from lib.pdfread import _reader  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402


def document(version="1.4", catalog_extra="", info=None):
    doc = pdfgen.SimpleDocument(version)
    doc.add_page(pdfgen.page_marker(1, 1))
    doc.catalog_extra = catalog_extra
    if info:
        doc.set_info(**info)
    return doc.finish()


def header_version(path):
    data = path.read_bytes()
    return data[5:8].decode("latin-1")


class VersionTests(E2ETestCase):
    def test_highest_effective_version_of_the_inputs(self):
        cases = [
            # (header, catalog /Version) of each input -> header written
            ([("1.4", None), ("2.0", None)], "2.0"),
            ([("1.3", None), ("1.2", None)], "1.4"),
            ([("1.4", "/1.7"), ("1.5", None)], "1.7"),
            ([("1.6", "/1.5")], "1.6"),
            ([("1.7", None), ("1.4", "/2.0"), ("1.5", None)], "2.0"),
            # A version no writer makes is no version.
            ([("1.5", "/9.9"), ("1.4", "/1.x")], "1.5"),
        ]
        for n, (inputs, expected) in enumerate(cases):
            with self.subTest(inputs=inputs):
                names = []
                for i, (head, declared) in enumerate(inputs):
                    extra = " /Version %s" % declared if declared else ""
                    names.append(self.write("in%d-%d.pdf" % (n, i), document(head, extra)))
                out = self.merged(*names, "out%d.pdf" % n)
                self.assertEqual(header_version(out), expected)
                # The header says it; a catalog /Version would say it twice,
                # or say less.
                root = _reader(out).trailer["/Root"]
                self.assertNotIn("/Version", root)
                self.assertPageCount(out, len(inputs))

    def test_a_skipped_input_does_not_raise_the_version(self):
        a = self.write("a.pdf", document("1.4"))
        self.write("broken.pdf", b"%PDF-2.0\nnothing here\n")
        res = self.merge(a, "broken.pdf", "out.pdf")
        self.assertEndsCleanly(res)
        self.assertValidPdf("out.pdf")
        self.assertEqual(header_version(self.path("out.pdf")), "1.4")


class OneInputEntryTests(E2ETestCase):
    ENTRIES = (" /NeedsRendering true /Perms << /DocMDP 99 0 R >>"
               " /Legal << /JavaScriptActions 1 >>")

    def test_entries_of_one_input(self):
        a = self.write("a.pdf", document(catalog_extra=self.ENTRIES))
        b = self.write("b.pdf", document())
        for n, (inputs, kept) in enumerate((
                # Alone, its form still is the whole document; permissions
                # and attestations never hold for rewritten bytes.
                ([a], {"/NeedsRendering"}),
                ([a, b], set()),
                ([b, a], set()),
                ([a, a], set()))):
            with self.subTest(inputs=inputs):
                out = self.merged(*inputs, "out%d.pdf" % n)
                root = _reader(out).trailer["/Root"]
                found = {k for k in ("/NeedsRendering", "/Perms", "/Legal") if k in root}
                self.assertEqual(found, kept)


class DateTests(E2ETestCase):
    def test_own_creation_date_reads_as_now(self):
        a = self.write("a.pdf", document())
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        out = self.merged("-c", "/Author=Accounts", a, "out.pdf")
        after = datetime.datetime.now(datetime.timezone.utc)
        created = _reader(out).metadata.creation_date
        self.assertIsNotNone(created.tzinfo, "the date names its offset from UTC")
        self.assertLessEqual(before, created)
        self.assertLessEqual(created, after)

    def test_given_creation_date_is_kept(self):
        a = self.write("a.pdf", document())
        out = self.merged("-c", "/CreationDate=D:19991231235959-05'00'", a, "out.pdf")
        meta = _reader(out).metadata
        self.assertEqual(meta["/CreationDate"], "D:19991231235959-05'00'")


if __name__ == "__main__":
    sys.exit(env.main())
