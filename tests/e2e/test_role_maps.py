"""Role maps and class maps of tagged inputs that disagree: every element of
the merge reads in pdfinfo -struct-text as it read in its own input, types,
attributes and texts, in input order."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, pdfgen  # noqa: E402
from lib.pdfread import _reader  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402


def tagged(elements, rolemap="", classmap=""):
    """One page whose marked texts are the elements (text, type, class or
    None) directly under the structure root."""
    w = pdfgen.PdfWriter("1.7")
    cat, pages, root, page = (w.reserve() for _ in range(4))
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    content = "".join("/P <</MCID %d>> BDC BT /F1 20 Tf 72 %d Td (%s) Tj ET EMC\n"
                      % (i, 700 - 40 * i, text) for i, (text, _, _) in enumerate(elements))
    cs = w.add(w.stream(content))
    refs = []
    for i, (_, typ, cls) in enumerate(elements):
        c = " /C /%s" % cls if cls else ""
        refs.append(w.add("<< /Type /StructElem /S /%s /P %d 0 R /Pg %d 0 R /K %d%s >>"
                          % (typ, root, page, i, c)))
    w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                "/Resources << /Font << /F1 %d 0 R >> >> /StructParents 0 >>" % (pages, cs, font))
    w.set(pages, "<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
    kids = " ".join("%d 0 R" % r for r in refs)
    maps = ""
    if rolemap:
        maps += " /RoleMap << %s >>" % rolemap
    if classmap:
        maps += " /ClassMap << %s >>" % classmap
    w.set(root, "<< /Type /StructTreeRoot /K [%s] /ParentTree << /Nums [0 [%s]] >> "
                "/ParentTreeNextKey 1%s >>" % (kids, kids, maps))
    w.set(cat, "<< /Type /Catalog /Pages %d 0 R /StructTreeRoot %d 0 R "
               "/MarkInfo << /Marked true >> >>" % (pages, root))
    return w.build(cat)


def struct_lines(path):
    """Every line of pdfinfo -struct-text: types, attributes and texts."""
    out = subprocess.run(["pdfinfo", "-struct-text", str(path)], capture_output=True,
                         timeout=120, check=True).stdout.decode("utf-8", "replace")
    return [line for line in out.splitlines() if line.strip()]


class RoleMapTests(E2ETestCase):
    def test_every_element_keeps_the_meaning_of_its_input(self):
        inputs = {
            "heading": tagged([("alpha", "Custom", None), ("beta", "Note", None)],
                              "/Custom /H1"),
            # Another role for Custom, and a role for Note, which the first
            # input used as it is.
            "para": tagged([("gamma", "Custom", None), ("delta", "Note", None)],
                           "/Custom /P /Note /Span"),
            "same": tagged([("epsilon", "Custom", None)], "/Custom /H1"),
            # An input of its own whose type names the renames would take.
            "taken": tagged([("zeta", "Custom_2", None), ("eta", "Custom", None)],
                            "/Custom_2 /Quote /Custom /Code"),
            # Mapped to itself: the same as not mapped at all.
            "itself": tagged([("kappa", "Note", None)], "/Note /Note"),
            "boxed": tagged([("theta", "P", "Box")], "",
                            "/Box << /O /Layout /Placement /Block /SpaceBefore 3 >>"),
            "inline": tagged([("iota", "P", "Box")], "",
                             "/Box << /O /Layout /Placement /Inline /SpaceAfter 5 >>"),
        }
        names = {k: self.write(k + ".pdf", v) for k, v in inputs.items()}
        for n, order in enumerate((
                ["heading", "para"],
                ["para", "heading"],
                ["heading", "same", "para", "taken"],
                ["heading", "para", "taken", "para"],
                ["boxed", "inline", "boxed"],
                ["itself", "heading"])):
            with self.subTest(order=order):
                out = self.merged(*(names[k] for k in order), "out%d.pdf" % n)
                expected = [line for k in order for line in struct_lines(self.path(names[k]))]
                self.assertEqual(struct_lines(out), expected)

    def test_agreeing_maps_merge_into_one_entry(self):
        a = self.write("a.pdf", tagged([("alpha", "Custom", None)], "/Custom /H1 /Doc /Document"))
        b = self.write("b.pdf", tagged([("beta", "Custom", None)], "/Custom /H1"))
        out = self.merged(a, b, a, "out.pdf")
        roles = _reader(out).trailer["/Root"]["/StructTreeRoot"]["/RoleMap"]
        self.assertEqual(dict(roles), {"/Custom": "/H1", "/Doc": "/Document"})

    def test_a_type_mapped_to_itself_needs_no_new_name(self):
        a = self.write("a.pdf", tagged([("alpha", "Note", None)], "/Note /Note"))
        b = self.write("b.pdf", tagged([("beta", "Note", None)]))
        out = self.merged(a, b, "out.pdf")
        self.assertNotIn(b"Note_2", out.read_bytes())
        self.assertEqual(struct_lines(out), struct_lines(self.path(a)) + struct_lines(self.path(b)))


if __name__ == "__main__":
    sys.exit(env.main())
