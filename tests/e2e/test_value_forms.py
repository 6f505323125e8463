"""Values given directly or by reference, wherever the file format lets a
writer choose: one small hand-made document per form, each merged behind
another input. Whatever the form, the output keeps every outline item under
the input's bookmark (title and target page), every named destination, every
link landing on its page, and renders page for page like its source."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles, pdfgen, pdfread  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

PAGES = 4
TITLE = "Forms"

# The outline every variant carries, as pypdf reads it under the input's
# bookmark: (depth below the bookmark, title, 0-based page in the input).
OUTLINE = [(0, "One", 0), (0, "Two", 1), (1, "Two.a", 2), (1, "Two.b", 3), (0, "Three", 2)]
# pypdf finds no page for the go-to of "Three", which names its page by
# index; the merge makes that a reference to the page.
SOURCE_OUTLINE = [item if item[1] != "Three" else (0, "Three", -1) for item in OUTLINE]
NAMES = {"chap1": 0, "chap2": 1, "chap3": 2, "chap4": 3}
# The pages the links of the input's first page land on, in /Annots order.
LINKS = [1, 2, 3, 2]


class FormsDocument:
    """A four-page document with an outline, a two-level named-destination
    tree and four links on its first page. `forms` names the values that
    are given in their less usual form:

    outline_direct  every outline item a direct dictionary (/First, /Next,
                    /Last), a duplicate of the last item under /Last
    outline_mixed   top-level items objects of their own, their children
                    direct
    dest_ref        /Dest of outline items and links a reference to the array
    goto_ref        actions by reference, their /D a reference to the array
    names_ref       name-tree /Kids, /Names and /Limits arrays by reference,
                    keys and limits references to string objects
    pages_ref       page-tree /Kids arrays and /Count values by reference
    page_ref        /Annots, /Contents (an array of two streams), /Resources
                    and its /Font, /MediaBox (and a number in it), /CropBox by
                    reference
    catalog_direct  /Names in the catalog and its /Dests tree root direct
    info_ref        the /Title of the information dictionary, which titles
                    the input's bookmark, a string object
    """

    def __init__(self, forms):
        self.forms = set(forms)
        self.w = pdfgen.PdfWriter()
        self.catalog = self.w.reserve()
        self.pages_root = self.w.reserve()
        self.node = self.w.reserve()  # holds the first two pages
        self.page_nums = [self.w.reserve() for _ in range(PAGES)]
        self.font = self.w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                               "/Encoding /WinAnsiEncoding >>")

    def has(self, form):
        return form in self.forms

    def ref(self, body, by_ref=True):
        """body itself, or a reference to a new object holding it."""
        return "%d 0 R" % self.w.add(body) if by_ref else body

    def page_ref(self, index):
        return "%d 0 R" % self.page_nums[index]

    # ------------------------------------------------------------ pages

    def pages(self):
        by_ref = self.has("pages_ref")
        kids = self.ref("[%d 0 R %s %s]" % (self.node, self.page_ref(2), self.page_ref(3)), by_ref)
        self.w.set(self.pages_root, "<< /Type /Pages /Kids %s /Count %s >>"
                   % (kids, self.ref("4", by_ref)))
        self.w.set(self.node, "<< /Type /Pages /Parent %d 0 R /Kids %s /Count %s >>"
                   % (self.pages_root, self.ref("[%s %s]" % (self.page_ref(0), self.page_ref(1)),
                                                by_ref),
                      self.ref("2", by_ref)))
        for i, num in enumerate(self.page_nums):
            parent = self.node if i < 2 else self.pages_root
            self.w.set(num, self.page(i, parent))

    def page(self, index, parent):
        by_ref = self.has("page_ref")
        marker = pdfgen.page_marker(index + 1, PAGES)
        label = "BT /F1 14 Tf 72 60 Td (Links: next, third, chap4, chap3) Tj ET\n"
        if by_ref:
            # The content in two streams, the second naming the font.
            streams = [self.w.add(self.w.stream(marker.split("BT", 1)[0])),
                       self.w.add(self.w.stream("BT" + marker.split("BT", 1)[1] + label,
                                                filters=("FlateDecode",)))]
            contents = self.ref("[%s]" % " ".join("%d 0 R" % s for s in streams))
            width = self.ref("612")
            box = self.ref("[0 0 %s 792]" % width)
            fonts = self.ref("<< /F1 %d 0 R >>" % self.font)
            resources = self.ref("<< /Font %s /ProcSet [/PDF /Text] >>" % fonts)
            crop = " /CropBox %s" % self.ref("[0 0 612 792]")
        else:
            contents = "%d 0 R" % self.w.add(self.w.stream(marker + label,
                                                            filters=("FlateDecode",)))
            box = "[0 0 612 792]"
            resources = "<< /Font << /F1 %d 0 R >> /ProcSet [/PDF /Text] >>" % self.font
            crop = ""
        annots = ""
        if index == 0:
            annots = " /Annots %s" % self.ref("[%s]" % " ".join(self.links()), by_ref)
        return ("<< /Type /Page /Parent %d 0 R /MediaBox %s%s /Contents %s /Resources %s%s >>"
                % (parent, box, crop, contents, resources, annots))

    # ------------------------------------------------------------ destinations

    def dest(self, array):
        """A /Dest value: the array, or a reference to it."""
        return self.ref(array, self.has("dest_ref"))

    def goto(self, array):
        """A go-to action, by reference or direct, its /D likewise."""
        by_ref = self.has("goto_ref")
        return self.ref("<< /S /GoTo /D %s >>" % self.ref(array, by_ref), by_ref)

    def links(self):
        rects = ["[72 %d 300 %d]" % (700 - 40 * i, 730 - 40 * i) for i in range(4)]
        link = "<< /Type /Annot /Subtype /Link /Border [0 0 1] /Rect %s %s >>"
        bodies = [
            link % (rects[0], "/Dest " + self.dest("[%s /Fit]" % self.page_ref(1))),
            link % (rects[1], "/A " + self.goto("[%s /XYZ null null null]" % self.page_ref(2))),
            link % (rects[2], "/Dest (chap4)"),
            link % (rects[3], "/A << /S /GoTo /D /chap3 >>"),
        ]
        return ["%d 0 R" % self.w.add(b) for b in bodies]

    def name_tree(self):
        by_ref = self.has("names_ref")

        def key(name):
            return self.ref("(%s)" % name, by_ref)

        chap3 = self.w.add("[%s /Fit]" % self.page_ref(2))
        chap4 = self.w.add("<< /D [%s /XYZ null null null] >>" % self.page_ref(3))
        leaves = []
        for pairs in ((("chap1", "[%s /Fit]" % self.page_ref(0)),
                       ("chap2", "<< /D [%s /FitH 700] >>" % self.page_ref(1))),
                      (("chap3", "%d 0 R" % chap3), ("chap4", "%d 0 R" % chap4))):
            limits = self.ref("[%s %s]" % (key(pairs[0][0]), key(pairs[-1][0])), by_ref)
            names = self.ref("[%s]" % " ".join("%s %s" % (key(k), v) for k, v in pairs), by_ref)
            leaves.append(self.w.add("<< /Limits %s /Names %s >>" % (limits, names)))
        root = "<< /Kids %s >>" % self.ref(" ".join(["["] + ["%d 0 R" % n for n in leaves] + ["]"]),
                                           by_ref)
        if self.has("catalog_direct"):
            return " /Names << /Dests %s >>" % root
        return " /Names %d 0 R" % self.w.add("<< /Dests %d 0 R >>" % self.w.add(root))

    # ------------------------------------------------------------ outline

    def item_entries(self):
        """The entries of each item but its links to other items."""
        return {
            "One": "/Title (One) /Dest %s" % self.dest("[%s /XYZ null null null]"
                                                       % self.page_ref(0)),
            "Two": "/Title (Two) /Dest %s" % self.dest("[%s /Fit]" % self.page_ref(1)),
            "Two.a": "/Title (Two.a) /A %s" % self.goto("[%s /Fit]" % self.page_ref(2)),
            "Two.b": "/Title (Two.b) /Dest (chap4)",
            # A local go-to that names its page by index.
            "Three": "/Title (Three) /A %s" % self.goto("[2 /Fit]"),
        }

    def outline(self):
        entries = self.item_entries()
        tree = [("One", []), ("Two", [("Two.a", []), ("Two.b", [])]), ("Three", [])]
        root = self.w.reserve()
        if self.has("outline_direct"):
            def direct(items, parent):
                # Each item with its following siblings nested under /Next.
                body = None
                for title, children in reversed(items):
                    text = entries[title]
                    if parent:
                        text += " /Parent %d 0 R" % parent
                    if children:
                        first, last = direct(children, None)
                        text += " /First %s /Last %s /Count -%d" % (first, last, len(children))
                    if body:
                        text += " /Next " + body
                    body = "<< %s >>" % text
                    if title == items[-1][0]:
                        last_body = body
                return body, last_body

            first, last = direct(tree, root)
            self.w.set(root, "<< /Type /Outlines /First %s /Last %s /Count 3 >>" % (first, last))
            return " /Outlines %d 0 R" % root

        nums = {title: self.w.reserve() for title in entries}

        def level(items, parent, direct_items):
            bodies = []
            for i, (title, children) in enumerate(items):
                text = entries[title] + " /Parent %d 0 R" % parent
                if i > 0 and not direct_items:
                    text += " /Prev %d 0 R" % nums[items[i - 1][0]]
                if children:
                    inner = self.has("outline_mixed")
                    kids = level(children, nums[title], inner)
                    if inner:
                        text += " /First %s /Last %s" % (kids[0], kids[-1])
                    else:
                        text += " /First %d 0 R /Last %d 0 R" % (nums[children[0][0]],
                                                                 nums[children[-1][0]])
                    text += " /Count -%d" % len(children)
                bodies.append(text)
            if direct_items:
                # Nested from the last one up, /Next holding the rest.
                out = []
                body = None
                for text in reversed(bodies):
                    body = "<< %s%s >>" % (text, " /Next " + body if body else "")
                    out.insert(0, body)
                return out
            for i, (title, _) in enumerate(items):
                text = bodies[i]
                if i + 1 < len(items):
                    text += " /Next %d 0 R" % nums[items[i + 1][0]]
                self.w.set(nums[title], "<< %s >>" % text)
            return None

        level(tree, root, False)
        self.w.set(root, "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %s >>"
                   % (nums["One"], nums["Three"], self.ref("3", self.has("pages_ref"))))
        return " /Outlines %d 0 R" % root

    def build(self):
        self.pages()
        extra = self.outline() + self.name_tree()
        self.w.set(self.catalog, "<< /Type /Catalog /Pages %d 0 R%s >>" % (self.pages_root, extra))
        info = self.w.add("<< /Title %s >>" % self.ref("(%s)" % TITLE, self.has("info_ref")))
        return self.w.build(self.catalog, info)


def plain_pdf():
    """The input merged in front of each variant, so that page numbers and
    object numbers of the variant move."""
    doc = pdfgen.SimpleDocument()
    doc.add_page(pdfgen.page_marker(9, 9))
    return doc.finish()


# Each case: the forms its document uses.
CASES = {
    "usual": (),
    "outline_direct": ("outline_direct",),
    "outline_mixed": ("outline_mixed",),
    "dest_ref": ("dest_ref",),
    "goto_ref": ("goto_ref",),
    "names_ref": ("names_ref",),
    "pages_ref": ("pages_ref",),
    "page_ref": ("page_ref",),
    "catalog_direct": ("catalog_direct",),
    "info_ref": ("info_ref",),
    "all": ("outline_direct", "dest_ref", "goto_ref", "names_ref", "pages_ref", "page_ref",
            "catalog_direct", "info_ref"),
}


def link_pages(path, page, names):
    """The pages the links of one output page (0-based) land on, names
    looked up among the output's named destinations."""
    found = []
    for link in pdfread.annotations(path)[page]:
        dest = link["dest"]
        # A name looks the same up as a string does.
        found.append(dest if isinstance(dest, int) else names.get(dest.lstrip("/"), dest))
    return found


