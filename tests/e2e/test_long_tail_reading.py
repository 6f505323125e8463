#!/usr/bin/python3
"""Damaged inputs that qpdf opens and that were refused or lost pages: a
table shifted onto the wrong numbers, RC4 without a key length, AES-256
with indirect crypt filters, files without a header, a rebuilt trailer
whose /Encrypt leads to no encryption dictionary, and a large image whose
/Length object is missing. Each damage is made here
from a fixture; the output must be sound and its first page must render as
qpdf's own reading of the damaged input renders."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from lib import env, fixtures, oracles, pdfgen  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402


def progress(name):
    return name.encode() + b"..\n"


def shifted_subsection(data):
    """The table's first subsection starts at 1 instead of 0."""
    at = data.rindex(b"xref", 0, data.rindex(b"startxref"))
    head = re.compile(rb"xref\s+0 (\d+)")
    match = head.match(data, at)
    assert match, data[at:at + 40]
    return data[:at] + b"xref\n1 " + match.group(1) + data[match.end():]


def replace_once(data, old, new):
    assert data.count(old) == 1, old
    return data.replace(old, new)


def overwrite(data, old, new):
    """old replaced by new padded with blanks: every offset stays right."""
    assert len(new) <= len(old), (old, new)
    return replace_once(data, old, new + b" " * (len(old) - len(new)))


def append_objects(data, bodies):
    """An update of the given objects, numbered from the trailer's /Size on;
    returns the bytes and the first new number."""
    trailer = data[data.rindex(b"trailer"):data.rindex(b"startxref")]
    size = int(re.search(rb"/Size (\d+)", trailer).group(1))
    prev = int(data[data.rindex(b"startxref") + 9:].split()[0])
    body, rows = b"", b""
    for i, obj in enumerate(bodies):
        rows += b"%010d 00000 n \n" % (len(data) + len(body))
        body += b"%d 0 obj\n%s\nendobj\n" % (size + i, obj)
    xref = len(data) + len(body)
    trailer = re.sub(rb"/Size \d+", b"/Size %d" % (size + len(bodies)), trailer)
    trailer = trailer[:trailer.rindex(b">>")] + b"/Prev %d >>\n" % prev
    return (data + body + b"xref\n%d %d\n" % (size, len(bodies)) + rows + trailer
            + b"startxref\n%d\n%%%%EOF\n" % xref)


def trailer_size(data):
    return int(re.search(rb"/Size (\d+)", data[data.rindex(b"trailer"):]).group(1))


def header_end(data):
    at = data.index(b"\n") + 1
    if data[at:at + 1] == b"%":
        at = data.index(b"\n", at) + 1
    return at


def image_page(pixels, side, colour_space):
    """A one-page document whose page shows one square image, object 1."""
    w = pdfgen.PdfWriter()
    image = w.add(w.stream(pixels, "/Type /XObject /Subtype /Image /Width %d /Height %d "
                           "/ColorSpace %s /BitsPerComponent 8" % (side, side, colour_space)))
    content = w.add(w.stream("q 400 0 0 400 100 200 cm /Im Do Q"))
    w.add("<< /Type /Catalog /Pages 4 0 R >>")
    w.add("<< /Type /Pages /Kids [5 0 R] /Count 1 >>")
    w.add("<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
          "/Resources << /XObject << /Im %d 0 R >> >> >>" % (content, image))
    return w.build(root=3)


