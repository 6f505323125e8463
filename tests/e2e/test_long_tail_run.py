#!/usr/bin/python3
"""The run's long tail: a run whose named inputs all fail leaves the output
as it was, the debug log names why each input was skipped, -xann removes
text notes given directly in /Annots, and a range leaves out the bookmarks
of the pages it does not copy."""

import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from lib import env, fixtures, oracles, pdfread  # noqa: E402
from lib.env import CONFIG  # noqa: E402
from lib.run import run  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402

ANNOTATED = "024-annotations/annotated_pdf.pdf"
GEOTOPO = "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf"
NO_PAGES = (b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            b"2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n")


def not_found(name):
    return name.encode() + b" not found, skipped\n"


def protected_skipped(name):
    return name.encode() + b" protected and password is wrong. Skipping. \n"


class LongTailCase(E2ETestCase):
    def run_logged(self, *args):
        environment = dict(os.environ)
        environment["MERGEPDF_DEBUG"] = "1"
        return run([CONFIG.binary, *args], cwd=self.dir, env=environment)

    def missing_kinds(self):
        """Inputs that do not open, each with the reason the log gives."""
        os.mkdir(self.path("dir.pdf"))
        self.write("empty.pdf", b"")
        self.write("text.pdf", b"just some words\n")
        self.write("locked.pdf", b"%PDF-1.4\n")
        os.chmod(self.path("locked.pdf"), 0)
        cases = [("missing.pdf", "missing"), ("dir.pdf", "a directory"), ("empty.pdf", "empty"),
                 ("text.pdf", "not a PDF")]
        # Root reads every file whatever its mode.
        if not os.access(self.path("locked.pdf"), os.R_OK):
            cases.append(("locked.pdf", "unreadable"))
        return cases


