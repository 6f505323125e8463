"""The long options as a user meets them: --help and --version alone,
names the program does not know kept as bookmark titles, bad values that
stop the run before anything is written, and --rotate judged by pypdf's
/Rotate of every page and by renders against qpdf's own --rotate."""

import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, oracles, pdfread  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402
from test_page_views import DPI, halves_failures, marks_pdf, page_dicts, views_pdf  # noqa: E402

USAGE = b"Merge PDF Pages - A helper-program for Quelmoriz.\n\n"
BAD_VALUE = 1020
ANGLES = ("90", "+90", "180", "270", "-90")


def bad_value(option, detail):
    return b"mergepdf: bad value for --%s: %s\n" % (option.encode(), detail.encode())


def not_an_option(arg):
    return b'mergepdf: "%s" is not an option; it is taken as a bookmark title\n' % arg.encode()


def own_rotations(path):
    """Each page's /Rotate with what it inherits, as pypdf reads it."""
    return [page.rotation % 360 for page in page_dicts(path)]


class LongOptionTests(E2ETestCase):
    def test_help_and_version_alone(self):
        res = self.merge("--help")
        self.assertRun(res, 0, stderr=b"")
        self.assertTrue(res.stdout.startswith(b"Usage: mergepdf "), res.stdout[:200])
        for what in (b"--rotate=ANGLE", b"-@PATH", b"1020 (252)", b"MERGEPDF_DEBUG", b"-r:RANGE",
                     b"/Key=Value"):
            self.assertIn(what, res.stdout)
        res = self.merge("--version")
        self.assertRun(res, 0, stderr=b"")
        self.assertRegex(res.stdout.decode(), r"\Amergepdf \d+\.\d+\.\d+\n\Z")
        self.assertFiles()
        # Anything else alone is the usage text, as it always was.
        self.assertRun(self.merge("--helpme"), 0, stdout=USAGE, stderr=b"")

    def test_a_name_the_program_does_not_know_stays_a_bookmark_title(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("--nosuchoption", a, "--help", a, "out.pdf")
        self.assertRun(res, 0, stdout=b"a.pdf.. (-nosuchoption)\na.pdf.. (-help)\n",
                       stderr=not_an_option("--nosuchoption") + not_an_option("--help"))
        self.assertValidPdf("out.pdf")
        self.assertEqual([title for depth, title, page in pdfread.outline(self.path("out.pdf"))
                          if depth == 0], ["-nosuchoption", "-help"])

    def test_a_bad_value_writes_nothing_and_keeps_the_old_output(self):
        a = self.place("numbered3", "a.pdf")
        old = self.write("out.pdf", b"old output")
        cases = [
            (["--rotate=45", a], bad_value("rotate", '"45" (90, 180, 270 or -90)')),
            ([a, "--rotate", a], bad_value("rotate", "none given (--rotate=ANGLE)")),
            ([a, "-2", a, "--rotate=", a], bad_value("rotate", '"" (90, 180, 270 or -90)')),
            # Even after an input that is missing: nothing has happened yet.
            (["missing.pdf", "--rotate=90deg", a], bad_value("rotate",
                                                             '"90deg" (90, 180, 270 or -90)')),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                res = self.merge("-o", *args, old)
                self.assertRun(res, BAD_VALUE, stdout=b"", stderr=message)
                self.assertUnchanged(old, b"old output")
                self.assertFiles("a.pdf", "out.pdf")
        # Without -o the bad value is still what is reported.
        self.assertRun(self.merge("--rotate=1", a, old), BAD_VALUE, stdout=b"",
                       stderr=bad_value("rotate", '"1" (90, 180, 270 or -90)'))

    def test_a_long_option_from_a_control_file(self):
        a = self.place("numbered3", "a.pdf")
        self.write("list.txt", "--rotate=90\na.pdf\nout.pdf\n")
        res = self.merge("-@list.txt")
        self.assertRun(res, 0, stdout=b"a.pdf..\n", stderr=b"")
        self.assertEqual(own_rotations(self.path("out.pdf")), [90, 90, 90])
        self.write("bad.txt", "--rotate 90\na.pdf\nout2.pdf\n")
        res = self.merge("-@bad.txt")
        self.assertRun(res, BAD_VALUE, stdout=b"",
                       stderr=bad_value("rotate", "none given (--rotate=ANGLE)"))
        self.assertFiles("a.pdf", "list.txt", "bad.txt", "out.pdf")


class RotateTests(E2ETestCase):
    def turned_by_qpdf(self, source, angle, name, pages=None):
        """qpdf's own turn of the source, added to each page's rotation."""
        relative = angle if angle[0] in "+-" else "+" + angle
        args = ["qpdf", str(self.path(source)), "--rotate=%s" % relative, str(self.path(name))]
        if pages:
            args = ["qpdf", "--empty", "--pages", str(self.path(source)), pages, "--",
                    "--rotate=%s" % relative, str(self.path(name))]
        proc = subprocess.run(args, capture_output=True)
        self.assertIn(proc.returncode, (0, 3), proc.stderr)
        return self.path(name)

    def assertRendersAs(self, out, ref, dpi=oracles.RENDER_DPI):
        got = oracles.render(out, dpi=dpi)
        want = oracles.render(ref, dpi=dpi)
        self.assertEqual(len(got), len(want))
        failures = []
        for n, (image, expected) in enumerate(zip(got, want), 1):
            ok, message = oracles.same_render(image, expected)
            if not ok:
                failures.append("page %d: %s" % (n, message))
        self.assertEqual(failures, [])

    def test_each_angle_is_added_to_each_pages_own_and_inherited_rotation(self):
        # Pages turned by 90, 180, 270, none, and two that inherit 270.
        v = self.write("v.pdf", views_pdf())
        before = own_rotations(self.path(v))
        self.assertEqual(before, [90, 180, 270, 0, 90, 180, 270, 270])
        for angle in ANGLES:
            with self.subTest(angle=angle):
                out = self.merged("-o", "--rotate=" + angle, v, "out.pdf")
                turn = int(angle) % 360
                self.assertEqual(own_rotations(out), [(r + turn) % 360 for r in before])
                self.assertRendersAs(out, self.turned_by_qpdf(v, angle, "ref.pdf"))
                self.assertEqual(oracles.page_sizes(out), oracles.page_sizes(self.path("ref.pdf")))

    def test_the_turn_belongs_to_the_input_it_stands_in_front_of(self):
        a = self.place("mixed_sizes", "a.pdf")
        b = self.place("numbered3", "b.pdf")
        out = self.merged("--rotate=270", a, b, "-Third", "--rotate=+180", a, "out.pdf")
        n = len(page_dicts(self.path(a)))
        self.assertEqual(own_rotations(out), [270] * n + [0] * 3 + [180] * n)
        self.turned_by_qpdf(a, "270", "a270.pdf")
        self.turned_by_qpdf(a, "180", "a180.pdf")
        subprocess.run(["qpdf", "--empty", "--pages", "a270.pdf", "b.pdf", "a180.pdf", "--",
                        "ref.pdf"], cwd=self.dir, check=True)
        self.assertRendersAs(out, self.path("ref.pdf"))

    def test_a_reversed_range_turns_each_page_it_copies(self):
        v = self.write("v.pdf", views_pdf())
        out = self.merged("-r:8-3", "--rotate=90", v, "out.pdf")
        before = own_rotations(self.path(v))
        self.assertEqual(own_rotations(out), [(before[p - 1] + 90) % 360 for p in range(8, 2, -1)])
        self.assertRendersAs(out, self.turned_by_qpdf(v, "90", "ref.pdf", pages="8-3"))

    def test_two_up_places_the_turned_views(self):
        v = self.write("v.pdf", views_pdf())
        for angle in ("90", "180", "-90"):
            with self.subTest(angle=angle):
                out = self.merged("-o", "-2", "--rotate=" + angle, v, "out.pdf")
                self.assertEqual(own_rotations(out), [0, 0, 0, 0])
                ref = self.turned_by_qpdf(v, angle, "ref.pdf")
                self.assertEqual(halves_failures(out, ref), [])

    def test_two_up_keeps_the_notes_and_links_over_their_turned_content(self):
        m = self.write("m.pdf", marks_pdf())
        for angle in ("90", "180", "270"):
            with self.subTest(angle=angle):
                out = self.merged("-o", "-2", "-z", "--rotate=" + angle, m, "out.pdf")
                annots = [a.get_object() for a in page_dicts(out)[0].get("/Annots") or []]
                self.assertEqual(len(annots), 4)
                image = oracles.render(out, dpi=DPI, annotations=False)[0]
                for a in annots:
                    if "/Dest" in a:
                        continue
                    x0, y0, x1, y1 = [float(v) for v in a["/Rect"]]
                    x, y = int((x0 + x1) / 2), image.height - int((y0 + y1) / 2)
                    self.assertLess(image.pixels[y * image.width + x], 64, str(a["/Subtype"]))

    def test_bookmarks_links_and_names_still_land_on_their_pages(self):
        m = self.write("m.pdf", marks_pdf())
        for args in (["-y"], ["-y", "-2"], ["-r:4-1"]):
            with self.subTest(args=args):
                plain = self.merged("-o", *args, m, "plain.pdf")
                out = self.merged("-o", *args, "--rotate=90", m, "out.pdf")
                self.assertNotEqual(oracles.page_sizes(out), oracles.page_sizes(plain))
                self.assertEqual(pdfread.outline(out), pdfread.outline(plain))
                self.assertEqual(pdfread.named_destinations(out),
                                 pdfread.named_destinations(plain))
                self.assertEqual(links(out), links(plain))


def links(path):
    return [[(x["subtype"], x["dest"]) for x in page] for page in pdfread.annotations(path)]


if __name__ == "__main__":
    sys.exit(env.main())
