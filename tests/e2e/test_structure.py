"""Merges of tagged documents as a reader sees them: poppler's structure
texts of the output are the inputs' texts in order, and every piece of
marked content leads back, through the parent tree, to the element that
holds it. Inputs are the shared tagged documents (LibreOffice and
Chromium); the tests skip when they are absent."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles, pdfread, tagged  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

REPORT_LO = "report-libreoffice.pdf"
REPORT_CR = "report-chromium.pdf"
LETTER_LO = "letter-libreoffice.pdf"
LETTER_CR = "letter-chromium.pdf"
GOOGLE_DOC = "011-google-doc-document/google-doc-document.pdf"

# The letters' text, one paragraph per page after the heading on page 1.
LETTER_PAGES = [
    ["Letter to the council", "We write about the footpath along the river."],
    ["On the second page we ask for new lamps."],
    ["The third page thanks the council."],
]


def tagged_dir():
    return env.CONFIG.corpus_dir.parent / "tagged"


class StructureTestCase(E2ETestCase):
    def tagged_input(self, name, as_name=None):
        path = tagged_dir() / name
        if not path.is_file():
            self.skipTest("tagged document %s not present" % path)
        as_name = as_name or name
        (self.dir / as_name).write_bytes(path.read_bytes())
        return as_name

    def assertSoundTree(self, out, untagged=()):
        self.assertEqual(tagged.parent_tree_failures(out, untagged), [])

    def texts(self, name):
        return tagged.struct_texts(self.path(name))


class TaggedMergeTests(StructureTestCase):
    def test_two_producers(self):
        for first, second in ((REPORT_LO, REPORT_CR), (LETTER_CR, LETTER_LO),
                              (REPORT_CR, LETTER_LO)):
            with self.subTest(inputs=(first, second)):
                a, b = self.tagged_input(first), self.tagged_input(second)
                out = self.merged(a, b, "out.pdf")
                self.assertTrue(tagged.tagged(out))
                self.assertEqual(tagged.struct_texts(out), self.texts(a) + self.texts(b))
                self.assertSoundTree(out)
                out.unlink()

    def test_the_same_file_twice_gets_elements_and_keys_of_its_own(self):
        a = self.tagged_input(REPORT_LO)
        out = self.merged(a, a, "out.pdf")
        self.assertEqual(tagged.struct_texts(out), self.texts(a) * 2)
        # The checker also finds an element listed twice, or two pages on
        # one key.
        self.assertSoundTree(out)

    def test_an_untagged_input_between_adds_no_elements(self):
        a, b = self.tagged_input(LETTER_LO), self.tagged_input(LETTER_CR)
        u = self.place("numbered3", "u.pdf")
        out = self.merged(a, u, b, "out.pdf")
        self.assertEqual(oracles.page_count(out), 9)
        self.assertEqual(tagged.struct_texts(out), self.texts(a) + self.texts(b))
        self.assertSoundTree(out, untagged=(4, 5, 6))

    def test_keys_of_an_untagged_page_never_meet_a_tagged_one(self):
        # The Google document has marked content and page keys but no tree.
        google = env.CONFIG.corpus_dir / GOOGLE_DOC
        if not google.is_file():
            self.skipTest("corpus file %s not present" % GOOGLE_DOC)
        (self.dir / "g.pdf").write_bytes(google.read_bytes())
        a = self.tagged_input(REPORT_CR)
        out = self.merged("g.pdf", a, "g.pdf", "out.pdf")
        self.assertEqual(tagged.struct_texts(out), self.texts(a))
        self.assertSoundTree(out, untagged=(1, 4))

    def test_encrypted_and_object_stream_inputs(self):
        from lib import fixtures
        a, b = self.tagged_input(REPORT_CR, "a.pdf"), self.tagged_input(REPORT_LO, "b.pdf")
        fixtures.qpdf("--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--",
                      str(self.path(a)), str(self.path("enc.pdf")))
        fixtures.qpdf("--object-streams=generate", str(self.path(b)), str(self.path("os.pdf")))
        out = self.merged("enc.pdf", "os.pdf", "enc.pdf", "out.pdf")
        self.assertEqual(tagged.struct_texts(out),
                         self.texts(a) + self.texts(b) + self.texts(a))
        self.assertSoundTree(out)
        # The table headers' identifiers, decrypted, name the first copy's
        # cells only.
        root = pdfread._reader(out).trailer["/Root"]["/StructTreeRoot"]
        ids = tagged.name_tree(root["/IDTree"])
        self.assertEqual(sorted(ids), ["node00000015", "node00000016"])
        first = root["/K"][0].get_object()
        for name, element in ids.items():
            element = element.get_object()
            self.assertEqual(element["/ID"], name)
            while element.get("/P") is not None and element["/P"].get_object() is not root:
                element = element["/P"].get_object()
            self.assertIs(element, first)

    def test_inputs_in_another_language_say_so(self):
        a = self.tagged_input(LETTER_LO)
        # The same letter declared German, by a change of equal length in
        # its catalog.
        data = self.path(a).read_bytes()
        self.assertEqual(data.count(b"/Lang(en-US)"), 1)
        self.write("de.pdf", data.replace(b"/Lang(en-US)", b"/Lang(de-DE)"))
        out = self.merged(a, "de.pdf", a, "out.pdf")
        root = pdfread._reader(out).trailer["/Root"]
        self.assertEqual(str(root["/Lang"]), "en-US")
        tops = root["/StructTreeRoot"]["/K"]
        self.assertEqual([k.get_object().get("/Lang") for k in tops], [None, "de-DE", None])
        self.assertEqual(tagged.struct_texts(out), self.texts(a) * 3)
        self.assertSoundTree(out)


class TaggedRangeTests(StructureTestCase):
    def test_elements_of_pages_left_out_are_dropped(self):
        for name in (LETTER_LO, LETTER_CR):
            for args, pages in ((["-r:2-3"], [2, 3]), (["-r:2"], [2, 3]), (["-r:1-1"], [1]),
                                (["-r:3"], [3])):
                with self.subTest(input=name, args=args):
                    a = self.tagged_input(name, "a.pdf")
                    out = self.merged(*args, a, "out.pdf")
                    want = [t for p in pages for t in LETTER_PAGES[p - 1]]
                    self.assertEqual([t for t in tagged.struct_texts(out) if t], want)
                    # The checker also finds a /Pg of a page that was not
                    # copied.
                    self.assertSoundTree(out)
                    out.unlink()

    def test_a_reversed_range_keeps_the_tree_in_reading_order(self):
        a = self.tagged_input(LETTER_CR, "a.pdf")
        b = self.tagged_input(REPORT_LO, "b.pdf")
        out = self.merged("-r:3-1", a, "-r:2-1", b, "out.pdf")
        self.assertEqual(oracles.page_count(out), 5)
        self.assertEqual(tagged.struct_texts(out), self.texts(a) + self.texts(b))
        self.assertSoundTree(out)

    def test_a_range_of_one_input_among_whole_ones(self):
        a = self.tagged_input(REPORT_CR, "a.pdf")
        b = self.tagged_input(LETTER_LO, "b.pdf")
        out = self.merged(a, "-r:2-2", b, a, "out.pdf")
        self.assertEqual(tagged.struct_texts(out),
                         self.texts(a) + LETTER_PAGES[1] + self.texts(a))
        self.assertSoundTree(out)


class TaggedTwoUpTests(StructureTestCase):
    def test_two_up_pages_carry_no_structure_rather_than_wrong_tags(self):
        a, b = self.tagged_input(REPORT_LO), self.tagged_input(LETTER_CR)
        out = self.merged("-2", a, b, "out.pdf")
        self.assertEqual(oracles.page_count(out), 3)
        self.assertFalse(tagged.tagged(out))
        self.assertEqual(tagged.struct_texts(out), [])
        self.assertSoundTree(out)


if __name__ == "__main__":
    sys.exit(env.main(tools=("qpdf", "pdfinfo", "pdftoppm", "gs")))
