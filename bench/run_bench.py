#!/usr/bin/python3
"""Runs mergepdf and the peer tools on the workloads of workloads.py.

  run_bench.py --mergepdf build/mergepdf [--read-bench build/bench/read_bench]
               [--runs 3] [--only SUBSTRING]

Each round runs every tool once on a workload, in turn, so that a slow
phase of the machine hits all of them alike; the table shows the median
wall time over the rounds and its ratio to mergepdf's. The timed runs start
the tool directly: under /usr/bin/time every run took 1.1 ms longer, which
flattered the slower tool on the small workloads. Peak resident set size
comes from one more run of each tool under `/usr/bin/time -v`, before the
rounds. `cat` of the inputs into
one file is the floor: no merge can be faster than reading and writing the
bytes once. Peers that are not installed are left out. Every workload also
runs `mergepdf --compact` beside `qpdf --object-streams=generate`, and the
table gives each output's size; the lines after it set the compact output
of ten copies of one file against that of one copy, and a last table holds
each compact row against its goals of size, time and memory. Each run writes
its outputs into a directory of its own under the workload directory.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure(argv, stdout_path=None):
    """Wall seconds of one run, or None on failure."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    started = time.perf_counter()
    proc = subprocess.run(argv, stdout=out, stderr=subprocess.PIPE)
    wall = time.perf_counter() - started
    if stdout_path:
        out.close()
    if proc.returncode != 0:
        sys.stderr.write("failed (%d): %s\n%s\n" % (proc.returncode, " ".join(argv[:4]) + " ...",
                                                     proc.stderr.decode(errors="replace")[-500:]))
        return None
    return wall


