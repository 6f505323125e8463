"""--compact on forms: the form merge keeps its fonts apart from the
ordinary copy and writes them at the end, yet ten copies of one form file
hold each font once, like one copy, and so the appearance streams and
pages that name those fonts are written once as well. Fonts of the same
name that differ stay apart. Every output renders as the default output
and pypdf reads the same fields."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, pdfgen, pdfread  # noqa: E402
from test_compact import CompactBase, objects, streams  # noqa: E402

# Helvetica's widths from space to tilde.
HELVETICA = [278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
             556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
             1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
             667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
             333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
             556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 278, 334, 584]


def form_pdf(widths=HELVETICA, fields=("name", "street", "city")):
    """One page with text fields whose appearances, like the page, draw
    with a font that has /Widths (the kind the form merge takes apart)."""
    w = pdfgen.PdfWriter()
    catalog, root, page = w.reserve(), w.reserve(), w.reserve()
    descriptor = w.add("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 "
                       "/FontBBox [-166 -225 1000 931] /ItalicAngle 0 /Ascent 718 "
                       "/Descent -207 /CapHeight 718 /StemV 88 >>")
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 "
                 "/LastChar 126 /Widths [%s] /FontDescriptor %d 0 R "
                 "/Encoding /WinAnsiEncoding >>" % (" ".join(map(str, widths)), descriptor))
    widgets = []
    for i, name in enumerate(fields):
        y = 600 - 40 * i
        value = "%s value" % name
        ap = w.add(w.stream("/Tx BMC BT /Helv 12 Tf 2 5 Td %s Tj ET EMC\n"
                            % pdfgen.pdf_string(value),
                            "/Type /XObject /Subtype /Form /BBox [0 0 200 20] "
                            "/Resources << /Font << /Helv %d 0 R >> >>" % font))
        widgets.append(w.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T %s /V %s "
                             "/Rect [150 %d 350 %d] /P %d 0 R /F 4 /DA (/Helv 12 Tf 0 g) "
                             "/AP << /N %d 0 R >> >>"
                             % (pdfgen.pdf_string(name), pdfgen.pdf_string(value), y, y + 20,
                                page, ap)))
    content = w.add(w.stream(pdfgen.text_block(list(fields), y=605, leading=40)
                             .replace("/F1", "/Helv"), filters=("FlateDecode",)))
    refs = " ".join("%d 0 R" % n for n in widgets)
    w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
          "/Resources << /Font << /Helv %d 0 R >> >> /Annots [%s] >>"
          % (root, content, font, refs))
    w.set(root, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    form = w.add("<< /Fields [%s] /DR << /Font << /Helv %d 0 R >> >> /DA (/Helv 0 Tf 0 g) >>"
                 % (refs, font))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R /AcroForm %d 0 R >>" % (root, form))
    return w.build(catalog)


def fonts(path):
    _, found = objects(path)
    return [o for o in found.values() if hasattr(o, "get") and o.get("/Type") == "/Font"]


class CompactFormFontTests(CompactBase):
    def test_ten_copies_of_a_form_hold_each_font_and_figure_once(self):
        data = form_pdf()
        names = []
        for i in range(10):
            names.append("copy%d.pdf" % i)
            self.write(names[-1], data)
        self.assertRun(self.merge("-o", "--compact", names[0], "one.pdf"))
        plain, compact = self.both(*names)
        self.assertSameAsPlain(plain, compact)
        self.assertCompactShape(compact)
        one = self.path("one.pdf")
        self.assertEqual(len(fonts(plain)), 10)
        self.assertEqual(len(fonts(compact)), len(fonts(one)))
        # The appearance streams and the page content name the pooled font:
        # they are shared only once the font is.
        self.assertEqual(len(streams(compact)), len(streams(one)))
        self.assertEqual(pdfread.field_names(compact), pdfread.field_names(plain))
        self.assertEqual(pdfread.field_values(compact), pdfread.field_values(plain))

    def test_fonts_of_one_name_with_other_widths_stay_apart(self):
        narrow = [w * 9 // 10 for w in HELVETICA]
        cases = [("same widths", [HELVETICA, HELVETICA], 1),
                 ("other widths", [HELVETICA, narrow], 2),
                 ("other, then the first again", [HELVETICA, narrow, HELVETICA], 2)]
        for label, tables, written in cases:
            with self.subTest(label):
                names = []
                for i, widths in enumerate(tables):
                    names.append("%d.pdf" % i)
                    self.write(names[-1], form_pdf(widths, fields=("f%d" % i,)))
                plain, compact = self.both(*names)
                self.assertSameAsPlain(plain, compact)
                self.assertEqual(len(fonts(plain)), len(tables))
                self.assertEqual(len(fonts(compact)), written)
                self.assertEqual(pdfread.field_names(compact), pdfread.field_names(plain))


if __name__ == "__main__":
    sys.exit(env.main(needs_corpus=False))
