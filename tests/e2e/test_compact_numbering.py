"""--compact numbers the objects inside object streams and the objects in
the file apart, so that the cross-reference stream lists them in runs of
one type, and a stream named before it is written takes its file number
through the references that still stand open. A compact output of mixed
inputs (a Ghostscript file with outlines, a qpdf file with object
streams, a document of many pages each with its own content stream and
font) reads back in qpdf, pypdf and poppler, renders as the default
output, and merges again."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfgen  # noqa: E402
from lib.oracles import _tool  # noqa: E402
from test_compact import CompactBase, objects  # noqa: E402

PAGES = 400


def many_pages():
    """PAGES pages, each with a content stream, a font and a font file of
    its own: more numbers than one block holds, of both kinds."""
    w = pdfgen.PdfWriter()
    catalog, root = w.reserve(), w.reserve()
    kids = []
    for i in range(PAGES):
        page = w.reserve()
        font_file = w.add(w.stream("font program %d" % i, "/Length1 %d" % (15 + len(str(i)))))
        descriptor = w.add("<< /Type /FontDescriptor /FontName /F%d /Flags 32 "
                           "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 718 /Descent -207 "
                           "/CapHeight 718 /StemV 88 /FontFile %d 0 R >>" % (i, font_file))
        font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 "
                     "/LastChar 32 /Widths [%d] /FontDescriptor %d 0 R >>" % (250 + i, descriptor))
        content = w.add(w.stream(pdfgen.text_block(["page %d of %d" % (i + 1, PAGES)]),
                                 filters=("FlateDecode",)))
        w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 300 200] /Contents %d 0 R "
              "/Resources << /Font << /F1 %d 0 R >> >> >>" % (root, content, font))
        kids.append(page)
    w.set(root, "<< /Type /Pages /Kids [%s] /Count %d >>"
          % (" ".join("%d 0 R" % k for k in kids), PAGES))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R >>" % root)
    return w.build(catalog)


def xref_runs(path):
    """Runs of one kind ("uncompressed", "compressed") in the order of the
    numbers qpdf lists, and how many objects each kind has."""
    code, text = _tool(["qpdf", "--show-xref", str(path)])
    kinds = re.findall(r"^\d+/\d+: (\w+)", text, re.M)
    runs = sum(1 for i, kind in enumerate(kinds) if i == 0 or kind != kinds[i - 1])
    return runs, {kind: kinds.count(kind) for kind in set(kinds)}


class CompactNumberingTests(CompactBase):
    def test_a_mixed_compact_output_reads_back_in_qpdf_pypdf_and_poppler(self):
        self.write("many.pdf", many_pages())
        inputs = [str(fixtures.get("outlines")), str(fixtures.get("xref_stream10")),
                  str(fixtures.get("filters")), "many.pdf"]
        plain, compact = self.both(*inputs)
        self.assertCompactShape(compact)
        ok, report = oracles.qpdf_check(compact)
        self.assertTrue(ok, report)
        pages = oracles.page_count(plain)
        self.assertEqual(oracles.page_count(compact), pages)
        # The fixtures' pages and some of the many, against the default output.
        for first, last in ((1, 16), (pages - 3, pages)):
            for i, (a, b) in enumerate(zip(oracles.render(compact, first, last),
                                           oracles.render(plain, first, last)), first):
                same, message = oracles.same_render(a, b)
                self.assertTrue(same, "page %d: %s" % (i, message))

        runs, counts = xref_runs(compact)
        self.assertGreaterEqual(counts.get("uncompressed", 0), 2 * PAGES)
        self.assertGreaterEqual(counts.get("compressed", 0), 3 * PAGES)
        # Numbered in the order of the copy the kinds would change with
        # nearly every object; apart, a few runs per block remain.
        self.assertLess(runs, 20, counts)

        import pypdf
        reader, found = objects(compact)
        self.assertEqual(len(reader.pages), pages)
        texts = set()
        for page in reader.pages[-PAGES:]:
            data = page.get_contents().get_data()
            texts.add(data)
            font = page["/Resources"]["/Font"]["/F1"].get_object()
            program = font["/FontDescriptor"]["/FontFile"].get_object()
            self.assertIsInstance(program, pypdf.generic.StreamObject)
            self.assertTrue(program.get_data().startswith(b"font program "))
        self.assertEqual(len(texts), PAGES)

    def test_a_compact_output_merges_again(self):
        self.write("many.pdf", many_pages())
        res = self.merge("-o", "--compact", "many.pdf", str(fixtures.get("xref_stream")),
                         "first.pdf")
        self.assertRun(res, 0)
        first = self.path("first.pdf")
        for args in ((), ("--compact",)):
            with self.subTest(args=args):
                self.assertRun(self.merge("-o", *args, str(first), str(first), "again.pdf"), 0)
                out = self.path("again.pdf")
                ok, report = oracles.qpdf_check(out)
                self.assertTrue(ok, report)
                self.assertEqual(oracles.page_count(out), 2 * oracles.page_count(first))


if __name__ == "__main__":
    sys.exit(env.main(needs_corpus=False))
