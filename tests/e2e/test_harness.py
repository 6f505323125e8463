"""The harness judges itself: fixtures are what their names say, the render
comparison tells equal pages from different ones, the runner reports exit
codes, signals and hangs, the readers find what the fixtures hold."""

import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfread  # noqa: E402
from lib.run import exit_status, run  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402

# qpdf finds fault with these by design: it looks for "startxref" only near
# the end of the file, where our reader keeps looking.
QPDF_WARNS = {"trailing_garbage"}


class FixtureTests(E2ETestCase):
    def test_readable_fixtures_pass_qpdf_with_their_page_count(self):
        for name in fixtures.names("good") + fixtures.names("refused"):
            with self.subTest(name):
                path = fixtures.get(name)
                if name not in QPDF_WARNS:
                    ok, report = oracles.qpdf_check(path)
                    self.assertTrue(ok, report)
                self.assertEqual(oracles.page_count(path), fixtures.info(name).pages)

    def test_variants_render_as_the_document_they_were_made_from(self):
        for name, fx in fixtures.REGISTRY.items():
            if not fx.twin or fx.kind == "damaged" or name == "big10k":
                continue
            with self.subTest(name):
                self.assertPages(fixtures.get(name), source_pages(fx.twin), password=fx.password)

    def test_protected_fixtures_open_only_with_their_password(self):
        for name in fixtures.names("protected"):
            fx = fixtures.info(name)
            with self.subTest(name):
                code, text = oracles.encryption(fixtures.get(name))
                if fx.password:
                    self.assertIn("Incorrect password", text)
                    self.assertEqual(oracles.page_count(fixtures.get(name), fx.password), fx.pages)
                else:
                    self.assertIn("extract for any purpose: not allowed", text)
                    self.assertNotIn("Supplied password is owner password", text)

    def test_encryption_is_what_the_name_says(self):
        cases = {
            "rc4_r2": ["R = 2"],
            "rc4_r3": ["R = 3", "extract for any purpose: allowed"],
            "rc4_v4": ["R = 4", "stream encryption method: RC4"],
            "copy_forbidden_open_owner": ["Supplied password is owner password",
                                          "extract for any purpose: not allowed"],
            "copy_forbidden_r2": ["R = 2", "extract for any purpose: not allowed"],
            "aes128": ["R = 4", "stream encryption method: AESv2"],
            "aes256": ["R = 6", "stream encryption method: AESv3"],
            "aes256_r5": ["R = 5", "stream encryption method: AESv3"],
            "aes128_copy_forbidden": ["R = 4", "extract for any purpose: not allowed"],
            "aes256_copy_forbidden": ["R = 6", "extract for any purpose: not allowed"],
            "aes256_copy_forbidden_open_owner": ["Supplied password is owner password",
                                                 "extract for any purpose: not allowed"],
        }
        for name, base in fixtures.AES_VARIANTS:
            cases[name] = ["R = %d" % (4 if name.startswith("aes128") else 6),
                           "stream encryption method: AESv%d"
                           % (2 if name.startswith("aes128") else 3)]
        for name, expected in cases.items():
            with self.subTest(name):
                code, text = oracles.encryption(fixtures.get(name))
                for line in expected:
                    self.assertIn(line, text)
        self.assertRegex(fixtures.get("rc4_v4").read_bytes(), rb"/CFM\s*/V2")
        for name, base in fixtures.AES_VARIANTS:
            with self.subTest(name):
                data = fixtures.get(name).read_bytes()
                self.assertEqual(b"/EncryptMetadata false" in data, "_clearmeta" in name)
                self.assertEqual("compressed" in oracles.xref_kinds(fixtures.get(name)),
                                 "_objstm" in name)

    def test_hand_written_files_have_their_faults_and_features(self):
        def data(name):
            return fixtures.get(name).read_bytes()
        self.assertEqual(data("junk_header").find(b"%PDF-"), 300)
        self.assertEqual(data("junk_header_1000").find(b"%PDF-"), 1000)
        self.assertEqual(data("junk_header_1001").find(b"%PDF-"), 1001)
        filters = data("filters")
        for name in (b"/LZWDecode", b"/ASCII85Decode", b"/ASCIIHexDecode"):
            self.assertIn(name, filters)
        inc = data("incremental")
        self.assertEqual(inc.count(b"startxref"), 2)
        self.assertIn(b"/Prev", inc)
        for name in ("broken_xref_spare", "broken_xref_page"):
            self.assertIn(b" 00000 x\r\n", data(name))
        tail = data("trailing_garbage")
        self.assertGreater(len(tail) - tail.rindex(b"startxref"), 5000)
        self.assertIn("compressed", oracles.xref_kinds(fixtures.get("xref_stream")))
        # The pages of the tree inherit box, resources and rotation.
        bare = rb"<< /Type /Page /Parent \d+ 0 R /Contents \d+ 0 R >>"
        self.assertEqual(len(re.findall(bare, data("page_tree"))), 7)
        self.assertEqual(oracles.page_sizes(fixtures.get("page_tree")),
                         [(612, 792, 0)] * 3 + [(420, 595, 90)] * 3 + [(612, 792, 0)])
        self.assertEqual(oracles.page_sizes(fixtures.get("rotated")),
                         [(612, 792, 0), (612, 792, 90), (612, 792, 180)])

    def test_big_document(self):
        path = fixtures.get("big10k")
        self.assertEqual(oracles.page_count(path), 10000)
        for page, twin_page in ((1, 1), (9999, 9)):
            got = oracles.render(path, first=page, last=page)[0]
            ok, message = oracles.same_render(got, oracles.render_page(
                fixtures.get("numbered10"), twin_page))
            self.assertTrue(ok, message)

    def test_lzw_encoder_round_trips_through_qpdf(self):
        # Long enough to pass every code width and a table reset.
        import random
        from lib import pdfgen
        rnd = random.Random(7)
        payload = bytes(rnd.choice(b"0123 re f q Q BT ET\n") for _ in range(60000))
        doc = pdfgen.SimpleDocument()
        doc.add_page(payload, filters=("LZWDecode",))
        self.write("lzw.pdf", doc.finish())
        out = subprocess.run(["qpdf", "--show-object=4", "--filtered-stream-data",
                              str(self.path("lzw.pdf"))], capture_output=True)
        self.assertEqual(out.stdout, payload, out.stderr)