class FailedRunOutputTests(LongTailCase):
    """Named inputs that all fail leave an existing output as it was."""

    def test_every_input_failing_leaves_the_output(self):
        self.place("numbered3", "out.pdf")
        before = self.path("out.pdf").read_bytes()
        refused = self.place("user_password", "locked.pdf")
        self.write("none.pdf", NO_PAGES)
        cases = [
            (["missing.pdf"], 1001, b"", not_found("missing.pdf")),
            (["missing.pdf", "-r:20", self.place("numbered3", "a.pdf")], 1009, b"a.pdf..\n",
             not_found("missing.pdf") + b"Error: the document has no page 20\n"
             b"Error copying file, error=1005\n"),
            (["none.pdf"], 1009, b"none.pdf..\n",
             b"Error: the document has no pages\nError copying file, error=1005\n"),
            # The exit code stays what it was: 0 for a refused input.
            ([refused], 0, protected_skipped(refused), b""),
        ]
        for args, code, stdout, stderr in cases:
            with self.subTest(args):
                res = self.merge("-o", *args, "out.pdf")
                self.assertRun(res, code, stdout=stdout, stderr=stderr)
                self.assertUnchanged("out.pdf", before)
                self.assertFiles(*sorted(set(os.listdir(self.dir)) - {"out.pdf"}), "out.pdf")
        res = self.merge("missing.pdf", "new.pdf")
        self.assertRun(res, 1001)
        self.assertFalse(self.path("new.pdf").exists())

    def test_one_input_giving_pages_still_writes(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("-o", "missing.pdf", a, "out.pdf")
        self.assertRun(res, 1001, stdout=a.encode() + b"..\n", stderr=not_found("missing.pdf"))
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_no_input_at_all_writes_an_empty_document(self):
        res = self.merge("-o", "out.pdf")
        self.assertRun(res, 0, stdout=b"", stderr=b"")
        self.assertTrue(self.path("out.pdf").is_file())
        self.assertIn(b"/Count 0", self.path("out.pdf").read_bytes())


class SkipReasonTests(LongTailCase):
    """The printed lines stay; the debug log says why."""

    def test_inputs_that_do_not_open(self):
        a = self.place("numbered3", "a.pdf")
        for name, reason in self.missing_kinds():
            with self.subTest(name):
                res = self.run_logged("-o", name, a, "out.pdf")
                self.assertEqual(res.returncode, 1001 & 0xFF, res.describe())
                self.assertIn(b"skipped input (%s): %s\n%s" % (reason.encode(), name.encode(),
                                                               not_found(name)), res.stderr)
                # Without the log, only the line callers read.
                res = self.merge("-o", name, a, "out.pdf")
                self.assertRun(res, 1001, stderr=not_found(name))

    def test_refused_encrypted_inputs(self):
        a = self.place("numbered3", "a.pdf")
        for fixture, reason in [("copy_forbidden", b"copying forbidden: by its permissions"),
                                ("aes256_copy_forbidden", b"copying forbidden: by its permissions"),
                                ("user_password", b"a password needed"),
                                ("aes128_user_password", b"a password needed")]:
            with self.subTest(fixture):
                e = self.place(fixture, "e.pdf")
                res = self.run_logged("-o", e, a, "out.pdf")
                self.assertEqual(res.returncode, 0, res.describe())
                self.assertEqual(res.stdout, protected_skipped(e) + a.encode() + b"..\n")
                lines = [line for line in res.stderr.splitlines() if b"skipped input" in line]
                self.assertEqual(len(lines), 1, res.describe())
                self.assertTrue(lines[0].startswith(b"skipped input (" + reason), lines[0])
                self.assertTrue(lines[0].endswith(b": e.pdf"), lines[0])

    def test_input_without_pages(self):
        self.write("none.pdf", NO_PAGES)
        res = self.run_logged("-o", "none.pdf", "out.pdf")
        self.assertIn(b"skipped input (no pages): none.pdf\n", res.stderr)
        self.assertIn(b"no input gave a page: out.pdf is not written\n", res.stderr)


class DirectNoteTests(LongTailCase):
    """-xann removes text notes whether /Annots refers to them or holds
    them directly."""

    DIRECT = (b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
              b"2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
              b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots ["
              b"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (direct) >> 4 0 R "
              b"<< /Type /Annot /Subtype /Square /Rect [20 20 40 40] /Contents (square) >> "
              b"5 0 R] >>\nendobj\n"
              b"4 0 obj\n<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (kept) "
              b">>\nendobj\n"
              b"5 0 obj\n<< /Type /Annot /Subtype /Link /Rect [50 50 60 60] "
              b"/A << /S /URI /URI (http://example.org/) >> >>\nendobj\n")

    def kinds(self, name):
        return [(a["subtype"], a["contents"]) for a in pdfread.annotations(self.path(name))[0]]

    def test_direct_and_referenced_notes(self):
        name = self.write("d.pdf", self.DIRECT)
        self.merged("-o", name, "keep.pdf")
        self.assertEqual(self.kinds("keep.pdf"), [("/Text", "direct"), ("/Text", "kept"),
                                                  ("/Square", "square"), ("/Link", None)])
        self.merged("-o", "-xann", name, "out.pdf")
        self.assertEqual(self.kinds("out.pdf"), [("/Square", "square"), ("/Link", None)])

    def test_corpus_note(self):
        name = self.corpus(ANNOTATED, "annotated.pdf")
        self.merged("-o", name, "keep.pdf")
        self.assertIn("/Text", [kind for kind, _ in self.kinds("keep.pdf")])
        res = self.run_logged("-o", "-xann", name, "out.pdf")
        self.assertEqual(res.returncode, 0, res.describe())
        self.assertNotIn(b"reference to annotation object expected", res.stderr)
        self.assertValidPdf("out.pdf")
        kinds = [kind for kind, _ in self.kinds("out.pdf")]
        self.assertNotIn("/Text", kinds)
        self.assertEqual(sorted(kinds), ["/Highlight", "/Ink"])


class RangeOutlineTests(LongTailCase):
    """A range keeps the bookmarks that lead to the pages it copies."""

    def outline(self, *args):
        out = self.merged("-o", *args, "out.pdf")
        return pdfread.outline(out)

    def test_geotopo_ranges(self):
        name = self.corpus(GEOTOPO, "geo.pdf")
        whole = self.outline(name)
        self.assertEqual(len(whole), 36)
        # None of the input's items leads into pages 2 to 5: only the
        # input's bookmark with its page bookmarks is left.
        items = self.outline("-r:2-5", name)
        self.assertEqual([title for _, title, _ in items],
                         [whole[0][1], "page 2", "page 3", "page 4", "page 5"])
        self.assertTrue(all(page is not None and 0 <= page < 4 for _, _, page in items), items)
        # Pages 10 to 30: chapter 1 starts before them but sections of it
        # are inside: it stays and leads where its first one left leads.
        items = self.outline("-r:10-30", name)
        self.assertTrue(all(page is not None and 0 <= page < 21 for _, _, page in items), items)
        titles = [title for _, title, _ in items]
        self.assertIn(whole[1][1], titles)
        self.assertNotIn(whole[2][1], titles)  # 1.1 lies on page 6
        chapter, first_section = items[1], items[2]
        self.assertEqual((chapter[0], first_section[0]), (1, 2))
        self.assertEqual(chapter[2], first_section[2])
        for args in (["-r:2-"], ["-r:1-117"], ["-r:6-"], []):
            with self.subTest(args):
                self.assertEqual(len(self.outline(*args, name)), 36)

    def test_counts_and_links_stay_whole(self):
        name = self.corpus(GEOTOPO, "geo.pdf")
        out = self.merged("-o", "-r:40-80", name, "out.pdf")
        ok, report = oracles.qpdf_check(out)
        self.assertTrue(ok, report)
        import pypdf
        reader = pypdf.PdfReader(str(out))

        def level(parent):
            item, before, shown = parent.raw_get("/First") if "/First" in parent else None, None, 0
            while item is not None:
                node = item.get_object()
                self.assertEqual(node.raw_get("/Prev").idnum if "/Prev" in node else None, before)
                shown += 1 + (level(node) if node.get("/Count", 0) > 0 else 0)
                if "/First" in node:
                    self.assertEqual(abs(node["/Count"]), level(node) if node["/Count"] < 0
                                     else abs(node["/Count"]))
                before = item.idnum
                item = node.raw_get("/Next") if "/Next" in node else None
            if "/First" in parent:
                self.assertEqual(parent.raw_get("/Last").idnum, before)
            return shown

        level(reader.trailer["/Root"]["/Outlines"])


if __name__ == "__main__":
    sys.exit(env.main())