class LongTailReadingTests(E2ETestCase):

    def check_like_qpdf(self, damaged, pages):
        """damaged merges alone with exit 0 and nothing on standard error; the
        output has `pages` pages and its first one renders as qpdf's reading
        of the damaged file."""
        name = self.write("d.pdf", damaged)
        res = self.merge("-o", name, "out.pdf")
        self.assertRun(res, 0, stdout=progress(name), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPageCount("out.pdf", pages)
        fixtures.qpdf("--decrypt", name, "qpdf.pdf", cwd=self.dir)
        ok, message = oracles.same_render(oracles.render_page(self.path("out.pdf"), 1),
                                          oracles.render_page(self.path("qpdf.pdf"), 1))
        self.assertTrue(ok, message)

    def test_a_subsection_starting_at_one(self):
        # Object 1 is the page's image, as in scanned documents; the shift
        # marks it free. qpdf gives up on such a file, so the undamaged
        # document is the judge.
        pixels = bytes((x * 4) & 0xFF for y in range(64) for x in range(64))
        source = self.write("source.pdf", image_page(pixels, 64, "/DeviceGray"))
        name = self.write("d.pdf", shifted_subsection(self.path(source).read_bytes()))
        res = self.merge("-o", name, "out.pdf")
        self.assertRun(res, 0, stdout=progress(name), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", [(self.path(source), 1)])

    def test_rc4_without_a_key_length(self):
        data = fixtures.get("rc4_r3").read_bytes()
        damaged = replace_once(data, b"/Filter /Standard /Length 128", b"/Filter /Standard /Lenght 128")
        self.check_like_qpdf(damaged, 3)

    def test_aes256_with_indirect_crypt_filters(self):
        data = fixtures.get("aes256").read_bytes()
        entry = b"/StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >>"
        size = trailer_size(data)
        table = b"/CF << " + entry + b" >>"
        cases = [
            ("the table", [(table, b"/CF %d 0 R" % size)], [b"<< " + entry + b" >>"]),
            ("a filter", [(entry, b"/StdCF %d 0 R" % size)], [entry[7:]]),
            ("the table, its filter and the names",
             [(table, b"/CF %d 0 R" % size), (b"/StmF /StdCF", b"/StmF %d 0 R" % (size + 2)),
              (b"/StrF /StdCF", b"/StrF %d 0 R" % (size + 2))],
             [b"<< /StdCF %d 0 R >>" % (size + 1), entry[7:], b"/StdCF"]),
        ]
        for what, edits, objects in cases:
            with self.subTest(what):
                damaged = data
                for old, new in edits:
                    damaged = overwrite(damaged, old, new)
                self.check_like_qpdf(append_objects(damaged, objects), 3)

    def test_files_without_a_header(self):
        data = fixtures.get("numbered3").read_bytes()
        body = data[header_end(data):]
        for what, damaged in (("header lines lost", body),
                              ("mail headers in their place",
                               b"From: gateway\nSubject: report\n\n" + body)):
            with self.subTest(what):
                self.check_like_qpdf(damaged, 3)

    def test_without_a_header_a_text_file_stays_skipped(self):
        name = self.write("t.pdf", b"1 0 obj is no object, and trailer no trailer\n" * 50)
        res = self.merge("-o", name, "out.pdf")
        self.assertRun(res, 1001 & 0xFF, stdout=b"", stderr=b"t.pdf not found, skipped\n")

    def test_a_large_image_whose_length_object_is_missing(self):
        # An image of 120 KB, far longer than a scan for "endstream" used to
        # follow: it was dropped and the page came out without it, exit 0.
        pixels = bytes(((x * 3) ^ (y * 5)) & 0xFF for y in range(200) for x in range(600))
        source = self.write("source.pdf", image_page(pixels, 200, "/DeviceRGB"))
        data = self.path(source).read_bytes()
        length = b"/Length %d" % len(pixels)
        # Padded to the same width, so that the table's offsets stay right.
        damaged = overwrite(data, length, b"/Length 99 0 R")
        self.check_like_qpdf(damaged, 1)
        self.assertPages("out.pdf", [(self.path(source), 1)])

    def test_a_rebuilt_trailer_whose_encrypt_leads_to_a_page(self):
        data = fixtures.get("numbered3").read_bytes()
        page = int(re.search(rb"(\d+) 0 obj\s*<<\s*/Type\s*/Page\b", data).group(1))
        at = data.rindex(b"startxref")
        trailer = data.rindex(b">>", 0, at)
        # The table lost and the trailer damaged: the scan finds it.
        damaged = (data[:trailer] + b"/Encrypt %d 0 R" % page + data[trailer:at]
                   + b"startxref\n987654321\n%%EOF\n")
        name = self.write("d.pdf", damaged)
        res = self.merge("-o", name, "out.pdf")
        self.assertRun(res, 0, stdout=progress(name), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))


if __name__ == "__main__":
    sys.exit(env.main())
