"""Forms whose field arrays are damaged, fields with an empty name and
checkboxes without an appearance stream: the output holds every field of
the input as a reader finds it (each once, in a tree that pypdf walks, with
its value), and each page renders as in the input."""

import logging
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, formgen  # noqa: E402
from lib.pdfgen import PdfWriter  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402


def form_document(make, form_extra="/DA (/Helv 0 Tf 0 g)"):
    """One page whose widgets `make(writer, page, font)` adds; it returns
    (annotation numbers, the text of /Fields)."""
    w = PdfWriter()
    catalog, pages, page = w.reserve(), w.reserve(), w.reserve()
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    zadb = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")
    content = w.add(PdfWriter.stream("BT /F1 12 Tf 72 720 Td (page) Tj ET"))
    annots, fields = make(w, page, font)
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R /AcroForm << /Fields %s "
                   "/DR << /Font << /Helv %d 0 R /ZaDb %d 0 R >> >> %s >> >>"
          % (pages, fields, font, zadb, form_extra))
    w.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 300 400] /Contents %d 0 R "
                "/Resources << /Font << /F1 %d 0 R >> >> /Annots [%s] >>"
          % (pages, content, font, " ".join("%d 0 R" % a for a in annots)))
    return w.build(catalog)


def widget(w, page, font, y, entries, num=None):
    """A widget with an appearance stream that shows its place."""
    ap = w.add(PdfWriter.stream(
        "0 0 1 rg 0 0 100 20 re f BT /F1 12 Tf 2 5 Td (%d) Tj ET" % y,
        "/Type /XObject /Subtype /Form /BBox [0 0 100 20] "
        "/Resources << /Font << /F1 %d 0 R >> >>" % font))
    return w.add("<< /Type /Annot /Subtype /Widget /Rect [72 %d 172 %d] /P %d 0 R "
                 "/AP << /N %d 0 R >> /F 4 %s >>" % (y, y + 20, page, ap, entries), num)


def fields_single_reference(w, page, font):
    one = widget(w, page, font, 300, "/T (one) /FT /Tx /V (1)")
    return [one], "%d 0 R" % one


def fields_dictionary(w, page, font):
    kid, group = w.reserve(), w.reserve()
    widget(w, page, font, 300, "/Parent %d 0 R" % group, kid)
    w.set(group, "<< /T (grp) /FT /Tx /V (g) /Kids [%d 0 R] >>" % kid)
    return [kid], "<< /T (top) /Kids [%d 0 R] >>" % group


def loop(w, page, font):
    a, b = w.reserve(), w.reserve()
    kid = widget(w, page, font, 300, "/Parent %d 0 R /T (w) /V (wv)" % b)
    w.set(a, "<< /T (a) /FT /Tx /Kids [%d 0 R] >>" % b)
    w.set(b, "<< /T (b) /Parent %d 0 R /Kids [%d 0 R %d 0 R] >>" % (a, a, kid))
    two = widget(w, page, font, 260, "/T (two) /FT /Tx /V (2)")
    return [kid, two], "[%d 0 R %d 0 R %d 0 R]" % (a, two, a)


def direct_in_fields(w, page, font):
    kid = widget(w, page, font, 300, "/T (w) /V (wv)")
    two = widget(w, page, font, 260, "/T (two) /FT /Tx /V (2)")
    return [kid, two], "[<< /T (d) /FT /Tx /Kids [%d 0 R] >> %d 0 R]" % (kid, two)


def direct_in_kids(w, page, font):
    kid, group = w.reserve(), w.reserve()
    widget(w, page, font, 300, "/Parent %d 0 R" % group, kid)
    w.set(group, "<< /T (g) /FT /Tx /Kids [<< /T (sub) /V (s) /Kids [%d 0 R] >>] >>" % kid)
    two = widget(w, page, font, 260, "/T (two) /FT /Tx /V (2)")
    return [kid, two], "[%d 0 R %d 0 R]" % (group, two)


def not_dictionaries(w, page, font):
    number = w.add("42")
    two = widget(w, page, font, 260, "/T (two) /FT /Tx /V (2)")
    kid, group = w.reserve(), w.reserve()
    widget(w, page, font, 300, "/Parent %d 0 R" % group, kid)
    w.set(group, "<< /T (g) /FT /Tx /V (gv) /Kids [%d 0 R 7 (x) null %d 0 R] >>" % (number, kid))
    return [kid, two], "[%d 0 R (s) 5 /N null 999 0 R %d 0 R %d 0 R]" % (number, two, group)


