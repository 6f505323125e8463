"""Output intents of merged inputs.

poppler converts the ICC-based colours of every page into a document's single
output intent profile (it ignores two or more, and page-level ones) and
leaves device colours alone. The output keeps an intent only when every
input has the same one; otherwise it has none, and each page is drawn as
its input without an intent: device colours as in the input, ICC-based ones
as without a profile to print to. A merge that carried one input's intent
over the others' pages would change their ICC-based colours. The fixtures
draw both kinds in colours whose gray levels move far under each intent
used here."""

import sys
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles, pdfgen  # noqa: E402
from lib.pdfread import _reader  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

PROFILES = Path("/usr/share/color/icc/ghostscript")
# sRGB-based green, blue and yellow, then device RGB, gray and CMYK.
ICC_CONTENT = ("/CS0 cs 0 1 0 sc 20 20 120 360 re f 0 0 1 sc 140 20 120 360 re f "
               "1 1 0 sc 260 20 100 360 re f ")
DEVICE_CONTENT = ("0.8 0.3 0.2 rg 360 20 80 360 re f 0.4 g 440 20 60 360 re f "
                  "0.2 0.7 0.1 0.05 k 500 20 80 360 re f")
# Gray levels of renders of one content through one renderer agree exactly;
# the intents used move the fixtures' colours by 40 levels and more.
PIXEL_TOL = 8


def profile(name):
    return (PROFILES / name).read_bytes()


PDFA_PACKET = ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>'
               '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
               'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
               'rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" pdfaid:part="2" '
               'pdfaid:conformance="B"/></rdf:RDF></x:xmpmeta><?xpacket end="w"?>').encode("utf-8")


def document(intent=None, condition="Fixture", compressed=False, pages=1, icc=True, pdfa=False):
    """Pages of the content above (device colours only unless icc); intent:
    (profile file, components) of a catalog output intent, none by default;
    with pdfa, a packet that claims PDF/A-2B."""
    w = pdfgen.PdfWriter()
    catalog, root = w.reserve(), w.reserve()
    srgb = w.add(w.stream(profile("srgb.icc"), "/N 3"))
    kids = []
    for n in range(pages):
        # A bar as long as the page's number tells the pages apart.
        bar = " 0 g 20 390 %d 6 re f" % (40 * (n + 1))
        content = w.add(w.stream((ICC_CONTENT if icc else "") + DEVICE_CONTENT + bar))
        kids.append(w.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 600 400] /Contents %d 0 R "
                          "/Resources << /ColorSpace << /CS0 [/ICCBased %d 0 R] >> >> >>"
                          % (root, content, srgb)))
    w.set(root, "<< /Type /Pages /Kids [%s] /Count %d >>"
          % (" ".join("%d 0 R" % k for k in kids), len(kids)))
    extra = ""
    if intent:
        name, components = intent
        data = profile(name)
        if compressed:
            body = w.stream(zlib.compress(data), "/N %d /Filter /FlateDecode" % components)
        else:
            body = w.stream(data, "/N %d" % components)
        stream = w.add(body)
        oi = w.add("<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier %s "
                   "/DestOutputProfile %d 0 R >>" % (pdfgen.pdf_string(condition), stream))
        extra = " /OutputIntents [%d 0 R]" % oi
    if pdfa:
        extra += " /Metadata %d 0 R" % w.add(w.stream(PDFA_PACKET, "/Type /Metadata /Subtype /XML"))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R%s >>" % (root, extra))
    return w.build(catalog)


CMYK = ("default_cmyk.icc", 4)
ADOBE_RGB = ("a98.icc", 3)


def intents(path):
    """The output's catalog intents as [(subtype, profile bytes)]."""
    root = _reader(path).trailer["/Root"]
    if "/OutputIntents" not in root:
        return []
    found = []
    for ref in root["/OutputIntents"]:
        intent = ref.get_object()
        found.append((str(intent["/S"]), intent["/DestOutputProfile"].get_object().get_data()))
    return found


