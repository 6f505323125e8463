"""--forms=flatten: every widget a viewer shows is drawn into its page from
its appearance, and the output has neither fields nor widgets. The forms are
written here, each widget kind and placement on a page of its own, and every
output page must render as its filled input page with the widgets shown."""

import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, pdfgen  # noqa: E402
from lib.env import CONFIG  # noqa: E402
from lib.run import run  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

# Annotation flags.
HIDDEN, NO_ROTATE, NO_VIEW, PRINT = 2, 16, 32, 4


class FlatForm:
    """A form document: pages that each carry widgets, with appearances
    drawn in solid grays and Helvetica so that a misplaced or missing one
    shows in a coarse gray render."""

    def __init__(self):
        self.w = pdfgen.PdfWriter()
        self.catalog = self.w.reserve()
        self.pages_root = self.w.reserve()
        self.font = self.w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                               "/Encoding /WinAnsiEncoding >>")
        self.pages = []
        self.fields = []
        self.layers = []
        self.struct_root = None
        # The resources all pages inherit from the root, shared.
        self.shared = self.w.add("<< /Font << /F1 %d 0 R >> >>" % self.font)

    def appearance(self, content, bbox=(0, 0, 100, 20), matrix=None, subtype=True):
        entries = "/Type /XObject " if subtype else ""
        entries += "/Subtype /Form " if subtype else ""
        entries += "/BBox [%s] /Resources << /Font << /Helv %d 0 R >> >>" % (
            " ".join(str(v) for v in bbox), self.font)
        if matrix:
            entries += " /Matrix [%s]" % " ".join(str(v) for v in matrix)
        return self.w.add(self.w.stream(content, entries))

    @staticmethod
    def filled(text, gray=0.7, size=(100, 20)):
        return ("%g g 0 0 %d %d re f BT 0 g /Helv 12 Tf 4 5 Td (%s) Tj ET"
                % (gray, size[0], size[1], text))

    def page(self, content, rotate=0, own_resources=False):
        num = self.w.reserve()
        self.pages.append((num, content, rotate, own_resources, []))
        return len(self.pages) - 1

    def annotate(self, page, body):
        """Adds an annotation dictionary (its text) to page; its number."""
        num = self.w.reserve()
        pnum = self.pages[page][0]
        self.w.set(num, "<< /Type /Annot /P %d 0 R %s >>" % (pnum, body))
        self.pages[page][4].append(num)
        return num

    def text_field(self, page, name, rect, ap, flags=PRINT, value=True, layer=None):
        ap_entry = "/AP << /N %d 0 R >>" % ap if ap else ""
        if layer:
            ap_entry += " /OC %d 0 R" % layer
        value_entry = "/V (%s)" % name if value else ""
        num = self.annotate(page, "/Subtype /Widget /FT /Tx /T (%s) %s /Rect [%s] /F %d %s"
                            % (name, value_entry, " ".join(str(v) for v in rect), flags,
                               ap_entry))
        self.fields.append(num)
        return num

    def checkbox(self, page, name, rect, on):
        yes = self.appearance("0.2 g 0 0 20 20 re f", bbox=(0, 0, 20, 20))
        off = self.appearance("0.85 g 0 0 20 20 re f", bbox=(0, 0, 20, 20))
        state = "/Yes" if on else "/Off"
        num = self.annotate(page, "/Subtype /Widget /FT /Btn /T (%s) /V %s /AS %s /Rect [%s] "
                            "/F 4 /AP << /N << /Yes %d 0 R /Off %d 0 R >> >>"
                            % (name, state, state, " ".join(str(v) for v in rect), yes, off))
        self.fields.append(num)
        return num

    def radio_group(self, page, name, rects, chosen):
        parent = self.w.reserve()
        kids = []
        for i, rect in enumerate(rects):
            on_name = "/Choice%d" % i
            on = self.appearance("0 g 4 4 12 12 re f 0 0 20 20 re S", bbox=(0, 0, 20, 20))
            off = self.appearance("0.5 G 0 0 20 20 re S", bbox=(0, 0, 20, 20))
            state = on_name if i == chosen else "/Off"
            kids.append(self.annotate(
                page, "/Subtype /Widget /Parent %d 0 R /AS %s /Rect [%s] /F 4 "
                "/AP << /N << %s %d 0 R /Off %d 0 R >> >>"
                % (parent, state, " ".join(str(v) for v in rect), on_name, on, off)))
        self.w.set(parent, "<< /FT /Btn /Ff 49152 /T (%s) /V /Choice%d /Kids [%s] >>"
                   % (name, chosen, " ".join("%d 0 R" % k for k in kids)))
        self.fields.append(parent)

    def layer(self, name, on):
        """An optional content group, shown or not by default."""
        num = self.w.add("<< /Type /OCG /Name (%s) >>" % name)
        self.layers.append((num, on))
        return num

    def tag(self, page, widget):
        """Makes the document tagged, with a Form element that holds the
        widget by an object reference."""
        pnum = self.pages[page][0]
        root = self.w.reserve()
        element = self.w.add("<< /Type /StructElem /S /Form /P %d 0 R /Pg %d 0 R "
                             "/K << /Type /OBJR /Obj %d 0 R /Pg %d 0 R >> >>"
                             % (root, pnum, widget, pnum))
        tree = self.w.add("<< /Nums [0 %d 0 R] >>" % element)
        self.w.set(root, "<< /Type /StructTreeRoot /K [%d 0 R] /ParentTree %d 0 R "
                   "/ParentTreeNextKey 1 >>" % (element, tree))
        body = self.w.bodies[widget].decode("latin-1")
        self.w.set(widget, body[:-2] + "/StructParent 0 >>")
        self.struct_root = root

    def bytes(self):
        kids = []
        for num, content, rotate, own, annots in self.pages:
            if own:
                # The page's own form, under the name a drawn widget's would
                # take if it did not look.
                content = "q 1 0 0 1 270 170 cm /Fm1 Do Q " + content
            cnum = self.w.add(self.w.stream(content))
            entries = "/Type /Page /Parent %d 0 R /Contents %d 0 R" % (self.pages_root, cnum)
            if rotate:
                entries += " /Rotate %d" % rotate
            if own:
                entries += " /Resources << /Font << /F1 %d 0 R >> /XObject << /Fm1 %d 0 R >> >>" % (
                    self.font, self.appearance("0 g 0 0 10 10 re f", bbox=(0, 0, 10, 10)))
            if annots:
                entries += " /Annots [%s]" % " ".join("%d 0 R" % a for a in annots)
            self.w.set(num, "<< %s >>" % entries)
            kids.append(num)
        self.w.set(self.pages_root, "<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 300 200] "
                   "/Resources %d 0 R >>" % (" ".join("%d 0 R" % k for k in kids), len(kids),
                                             self.shared))
        form = self.w.add("<< /Fields [%s] /DA (/Helv 0 Tf 0 g) >>"
                          % " ".join("%d 0 R" % f for f in self.fields))
        extra = ""
        if self.struct_root:
            extra = " /StructTreeRoot %d 0 R /MarkInfo << /Marked true >>" % self.struct_root
        if self.layers:
            groups = " ".join("%d 0 R" % n for n, on in self.layers)
            off = " ".join("%d 0 R" % n for n, on in self.layers if not on)
            extra += " /OCProperties << /OCGs [%s] /D << /OFF [%s] >> >>" % (groups, off)
        self.w.set(self.catalog, "<< /Type /Catalog /Pages %d 0 R /AcroForm %d 0 R%s >>"
                   % (self.pages_root, form, extra))
        return self.w.build(self.catalog)


