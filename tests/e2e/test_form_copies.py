"""Copies of one form filled differently, merged: every page's widgets keep
their own copy's values (fields of one name join only when they agree, else
the later one is renamed), --forms=rename keeps every input's fields apart,
each input's widgets render as in their input whatever its
/NeedAppearances, and the XFA of a form merged with others is left out."""

import logging
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, formgen  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

BAD_VALUE = 1020


def nodes(tag, on):
    """Text, checkbox, radio group, choice, a field with kids, and two
    distinct fields of one name, filled with values that name the copy."""
    state = "/Yes" if on else "/Off"
    return [
        {"T": "name", "FT": "/Tx", "V": "(%s-1)" % tag, "show": "%s-1" % tag},
        {"T": "agree", "FT": "/Btn", "V": state, "show": state},
        {"T": "size", "FT": "/Btn", "Ff": "49152", "V": "/L" if on else "/S",
         "kids": [{"show": "S"}, {"show": "L", "page": 1}]},
        {"T": "pick", "FT": "/Ch", "Ff": "131072", "Opt": "[(a) (b)]",
         "V": "(a)" if on else "(b)", "show": "a" if on else "b"},
        {"T": "addr", "FT": "/Tx",
         "kids": [{"T": "street", "V": "(%s-2)" % tag, "show": "%s-2" % tag},
                  {"T": "city", "V": "(%s-3)" % tag, "show": "%s-3" % tag, "page": 1}]},
        {"T": "dup", "FT": "/Tx", "V": "(%s-4)" % tag, "show": "%s-4" % tag},
        {"T": "dup", "FT": "/Tx", "V": "(%s-5)" % tag, "show": "%s-5" % tag, "page": 1},
    ]


def form(tag, on, appearances=True, redraw=None):
    """A filled copy. redraw sets /NeedAppearances while the widgets keep
    their appearance streams (the flag has the same length either way, so
    the cross-reference table stays right)."""
    data = formgen.FormDocument(nodes(tag, on), appearances=appearances).bytes()
    if redraw is True:
        data = data.replace(b"/NeedAppearances false", b"/NeedAppearances true ")
    return data


def page_values(path):
    """Per page, the value each widget shows: that of the nearest field at
    or above it that has a /T, or that /V's nearest holder above."""
    import pypdf
    logging.disable(logging.CRITICAL)
    out = []
    for page in pypdf.PdfReader(str(path), strict=False).pages:
        values = []
        for ref in page.get("/Annots") or []:
            node = ref.get_object()
            if node.get("/Subtype") != "/Widget":
                continue
            while node is not None and "/T" not in node:
                node = node.get("/Parent")
                node = node.get_object() if node is not None else None
            value = None
            while node is not None and value is None:
                value = node.get("/V")
                node = node.get("/Parent")
                node = node.get_object() if node is not None else None
            values.append(None if value is None else str(value))
        out.append(values)
    return out


def acro_form(path):
    import pypdf
    logging.disable(logging.CRITICAL)
    root = pypdf.PdfReader(str(path), strict=False).trailer["/Root"]
    return root["/AcroForm"].get_object() if "/AcroForm" in root else None


class FormCopyTestCase(E2ETestCase):
    def merge_ok(self, *args):
        res = self.merge(*args)
        self.assertRun(res, 0)
        self.assertValidPdf("out.pdf")
        _, problems = formgen.read_form(self.path("out.pdf"))
        self.assertEqual(problems, [])
        return formgen.read_form(self.path("out.pdf"))[0]

    def pages_of(self, *inputs):
        return [(self.path(name), page) for name in inputs for page in (1, 2)]

    def assertOwnValues(self, inputs):
        want = []
        for name in inputs:
            want += page_values(self.path(name))
        self.assertEqual(page_values(self.path("out.pdf")), want)


