"""The merge run as a user and a calling program see it: the pages that
arrive, the progress lines, the messages and the exit codes, on documents
from real producers and on hand-made awkward ones."""

import errno
import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfread  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402

USAGE = b"Merge PDF Pages - A helper-program for Quelmoriz.\n\n"
OUTPUT_EXISTS = b"output file exist\n"
# The system's error text comes first; which errno the system holds when a
# copy fails is not ours to say.
COPY_ERROR = re.compile(rb"Error: [^\n]*\nError copying file, error=-?\d+\n")


def progress(*lines):
    """Standard output for inputs that were copied: (name) or (name, label)."""
    out = b""
    for line in lines:
        if isinstance(line, tuple):
            out += b"%s.. (%s)\n" % (line[0].encode(), line[1].encode())
        else:
            out += line.encode() + b"..\n"
    return out


def protected_skipped(name):
    return name.encode() + b" protected and password is wrong. Skipping. \n"


def protected_abort(name):
    return name.encode() + b" protected and password is wrong. Aborting\n"


def not_found(name):
    return name.encode() + b" not found, skipped\n"


def not_found_abort(name):
    return name.encode() + b" not found, abort.\n"


def cannot_create(name, err):
    return b"Error: %s\ncannot create %s\n" % (os.strerror(err).encode(), name.encode())


def control_missing(path):
    return b"Cannot open control file (%s)\n" % path.encode()


class UsageTests(E2ETestCase):
    def test_fewer_than_two_arguments_print_usage(self):
        self.place("numbered3", "a.pdf")
        for args in ([], ["a.pdf"], ["out.pdf"]):
            with self.subTest(args=args):
                self.assertRun(self.merge(*args), 0, stdout=USAGE, stderr=b"")
                self.assertFiles("a.pdf")

    def test_control_file_giving_one_argument_prints_usage(self):
        self.write("one.txt", "a.pdf\n")
        self.assertRun(self.merge("-@one.txt"), 0, stdout=USAGE, stderr=b"")
        self.assertFiles("one.txt")

    def test_missing_control_file_alone_prints_usage_and_fails(self):
        self.assertRun(self.merge("-@none.txt"), 1009, stdout=USAGE,
                       stderr=control_missing("none.txt"))
        self.assertFiles()


