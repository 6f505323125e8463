"""--compact numbers the bookmarks the program makes for the pages of an
input ("page 2", "page 3", ...) in runs of their own and lays out every
object inside object streams tightly. The outline read back by pypdf is
the default output's (titles, depth, target pages), the program's own
bookmarks follow one another in number, and the output renders as the
default output."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfread  # noqa: E402
from test_compact import CompactBase  # noqa: E402
from test_compact_numbering import many_pages  # noqa: E402


def own_bookmark_numbers(path):
    """Object numbers of the children of each top-level bookmark, in order."""
    import pypdf
    reader = pypdf.PdfReader(str(path))

    def chain(node, key):
        numbers = []
        ref = node.raw_get(key) if key in node else None
        while ref is not None:
            numbers.append(ref.idnum)
            item = ref.get_object()
            ref = item.raw_get("/Next") if "/Next" in item else None
        return numbers

    root = reader.trailer["/Root"]["/Outlines"].get_object()
    return [chain(reader.get_object(top), "/First") for top in chain(root, "/First")]


class CompactOutlineTests(CompactBase):
    def test_outlines_read_back_as_the_default_output_has_them(self):
        self.write("many.pdf", many_pages())
        inputs = ["many.pdf", str(fixtures.get("outlines")), "many.pdf",
                  str(fixtures.get("numbered3"))]
        plain, compact = self.both(*inputs)
        self.assertCompactShape(compact)
        want = pdfread.outline(plain)
        self.assertGreater(len(want), 800)
        self.assertEqual(pdfread.outline(compact), want)
        ok, report = oracles.qpdf_check(compact)
        self.assertTrue(ok, report)
        pages = oracles.page_count(plain)
        self.assertEqual(oracles.page_count(compact), pages)
        for first, last in ((1, 3), (399, 404), (pages - 2, pages)):
            for i, (a, b) in enumerate(zip(oracles.render(compact, first, last),
                                           oracles.render(plain, first, last)), first):
                same, message = oracles.same_render(a, b)
                self.assertTrue(same, "page %d: %s" % (i, message))

        # The page bookmarks of one input stand in runs of consecutive
        # numbers, broken only where a block of numbers ends.
        for numbers in own_bookmark_numbers(compact):
            if len(numbers) < 100:
                continue
            steps = [b - a for a, b in zip(numbers, numbers[1:])]
            self.assertGreater(steps.count(1), len(steps) - 8, numbers[:40])


if __name__ == "__main__":
    sys.exit(env.main(needs_corpus=False))