class ExampleTests(E2ETestCase):
    def test_examples_are_what_the_script_writes(self):
        script = env.CONFIG.source_dir / "scripts" / "make-examples"
        subprocess.run([sys.executable, str(script), str(self.dir)], check=True,
                       capture_output=True)
        examples = env.CONFIG.source_dir / "examples"
        made = sorted(p.name for p in self.dir.glob("*.pdf"))
        self.assertEqual(made, sorted(p.name for p in examples.glob("*.pdf")))
        for name in made:
            with self.subTest(name):
                self.assertEqual((self.dir / name).read_bytes(), (examples / name).read_bytes(),
                                 "examples/%s is stale: run scripts/make-examples" % name)
                ok, report = oracles.qpdf_check(examples / name)
                self.assertTrue(ok, report)


class RenderCompareTests(E2ETestCase):
    def test_qpdf_merged_copy_renders_as_its_sources_page_by_page(self):
        parts = ["numbered3", "mixed_sizes", "rotated", "outlines", "page_tree", "filters"]
        args = []
        for name in parts:
            args += [str(fixtures.get(name)), "1-z"]
        subprocess.run(["qpdf", "--empty", "--pages", *args, "--", str(self.path("out.pdf"))],
                       check=True)
        expected = [p for name in parts for p in source_pages(name)]
        self.assertPages("out.pdf", expected)

    def test_different_pages_differ(self):
        pages = oracles.render(fixtures.get("numbered10"))
        for i in range(1, 10):
            ok, message = oracles.same_render(pages[0], pages[i])
            self.assertFalse(ok, "page 1 and page %d should differ: %s" % (i + 1, message))
        ok, _ = oracles.same_render(pages[0], oracles.render_page(fixtures.get("numbered3"), 1))
        self.assertFalse(ok, "page 1 of 10 and page 1 of 3 should differ")

    def test_a_note_icon_is_seen(self):
        ok, message = oracles.same_render(oracles.render_page(fixtures.get("notes"), 1),
                                          oracles.render_page(fixtures.get("notes_stripped"), 1))
        self.assertFalse(ok, message)
        ok, message = oracles.same_render(oracles.render_page(fixtures.get("notes"), 2),
                                          oracles.render_page(fixtures.get("notes_stripped"), 2))
        self.assertFalse(ok, message)

    def test_pages_in_the_wrong_order_fail(self):
        subprocess.run(["qpdf", "--empty", "--pages", str(fixtures.get("numbered3")), "3-1",
                        "--", str(self.path("out.pdf"))], check=True)
        self.assertPages("out.pdf", source_pages("numbered3", [3, 2, 1]))
        with self.assertRaises(AssertionError):
            self.assertPages("out.pdf", source_pages("numbered3"))
        with self.assertRaises(AssertionError):
            self.assertPages("out.pdf", source_pages("numbered3", [3, 2]))

    def test_size_difference_is_reported(self):
        a = oracles.render_page(fixtures.get("mixed_sizes"), 1)
        b = oracles.render_page(fixtures.get("mixed_sizes"), 2)
        ok, message = oracles.same_render(a, b)
        self.assertFalse(ok)
        self.assertIn("is 42", message)

    def test_small_differences_within_tolerance(self):
        a = oracles.Image(10, 10, 255, bytes([200] * 100), "a")
        b = oracles.Image(10, 10, 255, bytes([200] * 95 + [0] * 5), "b")
        self.assertTrue(oracles.same_render(a, b, max_bad=5)[0])
        self.assertFalse(oracles.same_render(a, b, max_bad=4)[0])
        c = oracles.Image(10, 10, 255, bytes([230] * 100), "c")
        self.assertTrue(oracles.same_render(a, c)[0])
        diff = oracles.difference(a, b)
        self.assertEqual((diff.bad_pixels, diff.max_delta, diff.bbox), (5, 200, (5, 9, 9, 9)))

    def test_pgm_reader(self):
        img = oracles.read_pgm(b"P5\n# made by hand\n3 2\n255\n\x00\x01\x02\x03\x04\x05")
        self.assertEqual((img.width, img.height, img.pixels), (3, 2, b"\x00\x01\x02\x03\x04\x05"))
        with self.assertRaises(ValueError):
            oracles.read_pgm(b"P5\n3 2\n255\n\x00")


