"""The page import as a reader sees it: named destinations that survive a
merge and point at the pages they named, two-up pages, text notes removed
with -xann and link targets rewritten with -s."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfgen, pdfread  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

PDFLATEX_OUTLINE = "006-pdflatex-outline/pdflatex-outline.pdf"


def half(image, right, width, shift, dpi):
    """The part of a two-up render that shows one source page: `width`
    pixels from the left edge, or from `shift` points on for the right page."""
    start = round(shift * dpi / 72) if right else 0
    w = min(width, image.width - start)
    rows = [image.pixels[y * image.width + start:y * image.width + start + w]
            for y in range(image.height)]
    return oracles.Image(w, image.height, image.maxval, b"".join(rows),
                         "%s %s half" % (image.origin, "right" if right else "left"))


def content_streams(path, page):
    """The decoded content streams of one page (0-based), joined."""
    import pypdf
    reader = pypdf.PdfReader(str(path))
    contents = reader.pages[page]["/Contents"].get_object()
    if not isinstance(contents, list):
        contents = [contents]
    return b"".join(c.get_object().get_data() for c in contents)


def two_up_failures(out, source, shift, dpi=oracles.RENDER_DPI):
    """Messages for the halves of the output's pages that do not render as
    the source pages 1, 2, 3, ... in order. At 72 dpi a shift by whole
    points is a shift by whole pixels."""
    failures = []
    refs = oracles.render(source, dpi=dpi)
    for i, image in enumerate(oracles.render(out, dpi=dpi)):
        for right in (False, True):
            page = 2 * i + 1 + int(right)
            ref = refs[page - 1]
            ok, message = oracles.same_render(half(image, right, ref.width, shift, dpi), ref)
            if not ok:
                failures.append("output page %d, %s half should be page %d: %s"
                                % (i + 1, "right" if right else "left", page, message))
    return failures


class NamedDestinationTests(E2ETestCase):
    def test_names_survive_and_follow_their_pages(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("outlines", "b.pdf")
        out = self.merged(a, b, "out.pdf")
        self.assertEqual(pdfread.named_destinations(out), {"intro": 3, "chapter2": 5})
        # The links that name them still arrive.
        links = [x["dest"] for page in pdfread.annotations(out) for x in page
                 if x["subtype"] == "/Link"]
        self.assertEqual(sorted(links), ["chapter2", "intro"])

    def test_the_first_input_to_register_a_name_wins(self):
        a = self.place("outlines", "a.pdf")
        out = self.merged(a, a, "out.pdf")
        self.assertEqual(pdfread.named_destinations(out), {"intro": 0, "chapter2": 2})

    def test_names_of_pages_left_out_are_dropped(self):
        a = self.place("outlines", "a.pdf")
        for args, expected in ((["-r:2-3"], {"chapter2": 1}),
                               (["-r:2"], {"chapter2": 1}),
                               (["-r:1-2"], {"intro": 0}),
                               (["-r:3-1"], {"chapter2": 0, "intro": 2})):
            with self.subTest(args=args):
                out = self.merged(*args, a, "out.pdf")
                self.assertEqual(pdfread.named_destinations(out), expected)
                (self.dir / "out.pdf").unlink()

    def test_pdflatex_outline_and_names_point_at_real_pages(self):
        p = self.corpus(PDFLATEX_OUTLINE, "p.pdf")
        a = self.place("numbered3", "a.pdf")
        source = pdfread.named_destinations(self.path(p))
        self.assertTrue(source, "the corpus file has named destinations")
        out = self.merged(a, p, "out.pdf")
        self.assertEqual(pdfread.named_destinations(out),
                         {name: page + 3 for name, page in source.items()})
        items = [(title, page) for depth, title, page in pdfread.outline(out) if depth == 1]
        own = [(title, page + 3) for depth, title, page in pdfread.outline(self.path(p))]
        self.assertEqual(items[-len(own):], own)
        self.assertPages("out.pdf", [("numbered3", n) for n in (1, 2, 3)]
                         + [(self.path(p), n) for n in range(1, 5)])


def clashing_resources_pdf():
    """Two letter pages whose resources use the same names for different
    things: /F1 is Courier on page 1 and Helvetica on page 2, /Im1 a
    different image, /GS1 a different graphics state. Page 2 inherits its
    resources from the page-tree root."""
    w = pdfgen.PdfWriter()
    catalog, root = w.reserve(), w.reserve()
    courier = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold >>")
    helvetica = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")

    def image(shade):
        data = bytes((x * shade + y * 5) % 256 for y in range(16) for x in range(16))
        return w.add(w.stream(data, "/Type /XObject /Subtype /Image /Width 16 /Height 16 "
                                    "/ColorSpace /DeviceGray /BitsPerComponent 8"))

    body = ("q /GS1 gs 0 g 60 300 300 200 re f Q q 200 0 0 200 350 500 cm /Im1 Do Q\n"
            "BT /F1 48 Tf 60 650 Td (Page %d) Tj ET\n")
    c1 = w.add(w.stream(body % 1, filters=("FlateDecode",)))
    c2 = w.add(w.stream(body % 2, filters=("FlateDecode",)))
    p1 = w.add("<< /Type /Page /Parent %d 0 R /Contents %d 0 R /Resources << /Font << /F1 %d 0 R >> "
               "/XObject << /Im1 %d 0 R >> /ExtGState << /GS1 << /ca 1 >> >> >> >>"
               % (root, c1, courier, image(16)))
    p2 = w.add("<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>" % (root, c2))
    w.set(root, "<< /Type /Pages /Kids [%d 0 R %d 0 R] /Count 2 /MediaBox [0 0 612 792] "
          "/Resources << /Font << /F1 %d 0 R >> /XObject << /Im1 %d 0 R >> "
          "/ExtGState << /GS1 << /ca 0.3 >> >> >> >>" % (p1, p2, helvetica, image(3)))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R >>" % root)
    return w.build(catalog)


class TwoUpTests(E2ETestCase):
    def test_four_letter_pages_make_two_double_width_pages(self):
        a = self.place("numbered10", "a.pdf")
        out = self.merged("-2", "-r:1-4", a, "out.pdf")
        self.assertEqual(oracles.page_sizes(out), [(1224, 792, 0), (1224, 792, 0)])
        self.assertIn(b"1 0 0 1 612 0 cm", content_streams(out, 0))
        self.assertEqual(two_up_failures(out, fixtures.get("numbered10"), 612), [])

    def test_an_odd_page_out_stands_alone(self):
        a = self.place("numbered3", "a.pdf")
        out = self.merged("-2", a, "out.pdf")
        self.assertEqual(oracles.page_sizes(out), [(1224, 792, 0), (612, 792, 0)])
        last = oracles.render(out)[1]
        ok, message = oracles.same_render(last, oracles.render_page(fixtures.get("numbered3"), 3))
        self.assertTrue(ok, message)

    def test_pages_with_fonts_of_the_same_names_keep_their_text(self):
        # pdflatex names its fonts alike on every page; both halves must
        # still draw with their own.
        p = self.corpus(PDFLATEX_OUTLINE, "p.pdf")
        out = self.merged("-2", p, "out.pdf")
        self.assertEqual(oracles.page_count(out), 2)
        # A4: the right page is shifted by the whole points of the width.
        self.assertIn(b"1 0 0 1 595 0 cm", content_streams(out, 0))
        self.assertEqual(two_up_failures(out, self.path(p), 595, dpi=72), [])


    def test_resources_of_the_same_name_keep_apart(self):
        c = self.write("c.pdf", clashing_resources_pdf())
        out = self.merged("-2", c, "out.pdf")
        self.assertEqual(oracles.page_sizes(out), [(1224, 792, 0)])
        self.assertEqual(two_up_failures(out, self.path(c), 612, dpi=72), [])


class AnnotationRemovalTests(E2ETestCase):
    def test_xann_removes_text_notes_only(self):
        n = self.place("notes", "n.pdf")
        out = self.merged("-xann", n, "out.pdf")
        self.assertEqual([[x["subtype"] for x in page] for page in pdfread.annotations(out)],
                         [["/Link"], []])
        self.assertPages("out.pdf", [("notes_stripped", 1), ("notes_stripped", 2)])

    def test_notes_stay_without_the_switch(self):
        n = self.place("notes", "n.pdf")
        out = self.merged(n, "out.pdf")
        self.assertEqual([[x["subtype"] for x in page] for page in pdfread.annotations(out)],
                         [["/Text", "/Text", "/Link"], ["/Text"]])


class LinkRewriteTests(E2ETestCase):
    def links(self, out):
        return [(x["file"], x["uri"]) for page in pdfread.annotations(out) for x in page
                if x["file"] or x["uri"]]

    def test_matching_file_targets_are_rewritten(self):
        l = self.place("links", "l.pdf")
        out = self.merged("-s", "other.pdf", "new.pdf", l, "out.pdf")
        self.assertEqual(self.links(out), [(None, "http://example.com/a"), ("new.pdf", None),
                                           ("new.pdf", None)])

    def test_other_targets_are_left_alone(self):
        l = self.place("links", "l.pdf")
        out = self.merged("-s", "old.pdf", "new.pdf", l, "out.pdf")
        self.assertEqual(self.links(out), [(None, "http://example.com/a"), ("other.pdf", None),
                                           ("other.pdf", None)])

    def test_uri_targets_are_rewritten_too(self):
        l = self.place("links", "l.pdf")
        out = self.merged("-s", "http://example.com/a", "http://example.org/b", l, "out.pdf")
        self.assertEqual(self.links(out)[0], (None, "http://example.org/b"))


ARTICLE_PS = r"""%!PS
/pdfmark where { pop } { userdict /pdfmark /cleartomark load put } ifelse
[ /Title (Story) /Rect [72 400 300 700] /Page 1 /ARTICLE pdfmark
[ /Title (Story) /Rect [72 100 300 400] /Page 2 /ARTICLE pdfmark
/Helvetica findfont 24 scalefont setfont 72 500 moveto (one) show showpage
/Helvetica findfont 24 scalefont setfont 72 300 moveto (two) show showpage
"""


def thread_beads(path):
    """Per article thread of the catalog, [(page index, rectangle)] of its beads."""
    import pypdf
    reader = pypdf.PdfReader(str(path))
    pages = {p.indirect_reference.idnum: i for i, p in enumerate(reader.pages)}
    threads = []
    for thread in reader.trailer["/Root"].get("/Threads", pypdf.generic.ArrayObject()).get_object():
        first = bead = thread.get_object()["/F"].get_object()
        beads = []
        while len(beads) < 100:
            beads.append((pages.get(bead.raw_get("/P").idnum), [float(v) for v in bead["/R"]]))
            bead = bead["/N"].get_object()
            if bead.indirect_reference == first.indirect_reference:
                break
        threads.append(beads)
    return threads


class ThreadTests(E2ETestCase):
    def test_article_threads_follow_their_pages(self):
        fixtures.ghostscript(self.path("art.pdf"), ARTICLE_PS)
        a = self.place("numbered3", "a.pdf")
        out = self.merged(a, "art.pdf", "out.pdf")
        self.assertEqual(thread_beads(out), [[(3, [72, 400, 300, 700]), (4, [72, 100, 300, 400])]])


if __name__ == "__main__":
    sys.exit(env.main())