class OutputIntentTests(E2ETestCase):
    # name: (intent, pages, ICC-based content, compressed under another
    # condition name).
    FIXTURES = {
        "none": (None, 2, True, False),
        "cmyk": (CMYK, 2, True, False),
        "rgb": (ADOBE_RGB, 1, True, False),
        # The same profile as cmyk's, compressed, under another name.
        "cmyk2": (CMYK, 1, True, True),
        "cmyk_device": (CMYK, 1, False, False),
        "rgb_device": (ADOBE_RGB, 1, False, False),
    }

    def setUp(self):
        super().setUp()
        if not all((PROFILES / n).is_file() for n in ("srgb.icc", CMYK[0], ADOBE_RGB[0])):
            self.skipTest("no ICC profiles in %s" % PROFILES)
        self.files = {}
        for name, (intent, pages, icc, other) in self.FIXTURES.items():
            self.files[name] = self.write(name + ".pdf", document(
                intent, "Other name" if other else "Fixture", other, pages, icc))
            # The same pages without an intent.
            self.write(name + "-plain.pdf", document(None, pages=pages, icc=icc))

    def assertRendersAs(self, out, names, plain):
        """Output pages are the pages of the named inputs, each rendering as
        in its input, or with plain as that input without its intent."""
        expected = []
        for n in names:
            src = self.path(n + ("-plain.pdf" if plain else ".pdf"))
            expected += [(src, p) for p in range(1, self.FIXTURES[n][1] + 1)]
        got = oracles.render(out)
        self.assertEqual(len(got), len(expected))
        for i, ((src, page), image) in enumerate(zip(expected, got), 1):
            ok, message = oracles.same_render(image, oracles.render_page(src, page),
                                              pixel_tol=PIXEL_TOL)
            self.assertTrue(ok, "output page %d should be page %d of %s: %s"
                            % (i, page, src.name, message))

    def test_the_fixtures_render_apart(self):
        # Without this the other cases would prove little: each intent
        # changes the render of ICC-based colours, none that of device ones.
        for name in self.FIXTURES:
            with self.subTest(name=name):
                own = oracles.render_page(self.path(self.files[name]), 1)
                plain = oracles.render_page(self.path(name + "-plain.pdf"), 1)
                ok, _ = oracles.same_render(own, plain, pixel_tol=PIXEL_TOL)
                self.assertEqual(ok, self.FIXTURES[name][0] is None or not self.FIXTURES[name][2])

    def test_inputs_that_differ_leave_no_intent(self):
        for n, names in enumerate((("cmyk", "none"), ("none", "cmyk"), ("cmyk", "rgb"),
                                   ("rgb", "cmyk", "none"), ("cmyk", "cmyk2", "rgb"),
                                   ("cmyk_device", "none", "rgb_device"))):
            with self.subTest(inputs=names):
                out = self.merged(*(self.files[x] for x in names), "out%d.pdf" % n)
                # As the fixtures' own check shows, that is the input's own
                # render for inputs without an intent and for pages drawn in
                # device colours.
                self.assertRendersAs(out, names, plain=True)
                self.assertEqual(intents(out), [])

    def test_one_intent_for_all_is_kept(self):
        for n, names in enumerate((("cmyk", "cmyk2", "cmyk"), ("rgb",), ("rgb", "rgb"))):
            with self.subTest(inputs=names):
                out = self.merged(*(self.files[x] for x in names), "out%d.pdf" % n)
                want = CMYK if names[0] == "cmyk" else ADOBE_RGB
                self.assertEqual(intents(out), [("/GTS_PDFA1", profile(want[0]))])
                self.assertRendersAs(out, names, plain=False)
                # One profile written, however many inputs had it.
                self.assertEqual(out.read_bytes().count(b"/DestOutputProfile"), 1)

    def test_pdfa_claim_goes_with_the_intents(self):
        a = self.write("a.pdf", document(CMYK, pdfa=True))
        b = self.write("b.pdf", document(CMYK, "Other name", compressed=True, pdfa=True))
        c = self.write("c.pdf", document(ADOBE_RGB, pdfa=True))
        for n, (names, kept) in enumerate((((a, b), True), ((a, c), False), ((c, a, b), False))):
            with self.subTest(inputs=names):
                out = self.merged(*names, "out%d.pdf" % n)
                packet = _reader(out).trailer["/Root"]["/Metadata"].get_object().get_data()
                self.assertEqual(b"pdfaid:part" in packet, kept)
                self.assertEqual(bool(intents(out)), kept)

    def test_no_intent_where_no_input_has_one(self):
        out = self.merged(self.files["none"], self.files["none"], "out.pdf")
        self.assertEqual(intents(out), [])
        self.assertRendersAs(out, ("none", "none"), plain=False)

    def test_corpus_file_with_intent_merged_with_one_without(self):
        pdfa = self.corpus("021-pdfa/crazyones-pdfa.pdf", "pdfa.pdf")
        pages = oracles.page_count(self.path(pdfa))
        for n, names in enumerate(((pdfa, "none.pdf"), ("none.pdf", pdfa), (pdfa, pdfa))):
            with self.subTest(inputs=names):
                out = self.merged(*names, "out%d.pdf" % n)
                expected = [(self.path(x), p) for x in names
                            for p in range(1, (pages if x == pdfa else 2) + 1)]
                self.assertPages(out, expected)
                self.assertEqual(bool(intents(out)), names == (pdfa, pdfa))


if __name__ == "__main__":
    sys.exit(env.main())
