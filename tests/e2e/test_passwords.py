"""Protected documents: inputs opened with the password given in front of
them, and outputs encrypted with --encrypt. Encrypted inputs are made by
qpdf here; encrypted outputs are judged by qpdf --check and
--show-encryption with each password, by poppler's renders against the plain
output, and by pypdf decrypting their bookmark titles, notes and fields."""

import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import random  # noqa: E402

from lib import env, fixtures, oracles, pdfgen, pdfread  # noqa: E402
from lib.env import CONFIG  # noqa: E402
from lib.run import run  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402
from test_merge import progress, protected_abort, protected_skipped  # noqa: E402

BAD_VALUE = 1020
USER = "user pw"
OWNER = "owner pw"

# (name, qpdf arguments after the passwords)
CIPHERS = [
    ("rc4-128", ["128", "--use-aes=n"]),
    ("aes-128", ["128", "--use-aes=y"]),
    ("aes-256", ["256"]),
]


def qpdf_encrypt(source, target, user, owner, key_args, extra=()):
    fixtures.qpdf("--allow-weak-crypto", "--encrypt", user, owner, *key_args, *extra, "--",
                  source, target)


def encryption_lines(path, password=None):
    code, text = oracles.encryption(path, password)
    lines = {}
    for line in text.splitlines():
        for mark in (":", " = "):
            if mark in line:
                key, value = line.split(mark, 1)
                lines[key.strip()] = value.strip()
                break
    return code, lines, text


def assert_aes256_opens(case, path, password, supplied,
                        methods=("stream encryption method", "string encryption method")):
    """qpdf checks path clean with password, which opens it as the supplied
    ("user" or "owner") password, and reports revision 6 with AES-256 for
    each of methods."""
    ok, report = oracles.qpdf_check(path, password)
    case.assertTrue(ok, report)
    code, lines, text = encryption_lines(path, password)
    case.assertEqual((lines.get("R"),) + tuple(lines.get(m) for m in methods),
                     ("6",) + ("AESv3",) * len(methods), text)
    case.assertIn("Supplied password is %s password" % supplied, text)


def undated_info(path, password=None):
    """The information dictionary less the dates of the run."""
    return {key: value for key, value in pdfread.info(path, password).items()
            if not key.endswith("Date")}


class PasswordCase(E2ETestCase):
    def protected(self, name, user, owner, key_args, base="outlines", extra=()):
        """base encrypted by qpdf into name in the scratch directory."""
        qpdf_encrypt(fixtures.get(base), self.path(name), user, owner, key_args, extra)
        return name

    def assertNotes(self, name, password=None):
        """The strings of the outlines fixture arrived decrypted."""
        notes = [x["contents"] for x in pdfread.annotations(self.path(name), password)[0]]
        self.assertIn("A note on page one", notes)

    def run_env(self, extra_env, *args):
        environment = dict(os.environ)
        environment.pop("MERGEPDF_DEBUG", None)
        environment.update(extra_env)
        return run([CONFIG.binary, *args], cwd=self.dir, env=environment)


