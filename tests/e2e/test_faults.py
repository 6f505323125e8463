"""Faults from outside the program: inputs that change while they are read,
signals, a reader that stops reading the progress, a full disk, and runs
that share one output name. Whatever happens, the caller gets a status it
understands, the output name shows either the old file or a complete new
one, and no temporary is left beside it."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles  # noqa: E402
from lib.env import CONFIG  # noqa: E402
from lib.testcase import E2ETestCase, source_pages  # noqa: E402

from test_merge import COPY_ERROR, progress  # noqa: E402

BIG_PAGES = fixtures.info("pages40k").pages


class Running:
    """The program started in a scratch directory with its standard output
    on a pipe, so that a test can act at a chosen point of the run."""

    def __init__(self, cwd, *args, stdout=subprocess.PIPE):
        self.proc = subprocess.Popen([str(CONFIG.binary), *args], cwd=cwd,
                                     stdin=subprocess.DEVNULL, stdout=stdout,
                                     stderr=subprocess.PIPE, start_new_session=True)
        self.seen = b""
        self.err = b""
        reader = threading.Thread(target=self._drain_err, daemon=True)
        reader.start()
        self._err_reader = reader

    def _drain_err(self):
        self.err = self.proc.stderr.read()

    def wait_for(self, text, bound=60.0):
        """Reads the progress until text has appeared."""
        deadline = time.monotonic() + bound * CONFIG.timeout_scale
        while text not in self.seen:
            if time.monotonic() > deadline:
                raise AssertionError("%r never appeared in %r" % (text, self.seen))
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("the run ended before %r: %r" % (text, self.seen))
            self.seen += chunk

    def finish(self, bound=120.0):
        """(status, stdout, stderr) once the run has ended; status is
        negative when a signal ended it."""
        killer = threading.Timer(bound * CONFIG.timeout_scale, os.killpg,
                                 (self.proc.pid, signal.SIGKILL))
        killer.start()
        try:
            rest = self.proc.stdout.read() if self.proc.stdout else b""
            self.proc.wait()
            self._err_reader.join()
        finally:
            killer.cancel()
        if self.proc.returncode == -signal.SIGKILL:
            raise AssertionError("hung: killed after the time bound")
        return self.proc.returncode, self.seen + rest, self.err


class FaultCase(E2ETestCase):
    def assertNoTemporary(self, directory=None):
        left = [n for n in os.listdir(directory or self.dir) if n.startswith(".mergepdf-")]
        self.assertEqual(left, [], "temporary left behind")


class ChangingInputTests(FaultCase):
    """An input cut short or rewritten while it is copied fails as a read
    error: its pages are left out, the run goes on, exit 1009."""

    def run_changed(self, change, delays):
        a = self.place("numbered3", "a.pdf")
        c = self.place("links", "c.pdf")
        source = fixtures.get("pages40k")
        for delay in delays:
            with self.subTest(delay=delay):
                big = self.place("pages40k", "big.pdf")
                run = Running(self.dir, "-o", a, big, c, "out.pdf")
                run.wait_for(b"big.pdf..")
                time.sleep(delay)
                change(self.path(big), source)
                status, out, err = run.finish()
                self.assertGreaterEqual(status, 0, "ended by signal %d: %r" % (-status, err))
                self.assertNoTemporary()
                self.assertValidPdf("out.pdf")
                if status == 0:
                    # The copy was over before the change reached it.
                    self.assertEqual(err, b"")
                    self.assertPageCount("out.pdf", 3 + BIG_PAGES + fixtures.info("links").pages)
                    continue
                self.assertEqual(status, 1009 & 0xFF, err)
                self.assertEqual(out, progress(a, big, c))
                self.assertEqual(err, b"Error: Input/output error\nError copying file, error=5\n")
                self.assertPages("out.pdf", source_pages("numbered3") + source_pages("links"))

    def test_truncated_at_several_moments(self):
        def cut(path, source):
            os.truncate(path, os.path.getsize(source) // 3)
        self.run_changed(cut, [0.0, 0.005, 0.02, 0.05])

    def test_truncated_to_nothing(self):
        self.run_changed(lambda path, source: os.truncate(path, 0), [0.0, 0.01])

    def test_rewritten_in_place(self):
        # The same size, other bytes: the reader cannot see it in the bytes,
        # the file's modification time tells.
        def rewrite(path, source):
            with open(path, "r+b") as f:
                f.seek(os.path.getsize(source) // 2)
                f.write(b"%" * 4096)
        self.run_changed(rewrite, [0.0])

    def test_truncated_with_x_stops_the_run(self):
        a = self.place("numbered3", "a.pdf")
        big = self.place("pages40k", "big.pdf")
        c = self.place("links", "c.pdf")
        self.write("out.pdf", b"precious")
        run = Running(self.dir, "-o", "-x", a, big, c, "out.pdf")
        run.wait_for(b"big.pdf..")
        os.truncate(self.path(big), 0)
        status, out, err = run.finish()
        if status == 0:
            self.skipTest("the copy was over before the truncation")
        self.assertEqual(status, 1009 & 0xFF, err)
        self.assertEqual(out, progress(a, big))
        self.assertUnchanged("out.pdf", b"precious")
        self.assertNoTemporary()


class SignalTests(FaultCase):
    """A run stopped by a signal removes its temporary and ends by that
    signal, as the caller's shell expects (130, 143, 129)."""

    def test_each_signal_during_a_run(self):
        a = self.place("numbered3", "a.pdf")
        big = self.place("pages40k", "big.pdf")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for existing in (None, b"precious"):
                with self.subTest(signal=sig.name, existing=existing):
                    if existing:
                        self.write("out.pdf", existing)
                    elif self.path("out.pdf").exists():
                        self.path("out.pdf").unlink()
                    run = Running(self.dir, "-o", a, big, a, "out.pdf")
                    run.wait_for(b"big.pdf..")
                    os.kill(run.proc.pid, sig)
                    status, _, err = run.finish()
                    if status == 0:
                        continue  # ended before the signal arrived
                    self.assertEqual(status, -sig, err)
                    self.assertNoTemporary()
                    if existing:
                        self.assertUnchanged("out.pdf", existing)
                    else:
                        self.assertFalse(self.path("out.pdf").exists())
                    self.assertFiles(*([a, big] + (["out.pdf"] if existing else [])))

    def test_the_shell_sees_the_conventional_status(self):
        a = self.place("numbered3", "a.pdf")
        big = self.place("pages40k", "big.pdf")
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal=sig.name):
                script = '"$0" "$@" >/dev/null & pid=$!; sleep 0.01; kill -%d $pid; wait $pid; echo $?' % sig
                res = subprocess.run(["sh", "-c", script, str(CONFIG.binary), "-o", a, big, big,
                                      "out.pdf"], cwd=self.dir, capture_output=True, timeout=120)
                shown = int(res.stdout.split(b"\n")[-2])
                if shown == 0:
                    continue  # ended before the signal arrived
                self.assertEqual(shown, status, res)
                self.assertNoTemporary()

    def test_an_ignored_signal_stays_ignored(self):
        # Started under nohup-like conditions, SIGHUP must not end the run.
        a = self.place("numbered3", "a.pdf")
        big = self.place("pages40k", "big.pdf")
        proc = subprocess.Popen([str(CONFIG.binary), "-o", a, big, "out.pdf"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        time.sleep(0.02)
        proc.send_signal(signal.SIGHUP)
        out, err = proc.communicate(timeout=120 * CONFIG.timeout_scale)
        self.assertEqual(proc.returncode, 0, err)
        self.assertPageCount("out.pdf", 3 + BIG_PAGES)


class ClosedOutputTests(FaultCase):
    """A reader that stops reading the progress stops nothing else."""

    def run_with_closed_stdout(self, *args):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            proc = subprocess.run([str(CONFIG.binary), *args], cwd=self.dir,
                                  stdin=subprocess.DEVNULL, stdout=write_end,
                                  stderr=subprocess.PIPE, timeout=120 * CONFIG.timeout_scale)
        finally:
            os.close(write_end)
        return proc.returncode, proc.stderr

    def test_merge_is_written_and_the_code_is_the_usual_one(self):
        a = self.place("numbered3", "a.pdf")
        big = self.place("pages40k", "big.pdf")
        status, err = self.run_with_closed_stdout(a, big, "out.pdf")
        self.assertEqual((status, err), (0, b""))
        self.assertValidPdf("out.pdf")
        self.assertPageCount("out.pdf", 3 + BIG_PAGES)
        self.assertNoTemporary()

    def test_failures_report_as_they_would_have(self):
        a = self.place("numbered10", "a.pdf")
        b = self.place("numbered3", "b.pdf")
        args = ("-o", "missing.pdf", "-r:20", a, b, "out.pdf")
        usual = self.merge(*args)
        status, err = self.run_with_closed_stdout(*args)
        self.assertEqual(status, usual.returncode)
        self.assertEqual(err, usual.stderr)
        self.assertRegex(err, COPY_ERROR.pattern)
        self.assertPages("out.pdf", source_pages("numbered3"))


class FullDiskTests(FaultCase):
    """A full disk: exit 28 with the system's message, the old output as it
    was, no temporary. Needs a small tmpfs, which only root can mount."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("not root: no small tmpfs to fill (run the suite as root to test)")
        self.disk = Path(tempfile.mkdtemp(prefix="full-", dir=self.dir))
        res = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(self.disk)],
                             capture_output=True)
        if res.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: %s" % res.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", str(self.disk)], capture_output=True)

    def test_full_disk(self):
        big = self.place("pages40k", "big.pdf")
        out = self.disk / "out.pdf"
        for existing in (b"precious", None):
            with self.subTest(existing=existing):
                if existing:
                    out.write_bytes(existing)
                elif out.exists():
                    out.unlink()
                res = self.merge("-o", big, str(out), timeout=120)
                self.assertRun(res, 28)
                self.assertTrue(res.stderr.endswith(
                    b"Error: No space left on device\nError closing output, error=28\n"),
                    res.describe())
                if existing:
                    self.assertEqual(out.read_bytes(), existing)
                self.assertEqual(os.listdir(self.disk), ["out.pdf"] if existing else [])

    def test_small_output_still_fits(self):
        a = self.place("numbered3", "a.pdf")
        res = self.merge(a, str(self.disk / "out.pdf"))
        self.assertRun(res, 0, stdout=progress(a), stderr=b"")
        self.assertValidPdf(self.disk / "out.pdf")


class SharedOutputTests(FaultCase):
    def test_concurrent_runs_leave_one_complete_output(self):
        inputs = [self.place(name, "%s.pdf" % name)
                  for name in ("numbered3", "numbered10", "links", "outlines")]
        counts = {fixtures.info(Path(n).stem).pages for n in inputs}
        for _ in range(3):
            runs = [subprocess.Popen([str(CONFIG.binary), "-o", name, "out.pdf"], cwd=self.dir,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    for name in inputs * 2]
            for proc in runs:
                _, err = proc.communicate(timeout=120 * CONFIG.timeout_scale)
                self.assertEqual((proc.returncode, err), (0, b""))
            self.assertValidPdf("out.pdf")
            self.assertIn(oracles.page_count(self.path("out.pdf")), counts)
            self.assertFiles(*(inputs + ["out.pdf"]))

    def test_an_input_named_as_the_output(self):
        a = self.place("numbered3", "a.pdf")
        b = self.place("links", "b.pdf")
        res = self.merge("-o", a, b, a)
        self.assertRun(res, 0, stdout=progress(a, b), stderr=b"")
        self.assertPages(a, source_pages("numbered3") + source_pages("links"))
        self.assertFiles(a, b)

    def test_x_at_a_missing_input_keeps_the_output(self):
        a = self.place("numbered3", "a.pdf")
        self.write("out.pdf", b"precious")
        res = self.merge("-o", "-x", a, "missing.pdf", "out.pdf")
        self.assertRun(res, 1001, stdout=progress(a), stderr=b"missing.pdf not found, abort.\n")
        self.assertUnchanged("out.pdf", b"precious")
        self.assertFiles(a, "out.pdf")


if __name__ == "__main__":
    sys.exit(env.main())
