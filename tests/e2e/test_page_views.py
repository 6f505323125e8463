"""Every output page shows what its source page showed: two-up halves that
render as their pages do alone (rotated, cropped, off the origin, of
different sizes), the second page's annotations and the destinations that
lead to it on the combined page, and stored fonts that keep the names
viewers find them by."""

import subprocess
import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles, pdfgen, pdfread  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402
from test_document_parts import LAYERS_C, layered, layers  # noqa: E402

# At 72 dpi a point is a pixel, so the halves of a render are cut exactly.
DPI = 72


def marked_content(box, n):
    """Content that shows which way up a page is and where its visible area
    ends: the whole media box black (it must never show), the visible box
    light, a bar along its top-left, a block at its lower right and the
    page number."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    return ("0 g -2000 -2000 4000 4000 re f\n"
            "0.9 g %d %d %d %d re f\n"
            "0.2 g %d %d %d 30 re f\n"
            "0.5 g %d %d 50 50 re f\n"
            "0 g BT /F1 48 Tf %d %d Td (P%d) Tj ET\n"
            % (x0, y0, w, h, x0 + 10, y1 - 45, w // 2, x1 - 70, y0 + 15, x0 + 30, y0 + h // 2, n))


# (media box, crop box or None, /Rotate or None) of the pages of the
# views fixture; pages 7 and 8 take their rotation and crop box from the
# page-tree node above them.
VIEW_PAGES = [
    ((0, 0, 600, 400), None, 90),
    ((0, 0, 400, 300), None, 180),
    ((0, 0, 600, 400), None, 270),
    ((100, 100, 700, 500), (120, 110, 690, 480), None),
    ((-50, -30, 450, 570), None, 90),
    ((0, 0, 300, 500), (10, 20, 290, 480), 180),
    ((0, 0, 612, 792), None, None),
    ((0, 0, 612, 792), None, None),
]
INHERITED = {"rotate": 270, "crop": (20, 20, 580, 770)}


def views_pdf():
    w = pdfgen.PdfWriter()
    catalog, root, node = w.reserve(), w.reserve(), w.reserve()
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    kids, node_kids = [], []
    for n, (media, crop, rotate) in enumerate(VIEW_PAGES, 1):
        inherited = n >= 7
        visible = crop or (INHERITED["crop"] if inherited else media)
        content = w.add(w.stream(marked_content(visible, n), filters=("FlateDecode",)))
        extra = ""
        if crop:
            extra += " /CropBox [%d %d %d %d]" % crop
        if rotate is not None:
            extra += " /Rotate %d" % rotate
        page = w.add("<< /Type /Page /Parent %d 0 R /MediaBox [%d %d %d %d]%s /Contents %d 0 R "
                     "/Resources << /Font << /F1 %d 0 R >> >> >>"
                     % ((node if inherited else root,) + media + (extra, content, font)))
        (node_kids if inherited else kids).append(page)
    w.set(node, "<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count %d /Rotate %d "
          "/CropBox [%d %d %d %d] >>"
          % ((root, " ".join("%d 0 R" % k for k in node_kids), len(node_kids),
              INHERITED["rotate"]) + INHERITED["crop"]))
    kids.append(node)
    w.set(root, "<< /Type /Pages /Kids [%s] /Count %d >>"
          % (" ".join("%d 0 R" % k for k in kids), len(VIEW_PAGES)))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R >>" % root)
    return w.build(catalog)


def crop(image, x, y, width, height, label):
    rows = [image.pixels[(y + r) * image.width + x:(y + r) * image.width + x + width]
            for r in range(height)]
    return oracles.Image(width, height, image.maxval, b"".join(rows), label)


def halves_failures(out, source):
    """Messages for the halves of the output's pages that do not render as
    the source pages 1, 2, 3, ... do alone (their crop boxes): the left
    half from the left edge, the right one after it, both at the bottom."""
    failures = []
    refs = oracles.render(source, dpi=DPI, cropbox=True)
    outs = oracles.render(out, dpi=DPI, cropbox=True)
    for i, image in enumerate(outs):
        x = 0
        for side in range(2):
            page = 2 * i + side + 1
            if page > len(refs):
                break
            ref = refs[page - 1]
            if x + ref.width > image.width or ref.height > image.height:
                failures.append("output page %d is %dx%d, too small for page %d (%dx%d)"
                                % (i + 1, image.width, image.height, page, ref.width, ref.height))
                break
            part = crop(image, x, image.height - ref.height, ref.width, ref.height,
                        "output page %d half %d" % (i + 1, side + 1))
            ok, message = oracles.same_render(part, ref)
            if not ok:
                failures.append("page %d: %s" % (page, message))
            x += ref.width
    return failures


def page_dicts(path):
    import pypdf
    return pypdf.PdfReader(str(path)).pages


class TwoUpViewTests(E2ETestCase):
    def test_each_half_shows_its_page_as_a_viewer_shows_it_alone(self):
        v = self.write("v.pdf", views_pdf())
        out = self.merged("-2", v, "out.pdf")
        # Widths of both visible areas as displayed, the height of the
        # higher one; unrotated, nothing cropped, at the origin.
        self.assertEqual(oracles.page_sizes(out),
                         [(800, 600, 0), (970, 600, 0), (880, 500, 0), (1500, 560, 0)])
        for page in page_dicts(out):
            self.assertEqual([float(v) for v in page.mediabox], [0, 0] + [float(v) for v in
                                                                          page.mediabox[2:]])
            self.assertEqual(list(page.cropbox), list(page.mediabox))
            self.assertEqual(page.get("/Rotate", 0), 0)
        self.assertEqual(halves_failures(out, self.path(v)), [])

    def test_the_combined_content_is_compressed(self):
        v = self.write("v.pdf", views_pdf())
        out = self.merged("-2", v, "out.pdf")
        for number, page in enumerate(page_dicts(out), 1):
            contents = page["/Contents"].get_object()
            for stream in contents if isinstance(contents, list) else [contents]:
                stream = stream.get_object()
                self.assertEqual(stream.get("/Filter"), "/FlateDecode", "page %d" % number)

    def test_a_layer_hidden_on_the_right_page_stays_hidden(self):
        # Page 2 draws a square in a shown layer and one in a hidden layer;
        # it becomes the right half, its /Properties renamed with the rest.
        c = self.write("c.pdf", layered("C", LAYERS_C, pages=2, layer_page=2))
        out = self.merged("-2", c, "out.pdf")
        self.assertEqual(layers(out)[0], ["C shown", "C hidden"])
        self.assertEqual(halves_failures(out, self.path(c)), [])

    def test_pages_of_one_size_at_the_origin_are_only_shifted(self):
        a = self.place("numbered10", "a.pdf")
        out = self.merged("-2", "-r:1-2", a, "out.pdf")
        pdf = self.path(out).read_bytes()
        # The shift stands alone in its stream, compressed.
        shifts = [zlib.decompress(part) for part in _flate_streams(pdf)
                  if zlib.decompress(part) == b"1 0 0 1 612 0 cm\n"]
        self.assertEqual(len(shifts), 1)
        self.assertNotIn(b" re W n", b"".join(zlib.decompress(p) for p in _flate_streams(pdf)))


def _flate_streams(pdf):
    """The raw data of the streams of a file the program wrote (each
    followed by its line feed)."""
    parts = []
    at = 0
    while True:
        start = pdf.find(b"stream\r\n", at)
        if start < 0:
            return parts
        start += len(b"stream\r\n")
        end = pdf.find(b"endstream", start)
        try:
            zlib.decompress(pdf[start:end])
            parts.append(pdf[start:end])
        except zlib.error:
            pass
        at = end


def marks_pdf():
    """Four pages; the second, 600 x 400 turned by 90 degrees, has
    annotations that each lie over a dark block of its content: a link, a
    note and a highlight (/QuadPoints). Page 1 links to page 2 with an /XYZ
    view; the outline leads to pages 2 (/XYZ) and 4 (/Fit); the name
    "fourth" is page 4."""
    w = pdfgen.PdfWriter()
    catalog, root = w.reserve(), w.reserve()
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pages = [w.reserve() for _ in range(4)]
    blocks = [(100, 100, 200, 150), (300, 250, 320, 270), (400, 50, 500, 80)]
    turned = ("0.9 g 0 0 600 400 re f\n"
              + "".join("0 g %d %d %d %d re f\n" % (x0, y0, x1 - x0, y1 - y0)
                        for x0, y0, x1, y1 in blocks))
    link = w.add("<< /Type /Annot /Subtype /Link /Rect [100 100 200 150] /Border [0 0 0] "
                 "/A << /S /URI /URI (http://example.com/) >> >>")
    note = w.add("<< /Type /Annot /Subtype /Text /Rect [300 250 320 270] /Contents (note) >>")
    mark = w.add("<< /Type /Annot /Subtype /Highlight /Rect [400 50 500 80] "
                 "/QuadPoints [400 80 500 80 400 50 500 50] /C [1 1 0] >>")
    to_second = w.add("<< /Type /Annot /Subtype /Link /Rect [72 72 200 100] /Border [0 0 0] "
                      "/Dest [%d 0 R /XYZ 100 300 null] >>" % pages[1])
    contents = [pdfgen.page_marker(1, 4), turned, pdfgen.page_marker(3, 4),
                pdfgen.page_marker(4, 4)]
    annots = [[to_second], [link, note, mark], [], []]
    for i, page in enumerate(pages):
        size = (600, 400) if i == 1 else (612, 792)
        extra = " /Rotate 90" if i == 1 else ""
        if annots[i]:
            extra += " /Annots [%s]" % " ".join("%d 0 R" % a for a in annots[i])
        c = w.add(w.stream(contents[i], filters=("FlateDecode",)))
        w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
              "/Resources << /Font << /F1 %d 0 R >> >>%s >>" % ((root,) + size + (c, font, extra)))
    outlines, second, fourth = w.reserve(), w.reserve(), w.reserve()
    w.set(second, "<< /Title (second) /Parent %d 0 R /Dest [%d 0 R /XYZ 72 300 0] /Next %d 0 R >>"
          % (outlines, pages[1], fourth))
    w.set(fourth, "<< /Title (fourth) /Parent %d 0 R /Prev %d 0 R "
          "/A << /S /GoTo /D [%d 0 R /Fit] >> >>" % (outlines, second, pages[3]))
    w.set(outlines, "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 2 >>" % (second, fourth))
    dests = w.add("<< /Names [(fourth) [%d 0 R /XYZ 0 792 null]] >>" % pages[3])
    w.set(root, "<< /Type /Pages /Kids [%s] /Count 4 >>" % " ".join("%d 0 R" % p for p in pages))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R /Names << /Dests %d 0 R >> >>"
          % (root, outlines, dests))
    return w.build(catalog)


class TwoUpMarkTests(E2ETestCase):
    def test_the_second_pages_notes_and_links_lie_over_the_same_content(self):
        m = self.write("m.pdf", marks_pdf())
        out = self.merged("-2", "-z", m, "out.pdf")
        pages = page_dicts(out)
        self.assertEqual(len(pages), 2)
        annots = [a.get_object() for a in pages[0].get("/Annots") or []]
        self.assertEqual(sorted(str(a["/Subtype"]) for a in annots),
                         ["/Highlight", "/Link", "/Link", "/Text"])
        # Turned by 90 degrees and placed after the 612 points of page 1.
        link = [a for a in annots if "/A" in a][0]
        self.assertEqual([float(v) for v in link["/Rect"]], [712, 400, 762, 500])
        image = oracles.render(out, dpi=DPI, annotations=False)[0]
        for a in annots:
            if "/Dest" in a:
                continue
            x0, y0, x1, y1 = [float(v) for v in a["/Rect"]]
            # The middle of the area: dark, the block it was made for.
            x, y = int((x0 + x1) / 2), image.height - int((y0 + y1) / 2)
            self.assertLess(image.pixels[y * image.width + x], 64, str(a["/Subtype"]))
        mark = [a for a in annots if a["/Subtype"] == "/Highlight"][0]
        quad = [float(v) for v in mark["/QuadPoints"]]
        xs, ys = quad[0::2], quad[1::2]
        self.assertEqual((min(xs), min(ys), max(xs), max(ys)),
                         tuple(float(v) for v in mark["/Rect"]))

    def test_links_outline_items_and_names_land_on_the_combined_page(self):
        m = self.write("m.pdf", marks_pdf())
        out = self.merged("-2", "-y", m, "out.pdf")
        links = [x["dest"] for x in pdfread.annotations(out)[0] if x["subtype"] == "/Link"]
        self.assertIn(0, links)
        items = [(title, page) for depth, title, page in pdfread.outline(out) if depth == 1]
        self.assertEqual(items, [("second", 0), ("fourth", 1)])
        self.assertEqual(pdfread.named_destinations(out), {"fourth": 1})
        pages = page_dicts(out)
        link = [a.get_object() for a in pages[0]["/Annots"] if "/Dest" in a.get_object()][0]
        # /XYZ 100 300 on the turned page: the point moved with it.
        self.assertEqual(_texts(link["/Dest"][1:]), ["/XYZ", "912", "500", "null"])
        import pypdf
        reader = pypdf.PdfReader(str(out))
        views = {}
        for item in _children(reader.trailer["/Root"]["/Outlines"].get_object()):
            dest = item.get("/Dest")
            if dest is None and "/A" in item:
                dest = item["/A"].get_object()["/D"]
            if dest is not None:
                views[str(item["/Title"])] = _texts(dest.get_object()[1:])
        self.assertEqual(views["second"], ["/XYZ", "912", "528", "0"])
        # /Fit of a second page: the half it fills.
        self.assertEqual(views["fourth"], ["/FitR", "612", "0", "1224", "792"])


def _texts(values):
    import pypdf
    return ["null" if isinstance(v, pypdf.generic.NullObject) else str(v) for v in values]


def _children(node):
    child = node.get("/First")
    found = []
    while child is not None:
        child = child.get_object()
        found.append(child)
        found.extend(_children(child))
        child = child.get("/Next")
    return found


# Times-Roman widths of the capitals A to Z.
TIMES_CAPITALS = [722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,
                  556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611]


def embedded_times(path, text):
    """A page of Times text from Ghostscript, the font embedded as a subset
    (named "/XXXXXX+Times-Roman")."""
    ps = Path(str(path) + ".ps")
    ps.write_text("%%!PS\n/Times-Roman findfont 40 scalefont setfont 72 600 moveto (%s) show "
                  "showpage\n" % text, encoding="latin-1")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dEmbedAllFonts=true", "-dSubsetFonts=true", "-sOutputFile=" + str(path),
                    "-c", "<< /NeverEmbed [] >> setdistillerparams", "-f", str(ps)],
                   check=True, capture_output=True, timeout=120)
    ps.unlink()


def standard_times_pdf():
    """A page of Times text whose font is not embedded: the viewer finds it
    by its base font name."""
    w = pdfgen.PdfWriter()
    catalog, root = w.reserve(), w.reserve()
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 65 "
                 "/LastChar 90 /Widths [%s] /Encoding /WinAnsiEncoding >>"
                 % " ".join(str(v) for v in TIMES_CAPITALS))
    content = w.add(w.stream("BT /F1 40 Tf 72 600 Td (TIMES ROMAN WRITING) Tj ET\n",
                             filters=("FlateDecode",)))
    page = w.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                 "/Resources << /Font << /F1 %d 0 R >> >> >>" % (root, content, font))
    w.set(root, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R >>" % root)
    return w.build(catalog)


def page_fonts(path):
    """Per page, the base font names of its fonts."""
    return [sorted(str(f.get_object()["/BaseFont"])
                   for f in page["/Resources"]["/Font"].values())
            for page in page_dicts(path)]


class StoredFontNameTests(E2ETestCase):
    def test_a_standard_font_keeps_its_name_while_embedded_ones_are_renamed(self):
        embedded_times(self.path("wide.pdf"), "ABCDEFGH abcdefgh")
        embedded_times(self.path("narrow.pdf"), "ABC")
        s = self.write("standard.pdf", standard_times_pdf())
        res = self.merge("wide.pdf", "narrow.pdf", s, "out.pdf")
        self.assertRun(res, 0)
        self.assertValidPdf("out.pdf")
        wide, narrow, standard = page_fonts(self.path("out.pdf"))
        self.assertEqual(len(wide), 1)
        self.assertRegex(wide[0], r"^/[A-Z]{6}\+Times-Roman$")
        # The narrower embedded font of the group takes a name of its own.
        self.assertRegex(narrow[0], r"^/A[0-9A-F]+\+[A-Z]{6}\+Times-Roman$")
        self.assertEqual(standard, ["/Times-Roman"])
        self.assertPages("out.pdf", [(self.path("wide.pdf"), 1), (self.path("narrow.pdf"), 1),
                                     (self.path(s), 1)])


if __name__ == "__main__":
    sys.exit(env.main())
