"""Interactive forms, catalog entries and document information as a reader
sees them: the fields of every input in one /AcroForm with their names kept
unique and their pages rendering as before, the inputs' viewer preferences,
the page mode of -g, and the information dictionary of -c, -sbj and -t."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles, pdfgen, pdfread  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402

PDFLATEX_FORMS = "010-pdflatex-forms/pdflatex-forms.pdf"
LIBREOFFICE_FORM = "012-libreoffice-form/libreoffice-form.pdf"
PRODUCER = "KOLVANEX Zentroquilix    "


def catalog(path):
    import pypdf
    return pypdf.PdfReader(str(path), strict=False).trailer["/Root"]


def acroform(path):
    form = catalog(path).get("/AcroForm")
    return form.get_object() if form is not None else None


def document(pages=1, catalog_extra="", **info):
    """A small document of numbered pages, with information entries."""
    doc = pdfgen.SimpleDocument()
    for n in range(1, pages + 1):
        doc.add_page(pdfgen.page_marker(n, pages))
    doc.catalog_extra = catalog_extra
    if info:
        doc.set_info(**info)
    return doc.finish()


class FormTestCase(E2ETestCase):
    def merged(self, *args, stdin=b""):
        return super().merged("-o", *args, stdin=stdin)


class FormMergeTests(FormTestCase):
    NAMES = ["address.city", "address.street", "name"]

    def test_form_alone_keeps_its_fields(self):
        a = self.place("form", "a.pdf")
        out = self.merged(a, "out.pdf")
        self.assertPages("out.pdf", source_pages("form"))
        self.assertEqual(pdfread.field_names(out), self.NAMES)
        self.assertEqual(len(acroform(out)["/Fields"]), 2)

    def test_same_form_twice_has_each_name_once(self):
        a = self.place("form", "a.pdf")
        out = self.merged(a, a, "out.pdf")
        self.assertPages("out.pdf", source_pages("form") * 2)
        self.assertEqual(pdfread.field_names(out), self.NAMES)
        form = acroform(out)
        self.assertEqual(len(form["/Fields"]), 2)
        # Every widget of both copies hangs under its one field.
        import pypdf
        fields = pypdf.PdfReader(str(out)).get_fields()
        for name in self.NAMES:
            self.assertEqual(len(fields[name].indirect_reference.get_object().get("/Kids", [])), 2,
                             name)

    def test_corpus_forms_alone_render_and_keep_their_fields(self):
        for relative in (PDFLATEX_FORMS, LIBREOFFICE_FORM):
            with self.subTest(relative):
                src = self.corpus(relative, "in.pdf")
                out = self.merged(src, "out.pdf")
                self.assertPages("out.pdf", [(self.path(src), 1)])
                self.assertEqual(pdfread.field_names(out), pdfread.field_names(self.path(src)))
                self.assertIn("/NeedAppearances", acroform(out))

    def test_corpus_forms_twice_together(self):
        a = self.corpus(PDFLATEX_FORMS, "a.pdf")
        b = self.corpus(LIBREOFFICE_FORM, "b.pdf")
        out = self.merged(a, b, a, b, "out.pdf")
        self.assertPages("out.pdf", [(self.path(a), 1), (self.path(b), 1)] * 2)
        names = sorted(set(pdfread.field_names(self.path(a)) + pdfread.field_names(self.path(b))))
        self.assertEqual(pdfread.field_names(out), names)
        form = acroform(out)
        self.assertEqual(len(form["/Fields"]), len(names))
        # One /DR, holding the fonts that the fields' texts name.
        fonts = form["/DR"]["/Font"]
        for key in ("/Helv", "/ZaDb", "/F3"):
            self.assertIn(key, fonts)

    def test_keeping_fonts_leaves_base_font_names(self):
        a = self.corpus(LIBREOFFICE_FORM, "a.pdf")
        for switch, expect_renamed in ((), True), (("-fn",), False):
            with self.subTest(switch=switch):
                out = self.merged(*switch, a, a, "out.pdf")
                self.assertPages("out.pdf", [(self.path(a), 1)] * 2)
                # The subset of Ubuntu is narrower than the whole font of the
                # same name, so pooled it takes a name of its own.
                renamed = re.findall(rb"/BaseFont /A[0-9A-F]{1,4}\+EAAAAA\+Ubuntu",
                                     out.read_bytes())
                self.assertEqual(bool(renamed), expect_renamed)


class CatalogTests(FormTestCase):
    def test_viewer_preferences_of_both_inputs(self):
        a = self.write("a.pdf", document(
            catalog_extra=" /ViewerPreferences << /HideToolbar true /FitWindow true >>"
                          " /PageMode /UseThumbs"))
        b = self.write("b.pdf", document(
            catalog_extra=" /ViewerPreferences << /FitWindow false /CenterWindow true >>"))
        out = self.merged("-z", a, b, "out.pdf")
        root = catalog(out)
        prefs = root["/ViewerPreferences"].get_object()
        self.assertEqual({k: bool(v) for k, v in prefs.items()},
                         {"/HideToolbar": True, "/FitWindow": True, "/CenterWindow": True})
        self.assertNotIn("/PageMode", root)

    def test_page_mode_switch(self):
        a = self.write("a.pdf", document(catalog_extra=" /PageMode /UseThumbs"))
        for args, mode in (((), "/UseOutlines"), (("-gF",), "/FullScreen"),
                           (("-gX",), None), (("-gT", "-z"), "/UseThumbs")):
            with self.subTest(args=args):
                out = self.merged(*args, a, "out.pdf")
                root = catalog(out)
                self.assertEqual(root.get("/PageMode"), mode)
                self.assertEqual("/Outlines" in root, "-z" not in args)
                raw = out.read_bytes()
                self.assertLessEqual(raw.count(b"/PageMode"), 1)


class DocumentInfoTests(FormTestCase):
    def test_lines_from_a_file(self):
        a = self.write("a.pdf", document(Title="Quarterly", Producer="pdfTeX-1.40"))
        self.write("info.txt", "/Author=Accounts Department\n/Keywords=merge\n")
        out = self.merged("-c", "@info.txt", a, "out.pdf")
        info = pdfread.info(out)
        self.assertEqual(sorted(info), ["Author", "CreationDate", "Keywords", "Producer"])
        self.assertEqual(info["Author"], "Accounts Department")
        self.assertEqual(info["Producer"], PRODUCER)
        self.assertRegex(info["CreationDate"], r"^D:\d{14}[+-]\d\d'\d\d'$")

    def test_plain_text_is_the_title_and_subject_is_added(self):
        a = self.write("a.pdf", document())
        out = self.merged("-c", "Annual report", "-sbj", "Figures", a, "out.pdf")
        info = pdfread.info(out)
        self.assertEqual(info["Title"], "Annual report")
        self.assertEqual(info["Subject"], "Figures")

    def test_text_from_standard_input_and_a_missing_file(self):
        a = self.write("a.pdf", document())
        out = self.merged("-c", "@", a, "out.pdf", stdin=b"/Author=Piped\n")
        self.assertEqual(pdfread.info(out)["Author"], "Piped")
        res = self.merge("-o", "-c", "@nothing.txt", a, "out.pdf")
        self.assertRun(res, 0, stderr=b"cannot open file nothing.txt\n")
        self.assertEqual(pdfread.info(self.path("out.pdf"))["Title"], "@nothing.txt")

    def test_first_input_information_with_producer_rewritten(self):
        for producer, expected in (("Acrobat Distiller 9.0", PRODUCER),
                                   ("pdfTeX-1.40", "pdfTeX-1.40 / " + PRODUCER),
                                   ("Zentroquilix 2.1", "Zentroquilix 2.1")):
            with self.subTest(producer):
                a = self.write("a.pdf", document(Title="Quarterly", Producer=producer))
                b = self.write("b.pdf", document(Title="Other", Producer="Other"))
                info = pdfread.info(self.merged(a, b, "out.pdf"))
                self.assertEqual(info["Title"], "Quarterly")
                self.assertEqual(info["Producer"], expected)

    def test_title_copies_win_over_text_and_subject(self):
        a = self.write("a.pdf", document(Title="A", Author="Ann"))
        b = self.write("b.pdf", document(Title="B", Author="Bob"))
        out = self.merged("-c", "/Keywords=x", "-sbj", "S", "-t", "New", a, b, "out.pdf")
        info = pdfread.info(out)
        self.assertEqual(info, {"Title": "New", "Author": "Bob"})
        keep = self.merged("-t", "=", a, "keep.pdf")
        self.assertEqual(pdfread.info(keep), {"Title": "A", "Author": "Ann"})


if __name__ == "__main__":
    sys.exit(env.main())