class SafeMergeTests(FormCopyTestCase):
    def test_each_page_shows_its_own_copy_in_each_mode(self):
        self.write("a.pdf", form("A", True))
        self.write("b.pdf", form("B", False))
        for mode in ([], ["--forms=merge"], ["--forms=rename"]):
            with self.subTest(mode=mode):
                fields = self.merge_ok(*mode, "-o", "a.pdf", "b.pdf", "out.pdf")
                self.assertOwnValues(["a.pdf", "b.pdf"])
                # The later copy's fields that differ are renamed on their
                # own partial name; in the rename mode on the top-level one.
                kid = "addr#2.street" if mode == ["--forms=rename"] else "addr.street#2"
                self.assertEqual(fields[kid]["V"], "B-2")
                self.assertEqual(fields["addr.street"]["V"], "A-2")
                self.assertEqual(fields["addr.city"]["V"], "A-3")
                self.assertEqual((fields["name"]["V"], fields["name#2"]["V"]), ("A-1", "B-1"))

    def test_two_fields_of_one_name_in_one_file_stay_apart(self):
        self.write("a.pdf", form("A", True))
        fields = self.merge_ok("-o", "a.pdf", "out.pdf")
        self.assertOwnValues(["a.pdf"])
        self.assertEqual((fields["dup"]["V"], fields["dup#2"]["V"]), ("A-4", "A-5"))

    def test_copies_that_agree_share_their_fields_unless_renamed(self):
        self.write("a.pdf", form("A", True))
        self.write("b.pdf", form("B", False))
        self.write("one.pdf", form("A", True))
        alone = set(self.merge_ok("-o", "one.pdf", "out.pdf"))
        for inputs in (["a.pdf", "one.pdf"], ["a.pdf", "b.pdf", "one.pdf"]):
            with self.subTest(inputs=inputs):
                fields = self.merge_ok("-o", *inputs, "out.pdf")
                self.assertOwnValues(inputs)
                # The last copy agrees with the first and joins it, the
                # two fields of one name each with its like.
                self.assertLessEqual(alone, set(fields))
                if len(inputs) == 2:
                    self.assertEqual(set(fields), alone)
                self.assertEqual(fields["name"]["widgets"], 2)
                self.assertEqual(fields["dup#2"]["widgets"], 2)
        fields = self.merge_ok("--forms=rename", "-o", "a.pdf", "one.pdf", "out.pdf")
        self.assertEqual(fields["name"]["widgets"], 1)
        self.assertEqual(fields["name#2"]["widgets"], 1)
        self.assertEqual(fields["dup#3"]["V"], "A-4")

    def test_viewers_that_draw_fields_from_values_show_each_copy(self):
        # Without appearance streams the viewer draws every widget from its
        # field's value: a joined field would show one copy's on both.
        self.write("a.pdf", form("A", True, appearances=False))
        self.write("b.pdf", form("B", False, appearances=False))
        self.merge_ok("-o", "a.pdf", "b.pdf", "out.pdf")
        self.assertOwnValues(["a.pdf", "b.pdf"])
        self.assertPages("out.pdf", self.pages_of("a.pdf", "b.pdf"), max_bad=0)

    def test_a_bad_mode_is_refused(self):
        self.write("a.pdf", form("A", True))
        for value in ("", "Rename", "join"):
            with self.subTest(value=value):
                res = self.merge("--forms=" + value, "a.pdf", "out.pdf")
                self.assertEqual(res.returncode, BAD_VALUE % 256)
                self.assertFalse(self.path("out.pdf").exists())


class RedrawTests(FormCopyTestCase):
    def test_each_input_renders_as_in_its_input(self):
        # The appearance streams show the value's tag but the values differ
        # from them: a viewer that redraws shows the values instead.
        for a, b in ((False, False), (True, True), (False, True), (True, False)):
            with self.subTest(a=a, b=b):
                data_a = form("A", True, redraw=a).replace(b"(A-1) Tj", b"(x-1) Tj")
                data_b = form("B", False, redraw=b).replace(b"(B-1) Tj", b"(y-1) Tj")
                self.write("a.pdf", data_a)
                self.write("b.pdf", data_b)
                self.merge_ok("-o", "a.pdf", "b.pdf", "out.pdf")
                self.assertPages("out.pdf", self.pages_of("a.pdf", "b.pdf"), max_bad=0)
                flag = acro_form(self.path("out.pdf")).get("/NeedAppearances")
                self.assertEqual(getattr(flag, "value", False), a and b)


class XfaTests(FormCopyTestCase):
    def test_xfa_is_kept_only_for_a_single_input(self):
        data = form("A", True).replace(b"/NeedAppearances false",
                                       b"/XFA (<xdp/>)          ")
        self.write("x.pdf", data)
        self.write("b.pdf", form("B", False))
        self.merge_ok("-o", "x.pdf", "out.pdf")
        self.assertEqual(str(acro_form(self.path("out.pdf")).get("/XFA")), "<xdp/>")
        for inputs in (["x.pdf", "b.pdf"], ["b.pdf", "x.pdf"], ["x.pdf", "x.pdf"]):
            with self.subTest(inputs=inputs):
                self.merge_ok("-o", *inputs, "out.pdf")
                self.assertNotIn("/XFA", acro_form(self.path("out.pdf")))


if __name__ == "__main__":
    sys.exit(env.main())