def direct_outline_items(path):
    """Titles of the outline items that are not objects of their own."""
    import pypdf
    reader = pypdf.PdfReader(str(path))
    found = []
    pending = [reader.trailer["/Root"]["/Outlines"].get_object()]
    while pending and len(found) < 100:
        node = pending.pop()
        for key in ("/First", "/Next"):
            if key not in node:
                continue
            link = node.raw_get(key)
            item = link.get_object()
            if not isinstance(link, pypdf.generic.IndirectObject):
                found.append(str(item.get("/Title")))
            pending.append(item)
    return found


class ValueFormTests(E2ETestCase):
    def check(self, forms):
        a = self.write("a.pdf", plain_pdf())
        v = self.write("v.pdf", FormsDocument(forms).build())
        res = self.merge("-o", a, v, "out.pdf")
        self.assertRun(res, 0)
        self.assertValidPdf("out.pdf")
        out = self.path("out.pdf")
        self.assertPages("out.pdf", [(self.path(a), 1)]
                         + [(self.path(v), n) for n in range(1, PAGES + 1)])
        # The input's bookmark (its information title) holds its own outline.
        outline = pdfread.outline(out)
        self.assertEqual(outline[1], (0, TITLE, 1))
        self.assertEqual(outline[2:], [(depth + 1, title, page + 1)
                                       for depth, title, page in OUTLINE])
        self.assertEqual(direct_outline_items(out), [])
        names = pdfread.named_destinations(out)
        self.assertEqual(names, {name: page + 1 for name, page in NAMES.items()})
        self.assertEqual(link_pages(out, 1, names), [page + 1 for page in LINKS])

    def test_each_form(self):
        for case, forms in CASES.items():
            with self.subTest(case=case):
                self.check(forms)
                for name in ("a.pdf", "v.pdf", "out.pdf"):
                    self.path(name).unlink(missing_ok=True)

    def test_sources_read_as_intended(self):
        # The documents themselves say what the merged output must keep, so
        # that a fault in a fixture does not pass for one of the program.
        for case, forms in CASES.items():
            with self.subTest(case=case):
                v = self.write("v.pdf", FormsDocument(forms).build())
                ok, report = oracles.qpdf_check(self.path(v))
                self.assertTrue(ok, report)
                self.assertEqual(pdfread.outline(self.path(v)), SOURCE_OUTLINE)
                names = pdfread.named_destinations(self.path(v))
                self.assertEqual(names, NAMES)
                self.assertEqual(link_pages(self.path(v), 0, names), LINKS)


if __name__ == "__main__":
    sys.exit(env.main())