class InputPasswordTests(PasswordCase):
    def test_each_cipher_opens_with_its_user_and_its_owner_password(self):
        pw_file = self.write("pw.txt", (USER + "\r\nsecond line\n").encode())
        for name, key_args in CIPHERS:
            e = self.protected("e.pdf", USER, OWNER, key_args)
            # The text, the file (first line, CR LF dropped) and the
            # variable give the same password.
            for option, extra_env in (("--password=" + USER, {}),
                                      ("--password=" + OWNER, {}),
                                      ("--password-file=" + pw_file, {}),
                                      ("--password-env=PW", {"PW": OWNER})):
                with self.subTest(name, option=option.split("=")[0]):
                    res = self.run_env(extra_env, "-o", option, e, "out.pdf")
                    self.assertRun(res, 0, stdout=progress(e), stderr=b"")
                    self.assertValidPdf("out.pdf")
                    code, text = oracles.encryption(self.path("out.pdf"))
                    self.assertIn("File is not encrypted", text)
                    self.assertPages("out.pdf", source_pages("outlines"))
                    self.assertNotes("out.pdf")

    def test_passwords_beyond_ascii_are_prepared_as_the_revision_takes_them(self):
        cases = [
            # Revisions 2 to 4 take PDFDocEncoding, which has the euro sign.
            ("rc4-128", ["128", "--use-aes=n"], "pässwörd€", "pässwörd€"),
            ("aes-256", ["256"], "pässwörd€ 密码", "pässwörd€ 密码"),
            # SASLprep drops a soft hyphen and maps a no-break space to a
            # space: the password typed that way is the one stored.
            ("aes-256 saslprep", ["256"], "a b", "a\u00ad\u00a0b"),
        ]
        for label, key_args, stored, given in cases:
            with self.subTest(label):
                e = self.protected("e.pdf", stored, OWNER, key_args, base="numbered3")
                res = self.merge("-o", "--password=" + given, e, "out.pdf")
                self.assertRun(res, 0, stdout=progress(e), stderr=b"")
                self.assertPages("out.pdf", source_pages("numbered3"))

    def test_a_password_that_the_revision_cannot_take_is_reported(self):
        e = self.protected("e.pdf", USER, OWNER, ["128", "--use-aes=n"], base="numbered3")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("--password=snow\u2603man", e, b, "out.pdf")
        self.assertRun(res, 0, stdout=protected_skipped(e) + progress(b),
                       stderr=b"mergepdf: the password given for e.pdf cannot be used: it holds a "
                              b"character that PDFDocEncoding, which this encryption takes, lacks\n")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_the_owner_password_opens_a_copy_forbidden_input(self):
        for name, key_args in CIPHERS:
            with self.subTest(name):
                e = self.protected("e.pdf", "", OWNER, key_args, extra=["--extract=n"])
                res = self.merge("-o", "--password=" + OWNER, e, "out.pdf")
                self.assertRun(res, 0, stdout=progress(e), stderr=b"")
                self.assertPages("out.pdf", source_pages("outlines"))
                self.assertNotes("out.pdf")
                # Its empty user password opens it, but forbids the copy;
                # so does a wrong password, which stands in for the empty one.
                for args in ([e], ["--password=wrong", e]):
                    res = self.merge("-o", *args, "out2.pdf")
                    self.assertRun(res, 0, stdout=protected_skipped(e), stderr=b"")

    def test_a_password_applies_to_the_next_input_only(self):
        a = self.protected("a.pdf", USER, OWNER, ["256"], base="numbered3")
        b = self.protected("b.pdf", USER, OWNER, ["128", "--use-aes=y"], base="numbered3")
        c = self.place("numbered10", "c.pdf")
        res = self.merge("--password=" + USER, a, b, "--password=" + USER, c, b, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a) + protected_skipped(b) + progress(c)
                       + protected_skipped(b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("numbered10"))

    def test_a_wrong_password_skips_as_before_and_aborts_under_x(self):
        e = self.protected("e.pdf", USER, OWNER, ["256"], base="numbered3")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("--password=wrong", e, b, "out.pdf")
        self.assertRun(res, 0, stdout=protected_skipped(e) + progress(b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3"))
        res = self.merge("-o", "-x", "--password=wrong", e, b, "out2.pdf")
        self.assertRun(res, 22, stdout=protected_abort(e), stderr=b"")
        self.assertFalse(self.path("out2.pdf").exists())

    def test_an_unreadable_file_or_unset_variable_stops_the_run(self):
        a = self.place("numbered3", "a.pdf")
        self.write("out.pdf", b"old output")
        self.path("locked").mkdir()
        cases = [
            (["--password-file=missing.txt", a],
             b'mergepdf: bad value for --password-file: cannot read "missing.txt": '
             b"No such file or directory\n"),
            (["--password-file=locked", a],
             b'mergepdf: bad value for --password-file: cannot read "locked": Is a directory\n'),
            ([a, "--password-env=MERGEPDF_NO_SUCH_VARIABLE", a],
             b'mergepdf: bad value for --password-env: the environment variable '
             b'"MERGEPDF_NO_SUCH_VARIABLE" is not set\n'),
            (["--encrypt", "--owner-password-env=MERGEPDF_NO_SUCH_VARIABLE", a],
             b'mergepdf: bad value for --owner-password-env: the environment variable '
             b'"MERGEPDF_NO_SUCH_VARIABLE" is not set\n'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                res = self.run_env({}, "-o", *args, "out.pdf")
                self.assertRun(res, BAD_VALUE, stdout=b"", stderr=message)
                self.assertUnchanged("out.pdf", b"old output")


class EncryptedOutputTests(PasswordCase):
    def merge_both(self, *options, inputs=None):
        """The plain and the encrypted output of the same inputs."""
        inputs = inputs or [self.place("outlines", "a.pdf"), self.place("links", "b.pdf")]
        plain = self.merged("-o", *inputs, "plain.pdf")
        res = self.merge("-o", "--encrypt", *options, *inputs, "enc.pdf")
        self.assertRun(res, 0, stderr=b"")
        return plain, self.path("enc.pdf")

    def test_each_password_opens_what_the_plain_output_holds(self):
        plain, enc = self.merge_both("--user-password=" + USER, "--owner-password=" + OWNER)
        self.assertPages("plain.pdf", source_pages("outlines") + source_pages("links"))
        for password, supplied in ((USER, "user"), (OWNER, "owner")):
            with self.subTest(supplied):
                assert_aes256_opens(self, enc, password, supplied)
                # poppler's renders with either password, pypdf's strings.
                if supplied == "user":
                    got = oracles.render(enc, password=password)
                else:
                    got = oracles.render(enc, owner_password=password)
                want = oracles.render(plain)
                self.assertEqual(len(got), len(want))
                for i, (g, w) in enumerate(zip(got, want), 1):
                    ok, message = oracles.same_render(g, w, max_bad=0)
                    self.assertTrue(ok, "page %d: %s" % (i, message))
                self.assertEqual(pdfread.outline(enc, password), pdfread.outline(plain))
                self.assertEqual(undated_info(enc, password), undated_info(plain))
                self.assertEqual(pdfread.annotations(enc, password),
                                 pdfread.annotations(plain))
        self.assertFalse(oracles.qpdf_check(enc, "wrong")[0])
        data = enc.read_bytes()
        for secret in (USER, OWNER, "A note on page one"):
            self.assertNotIn(secret.encode(), data)

    def test_large_streams_encrypted_beside_the_copy(self):
        # Images from 1 KB to 2.4 MB: large stream data is encrypted
        # on other threads into its place in the file, small data in line.
        rnd = random.Random(5)
        doc = pdfgen.SimpleDocument()
        # The largest passes the output's block of 2 MB.
        for page, side in enumerate((20, 90, 200, 900, 75, 300), 1):
            data = rnd.randbytes(side * side * 3)
            image = doc.w.add(doc.w.stream(
                data, "/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace "
                "/DeviceRGB /BitsPerComponent 8" % (side, side), filters=()))
            doc.add_page(pdfgen.page_marker(page, 6) + "q 300 0 0 300 150 300 cm /Im1 Do Q\n",
                         xobjects={"Im1": image})
        self.write("big.pdf", doc.finish())
        plain, enc = self.merge_both("--owner-password=" + OWNER,
                                     inputs=["big.pdf", "big.pdf", "big.pdf"])
        ok, report = oracles.qpdf_check(enc)
        self.assertTrue(ok, report)
        self.assertTrue(oracles.qpdf_check(enc, OWNER)[0])
        # Decrypted by qpdf, every stream is the plain output's, byte for byte.
        for path, name in ((enc, "enc-qdf.pdf"), (plain, "plain-qdf.pdf")):
            fixtures.qpdf("--qdf", "--object-streams=disable", "--decrypt", "--stream-data=uncompress",
                          path, self.path(name))
        streams = [re.findall(rb"stream\r?\n(.*?)endstream", self.path(name).read_bytes(),
                              re.S) for name in ("enc-qdf.pdf", "plain-qdf.pdf")]
        self.assertEqual(len(streams[0]), len(streams[1]))
        self.assertEqual(sorted(streams[0]), sorted(streams[1]))
        got = oracles.render(enc)
        want = oracles.render(plain)
        self.assertEqual(len(got), 18)
        for i, (g, w) in enumerate(zip(got, want), 1):
            ok, message = oracles.same_render(g, w, max_bad=0)
            self.assertTrue(ok, "page %d: %s" % (i, message))

    def test_the_permissions_of_allow(self):
        every = ["print low resolution", "print high resolution", "extract for any purpose",
                 "extract for accessibility", "modify annotations", "modify forms",
                 "modify document assembly", "modify other"]
        cases = [
            ("all", every),
            ("none", []),
            ("print-low,copy", ["print low resolution", "extract for any purpose"]),
            ("print,accessibility,assemble", ["print low resolution", "print high resolution",
                                              "extract for accessibility",
                                              "modify document assembly"]),
            ("annotate,form,modify", ["modify annotations", "modify forms", "modify other"]),
        ]
        a = self.place("numbered3", "a.pdf")
        for allow, granted in cases:
            with self.subTest(allow):
                res = self.merge("-o", "--encrypt", "--allow=" + allow, a, "enc.pdf")
                self.assertRun(res, 0, stderr=b"")
                # No user password: anyone opens it, with these permissions.
                ok, report = oracles.qpdf_check(self.path("enc.pdf"))
                self.assertTrue(ok, report)
                code, lines, text = encryption_lines(self.path("enc.pdf"))
                self.assertIn("Supplied password is user password", text)
                for what in every:
                    self.assertEqual(lines.get(what), "allowed" if what in granted
                                     else "not allowed", "%s\n%s" % (what, text))
                self.assertPages("enc.pdf", source_pages("numbered3"))

    def test_without_an_owner_password_nobody_holds_every_permission(self):
        a = self.place("numbered3", "a.pdf")
        dictionaries = set()
        for out in ("one.pdf", "two.pdf"):
            res = self.merge("--encrypt", "--user-password=" + USER, "--allow=none", a, out)
            self.assertRun(res, 0, stderr=b"")
            code, lines, text = encryption_lines(self.path(out), "")
            self.assertNotIn("Supplied password", text)
            code, lines, text = encryption_lines(self.path(out), USER)
            self.assertIn("Supplied password is user password", text)
            self.assertEqual(lines.get("modify anything"), "not allowed", text)
            data = self.path(out).read_bytes()
            dictionaries.add(data[data.rindex(b"/Filter /Standard"):data.rindex(b"/Perms")])
        # Keys, salts and the random owner password differ from run to run.
        self.assertEqual(len(dictionaries), 2)

    def test_output_passwords_are_prepared_with_saslprep(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("--encrypt", "--user-password=a\u00adb 密码", "--owner-password=Öwner",
                         a, "enc.pdf")
        self.assertRun(res, 0, stderr=b"")
        for password, supplied in (("ab 密码", "user"), ("Öwner", "owner")):
            code, lines, text = encryption_lines(self.path("enc.pdf"), password)
            self.assertIn("Supplied password is %s password" % supplied, text)
        res = self.merge("-o", "--encrypt", "--user-password=bell\u0007", a, "enc.pdf")
        self.assertRun(res, BAD_VALUE, stdout=b"",
                       stderr=b"mergepdf: bad value for --user-password: SASLprep refuses a "
                              b"character in it (a control or unassigned one, or mixed "
                              b"directions)\n")

    def test_forms_and_an_encrypted_input_in_an_encrypted_output(self):
        form = self.place("form", "f.pdf")
        e = self.protected("e.pdf", USER, OWNER, ["128", "--use-aes=y"])
        plain = self.merged("-o", form, "--password=" + USER, e, form, "plain.pdf")
        res = self.merge("-o", "--encrypt", "--user-password=" + OWNER, form,
                         "--password=" + USER, e, form, "enc.pdf")
        self.assertRun(res, 0, stderr=b"")
        enc = self.path("enc.pdf")
        ok, report = oracles.qpdf_check(enc, OWNER)
        self.assertTrue(ok, report)
        self.assertEqual(pdfread.field_names(enc, OWNER), pdfread.field_names(plain))
        self.assertEqual(pdfread.field_values(enc, OWNER), pdfread.field_values(plain))
        self.assertEqual(pdfread.outline(enc, OWNER), pdfread.outline(plain))
        self.assertPages(enc, [(plain, n) for n in range(1, oracles.page_count(plain) + 1)],
                         password=OWNER)

    def test_passwords_stay_out_of_messages_and_the_debug_log(self):
        e = self.protected("e.pdf", USER, OWNER, ["256"], base="numbered3")
        pw_file = self.write("pw.txt", OWNER.encode())
        runs = [
            ["--password=wrong secret", e, "out.pdf"],
            ["-x", "--password=wrong secret", e, "out.pdf"],
            ["--password-env=PW", e, "out.pdf"],
            ["--encrypt", "--user-password-file=" + pw_file, "--owner-password-env=PW",
             "--password=" + USER, e, "out.pdf"],
        ]
        for args in runs:
            with self.subTest(args=args):
                res = self.run_env({"MERGEPDF_DEBUG": "1", "PW": "wrong secret"}, "-o", *args)
                for secret in (b"wrong secret", USER.encode(), OWNER.encode()):
                    self.assertNotIn(secret, res.stdout + res.stderr)
                if self.path("out.pdf").exists():
                    self.assertNotIn(b"secret", self.path("out.pdf").read_bytes())

    def test_output_protection_without_encrypt_stops_the_run(self):
        a = self.place("numbered3", "a.pdf")
        message = (b"mergepdf: --user-password, --owner-password and --allow (and their -file "
                   b"and -env forms) protect an encrypted output only: add --encrypt\n")
        for option in ("--user-password=x", "--owner-password=x", "--allow=print"):
            with self.subTest(option):
                self.assertRun(self.merge(option, a, "out.pdf"), BAD_VALUE, stdout=b"",
                               stderr=message)
                self.assertFalse(self.path("out.pdf").exists())
        res = self.merge("--encrypt", "--allow=print,scan", a, "out.pdf")
        self.assertRun(res, BAD_VALUE, stdout=b"", stderr=(
            b'mergepdf: bad value for --allow: "print,scan" (a comma list of print, print-low, '
            b'modify, copy, accessibility, annotate, form, assemble, or all or none)\n'))


if __name__ == "__main__":
    sys.exit(env.main())