class PlainMergeTests(E2ETestCase):
    def test_two_documents(self):
        a = self.place("outlines", "a.pdf")
        b = self.place("links", "b.pdf")
        self.assertRun(self.merge(a, b, "out.pdf"), 0, stdout=progress(a, b), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("outlines") + source_pages("links"))
        self.assertFiles(a, b, "out.pdf")

    def test_one_document(self):
        a = self.place("numbered10", "a.pdf")
        self.assertRun(self.merge(a, "out.pdf"), 0, stdout=progress(a), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered10"))

    def test_page_sizes_rotation_and_inherited_attributes_survive(self):
        names = ["mixed_sizes", "rotated", "page_tree"]
        args = [self.place(n) for n in names]
        self.assertRun(self.merge(*args, "out.pdf"), 0, stdout=progress(*args), stderr=b"")
        self.assertValidPdf("out.pdf")
        expected = [p for n in names for p in source_pages(n)]
        self.assertPages("out.pdf", expected)
        want = [s for n in names for s in oracles.page_sizes(fixtures.get(n))]
        self.assertEqual(oracles.page_sizes(self.path("out.pdf")), want)

    def test_same_document_twice(self):
        a = self.place("outlines", "a.pdf")
        self.assertRun(self.merge(a, a, "out.pdf"), 0, stdout=progress(a, a), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("outlines") * 2)

    def test_many_inputs(self):
        names = ["numbered3", "links", "mixed_sizes", "outlines", "filters"] * 8
        args = [self.place(n, "in%02d.pdf" % i) for i, n in enumerate(names)]
        self.assertRun(self.merge(*args, "out.pdf"), 0, stdout=progress(*args), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", [p for n in names for p in source_pages(n)])

    def test_annotations_travel_with_their_pages(self):
        a = self.place("links", "a.pdf")
        b = self.place("notes", "b.pdf")
        self.assertRun(self.merge(a, b, "out.pdf"), 0, stdout=progress(a, b), stderr=b"")
        self.assertValidPdf("out.pdf")
        got = pdfread.annotations(self.path("out.pdf"))
        self.assertEqual(len(got), 4)
        self.assertEqual([x["subtype"] for x in got[0]], ["/Link"] * 4)
        self.assertEqual(got[0][1]["uri"], "http://example.com/a")
        self.assertEqual([x["file"] for x in got[0][2:]], ["other.pdf", "other.pdf"])
        # Page links still lead to the same pages, now numbered in the output.
        self.assertEqual(got[0][0]["dest"], 1)
        self.assertEqual(got[1][0]["dest"], 0)
        self.assertEqual([(x["subtype"], x["contents"]) for x in got[2]],
                         [("/Text", "First note"), ("/Text", "Second note"), ("/Link", None)])
        self.assertEqual(got[2][2]["dest"], 3)
        self.assertEqual([(x["subtype"], x["contents"]) for x in got[3]],
                         [("/Text", "Third note")])

    def test_bundled_examples(self):
        examples = sorted((env.CONFIG.source_dir / "examples").glob("*.pdf"))
        self.assertTrue(examples)
        args = [str(p) for p in examples]
        self.assertRun(self.merge("-o", *args, "out.pdf"), 0, stdout=progress(*args),
                       stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", [(p, n) for p in examples
                                     for n in range(1, oracles.page_count(p) + 1)])

    def test_every_global_switch_together(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("-o", "-x", "-z", "-y", "-xann", "-h", "-gO", "-fn", "-r:2-3", a, b,
                         "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered10", [2, 3]) + source_pages("numbered3"))


class PageRangeTests(E2ETestCase):
    # (range, fixture, expected pages of it)
    CASES = [
        ("2-5", "numbered10", [2, 3, 4, 5]),
        ("5-3", "numbered10", [5, 4, 3]),
        ("12-3", "numbered10", list(range(10, 2, -1))),
        ("3", "numbered10", list(range(3, 11))),
        ("10", "numbered10", [10]),
        ("1-1", "numbered10", [1]),
        ("10-10", "numbered10", [10]),
        ("2-1", "numbered10", [2, 1]),
        ("-4", "numbered10", [1, 2, 3, 4]),
        ("0", "numbered10", list(range(1, 11))),
        (" 4-6", "numbered10", [4, 5, 6]),
        ("3-", "numbered10", list(range(3, 11))),  # open range: to the end
        ("12-11", "numbered10", []),  # reversed, starting beyond the end: nothing
        ("2-5", "numbered3", [2, 3]),
        ("2-6", "page_tree", [2, 3, 4, 5, 6]),
        ("6-2", "page_tree", [6, 5, 4, 3, 2]),
        ("4-5", "page_tree", [4, 5]),
        ("7", "page_tree", [7]),
        ("7-9", "xref_stream10", [7, 8, 9]),
        ("9-7", "xref_stream10", [9, 8, 7]),
        ("2-3", "rc4_r3", [2, 3]),
        ("3-2", "rc4_r2", [3, 2]),
    ]

    def test_ranges(self):
        for rng, name, pages in self.CASES:
            with self.subTest(range=rng, input=name):
                a = self.place(name, "a.pdf")
                res = self.merge("-o", "-r:" + rng, a, "out.pdf")
                self.assertRun(res, 0, stdout=progress(a), stderr=b"")
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", source_pages(name, pages))

    def test_range_per_input_and_cleared_after_each(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("xref_stream10", "b.pdf")
        c = self.place("numbered3", "c.pdf")
        res = self.merge("-r:2-3", a, "-r:9-", b, c, "-r:3-2", a, a, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b, c, a, a), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered10", [2, 3])
                         + source_pages("xref_stream10", [9, 10]) + source_pages("numbered3")
                         + source_pages("numbered10", [3, 2]) + source_pages("numbered10"))

    def test_range_beyond_the_last_page_fails_the_copy(self):
        a = self.place("numbered10", "a.pdf")
        res = self.merge("-r:20", a, "out.pdf")
        self.assertRun(res, 1009, stdout=progress(a), stderr=COPY_ERROR)
        # Its only input gave no page: no output is written.
        self.assertFalse(self.path("out.pdf").exists())

    def test_failed_copy_does_not_stop_the_run(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("-r:20", a, b, "out.pdf")
        self.assertRun(res, 1009, stdout=progress(a, b), stderr=COPY_ERROR)
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))