# The page content leaves its state changed (a shift, a gray fill) as real
# producers' content sometimes does: the widgets must not inherit it.
LEAKY = "BT /F1 14 Tf 10 180 Td (page %d) Tj ET 0.4 g 1 0 0 1 37 23 cm"
# Content that leaves nothing behind, for two-up, which draws the right
# page's content after the left's.
TIDY = "BT /F1 14 Tf 10 180 Td (page %d) Tj ET"


def sample_form(who="Alice", agree=True, colour=1, tagged=False, content=None):
    """One page per case, filled in as the arguments say; returns the bytes
    and the case of each page."""
    content = content or LEAKY
    f = FlatForm()
    cases = []

    p = f.page(content % 1)
    name = f.text_field(p, "name", (20, 120, 180, 150),
                        f.appearance(f.filled(who, size=(160, 30)), bbox=(0, 0, 160, 30)))
    f.checkbox(p, "agree", (20, 80, 40, 100), agree)
    f.checkbox(p, "refuse", (60, 80, 80, 100), not agree)
    f.radio_group(p, "colour", [(20, 40, 40, 60), (60, 40, 80, 60), (100, 40, 120, 60)], colour)
    if tagged:
        f.tag(p, name)
    cases.append("text, checkboxes on and off, radio group")

    p = f.page(content % 2, rotate=90)
    f.text_field(p, "turned", (150, 60, 250, 80), f.appearance(f.filled("Turned")))
    cases.append("rotated page")

    p = f.page(content % 3)
    # Drawn turned a quarter, from a box off the origin, stretched into a
    # rectangle twice its size.
    f.text_field(p, "matrix", (200, 20, 240, 180),
                 f.appearance(f.filled("Side"), bbox=(0, 0, 100, 20), matrix=(0, 1, -1, 0, 0, 0)))
    f.text_field(p, "offset", (20, 20, 180, 60),
                 f.appearance("0.3 g 50 50 80 20 re f", bbox=(50, 50, 130, 70)))
    cases.append("appearance matrix and box")

    p = f.page(content % 4, own_resources=True)
    f.text_field(p, "hidden", (20, 120, 120, 140), f.appearance(f.filled("Hidden", 0.1)),
                 flags=HIDDEN | PRINT)
    f.text_field(p, "noview", (20, 90, 120, 110), f.appearance(f.filled("NoView", 0.1)),
                 flags=NO_VIEW | PRINT)
    # Without a value too: a viewer would make an appearance from the value.
    f.text_field(p, "bare", (20, 60, 120, 80), None, value=False)
    f.text_field(p, "screen", (150, 60, 250, 80), f.appearance(f.filled("Screen")), flags=0)
    f.annotate(p, "/Subtype /Square /Rect [150 100 250 150] /C [0 0 0] /F 4 /AP << /N %d 0 R >>"
               % f.appearance("0 G 4 w 2 2 96 46 re S", bbox=(0, 0, 100, 50)))
    cases.append("hidden, not viewed, without appearance, own resources, another annotation")

    p = f.page(content % 5)
    f.text_field(p, "nosubtype", (20, 120, 120, 140),
                 f.appearance(f.filled("Plain"), subtype=False))
    cases.append("appearance without /Subtype")

    p = f.page(content % 6)
    f.text_field(p, "shown", (20, 120, 120, 140), f.appearance(f.filled("Shown")),
                 layer=f.layer("on", True))
    f.text_field(p, "unseen", (20, 90, 120, 110), f.appearance(f.filled("Unseen", 0.1)),
                 layer=f.layer("off", False))
    cases.append("widgets in optional content groups, one shown, one not")

    f.page(content % 7)
    cases.append("no widgets, the resources shared with the others")
    return f.bytes(), cases


