"""--compact with --encrypt judged against --compact alone: qpdf checks the
file clean with each password and reports AES-256 revision 6 with the
permissions asked for, poppler renders the pages as it renders the plain
compact output, pypdf decrypts the bookmark titles, notes and document
information, and the file keeps its object streams, its cross-reference
stream and its objects written once for several."""

import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfgen, pdfread  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402
from test_passwords import assert_aes256_opens, encryption_lines, undated_info  # noqa: E402

USER = "user pw"
OWNER = "owner pw"


def xref_kinds(path, password):
    """{kind: count} of the entries qpdf lists for the cross-reference
    data ("uncompressed", "compressed", "free")."""
    args = ["qpdf", "--show-xref", path]
    if password is not None:
        args.insert(1, "--password=" + password)
    code, text = oracles._tool(args)
    kinds = {}
    for m in re.finditer(r"^\d+/\d+: (\w+)", text, re.M):
        kinds[m.group(1)] = kinds.get(m.group(1), 0) + 1
    return kinds


class CompactEncryptedTests(E2ETestCase):
    def both(self, *encrypt_options, inputs):
        """The output of --compact and of --compact --encrypt with the
        options, of the same inputs."""
        res = self.merge("-o", "--compact", *inputs, "plain.pdf")
        self.assertRun(res, 0, stderr=b"")
        plain = self.path("plain.pdf")
        ok, report = oracles.qpdf_check(plain)
        self.assertTrue(ok, report)
        res = self.merge("-o", "--compact", "--encrypt", *encrypt_options, *inputs, "enc.pdf")
        self.assertRun(res, 0, stderr=b"")
        return plain, self.path("enc.pdf")

    def assertRendersAs(self, enc, plain, **password):
        got = oracles.render(enc, **password)
        want = oracles.render(plain)
        self.assertEqual(len(got), len(want))
        for i, (g, w) in enumerate(zip(got, want), 1):
            ok, message = oracles.same_render(g, w, max_bad=0)
            self.assertTrue(ok, "page %d: %s" % (i, message))

    def assertCompactLike(self, enc, plain, password):
        """Object streams and a cross-reference stream as in the plain compact
        output; the encryption dictionary is one object more in the file,
        and the catalog stands there too, out of the object streams."""
        data = enc.read_bytes()
        self.assertEqual(data[:10], b"%PDF-1.5\r\n")
        self.assertNotIn(b"\r\ntrailer\r\n", data)
        self.assertRegex(data, rb"/Type/XRef[^\r]*/Encrypt \d+ 0 R")
        want = xref_kinds(plain, None)
        self.assertGreater(want.get("compressed", 0), 0, want)
        want["uncompressed"] = want.get("uncompressed", 0) + 2
        want["compressed"] -= 1
        self.assertEqual(xref_kinds(enc, password), want)

    def test_each_password_opens_what_the_plain_compact_output_holds(self):
        inputs = [self.place("outlines", "a.pdf"), self.place("links", "b.pdf"),
                  self.place("outlines", "c.pdf")]
        plain, enc = self.both("--user-password=" + USER, "--owner-password=" + OWNER,
                               inputs=inputs)
        self.assertEqual(oracles.page_count(plain),
                         len(2 * source_pages("outlines") + source_pages("links")))
        for password, supplied in ((USER, "user"), (OWNER, "owner")):
            with self.subTest(supplied):
                assert_aes256_opens(self, enc, password, supplied,
                                    ("stream encryption method", "string encryption method",
                                     "file encryption method"))
                if supplied == "user":
                    self.assertRendersAs(enc, plain, password=password)
                else:
                    self.assertRendersAs(enc, plain, owner_password=password)
                self.assertEqual(pdfread.outline(enc, password), pdfread.outline(plain))
                self.assertEqual(undated_info(enc, password), undated_info(plain))
                self.assertEqual(pdfread.annotations(enc, password),
                                 pdfread.annotations(plain))
        self.assertCompactLike(enc, plain, USER)
        self.assertFalse(oracles.qpdf_check(enc, "wrong")[0])
        data = enc.read_bytes()
        for secret in (USER, OWNER, "A note on page one"):
            self.assertNotIn(secret.encode(), data)

    def test_without_a_user_password_anyone_opens_it_with_the_permissions(self):
        a = self.place("numbered3", "a.pdf")
        plain, enc = self.both("--allow=print-low,copy", inputs=[a, a])
        ok, report = oracles.qpdf_check(enc)
        self.assertTrue(ok, report)
        code, lines, text = encryption_lines(enc)
        self.assertIn("Supplied password is user password", text)
        self.assertEqual(lines.get("R"), "6", text)
        for what, granted in (("print low resolution", True), ("extract for any purpose", True),
                              ("print high resolution", False), ("modify other", False),
                              ("modify annotations", False)):
            self.assertEqual(lines.get(what), "allowed" if granted else "not allowed",
                             "%s\n%s" % (what, text))
        self.assertRendersAs(enc, plain)
        self.assertCompactLike(enc, plain, None)
        # The program reads its own output back: it takes the catalog
        # before it holds the key.
        again = self.merged("-o", "enc.pdf", "again.pdf")
        self.assertRendersAs(again, plain)

    def test_identical_streams_are_written_once_their_strings_encrypted(self):
        # The same image in two inputs, a string in its dictionary: written
        # once, though every encryption of it differs, and its string
        # encrypted.
        doc = pdfgen.SimpleDocument()
        image = doc.w.add(doc.w.stream(
            bytes(range(256)) * 12, "/Type /XObject /Subtype /Image /Width 32 /Height 32 "
            "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Caption (Look right here)",
            filters=()))
        doc.add_page(pdfgen.page_marker(1, 1) + "q 300 0 0 300 150 300 cm /Im1 Do Q\n",
                     xobjects={"Im1": image})
        self.write("img.pdf", doc.finish())
        self.write("img2.pdf", self.path("img.pdf").read_bytes())
        plain, enc = self.both("--owner-password=" + OWNER, inputs=["img.pdf", "img2.pdf"])
        self.assertNotIn(b"Look right here", enc.read_bytes())
        self.assertTrue(oracles.qpdf_check(enc)[0])
        self.assertRendersAs(enc, plain)
        self.assertCompactLike(enc, plain, None)
        reader = pdfread._reader(enc)
        images = [page["/Resources"].get_object()["/XObject"].raw_get("/Im1")
                  for page in reader.pages]
        self.assertEqual(len(images), 2)
        self.assertEqual(images[0].idnum, images[1].idnum)
        # (pypdf leaves the strings of a stream's dictionary encrypted.)
        fixtures.qpdf("--qdf", "--object-streams=disable", "--decrypt", enc, self.path("q.pdf"))
        self.assertEqual(self.path("q.pdf").read_bytes().count(b"/Caption (Look right here)"), 1)

    def test_a_stray_stream_word_inside_a_value_keeps_the_object_whole(self):
        # A damaged page holds the word "stream" inside an array, beside a
        # string. It stays a word there: the page is not taken for a stream
        # and is not cut off, its string encrypted with the rest.
        doc = pdfgen.SimpleDocument()
        doc.add_page(pdfgen.page_marker(1, 1), extra="/Junk [(Keep this) stream 1]")
        self.write("stray.pdf", doc.finish())
        # (qpdf warns of the word, as it does on the input itself.)
        for name, options in (("plain.pdf", ()), ("enc.pdf", ("--encrypt", "--owner-password=o"))):
            res = self.merge("-o", "--compact", *options, "stray.pdf", "stray.pdf", name)
            self.assertRun(res, 0, stderr=b"")
            code, text = oracles._tool(["qpdf", "--check", self.path(name)])
            self.assertIn(code, (0, 3), text)
            for line in text.splitlines():
                if line.startswith("WARNING"):
                    self.assertIn("unknown token", line)
        plain, enc = self.path("plain.pdf"), self.path("enc.pdf")
        self.assertNotIn(b"Keep this", enc.read_bytes())
        self.assertEqual(oracles.page_count(enc), 2)
        self.assertRendersAs(enc, plain)
        fixtures.qpdf("--qdf", "--object-streams=disable", "--decrypt", enc, self.path("q.pdf"))
        self.assertEqual(self.path("q.pdf").read_bytes().count(b"(Keep this)"), 2)

if __name__ == "__main__":
    sys.exit(env.main(needs_corpus=False))
