#!/usr/bin/python3
"""Do two builds of mergepdf write the same bytes on the bench workloads?

  same_bytes.py OLD NEW [--dir DIR] [--only TEXT]

Generates the workloads as `make bench` does (into build/bench by default),
runs each with both binaries, and compares exit code, standard output,
standard error and the output's bytes with the file identifier (/ID), new
in every run, masked. Prints each workload's verdict; exits 1 when any
differs. For changes that must keep the output as it was."""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ID = re.compile(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]")


def arguments(workload, binary, out):
    if workload.get("control"):
        return [binary, "-o"] + workload.get("switches", []) + ["-@" + workload["control"], out]
    cut = workload.get("range")
    ranged = ["-r:%d-%d" % tuple(cut)] if cut else []
    return [binary, "-o"] + workload.get("args", []) + ranged + workload["inputs"] + [out]


def run(binary, workload, out):
    p = subprocess.run(arguments(workload, binary, out), capture_output=True, timeout=900)
    digest = ""
    if os.path.exists(out):
        with open(out, "rb") as f:
            digest = hashlib.sha256(ID.sub(b"/ID[]", f.read())).hexdigest()
        os.unlink(out)
    return p.returncode, p.stdout, p.stderr, digest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--dir", default=os.path.join(HERE, "..", "build", "bench"))
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    made = subprocess.run([sys.executable, os.path.join(HERE, "workloads.py"), "--dir", args.dir],
                          check=True, capture_output=True, text=True)
    plan = json.loads(made.stdout)
    scratch = tempfile.mkdtemp(prefix="same-bytes-")
    differ = count = 0
    for workload in plan["workloads"]:
        if args.only not in workload["name"]:
            continue
        count += 1
        out = os.path.join(scratch, "out.pdf")
        a, b = run(args.old, workload, out), run(args.new, workload, out)
        if a == b:
            print("same: %s" % workload["name"], flush=True)
            continue
        differ += 1
        what = [k for k, x, y in zip(("exit code", "stdout", "stderr", "bytes"), a, b) if x != y]
        print("differs (%s): %s" % (", ".join(what), workload["name"]), flush=True)
    os.rmdir(scratch)
    print("%d of %d workloads give the same bytes" % (count - differ, count))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
