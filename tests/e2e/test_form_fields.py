"""Form fields of every tree shape survive the merge: each fully qualified
name of every input with every widget under it and its value, alone and
merged with a form that shares a name, with no reference of the field tree
leading nowhere; fields drawn from their form's defaults look as in their
input."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, formgen  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

# name: (top-level nodes, about). Widgets lie on page 0 unless said.
SHAPES = {
    "kids_without_back_links": ([
        {"T": "addr", "FT": "/Tx", "kids": [
            {"T": "street", "V": "(Main)", "parent": False},
            {"T": "city", "V": "(Town)", "page": 1}]},
        {"T": "choice", "FT": "/Btn", "V": "/Off", "kids": [
            {"parent": False}, {"page": 1, "parent": False}]},
    ], "widgets that their field's /Kids lists but that have no /Parent"),
    "widgets_on_no_page": ([
        {"T": "sig", "FT": "/Sig", "P": 0, "page": None},
        {"T": "hidden", "FT": "/Tx", "V": "(kept)", "page": None, "P": None},
        {"T": "group", "FT": "/Tx", "V": "(g)", "kids": [{"page": None}, {"page": 1}]},
        {"T": "shown", "FT": "/Tx", "V": "(s)"},
    ], "a signature whose /P names a page that does not list it, a widget without /P"),
    "unnamed_intermediates": ([
        {"T": "a", "FT": "/Tx", "kids": [{"kids": [{"kids": [
            {"T": "b", "V": "(bee)"}, {"T": "c", "V": "(sea)", "page": 1}]}]}]},
        {"T": "u", "FT": "/Tx", "V": "(you)", "kids": [{"kids": [{}, {"page": 1}]}]},
    ], "chains of fields without /T above terminal fields and widgets"),
    "unnamed_top": ([
        {"FT": "/Tx", "kids": [{"T": "left", "V": "(L)"}, {"T": "right", "V": "(R)", "page": 1}]},
    ], "a top-level field without a name whose kids are named"),
    "radio_kids_named_like_parent": ([
        {"T": "r", "FT": "/Btn", "Ff": "49152", "V": "/One", "kids": [
            {"T": "r", "show": "one"}, {"T": "r", "show": "two", "page": 1}]},
    ], "radio kids that carry their parent's /T"),
    "widget_on_two_pages": ([
        {"T": "x", "FT": "/Tx", "V": "(ex)", "pages": [0, 1]},
        {"T": "y", "FT": "/Tx", "kids": [{"pages": [0, 1]}, {"page": 1}]},
    ], "a widget that two pages list"),
    "indirect_and_dangling_kids": ([
        {"T": "list", "FT": "/Ch", "Opt": "[(a) (b)]", "V": "(b)", "kids_ref": True,
         "dangling": True, "kids": [{}, {"page": 1}]},
        {"T": "deep", "kids": [{"T": "er", "kids": [
            {"T": "est", "FT": "/Tx", "MaxLen": "8", "V": "(down)", "DV": "(up)"}]}]},
    ], "a /Kids array of its own that also names a missing object; three named levels"),
}


def expected_fields(paths, renamed=False):
    """What the output must hold: each name with the widgets of all inputs
    and the values any input gave it. renamed: the inputs disagree, and a
    later input's top-level field whose name an earlier one has is renamed
    with "#2"."""
    want = {}
    earlier = set()
    for path in paths:
        fields, _ = formgen.read_form(path)
        tops = {name.split(".")[0] for name in fields}
        for name, field in fields.items():
            top, dot, rest = name.partition(".")
            if renamed and top in earlier:
                name = top + "#2" + dot + rest
            entry = want.setdefault(name, {"widgets": 0, "values": set()})
            entry["widgets"] += field["widgets"]
            if field.get("V") is not None:
                entry["values"].add(str(field["V"]))
        earlier |= tops
    return want


class FormFieldTestCase(E2ETestCase):
    def shape(self, name, as_name=None, **options):
        nodes, _ = SHAPES[name]
        doc = formgen.FormDocument(nodes, **options)
        return self.write(as_name or name + ".pdf", doc.bytes())

    def assertFormOf(self, out, inputs, widgets=None, renamed=False):
        """Every name of the inputs is in out, with the inputs' widgets
        (or the counts given) and one of their values; nothing dangles."""
        self.assertValidPdf(out)
        got, problems = formgen.read_form(self.path(out))
        self.assertEqual(problems, [])
        want = expected_fields([self.path(i) for i in inputs], renamed)
        for name, field in want.items():
            with self.subTest(field=name):
                self.assertIn(name, got)
                count = widgets.get(name, field["widgets"]) if widgets else field["widgets"]
                self.assertEqual(got[name]["widgets"], count)
                if field["values"]:
                    self.assertIn(str(got[name].get("V")), field["values"])
        return got


class FieldShapeTests(FormFieldTestCase):
    def test_each_shape_alone_twice_and_with_a_form_sharing_a_name(self):
        for name, (nodes, about) in SHAPES.items():
            with self.subTest(shape=name, about=about):
                src = self.shape(name)
                shared = nodes[0].get("T", "left")
                other = self.write("other.pdf", formgen.FormDocument([
                    {"T": shared, "FT": "/Tx", "V": "(other)"},
                    {"T": "own", "FT": "/Tx", "V": "(mine)"}], pages=1).bytes())
                for inputs in ([src], [src, src], [src, other], [other, src]):
                    with self.subTest(inputs=inputs):
                        res = self.merge("-o", *inputs, "out.pdf")
                        self.assertRun(res, 0)
                        # A field of the other form's name holds other things.
                        # Kids of an unnamed top-level field are not yet
                        # told apart from a top-level field of their name.
                        renamed = other in inputs and name != "unnamed_top"
                        self.assertFormOf("out.pdf", inputs, renamed=renamed)
                res = self.merge("-o", src, "out.pdf")
                self.assertPages("out.pdf", [(self.path(src), 1), (self.path(src), 2)])

    def test_page_range_leaves_out_fields_of_pages_not_copied(self):
        src = self.write("in.pdf", formgen.FormDocument([
            {"T": "first", "FT": "/Tx", "V": "(1)"},
            {"T": "second", "FT": "/Tx", "V": "(2)", "page": 1},
            {"T": "both", "FT": "/Tx", "kids": [{"page": 0}, {"page": 1}]},
            {"T": "nowhere", "FT": "/Tx", "V": "(n)", "page": None, "P": None},
            {"T": "sig", "FT": "/Sig", "page": None, "P": 0},
            {"T": "sig2", "FT": "/Sig", "page": None, "P": 1},
        ]).bytes())
        for args, names in ((("-r:1-1",), {"first", "both", "nowhere", "sig"}),
                            (("-r:2",), {"second", "both", "nowhere", "sig2"}),
                            (("-r:2-1",), {"first", "second", "both", "nowhere", "sig", "sig2"})):
            with self.subTest(args=args):
                res = self.merge("-o", *args, src, "out.pdf")
                self.assertRun(res, 0)
                self.assertValidPdf("out.pdf")
                got, problems = formgen.read_form(self.path("out.pdf"))
                self.assertEqual(problems, [])
                self.assertEqual(set(got), names)

    def test_widget_only_on_a_page_not_copied_is_not_taken_for_one_on_no_page(self):
        # No /P: only the page's /Annots tells where the widget lies.
        src = self.write("in.pdf", formgen.FormDocument([
            {"T": "here", "FT": "/Tx", "P": None},
            {"T": "there", "FT": "/Tx", "page": 1, "P": None},
        ]).bytes())
        res = self.merge("-o", "-r:1-1", src, "out.pdf")
        self.assertRun(res, 0)
        got, problems = formgen.read_form(self.path("out.pdf"))
        self.assertEqual((set(got), problems), ({"here"}, []))


class FormDefaultsTests(FormFieldTestCase):
    @staticmethod
    def drawn_form(nodes, da, q):
        return formgen.FormDocument(nodes, pages=1, appearances=False,
                                    form_extra="/DA (%s) /Q %d" % (da, q)).bytes()

    def test_fields_drawn_with_their_own_forms_defaults(self):
        big_red = ("/Helv 30 Tf 1 0 0 rg", 2)
        small_blue = ("/Helv 9 Tf 0 0 1 rg", 0)
        cases = {
            "terminal fields": lambda i: [{"T": "f%d" % i, "FT": "/Tx", "V": "(Value %d)" % i}],
            "one name with kids in both": lambda i: [{"T": "addr", "FT": "/Tx", "kids": [
                {"T": "street", "V": "(Street %d)" % i}, {"T": "city", "V": "(City %d)" % i}]}],
            # One field then, with one value.
            "one widget field in both": lambda i: [{"T": "name", "FT": "/Tx", "V": "(Same)"}],
        }
        for about, nodes in cases.items():
            with self.subTest(about):
                a = self.write("a.pdf", self.drawn_form(nodes(0), *big_red))
                b = self.write("b.pdf", self.drawn_form(nodes(1), *small_blue))
                res = self.merge("-o", a, b, "out.pdf")
                self.assertRun(res, 0)
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", [(self.path(a), 1), (self.path(b), 1)])

    def test_signature_flags_of_any_input(self):
        import pypdf
        plain = self.write("plain.pdf", formgen.FormDocument(
            [{"T": "t", "FT": "/Tx"}], pages=1).bytes())
        signed = self.write("signed.pdf", formgen.FormDocument(
            [{"T": "s", "FT": "/Sig", "page": None}], pages=1, form_extra="/SigFlags 1").bytes())
        appended = self.write("appended.pdf", formgen.FormDocument(
            [{"T": "s2", "FT": "/Sig"}], pages=1, form_extra="/SigFlags 2").bytes())
        for inputs, flags in (([plain], None), ([plain, signed], 1),
                              ([appended, plain, signed], 3)):
            with self.subTest(inputs=inputs):
                res = self.merge("-o", *inputs, "out.pdf")
                self.assertRun(res, 0)
                form = pypdf.PdfReader(str(self.path("out.pdf"))).trailer["/Root"]["/AcroForm"]
                self.assertEqual(form.get("/SigFlags"), flags)


if __name__ == "__main__":
    sys.exit(env.main())
