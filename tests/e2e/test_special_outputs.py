#!/usr/bin/python3
"""Outputs that are not plain files: a pipe or a device named as the output
is written to as it is. A finished file used to be renamed over the name,
which put a plain file where the pipe or the device node was."""

import os
import re
import stat
import sys
import threading
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from lib import env, oracles  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

ID = re.compile(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]")


def big_stream_pdf(size):
    """One page whose content stream is larger than the writer's block, so
    that an encrypted copy of it cannot be finished inside the block."""
    body = b"0 0 1 rg 72 72 200 200 re f\n" + b"% padding line of the content\n" * (size // 30)
    data = zlib.compress(body, 1)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, obj in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + obj + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


class SpecialOutputTests(E2ETestCase):
    def through_pipe(self, *args):
        """Runs a merge whose output is a named pipe; returns the run and
        the bytes that came out of the pipe."""
        fifo = self.path("out.pipe")
        os.mkfifo(fifo)
        got = bytearray()

        def drain():
            with open(fifo, "rb") as f:
                while chunk := f.read(1 << 16):
                    got.extend(chunk)

        reader = threading.Thread(target=drain)
        reader.start()
        res = self.merge("-o", *args, "out.pipe")
        reader.join(60)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the pipe is still a pipe")
        os.unlink(fifo)
        return res, bytes(got)

    def test_a_pipe_receives_the_same_document_as_a_file(self):
        self.write("big.pdf", big_stream_pdf(6 << 20))
        cases = [([], None), (["--encrypt", "--user-password=pipe"], "pipe")]
        for extra, password in cases:
            with self.subTest(extra):
                res, data = self.through_pipe(*extra, "big.pdf")
                self.assertRun(res, 0)
                self.write("piped.pdf", data)
                ok, report = oracles.qpdf_check(self.path("piped.pdf"), password)
                self.assertTrue(ok, report)
                self.assertPageCount("piped.pdf", 1, password=password)
                if not extra:
                    self.merged("-o", "big.pdf", "file.pdf")
                    self.assertEqual(ID.sub(b"", data),
                                     ID.sub(b"", self.path("file.pdf").read_bytes()))

    def test_a_device_is_written_to_and_stays(self):
        self.write("big.pdf", big_stream_pdf(1 << 20))
        res = self.merge("-o", "big.pdf", "/dev/null")
        self.assertRun(res, 0)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        # A device that refuses the bytes fails the run.
        if os.path.exists("/dev/full"):
            res = self.merge("-o", "big.pdf", "/dev/full")
            self.assertNotEqual(res.returncode, 0, res.describe())
            self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))


if __name__ == "__main__":
    sys.exit(env.main())