def empty_names(w, page, font):
    first = widget(w, page, font, 300, "/T () /FT /Tx /V (t1)")
    second = widget(w, page, font, 260, "/T () /FT /Tx /V (t2)")
    group, kid = w.reserve(), w.reserve()
    widget(w, page, font, 220, "/Parent %d 0 R /T () /FT /Tx /V (k)" % group, kid)
    w.set(group, "<< /T (g) /Kids [%d 0 R] >>" % kid)
    return [first, second, kid], "[%d 0 R %d 0 R %d 0 R]" % (first, second, group)


# name: (builder, {full name: value} as the output must give them)
DAMAGED = {
    "fields_single_reference": (fields_single_reference, {"one": "1"}),
    "fields_dictionary": (fields_dictionary, {"top": None, "top.grp": "g"}),
    "loop": (loop, {"a": None, "a.b": None, "a.b.w": "wv", "two": "2"}),
    "direct_in_fields": (direct_in_fields, {"d": None, "d.w": "wv", "two": "2"}),
    "direct_in_kids": (direct_in_kids, {"g": None, "g.sub": "s", "two": "2"}),
    "not_dictionaries": (not_dictionaries, {"g": "gv", "two": "2"}),
}


def checkbox(entries):
    def make(w, page, font):
        box = w.add("<< /Type /Annot /Subtype /Widget /Rect [72 300 112 340] /P %d 0 R /F 4 "
                    "/T (cb) /FT /Btn %s >>" % (page, entries))
        return [box], "[%d 0 R]" % box
    return make


def pypdf_fields(path):
    import pypdf
    logging.disable(logging.CRITICAL)
    fields = pypdf.PdfReader(str(path), strict=False).get_fields() or {}
    return {name: (None if f.get("/V") is None else str(f.get("/V"))) for name, f in fields.items()}


class DamagedFormTestCase(E2ETestCase):
    def assertSameForm(self, src, want):
        res = self.merge("-o", src, "out.pdf")
        self.assertRun(res, 0)
        self.assertValidPdf("out.pdf")
        self.assertEqual(pypdf_fields(self.path("out.pdf")), want)
        _, problems = formgen.read_form(self.path("out.pdf"))
        self.assertEqual(problems, [])
        self.assertPages("out.pdf", [(self.path(src), 1)], max_bad=0)


class DamagedFieldArrayTests(DamagedFormTestCase):
    def test_each_damage_gives_a_tree_that_readers_walk(self):
        for name, (make, want) in DAMAGED.items():
            with self.subTest(damage=name):
                self.assertSameForm(self.write(name + ".pdf", form_document(make)), want)


class EmptyNameTests(DamagedFormTestCase):
    def test_fields_with_an_empty_name_are_kept_each_apart(self):
        src = self.write("empty.pdf", form_document(empty_names))
        # pypdf gives one value for the name that both top-level fields have.
        self.assertSameForm(src, pypdf_fields(self.path(src)))
        self.assertEqual(set(pypdf_fields(self.path("out.pdf"))), {"", "g", "g."})
        import pypdf
        form = pypdf.PdfReader(str(self.path("out.pdf"))).trailer["/Root"]["/AcroForm"]
        self.assertEqual(len(form["/Fields"]), 3)


class CheckboxWithoutAppearanceTests(DamagedFormTestCase):
    CHECKED = "/V /Yes /AS /Yes /MK << /BG [1 1 0] /CA (4) >>"

    def test_checkbox_renders_as_in_its_input(self):
        zadb = "/DA (/ZaDb 0 Tf 1 0 0 rg)"
        cases = {
            "the form's default appearance": (zadb, self.CHECKED),
            "its own default appearance": ("", zadb + " /V /Yes /AS /Yes /MK << /CA (8) >>"),
            "no state": (zadb, "/V /Yes /MK << /BG [0 1 0] /CA (4) >>"),
            "appearances to be made": (zadb + " /NeedAppearances true", "/V /Yes /AS /Yes"),
        }
        for about, (form_extra, entries) in cases.items():
            with self.subTest(about):
                src = self.write("cb.pdf", form_document(checkbox(entries), form_extra))
                self.assertSameForm(src, {"cb": "/Yes"})

    # Without a /DA in the field or its form the input shows no mark, and
    # the output form gives it none to inherit.
    def test_checkbox_without_any_default_appearance(self):
        src = self.write("cb.pdf", form_document(checkbox(self.CHECKED), ""))
        self.assertSameForm(src, {"cb": "/Yes"})


if __name__ == "__main__":
    sys.exit(env.main())
