"""Damaged page trees, as readers see the result: every way of taking pages
(all of them, a reversed range, a middle range, two-up) takes the same
pages, in the order the whole copy takes them, and a link still lands on
the page it named."""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, pdfgen, pdfread  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

PAGE = "/Type /Page /MediaBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> >>"
UNTYPED = "/MediaBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> >>"

# Each case: the page-tree objects from number 10 on (the root is 10, pages
# are "P1" ... and get their content and font added), and the pages the
# input really has, in reading order. "{Pn}" in a body is page n's number.
CASES = [
    ("page without /Type",
     ["<< /Type /Pages /Kids [{P1} {P2} {P3} {P4}] /Count 4 >>"],
     {2: UNTYPED}, [1, 2, 3, 4]),
    ("pages without /Type under a node without /Type",
     ["<< /Type /Pages /Kids [{P1} 11 0 R {P4}] /Count 4 >>",
      "<< /Kids [{P2} {P3}] /Count 2 >>"],
     {2: UNTYPED, 3: UNTYPED}, [1, 2, 3, 4]),
    ("a node that loops back to the root",
     ["<< /Type /Pages /Kids [{P1} 11 0 R {P4}] /Count 4 >>",
      "<< /Type /Pages /Kids [10 0 R {P2} 11 0 R {P3}] /Count 2 >>"],
     {}, [1, 2, 3, 4]),
    ("a subtree listed twice",
     ["<< /Type /Pages /Kids [11 0 R {P3} 11 0 R {P4}] /Count 6 >>",
      "<< /Type /Pages /Kids [{P1} {P2}] /Count 2 >>"],
     {}, [1, 2, 3, 4]),
    ("a page listed twice",
     ["<< /Type /Pages /Kids [{P1} {P2} {P1} {P3} {P4}] /Count 5 >>"],
     {}, [1, 2, 3, 4]),
    ("kids by reference, junk among them, counts too small",
     ["<< /Type /Pages /Kids 12 0 R /Count 1 >>",
      "<< /Type /Pages /Kids [{P2} {P3}] /Count 0 >>",
      "[{P1} (junk) 11 0 R 99 0 R {P4}]"],
     {}, [1, 2, 3, 4]),
    ("no /Count anywhere",
     ["<< /Type /Pages /Kids [{P1} 11 0 R] >>",
      "<< /Type /Pages /Kids [{P2} {P3} {P4}] >>"],
     {}, [1, 2, 3, 4]),
    ("kids that are no pages",
     ["<< /Type /Pages /Kids [{P1} 11 0 R {P2} 12 0 R {P3} {P4}] /Count 6 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      "<< /Type /Pages /Count 1 >>"],
     {}, [1, 2, 3, 4]),
    ("a page without /Type that a later page names",
     ["<< /Type /Pages /Kids [{P1} {P2} {P3} {P4}] /Count 4 >>"],
     {2: UNTYPED, 4: PAGE + " /PieceInfo << /Before 22 0 R >>"}, [1, 2, 3, 4]),
]

def build(nodes, special, pages=4):
    """The input: catalog 1, page-tree objects from 10, page n at 20+n with
    content 30+n drawing "Pn", and a link on page 1 to page 3."""
    w = pdfgen.PdfWriter()
    w.set(1, "<< /Type /Catalog /Pages 10 0 R >>")
    w.set(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    w.set(4, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0]"
             " /Dest [23 0 R /XYZ 0 200 0] >>")
    refs = {"P%d" % n: "%d 0 R" % (20 + n) for n in range(1, pages + 1)}
    for i, body in enumerate(nodes):
        w.set(10 + i, body.format(**refs))
    for n in range(1, pages + 1):
        annots = " /Annots [4 0 R]" if n == 1 else ""
        w.set(20 + n, "<< %s /Contents %d 0 R%s >>" % (special.get(n, PAGE), 30 + n, annots))
        w.set(30 + n, pdfgen.PdfWriter.stream("BT /F1 40 Tf 40 80 Td (P%d) Tj ET" % n))
    return w.build(1)


def page_texts(path):
    """The words drawn on each page of path, in the order drawn."""
    text = subprocess.run(["pdftotext", "-raw", str(path), "-"], capture_output=True,
                          check=True, timeout=60).stdout.decode("latin-1")
    return [page.split() for page in text.split("\f")[:-1]]


class DamagedTreeTests(E2ETestCase):
    def test_every_way_of_taking_pages_agrees(self):
        for name, nodes, special, pages in CASES:
            with self.subTest(name):
                self.write("in.pdf", build(nodes, special))
                expected = ["P%d" % n for n in pages]
                last = len(expected)
                runs = [
                    ("all", [], [[p] for p in expected]),
                    ("reversed", ["-r:%d-1" % last], [[p] for p in reversed(expected)]),
                    ("middle", ["-r:2-%d" % (last - 1)], [[p] for p in expected[1:-1]]),
                    ("two-up", ["-2"], [expected[i:i + 2] for i in range(0, last, 2)]),
                ]
                for label, args, want in runs:
                    out = self.merged("-o", *args, "in.pdf", label + ".pdf")
                    self.assertEqual(page_texts(out), want, "%s: %s" % (name, label))
                # The link on page 1 names P3: it lands on the page that shows it.
                for label in ("all", "two-up"):
                    shows = [i for i, words in enumerate(page_texts(self.path(label + ".pdf")))
                             if "P3" in words]
                    links = [a["dest"] for page in pdfread.annotations(self.path(label + ".pdf"))
                             for a in page if a["subtype"] == "/Link"]
                    self.assertEqual(links, shows, "%s: %s link" % (name, label))


if __name__ == "__main__":
    sys.exit(env.main())
