"""Encrypted inputs whose catalog lies in an object stream, which is
encrypted as a whole: only the trailer and the encryption dictionary can be
read before the password gave the key. qpdf encrypts them here, in each
cipher, with the empty user password and with one given by --password. It
keeps the catalog itself out of its object streams, so the document it
encrypts carries a copy of its catalog that the trailer then names (checked
with qpdf --show-xref). The merge must render page for page as the plain
source, keep the notes and named destinations, and pass qpdf --check."""

import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfread  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402
from test_merge import progress  # noqa: E402
from test_passwords import CIPHERS  # noqa: E402

USER = "user pw"
OWNER = "owner pw"


def catalog_in_object_stream(source, target, user, owner, key_args):
    """source encrypted by qpdf into target, with the catalog the trailer
    names inside an object stream. The catalog is copied to a new object
    that the trailer holds under an extra key, so that qpdf keeps it and
    puts it into an object stream with the others; the trailer's /Root then
    names the copy. The cross-reference stream's dictionary is plain, and
    the bytes that follow it do not move the offset "startxref" gives."""
    work = Path(str(target) + ".d")
    work.mkdir(exist_ok=True)
    qdf = work / "qdf.pdf"
    fixtures.qpdf("--qdf", "--object-streams=disable", source, qdf)
    data = qdf.read_bytes()
    tail = data.rindex(b"trailer <<")
    root = int(re.search(rb"/Root (\d+) 0 R", data[tail:]).group(1))
    size = int(re.search(rb"/Size (\d+)", data[tail:]).group(1))
    head = b"\n%d 0 obj\n" % root
    start = data.index(head) + len(head)
    body = data[start:data.index(b"\nendobj", start)]
    xref = data.rindex(b"\nxref\n")
    data = data[:xref] + b"\n%d 0 obj\n%s\nendobj\n" % (size, body) + data[xref:]
    tail = data.rindex(b"trailer <<")
    data = data[:tail] + data[tail:].replace(
        b"/Size %d" % size, b"/Size %d\n  /CatalogCopy %d 0 R" % (size + 1, size), 1)
    (work / "edited.pdf").write_bytes(data)
    fixed = subprocess.run(["fix-qdf", str(work / "edited.pdf")], check=True,
                           capture_output=True, timeout=120).stdout
    (work / "fixed.pdf").write_bytes(fixed)
    encrypted = work / "encrypted.pdf"
    fixtures.qpdf("--allow-weak-crypto", "--object-streams=generate", "--encrypt", user, owner,
                  *key_args, "--", work / "fixed.pdf", encrypted)
    data = encrypted.read_bytes()
    dictionary = data.rindex(b"<<", 0, data.rindex(b"/Type /XRef"))
    copy = re.search(rb"/CatalogCopy (\d+) 0 R", data[dictionary:]).group(1)
    end = re.sub(rb"/Root \d+ 0 R", b"/Root " + copy + b" 0 R", data[dictionary:], count=1)
    Path(target).write_bytes(data[:dictionary] + end)


def root_entry_kind(path, password):
    """qpdf's kind of the cross-reference entry of the trailer's /Root."""
    code, trailer = oracles._tool(["qpdf", "--password=" + password, "--show-object=trailer",
                                   str(path)])
    root = re.search(r"/Root (\d+) 0 R", trailer).group(1)
    code, text = oracles._tool(["qpdf", "--password=" + password, "--show-xref", str(path)])
    m = re.search(r"^%s/0: (\w+)" % root, text, re.M)
    return m.group(1) if m else None


class EncryptedCatalogTests(E2ETestCase):
    def encrypted(self, name, user, key_args, base="outlines"):
        path = self.path(name)
        catalog_in_object_stream(fixtures.get(base), path, user, OWNER, key_args)
        self.assertEqual(root_entry_kind(path, OWNER), "compressed")
        ok, report = oracles.qpdf_check(path, OWNER)
        self.assertTrue(ok, report)
        return name

    def assertLikeOutlines(self, name):
        self.assertValidPdf(name)
        self.assertPages(name, source_pages("outlines"))
        notes = [x["contents"] for x in pdfread.annotations(self.path(name))[0]]
        self.assertIn("A note on page one", notes)
        self.assertEqual(sorted(pdfread.named_destinations(self.path(name))),
                         ["chapter2", "intro"])

    def test_each_cipher_opens_with_the_empty_and_with_a_given_user_password(self):
        for cipher, key_args in CIPHERS:
            for user in ("", USER):
                with self.subTest(cipher, user=user):
                    e = self.encrypted("e.pdf", user, key_args)
                    args = ["--password=" + user] if user else []
                    res = self.merge("-o", *args, e, "out.pdf")
                    self.assertRun(res, 0, stdout=progress(e), stderr=b"")
                    self.assertLikeOutlines("out.pdf")

    def test_a_damaged_index_is_rebuilt_with_the_key(self):
        # "startxref" names the header: the file is scanned, and the object
        # streams can be read only once the password gave the key.
        for cipher, key_args in CIPHERS:
            with self.subTest(cipher):
                e = self.encrypted("e.pdf", USER, key_args)
                data = self.path(e).read_bytes()
                at = data.rindex(b"startxref")
                damaged = data[:at] + re.sub(rb"startxref\s+\d+", b"startxref\n9",
                                             data[at:], count=1)
                self.write("d.pdf", damaged)
                res = self.merge("-o", "--password=" + USER, "d.pdf", "out.pdf")
                self.assertRun(res, 0, stdout=progress("d.pdf"), stderr=b"")
                self.assertLikeOutlines("out.pdf")

    def test_pages_of_several_such_inputs_follow_in_order(self):
        a = self.encrypted("a.pdf", "", ["256"], base="numbered3")
        b = self.encrypted("b.pdf", "", ["128", "--use-aes=n"])
        res = self.merge("-o", "--compact", a, b, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertValidPdf("out.pdf", shape=False)
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("outlines"))


if __name__ == "__main__":
    sys.exit(env.main())