def upright_form():
    """Widgets that keep upright (NoRotate) on pages turned each way."""
    f = FlatForm()
    for turn in (0, 90, 180, 270):
        p = f.page(LEAKY % turn, rotate=turn)
        f.text_field(p, "up%d" % turn, (150, 60, 250, 80), f.appearance(f.filled("Upright")),
                     flags=NO_ROTATE | PRINT)
        f.text_field(p, "turns%d" % turn, (20, 20, 120, 40), f.appearance(f.filled("Turns")))
    return f.bytes()


def references(path):
    """(objects the file defines, objects its bodies refer to)."""
    data = Path(path).read_bytes()
    defined = {int(m.group(1)) for m in re.finditer(rb"(?m)^(\d+) 0 obj\b", data)}
    referred = {int(m.group(1)) for m in re.finditer(rb"\b(\d+) 0 R\b", data)}
    return defined, referred


def widgets_and_fields(path):
    """(the subtype of each page's annotations, the output's form fields)."""
    import pypdf
    reader = pypdf.PdfReader(str(path))
    subtypes = [[a.get_object().get("/Subtype") for a in page.get("/Annots", [])]
                for page in reader.pages]
    return subtypes, reader.get_fields(), "/AcroForm" in reader.trailer["/Root"]


class FlattenTests(E2ETestCase):
    def source(self, name, data):
        self.write(name, data)
        return name

    def flattened(self, *args):
        return self.merged("-o", "--forms=flatten", *args)

    def test_every_page_renders_as_its_filled_input_and_keeps_no_form(self):
        data, cases = sample_form()
        src = self.source("form.pdf", data)
        out = self.flattened(src, "out.pdf")
        self.assertPages("out.pdf", [(self.path(src), n) for n in range(1, len(cases) + 1)])
        subtypes, fields, acroform = widgets_and_fields(out)
        self.assertIsNone(fields)
        self.assertFalse(acroform)
        # The square stays an annotation; every widget left.
        self.assertEqual(subtypes, [[], [], [], ["/Square"], [], [], []])
        # The forms each page draws are its own resources: the dictionary the
        # pages shared is as it was.
        import pypdf
        pages = pypdf.PdfReader(str(out)).pages
        self.assertNotIn("/XObject", pages[6]["/Resources"])
        self.assertEqual(sorted(pages[0]["/Resources"]["/XObject"]), ["/Fm1", "/Fm2", "/Fm3",
                                                                      "/Fm4", "/Fm5", "/Fm6"])

    def test_copies_filled_differently_each_show_their_own_values(self):
        a = self.source("a.pdf", sample_form("Alice", True, 0)[0])
        b = self.source("b.pdf", sample_form("Bob", False, 2)[0])
        self.flattened(a, b, a, "out.pdf")
        pages = [(self.path(a), n) for n in range(1, 8)]
        self.assertPages("out.pdf", pages + [(self.path(b), n) for n in range(1, 8)] + pages)

    def test_upright_widgets_on_turned_pages(self):
        src = self.source("up.pdf", upright_form())
        self.flattened(src, "out.pdf")
        self.assertPages("out.pdf", [(self.path(src), n) for n in range(1, 5)])
        # Turned once more by the run, they still stand upright: as the
        # turned pages show their widgets.
        self.merged("-o", "--rotate=90", src, "turned.pdf")
        self.flattened("--rotate=90", src, "out2.pdf")
        self.assertPages("out2.pdf", [(self.path("turned.pdf"), n) for n in range(1, 5)])

    def test_page_order_and_ranges_flatten_alike(self):
        data, cases = sample_form()
        src = self.source("form.pdf", data)
        # A reversed range copies page by page, a forward one walks the tree.
        self.flattened("-r:7-1", src, "-r:2-3", src, "out.pdf")
        expected = [7, 6, 5, 4, 3, 2, 1, 2, 3]
        self.assertPages("out.pdf", [(self.path(src), n) for n in expected])
        subtypes, fields, acroform = widgets_and_fields(self.path("out.pdf"))
        self.assertEqual((fields, acroform), (None, False))
        self.assertEqual(subtypes, [[], [], [], ["/Square"], [], [], [], [], []])

    def test_two_up_halves_show_their_widgets(self):
        src = self.source("form.pdf", sample_form(content=TIDY)[0])
        # The widgets as annotations moved with their halves are the oracle.
        self.merged("-o", "-2", src, "plain.pdf")
        self.flattened("-2", src, "out.pdf")
        self.assertPages("out.pdf", [(self.path("plain.pdf"), n) for n in range(1, 5)])
        subtypes, fields, acroform = widgets_and_fields(self.path("out.pdf"))
        self.assertEqual((subtypes, fields, acroform), ([[], ["/Square"], [], []], None, False))

    def test_a_tagged_widget_leaves_no_reference_behind(self):
        src = self.source("tagged.pdf", sample_form(tagged=True)[0])
        out = self.flattened(src, "out.pdf")
        defined, referred = references(out)
        self.assertLessEqual(referred, defined, "references to objects never written")
        self.assertNotIn(b"/OBJR", out.read_bytes())
        self.assertPages("out.pdf", [(self.path(src), n) for n in range(1, 8)])

    def test_widgets_without_appearance_are_counted_in_the_log(self):
        src = self.source("form.pdf", sample_form()[0])
        environment = dict(os.environ)
        environment["MERGEPDF_DEBUG"] = "1"
        res = run([CONFIG.binary, "--forms=flatten", src, src, "out.pdf"], cwd=self.dir,
                  env=environment)
        self.assertRun(res, 0)
        lines = [line for line in res.stderr.split(b"\n") if b"no appearance" in line]
        self.assertEqual(len(lines), 1, res.stderr)
        # One bare widget in each copy, counted in one line for the run.
        self.assertIn(b"flattened forms: 2 widgets have no appearance stream and draw nothing",
                      lines[0])

    def test_a_bad_mode_stops_the_run(self):
        src = self.source("form.pdf", sample_form()[0])
        res = self.merge("--forms=flat", src, "out.pdf")
        self.assertRun(res, 1020, stdout=b"",
                       stderr=b'mergepdf: bad value for --forms: "flat" (merge, rename, flatten)\n')
        self.assertFiles("form.pdf")
        # Only among the global switches.
        res = self.merge(src, "--forms=flatten", src, "out.pdf")
        self.assertRun(res, 1020)
        self.assertFiles("form.pdf")


if __name__ == "__main__":
    sys.exit(env.main())