def peak_rss(argv, stdout_path=None):
    """Peak resident set size in KiB that /usr/bin/time -v reports for one run, or None."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    proc = subprocess.run(["/usr/bin/time", "-v"] + argv, stdout=out, stderr=subprocess.PIPE)
    if stdout_path:
        out.close()
    if proc.returncode != 0:
        return None
    for line in proc.stderr.decode(errors="replace").splitlines():
        if "Maximum resident set size" in line:
            try:
                return int(line.rsplit(":", 1)[1])
            except ValueError:
                return None
    return None


def commands(workload, mergepdf, out):
    """(tool, argv, stdout file) for every tool that can run the workload."""
    inputs = workload["inputs"]
    cut = workload.get("range")
    result = []
    ranged = ["-r:%d-%d" % tuple(cut)] if cut else []
    if workload.get("control"):
        switches = workload.get("switches", []) + ["-@" + workload["control"]]
        return [("mergepdf", [mergepdf, "-o"] + switches + [out + "/mergepdf.pdf"], None),
                ("mergepdf --compact",
                 [mergepdf, "-o", "--compact"] + switches + [out + "/compact.pdf"], None)]
    extra = workload.get("args", [])
    result.append(("mergepdf", [mergepdf, "-o"] + extra + ranged + inputs +
                   [out + "/mergepdf.pdf"], None))
    if "--compact" not in extra:
        result.append(("mergepdf --compact", [mergepdf, "-o", "--compact"] + extra + ranged +
                       inputs + [out + "/compact.pdf"], None))
    if extra:
        # Switches no peer has: the plain merge of the same inputs instead.
        result.append(("mergepdf without " + " ".join(extra),
                       [mergepdf, "-o"] + ranged + inputs + [out + "/plain.pdf"], None))
        result.append(("cat (floor)", ["cat"] + inputs, out + "/cat.pdf"))
        if workload.get("qpdf_args") and shutil.which("qpdf"):
            # The one peer that writes what these switches ask for.
            result.append(("qpdf " + " ".join(workload["qpdf_args"][:-1]),
                           ["qpdf", "--empty"] + workload["qpdf_args"] + ["--pages"] + inputs
                           + ["--", out + "/qpdf.pdf"], None))
        return result
    if shutil.which("qpdf"):
        pages = []
        for name in inputs:
            pages += [name, "%d-%d" % tuple(cut)] if cut else [name]
        result.append(("qpdf", ["qpdf", "--empty", "--pages"] + pages + ["--", out + "/qpdf.pdf"],
                       None))
        result.append(("qpdf --object-streams=generate",
                       ["qpdf", "--object-streams=generate", "--empty", "--pages"] + pages +
                       ["--", out + "/qpdf-objstm.pdf"], None))
        if len(inputs) == 1 and not cut:
            # The whole file, outline and structure tree kept, which --pages
            # drops: the peer that keeps what the compact output keeps.
            result.append(("qpdf --object-streams=generate, whole file",
                           ["qpdf", "--object-streams=generate", inputs[0],
                            out + "/qpdf-whole.pdf"], None))
    if shutil.which("pdfunite") and not cut:
        result.append(("pdfunite", ["pdfunite"] + inputs + [out + "/pdfunite.pdf"], None))
    if shutil.which("mutool"):
        args = []
        for name in inputs:
            args += [name, "%d-%d" % tuple(cut)] if cut else [name]
        result.append(("mutool merge", ["mutool", "merge", "-o", out + "/mutool.pdf"] + args, None))
    if not cut:
        result.append(("cat (floor)", ["cat"] + inputs, out + "/cat.pdf"))
    return result


def output_of(argv, stdout_path):
    """The file a command writes: its standard output, mutool's -o, else its
    last argument."""
    if stdout_path:
        return stdout_path
    if "-o" in argv and argv[0] == "mutool":
        return argv[argv.index("-o") + 1]
    return argv[-1]


def page_count(path):
    if not shutil.which("qpdf"):
        return None
    proc = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True)
    return int(proc.stdout) if proc.returncode in (0, 3) and proc.stdout.strip() else None


def human_kib(kib):
    return "%.1f MB" % (kib / 1024.0) if kib < 1024 * 1024 else "%.2f GB" % (kib / 1048576.0)


def bench_merge(workloads, mergepdf, runs, out):
    rows = []
    for w in workloads:
        cmds = commands(w, mergepdf, out)
        times = {tool: [] for tool, _, _ in cmds}
        peaks = {tool: 0 for tool, _, _ in cmds}
        failed = set()
        for tool, argv, stdout_path in cmds:
            peak = peak_rss(argv, stdout_path)
            if peak is None:
                failed.add(tool)
            else:
                peaks[tool] = peak
        for _ in range(runs):
            for tool, argv, stdout_path in cmds:
                if tool in failed:
                    continue
                got = measure(argv, stdout_path)
                if got is None:
                    failed.add(tool)
                    continue
                times[tool].append(got)
        sizes = {}
        for tool, argv, stdout_path in cmds:
            written = output_of(argv, stdout_path)
            sizes[tool] = os.path.getsize(written) if os.path.exists(written) else None
        # A peer that wrote fewer pages, or none, is no measure of size.
        w["pages_written"] = {tool: page_count(output_of(argv, stdout_path))
                              for tool, argv, stdout_path in cmds
                              if tool in ("mergepdf --compact", "qpdf --object-streams=generate",
                                          "mutool merge")
                              and os.path.exists(output_of(argv, stdout_path))}
        pages = page_count(out + "/mergepdf.pdf")
        if pages is not None and w["pages"] is not None and pages != w["pages"]:
            sys.stderr.write("%s: mergepdf wrote %d pages, %d expected\n" % (w["name"], pages,
                                                                             w["pages"]))
        base = statistics.median(times["mergepdf"]) if times["mergepdf"] else None
        for tool, _, _ in cmds:
            if not times[tool]:
                rows.append((w["name"], tool, None, None, None, None))
                continue
            median = statistics.median(times[tool])
            ratio = median / base if base else None
            rows.append((w["name"], tool, median, ratio, peaks[tool], sizes[tool]))
        w["mergepdf_seconds"] = base
    return rows


def print_table(rows, runs):
    print()
    print("Median wall time over %d runs; ratio = time / mergepdf's time; peak RSS; size of "
          "the output." % runs)
    print()
    print("| workload | tool | time | ratio | peak RSS | output |")
    print("|---|---|---:|---:|---:|---:|")
    for name, tool, median, ratio, rss, size in rows:
        if median is None:
            print("| %s | %s | failed | | | |" % (name, tool))
            continue
        print("| %s | %s | %.3f s | %s | %s | %s |" % (
            name, tool, median, "%.2f" % ratio if ratio else "", human_kib(rss),
            "%.2f MB" % (size / 1048576.0) if size is not None else ""))
    sys.stdout.flush()


def print_copies(rows):
    """The compact output of ten copies of one file against one copy's."""
    compact = {name: size for name, tool, median, _, _, size in rows
               if tool == "mergepdf --compact" and median is not None and size}
    for ten in [name for name in compact if name.endswith(" x10")]:
        one = ten[:-len(" x10")] + " x1"
        if one in compact:
            print("%s --compact: %.2f times the size of one copy" %
                  (ten, compact[ten] / float(compact[one])))


