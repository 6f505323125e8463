"""Damaged copies of real documents whose every stream declares a /Length
a few bytes beyond its data, into the "endstream" that ends it: the merge
renders page for page as the source, as qpdf's repair of the copy does,
and passes qpdf --check (the bytes of the keyword, taken for data, had
become operators of page content)."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402
from test_merge import progress  # noqa: E402


def lengths_beyond_data(data, overshoot):
    return re.sub(rb"/Length (\d+)", lambda m: b"/Length %d" % (int(m.group(1)) + overshoot),
                  data)


class StreamOvershootTests(E2ETestCase):
    def check(self, source, pages):
        data = Path(source).read_bytes()
        for overshoot in (2, 7, 30):
            with self.subTest(overshoot=overshoot):
                self.write("d.pdf", lengths_beyond_data(data, overshoot))
                fixtures.qpdf(self.path("d.pdf"), self.path("repaired.pdf"))
                res = self.merge("-o", "d.pdf", "out.pdf")
                self.assertRun(res, 0, stdout=progress("d.pdf"), stderr=b"")
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", pages)
                self.assertPages("out.pdf", [(self.path("repaired.pdf"), p) for _, p in pages])

    def test_uncompressed_page_content(self):
        self.corpus("014-outlines/mistitled_outlines_example.pdf", "src.pdf")
        source = self.path("src.pdf")
        self.check(source, [(source, p) for p in range(1, 5)])

    def test_compressed_streams(self):
        self.check(fixtures.get("outlines"), source_pages("outlines"))


if __name__ == "__main__":
    sys.exit(env.main())