class LabelAndOptionTests(E2ETestCase):
    def test_label_is_shown_in_the_progress_line(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        res = self.merge("-Part A", a, "-Chapter1", b, a, "out.pdf")
        self.assertRun(res, 0, stdout=progress((a, "Part A"), (b, "Chapter1"), a), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("links")
                         + source_pages("numbered3"))

    def test_global_letters_in_input_position_are_labels(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("numbered10", "b.pdf")
        res = self.merge("-x", a, "-x", b, "-z", a, "-1", a, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, (b, "x"), (a, "z"), (a, "1")), stderr=b"")
        self.assertValidPdf("out.pdf")

    def test_illegal_switch_is_reported_and_the_run_goes_on(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("-abc", a, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a), stderr=b'illegal switch "-abc". ')
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_ignored_options_change_nothing(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("-b", "-dummy", "-pages", "-sfoo", a, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_value_options_consume_their_values(self):
        # "-sbj" and "-s" take their values even when these look like inputs.
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        res = self.merge("-sbj", "b.pdf", a, "-s", "a.pdf", "b.pdf", b, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("links"))


class ControlFileTests(E2ETestCase):
    def test_arguments_from_a_control_file(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("links", "b.pdf")
        c = self.place("numbered3", "c.pdf")
        self.write("args.txt", b"# built by a calling program\r\n\r\n-r:2-3\r\n" + a.encode()
                   + b"\r\n-Chapter1\n" + b.encode() + b"^" + a.encode() + b"\n\n"
                   + c.encode() + b"\nout.pdf")
        res = self.merge("-@args.txt")
        self.assertRun(res, 0, stdout=progress(a, (b, "Chapter1"), c), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered10", [2, 3]) + source_pages("links")
                         + source_pages("numbered3"))

    def test_control_file_between_command_line_arguments(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        self.write("out.pdf", b"old")
        self.write("list.txt", "%s\n%s\n" % (a, b))
        res = self.merge("-o", "-@list.txt", "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("links"))

    def test_option_line_splits_at_its_first_space(self):
        # "-Part A" gives the label "Part" and the input name "A".
        b = self.place("numbered3", "b.pdf")
        self.write("args.txt", "-Part A\n%s\nout.pdf\n" % b)
        res = self.merge("-@args.txt")
        self.assertRun(res, 1001, stdout=progress(b), stderr=not_found("A"))
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_name_with_spaces_and_a_long_label_line(self):
        a = self.place("numbered3", "a file.pdf")
        self.write("args.txt", "-%s\n%s\nout.pdf\n" % ("L" * 5999, a))
        res = self.merge("-@args.txt")
        # Only the first 5011 characters of a line count.
        self.assertRun(res, 0, stdout=progress((a, "L" * 5010)), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_nested_control_files(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        self.write("outer.txt", "-@inner.txt\n%s\n" % b)
        self.write("inner.txt", "%s\n" % a)
        res = self.merge("-@outer.txt", "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("links"))

    def test_control_file_that_includes_itself_ends(self):
        a = self.place("numbered3", "a.pdf")
        self.write("loop.txt", "-@loop.txt\n")
        res = self.merge("-@loop.txt", a, "out.pdf", timeout=60)
        self.assertEndsCleanly(res)
        self.assertIn(res.returncode, (0, 1009 & 0xFF), res.describe())
        self.assertTrue(res.stdout.endswith(progress(a)), res.describe())
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_missing_control_file_is_reported_and_the_run_goes_on(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("-@none.txt", a, "out.pdf")
        self.assertRun(res, 1009, stdout=progress(a), stderr=control_missing("none.txt"))
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_every_argument_is_kept_so_the_output_is_the_real_last_one(self):
        # Far more arguments than a fixed table of 100,000 slots would hold:
        # none is dropped, so the last line really names the output.
        a = self.place("numbered3", "a.pdf")
        b = self.place("numbered10", "b.pdf")
        self.write("args.txt", a + "\n" + "-b\n" * 149997 + b + "\nout.pdf\n")
        res = self.merge("-@args.txt", timeout=120)
        self.assertRun(res, 0, stdout=progress(a) + progress(b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("numbered10"))
        self.assertFiles(a, b, "args.txt", "out.pdf")


class MissingInputTests(E2ETestCase):
    def test_missing_input_is_skipped(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("missing.pdf", a, "out.pdf")
        self.assertRun(res, 1001, stdout=progress(a), stderr=not_found("missing.pdf"))
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_files_without_a_header_count_as_not_found(self):
        a = self.place("numbered3", "a.pdf")
        for name in ("not_a_pdf", "empty_file", "junk_header_1001"):
            with self.subTest(name):
                x = self.place(name, "x.pdf")
                res = self.merge("-o", x, a, "out.pdf")
                self.assertRun(res, 1001, stdout=progress(a), stderr=not_found(x))
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", source_pages("numbered3"))

    def test_only_input_missing(self):
        # Every input failed: no output replaces what the name held.
        res = self.merge("missing.pdf", "out.pdf")
        self.assertRun(res, 1001, stdout=b"", stderr=not_found("missing.pdf"))
        self.assertFalse(self.path("out.pdf").exists())
        self.place("numbered3", "out.pdf")
        before = self.path("out.pdf").read_bytes()
        res = self.merge("-o", "missing.pdf", "out.pdf")
        self.assertRun(res, 1001, stdout=b"", stderr=not_found("missing.pdf"))
        self.assertEqual(self.path("out.pdf").read_bytes(), before)

    def test_latest_failure_gives_the_exit_code(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("missing.pdf", "-r:20", a, b, "out.pdf")
        self.assertRun(res, 1009, stdout=progress(a, b),
                       stderr=re.compile(re.escape(not_found("missing.pdf")) + COPY_ERROR.pattern))
        self.assertPages("out.pdf", source_pages("numbered3"))
        res = self.merge("-o", "-r:20", a, "missing.pdf", b, "out.pdf")
        self.assertRun(res, 1001, stdout=progress(a, b),
                       stderr=re.compile(COPY_ERROR.pattern + re.escape(not_found("missing.pdf"))))
        self.assertPages("out.pdf", source_pages("numbered3"))

    def test_range_carries_over_a_missing_input(self):
        # The range is cleared only after an input whose pages were copied.
        b = self.place("numbered3", "b.pdf")
        res = self.merge("-r:2", "missing.pdf", b, "out.pdf")
        self.assertRun(res, 1001, stdout=progress(b), stderr=not_found("missing.pdf"))
        self.assertPages("out.pdf", source_pages("numbered3", [2, 3]))


class OutputFileTests(E2ETestCase):
    def test_existing_output_stops_the_run(self):
        a = self.place("numbered3", "a.pdf")
        self.write("out.pdf", b"precious")
        res = self.merge(a, "out.pdf")
        self.assertRun(res, 1007, stdout=b"", stderr=OUTPUT_EXISTS)
        self.assertUnchanged("out.pdf", b"precious")
        self.assertFiles(a, "out.pdf")

    def test_existing_output_is_replaced_with_o(self):
        a = self.place("numbered3", "a.pdf")
        self.write("out.pdf", b"old" * 100000)
        res = self.merge("-o", a, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered3"))
        self.assertFiles(a, "out.pdf")

    def test_replaced_output_leaves_other_names_of_the_old_file(self):
        # The old file is swapped out, not written over: a hard link to it
        # keeps the old bytes, and the new file gets the usual permissions.
        a = self.place("numbered3", "a.pdf")
        self.write("out.pdf", b"old")
        os.chmod(self.path("out.pdf"), 0o600)
        os.link(self.path("out.pdf"), self.path("keep.pdf"))
        res = self.merge("-o", a, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a), stderr=b"")
        self.assertUnchanged("keep.pdf", b"old")
        self.assertPages("out.pdf", source_pages("numbered3"))
        mask = os.umask(0)
        os.umask(mask)
        self.assertEqual(os.stat(self.path("out.pdf")).st_mode & 0o777, 0o666 & ~mask)
        self.assertFiles(a, "out.pdf", "keep.pdf")

    def test_output_naming_a_directory_is_not_replaced(self):
        a = self.place("numbered3", "a.pdf")
        os.mkdir(self.path("out.pdf"))
        res = self.merge("-o", a, "out.pdf")
        self.assertNotEqual(res.returncode, 0)
        self.assertTrue(os.path.isdir(self.path("out.pdf")))
        self.assertFiles(a, "out.pdf")

    def test_no_input_at_all(self):
        res = self.merge("-o", "out.pdf")
        self.assertRun(res, 0, stdout=b"", stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", [])
        res = self.merge("-o", "-z", "out.pdf")
        self.assertRun(res, 0, stdout=b"", stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertFiles("out.pdf")

    def test_output_that_cannot_be_created(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge(a, "no-such-dir/out.pdf")
        self.assertRun(res, errno.ENOENT, stdout=b"",
                       stderr=cannot_create("no-such-dir/out.pdf", errno.ENOENT))
        self.assertFiles(a)

    def test_output_in_another_directory(self):
        a = self.place("numbered3", "a.pdf")
        os.mkdir(self.path("sub"))
        res = self.merge(a, "sub/out.pdf")
        self.assertRun(res, 0, stdout=progress(a), stderr=b"")
        self.assertPages(self.path("sub/out.pdf"), source_pages("numbered3"))
        self.assertEqual(os.listdir(self.path("sub")), ["out.pdf"])


class AbortTests(E2ETestCase):
    """With "-x" the run ends at the first failure, and no half-written
    output is ever left behind."""

    def test_missing_input(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge("-x", "missing.pdf", a, "out.pdf")
        self.assertRun(res, 1001, stdout=b"", stderr=not_found_abort("missing.pdf"))
        self.assertFiles(a)

    def test_missing_input_after_a_good_one_keeps_the_old_output(self):
        a = self.place("numbered3", "a.pdf")
        self.write("out.pdf", b"precious")
        res = self.merge("-o", "-x", a, "missing.pdf", "out.pdf")
        self.assertRun(res, 1001, stdout=progress(a), stderr=not_found_abort("missing.pdf"))
        self.assertUnchanged("out.pdf", b"precious")
        self.assertFiles(a, "out.pdf")

    def test_wrong_password(self):
        u = self.place("user_password", "u.pdf")
        a = self.place("numbered3", "a.pdf")
        res = self.merge("-x", u, a, "out.pdf")
        self.assertRun(res, 22, stdout=protected_abort(u), stderr=b"")
        self.assertFiles(u, a)

    def test_failed_copy(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("-x", "-r:20", a, b, "out.pdf")
        self.assertRun(res, 1009, stdout=progress(a), stderr=COPY_ERROR)
        self.assertFiles(a, b)

    def test_earlier_control_file_failure_ends_the_run_after_the_first_input(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        res = self.merge("-x", "-@none.txt", a, b, "out.pdf")
        self.assertRun(res, 1009, stdout=progress(a), stderr=control_missing("none.txt"))
        self.assertFiles(a, b)

    def test_success(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        res = self.merge("-x", a, b, "out.pdf")
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3") + source_pages("links"))
        self.assertFiles(a, b, "out.pdf")


class EncryptedInputTests(E2ETestCase):
    OPENED = ["rc4_r2", "rc4_r3", "rc4_v4", "copy_forbidden_open_owner", "aes128", "aes256",
              "aes256_r5", "aes256_copy_forbidden_open_owner"]
    REFUSED = ["user_password", "user_password_r3", "copy_forbidden", "copy_forbidden_r2",
               "aes128_user_password", "aes256_user_password", "aes128_copy_forbidden",
               "aes256_copy_forbidden"]

    def test_inputs_that_the_empty_password_opens_are_decrypted(self):
        b = self.place("links", "b.pdf")
        for name in self.OPENED:
            with self.subTest(name):
                e = self.place(name, "e.pdf")
                res = self.merge("-o", e, b, "out.pdf")
                self.assertRun(res, 0, stdout=progress(e, b), stderr=b"")
                self.assertValidPdf("out.pdf")
                code, text = oracles.encryption(self.path("out.pdf"))
                self.assertIn("File is not encrypted", text)
                self.assertPages("out.pdf", source_pages(name) + source_pages("links"))
                if fixtures.info(name).twin == "outlines":
                    # Strings are decrypted as well as streams.
                    notes = [x["contents"] for x in pdfread.annotations(self.path("out.pdf"))[0]]
                    self.assertIn("A note on page one", notes)

    def test_inputs_that_it_does_not_open_are_skipped(self):
        b = self.place("numbered3", "b.pdf")
        for name in self.REFUSED:
            with self.subTest(name):
                e = self.place(name, "e.pdf")
                res = self.merge("-o", e, b, "out.pdf")
                self.assertRun(res, 0, stdout=protected_skipped(e) + progress(b), stderr=b"")
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", source_pages("numbered3"))
                # Alone it gives no page: the output of the run before stays.
                before = self.path("out.pdf").read_bytes()
                res = self.merge("-o", e, "out.pdf")
                self.assertRun(res, 0, stdout=protected_skipped(e), stderr=b"")
                self.assertEqual(self.path("out.pdf").read_bytes(), before)

    def test_refused_with_x(self):
        for name in ("copy_forbidden", "aes128_copy_forbidden", "aes256_user_password"):
            with self.subTest(name):
                e = self.place(name, "e.pdf")
                res = self.merge("-x", e, "out.pdf")
                self.assertRun(res, 22, stdout=protected_abort(e), stderr=b"")
                self.assertFalse(self.path("out.pdf").exists())

    def test_key_length_that_does_not_fit_v(self):
        for name in fixtures.KEY_LENGTH_VARIANTS:
            with self.subTest(name):
                e = self.place(name, "e.pdf")
                res = self.merge("-o", e, "out.pdf")
                self.assertRun(res, 0, stdout=progress(e), stderr=b"")
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", source_pages(fixtures.info(name).twin), max_bad=0)

    def test_range_carries_over_a_protected_input(self):
        # Neither the range nor the outline switch is cleared by an input
        # skipped for its password.
        u = self.place("user_password", "u.pdf")
        b = self.place("numbered3", "b.pdf")
        res = self.merge("-r:2", u, b, "out.pdf")
        self.assertRun(res, 0, stdout=protected_skipped(u) + progress(b), stderr=b"")
        self.assertPages("out.pdf", source_pages("numbered3", [2, 3]))


class AesInputTests(E2ETestCase):
    """Every AES variant merges into what its plain document gives: the same
    pages to the pixel, and the same outline, destinations, annotations,
    fields and metadata."""

    def facts(self, name):
        path = self.path(name)
        return {"outline": pdfread.outline(path), "dests": pdfread.named_destinations(path),
                "annots": pdfread.annotations(path), "fields": pdfread.field_values(path),
                "metadata": pdfread.metadata(path)}

    def test_variants_merge_as_their_plain_document(self):
        plain = {}
        for name, base in fixtures.AES_VARIANTS:
            with self.subTest(name):
                # The same input name, so that the bookmark of the input
                # reads the same when it comes from the file name.
                if base not in plain:
                    self.place(base, "in.pdf")
                    self.assertRun(self.merge("-o", "in.pdf", "plain.pdf"), 0,
                                   stdout=progress("in.pdf"), stderr=b"")
                    plain[base] = self.facts("plain.pdf")
                self.place(name, "in.pdf")
                res = self.merge("-o", "in.pdf", "out.pdf")
                self.assertRun(res, 0, stdout=progress("in.pdf"), stderr=b"")
                self.assertValidPdf("out.pdf")
                code, text = oracles.encryption(self.path("out.pdf"))
                self.assertIn("File is not encrypted", text)
                self.assertPages("out.pdf", source_pages(base), max_bad=0)
                self.assertEqual(self.facts("out.pdf"), plain[base])

    def test_variants_merge_among_other_inputs(self):
        names = [n for n, _ in fixtures.AES_VARIANTS if n.endswith("_objstm")]
        args = [self.place(n) for n in names]
        args.insert(2, self.place("rc4_v4"))
        res = self.merge("-o", *args, "out.pdf")
        self.assertRun(res, 0, stdout=progress(*args), stderr=b"")
        self.assertValidPdf("out.pdf")
        expected = []
        for a in args:
            expected += source_pages(fixtures.info(a[:-4]).twin)
        self.assertPages("out.pdf", expected, max_bad=0)
        # The four copies of the form meet under the same field names.
        self.assertEqual(pdfread.field_names(self.path("out.pdf")),
                         ["address.city", "address.street", "name"])


class InputVariantTests(E2ETestCase):
    """Documents in the shapes real files come in: each must merge with all
    its pages rendering as before."""

    VARIANTS = ["xref_stream", "xref_stream10", "qdf", "linearized", "junk_header",
                "junk_header_1000", "filters", "page_tree", "incremental", "trailing_garbage",
                "form", "rotated", "mixed_sizes", "plain3", "outlines", "links", "notes"]

    def test_each_alone(self):
        for name in self.VARIANTS:
            with self.subTest(name):
                x = self.place(name, "x.pdf")
                res = self.merge("-o", x, "out.pdf")
                self.assertRun(res, 0, stdout=progress(x), stderr=b"")
                self.assertValidPdf("out.pdf")
                self.assertPages("out.pdf", source_pages(name))

    def test_all_together(self):
        args = [self.place(n) for n in self.VARIANTS]
        res = self.merge(*args, "out.pdf")
        self.assertRun(res, 0, stdout=progress(*args), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", [p for n in self.VARIANTS for p in source_pages(n)])


class DamagedInputTests(E2ETestCase):
    """Broken files end the input cleanly; the run goes on with the next one
    and the output stays sound."""

    def test_damaged_input_before_a_good_one(self):
        g = self.place("numbered3", "good.pdf")
        for name in fixtures.names("damaged"):
            with self.subTest(name):
                d = self.place(name, "d.pdf")
                res = self.merge("-o", d, g, "out.pdf", timeout=60)
                self.assertEndsCleanly(res)
                self.assertIn(res.returncode, (0, 1001 & 0xFF, 1009 & 0xFF), res.describe())
                self.assertTrue(res.stdout.endswith(progress(g)), res.describe())
                self.assertValidPdf("out.pdf")
                count = oracles.page_count(self.path("out.pdf"))
                self.assertGreaterEqual(count, 3)
                tail = oracles.render(self.path("out.pdf"), first=count - 2, last=count)
                for page, image in enumerate(tail, 1):
                    ok, message = oracles.same_render(
                        image, oracles.render_page(fixtures.get("numbered3"), page))
                    self.assertTrue(ok, message)

    def test_damaged_entry_of_an_unused_object_loses_no_page(self):
        d = self.place("broken_xref_spare", "d.pdf")
        res = self.merge("-o", d, "out.pdf")
        self.assertEndsCleanly(res)
        self.assertIn(res.returncode, (0, 1009 & 0xFF), res.describe())
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("broken_xref_spare"))


class BigDocumentTests(E2ETestCase):
    def test_ten_thousand_pages(self):
        big = self.place("big10k", "big.pdf")
        res = self.merge(big, "out.pdf", timeout=300)
        self.assertRun(res, 0, stdout=progress(big), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPageCount("out.pdf", 10000)
        for page in (1, 2, 5005, 9999, 10000):
            got = oracles.render(self.path("out.pdf"), first=page, last=page)[0]
            ok, message = oracles.same_render(
                got, oracles.render_page(fixtures.get("numbered10"), (page - 1) % 10 + 1))
            self.assertTrue(ok, "page %d: %s" % (page, message))

    def test_reversed_range_at_the_end(self):
        big = self.place("big10k", "big.pdf")
        res = self.merge("-r:10000-9991", big, "out.pdf", timeout=300)
        self.assertRun(res, 0, stdout=progress(big), stderr=b"")
        self.assertValidPdf("out.pdf")
        self.assertPages("out.pdf", source_pages("numbered10", range(10, 0, -1)))


if __name__ == "__main__":
    sys.exit(env.main())