def print_goals(rows, workloads):
    """Each --compact row against the goals it is held to: no larger than the
    smaller of the two compacting peers, four times faster than qpdf's
    object-stream run, and at most 16 MB at the peak in both modes. For one
    input, the size is also given against qpdf's rewrite of the whole file,
    which keeps the outline, metadata and structure tree that --pages drops."""
    by = {(name, tool): (median, rss, size) for name, tool, median, _, rss, size in rows}
    print()
    print("--compact goals (size <= the smaller of qpdf --object-streams=generate and mutool "
          "merge where they wrote every page; time <= 1/4 of qpdf's; peak <= 16 MB):")
    print()
    print("| workload | size / smallest peer | size / qpdf of the whole file | qpdf time / ours | "
          "peak default / compact | missed |")
    print("|---|---:|---:|---:|---:|---|")
    limit = 16 * 1024
    for w in workloads:
        name = w["name"]
        ours = by.get((name, "mergepdf --compact"))
        plain = by.get((name, "mergepdf"))
        if not ours or ours[0] is None:
            continue
        written = w.get("pages_written", {})
        peers = []
        for tool in ("qpdf --object-streams=generate", "mutool merge"):
            got = by.get((name, tool))
            if got and got[0] is not None and got[2] and \
                    written.get(tool) == written.get("mergepdf --compact"):
                peers.append(got[2])
        missed = []
        size = "%.3f" % (ours[2] / float(min(peers))) if peers and ours[2] else "no peer"
        if peers and ours[2] and ours[2] > min(peers):
            missed.append("size")
        whole = by.get((name, "qpdf --object-streams=generate, whole file"))
        kept = "%.3f" % (ours[2] / float(whole[2])) if whole and whole[2] and ours[2] else "-"
        qpdf = by.get((name, "qpdf --object-streams=generate"))
        speed = "%.1f" % (qpdf[0] / ours[0]) if qpdf and qpdf[0] and ours[0] else "-"
        if qpdf and qpdf[0] and ours[0] and qpdf[0] < 4 * ours[0]:
            missed.append("time")
        peak = "%s / %s" % (human_kib(plain[1]) if plain and plain[1] else "-", human_kib(ours[1]))
        if ours[1] > limit or (plain and plain[1] and plain[1] > limit):
            missed.append("memory")
        print("| %s | %s | %s | %s | %s | %s |" % (name, size, kept, speed, peak,
                                                 ", ".join(missed)))
    sys.stdout.flush()


def print_scaling(workloads):
    print()
    print("mergepdf time per 1000 pages copied:")
    for w in workloads:
        if w.get("mergepdf_seconds") and w.get("pages"):
            print("  %-24s %6d pages  %.3f s / 1000 pages" %
                  (w["name"], w["pages"], 1000.0 * w["mergepdf_seconds"] / w["pages"]))


def run_read_bench(binary, files, runs):
    print()
    print("Reading benchmark (open, then read every object; best of %d):" % runs)
    sys.stdout.flush()
    subprocess.run([binary, "--runs", str(runs)] + files, check=False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mergepdf", default=os.path.join(HERE, "..", "build", "mergepdf"))
    ap.add_argument("--read-bench", default=None)
    ap.add_argument("--dir", default=os.path.join(HERE, "..", "build", "bench"))
    ap.add_argument("--corpus", default=os.path.join(HERE, "..", "..", "shared", "corpus"))
    ap.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "3")))
    ap.add_argument("--only", default=os.environ.get("BENCH_ONLY", ""))
    args = ap.parse_args()

    made = subprocess.run([sys.executable, os.path.join(HERE, "workloads.py"), "--dir", args.dir,
                           "--corpus", args.corpus], check=True, capture_output=True, text=True)
    plan = json.loads(made.stdout)
    # A directory of this run's own, so that two runs at once never write
    # over each other's outputs.
    out = tempfile.mkdtemp(prefix="out-", dir=plan["dir"])
    mergepdf = os.path.abspath(args.mergepdf)
    workloads = [w for w in plan["workloads"] if args.only in w["name"]]
    missing = [t for t in ("qpdf", "pdfunite", "mutool") if not shutil.which(t)]
    if missing:
        print("not installed, left out: %s (apt-get install qpdf poppler-utils mupdf-tools)" %
              ", ".join(missing))

    try:
        rows = bench_merge(workloads, mergepdf, args.runs, out)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    print_table(rows, args.runs)
    print_copies(rows)
    print_goals(rows, workloads)
    print_scaling(workloads)

    if args.read_bench and os.path.exists(args.read_bench):
        corpus = os.path.abspath(args.corpus)
        pdfs = []
        for root, _, files in os.walk(corpus):
            pdfs += [os.path.join(root, f) for f in files if f.endswith(".pdf")]
        pdfs.sort(key=os.path.getsize, reverse=True)
        run_read_bench(args.read_bench, pdfs[:3] + plan["read"]["generated"], args.runs)


if __name__ == "__main__":
    main()