class RunnerTests(E2ETestCase):
    def python(self, code, timeout=30.0):
        return run([sys.executable, "-c", code], cwd=self.dir, timeout=timeout)

    def test_exit_code_and_output_are_captured(self):
        res = self.python("import sys; sys.stdout.write('out\\n'); sys.stderr.write('err');"
                          "sys.exit(1001)")
        self.assertEqual(exit_status(1001), 233)
        self.assertRun(res, 1001, stdout=b"out\n", stderr=b"err")
        with self.assertRaises(AssertionError):
            self.assertRun(res, 1001, stdout=b"out")
        with self.assertRaises(AssertionError):
            self.assertRun(res, 0)

    def test_signal_is_reported(self):
        res = self.python("import os, signal; os.kill(os.getpid(), signal.SIGSEGV)")
        self.assertEqual(res.signal, 11)
        with self.assertRaises(AssertionError):
            self.assertEndsCleanly(res)

    def test_hang_is_cut_short(self):
        res = self.python("import time; time.sleep(60)", timeout=0.5)
        self.assertTrue(res.timed_out)
        self.assertLess(res.elapsed, 20)
        with self.assertRaises(AssertionError):
            self.assertEndsCleanly(res)

    def test_standard_input_is_empty(self):
        res = self.python("import sys; print(len(sys.stdin.read()))")
        self.assertRun(res, 0, stdout=b"0\n")

    def test_program_runs(self):
        res = self.merge()
        self.assertEndsCleanly(res)

    def test_scratch_directory_is_empty(self):
        self.assertFiles()
        self.place("numbered3", "a.pdf")
        self.assertFiles("a.pdf")


class ReaderTests(E2ETestCase):
    def test_outline_titles_and_pages(self):
        self.assertEqual(pdfread.outline(fixtures.get("outlines")), [
            (0, "Chapter 1", 0), (1, "Section 1.1", 1), (1, "Section 1.2", 1),
            (0, "Chapter 2", 2)])
        self.assertEqual(pdfread.outline(fixtures.get("rc4_r3")),
                         pdfread.outline(fixtures.get("outlines")))
        self.assertEqual(pdfread.outline(fixtures.get("numbered3")), [])

    def test_named_destinations(self):
        self.assertEqual(pdfread.named_destinations(fixtures.get("outlines")),
                         {"intro": 0, "chapter2": 2})

    def test_form_field_names(self):
        self.assertEqual(pdfread.field_names(fixtures.get("form")),
                         ["address.city", "address.street", "name"])
        self.assertEqual(pdfread.field_names(fixtures.get("numbered3")), [])

    def test_annotations(self):
        links = pdfread.annotations(fixtures.get("links"))
        self.assertEqual([a["subtype"] for a in links[0]], ["/Link"] * 4)
        self.assertEqual(links[0][0]["dest"], 1)
        self.assertEqual(links[0][1]["uri"], "http://example.com/a")
        self.assertEqual([a["file"] for a in links[0][2:]], ["other.pdf", "other.pdf"])
        self.assertEqual(links[1][0]["dest"], 0)
        notes = pdfread.annotations(fixtures.get("notes"))
        self.assertEqual([(a["subtype"], a["contents"]) for a in notes[0]],
                         [("/Text", "First note"), ("/Text", "Second note"), ("/Link", None)])
        self.assertEqual(pdfread.annotations(fixtures.get("notes_stripped"))[0][0]["subtype"],
                         "/Link")

    def test_document_information(self):
        meta = pdfread.info(fixtures.get("rc4_r2"))
        self.assertEqual((meta["Title"], meta["Author"]), ("Outline document", "mergepdf tests"))


if __name__ == "__main__":
    sys.exit(env.main())
