"""Running a program with captured output, an exit code and a time bound."""

import os
import signal
import subprocess
import time
from dataclasses import dataclass

from .env import CONFIG


def exit_status(code):
    """The status a POSIX parent sees for a program's result: only the low
    8 bits survive, so 1001 arrives as 233, 1007 as 239 and 1009 as 241."""
    return code & 0xFF


@dataclass
class RunResult:
    args: list
    returncode: int  # None when the process was killed for the time bound
    stdout: bytes
    stderr: bytes
    timed_out: bool
    elapsed: float

    @property
    def signal(self):
        """The signal that ended the process, or None."""
        if self.returncode is not None and self.returncode < 0:
            return -self.returncode
        return None

    def describe(self):
        if self.timed_out:
            end = "killed after %.1f s (time bound)" % self.elapsed
        elif self.signal:
            end = "ended by signal %d (%s)" % (self.signal, signal.Signals(self.signal).name)
        else:
            end = "exit status %d" % self.returncode
        return "%s\n  %s\n  stdout: %r\n  stderr: %r" % (
            " ".join(str(a) for a in self.args), end, self.stdout[:2000], self.stderr[:2000])


def run(args, cwd=None, timeout=60.0, stdin=b"", env=None):
    """Runs args; the whole process group is killed when the bound passes,
    so that a hanging program cannot stall the suite."""
    timeout *= CONFIG.timeout_scale
    start = time.monotonic()
    proc = subprocess.Popen([str(a) for a in args], cwd=cwd, env=env,
                            stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)
    try:
        out, err = proc.communicate(stdin, timeout=timeout)
        timed_out = False
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, err = proc.communicate()
        timed_out = True
    elapsed = time.monotonic() - start
    return RunResult(list(args), None if timed_out else proc.returncode, out, err,
                     timed_out, elapsed)


def mergepdf(*args, cwd=None, timeout=60.0, stdin=b""):
    """The program under test. Standard input is empty unless given, so a
    run that reads it does not wait on the terminal."""
    return run([CONFIG.binary, *args], cwd=cwd, timeout=timeout, stdin=stdin)
