"""Peer tools as judges: qpdf for structure, pdftoppm for what a page shows."""

import os
import re
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

from .env import CONFIG

RENDER_DPI = 50


def _tool(args, timeout=120):
    proc = subprocess.run([str(a) for a in args], capture_output=True,
                          timeout=timeout * CONFIG.timeout_scale)
    return proc.returncode, proc.stdout.decode("latin-1") + proc.stderr.decode("latin-1")


def qpdf_check(path, password=None):
    """(ok, report). ok only for a clean pass: exit 0 and no warning."""
    args = ["qpdf", "--check"]
    if password is not None:
        args.append("--password=" + password)
    code, text = _tool(args + [path])
    ok = code == 0 and "WARNING" not in text
    return ok, "qpdf --check %s: exit %d\n%s" % (path, code, text[-4000:])


def page_count(path, password=None):
    """Page count, or None when qpdf cannot read the file."""
    args = ["qpdf", "--show-npages"]
    if password is not None:
        args.append("--password=" + password)
    code, text = _tool(args + [path])
    if code not in (0, 3):
        return None
    m = re.search(r"^(\d+)\s*$", text, re.M)
    return int(m.group(1)) if m else None


def encryption(path, password=None):
    """The text of qpdf --show-encryption (exit code, text)."""
    args = ["qpdf", "--show-encryption"]
    if password is not None:
        args.append("--password=" + password)
    return _tool(args + [path])


def xref_kinds(path):
    """The set of entry kinds qpdf reports for the cross-reference data:
    "uncompressed", "compressed" (in an object stream) and so on."""
    code, text = _tool(["qpdf", "--show-xref", path])
    return {m.group(1) for m in re.finditer(r"^\d+/\d+: (\w+)", text, re.M)}


def page_sizes(path, password=None):
    """[(width, height, rotation)] of every page, in points, with inherited
    boxes and rotation resolved (through poppler)."""
    args = ["pdfinfo", "-f", "1", "-l", "1000000"]
    if password is not None:
        args += ["-upw", password]
    code, text = _tool(args + [path])
    sizes = {}
    rotations = {}
    for m in re.finditer(r"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts", text, re.M):
        sizes[int(m.group(1))] = (round(float(m.group(2))), round(float(m.group(3))))
    for m in re.finditer(r"^Page\s+(\d+) rot:\s+(\d+)", text, re.M):
        rotations[int(m.group(1))] = int(m.group(2)) % 360
    return [sizes[n] + (rotations.get(n, 0),) for n in sorted(sizes)]


@dataclass
class Image:
    width: int
    height: int
    maxval: int
    pixels: bytes  # gray, one byte per pixel
    origin: str = ""


def read_pgm(data, origin=""):
    """A binary PGM (P5, 8-bit) as pdftoppm -gray writes it."""
    if not data.startswith(b"P5"):
        raise ValueError("%s: not a binary PGM" % origin)
    fields = []
    pos = 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(data[start:pos]))
    pos += 1  # the single white-space byte before the raster
    width, height, maxval = fields
    if maxval > 255:
        raise ValueError("%s: 16-bit PGM not handled" % origin)
    pixels = data[pos:pos + width * height]
    if len(pixels) != width * height:
        raise ValueError("%s: raster truncated" % origin)
    return Image(width, height, maxval, pixels, origin)


_render_cache = {}


def render(path, first=None, last=None, password=None, dpi=RENDER_DPI, cropbox=False,
           annotations=True, owner_password=None):
    """Pages first..last (1-based, inclusive; all by default) as gray images:
    their media boxes, or their crop boxes with cropbox; annotations drawn
    unless annotations is false.

    Renders of unchanged files are cached for the life of the process, so
    comparing many outputs against one source renders the source once."""
    path = Path(path)
    st = path.stat()
    key = (str(path.resolve()), st.st_size, st.st_mtime_ns, first, last, password, dpi, cropbox,
           annotations, owner_password)
    if key in _render_cache:
        return _render_cache[key]
    with tempfile.TemporaryDirectory(dir=CONFIG.work_dir) as tmp:
        args = ["pdftoppm", "-r", str(dpi), "-gray"]
        if first is not None:
            args += ["-f", str(first)]
        if last is not None:
            args += ["-l", str(last)]
        if password is not None:
            args += ["-upw", password]
        if owner_password is not None:
            args += ["-opw", owner_password]
        if cropbox:
            args.append("-cropbox")
        if not annotations:
            args.append("-hide-annotations")
        code, text = _tool(args + [path, os.path.join(tmp, "p")], timeout=300)
        files = []
        for name in os.listdir(tmp):
            m = re.match(r"p-0*(\d+)\.pgm$", name)
            if m:
                files.append((int(m.group(1)), name))
        files.sort()
        if code != 0 and not files:
            raise RuntimeError("pdftoppm failed on %s: %s" % (path, text[-2000:]))
        images = []
        for num, name in files:
            with open(os.path.join(tmp, name), "rb") as f:
                images.append(read_pgm(f.read(), "%s page %d" % (path.name, num)))
    _render_cache[key] = images
    return images


def render_page(path, page, password=None):
    """Page number page (1-based) of path."""
    images = render(path, password=password)
    if not 1 <= page <= len(images):
        raise IndexError("%s has %d rendered pages, page %d asked" % (path, len(images), page))
    return images[page - 1]


@dataclass
class Difference:
    same_size: bool
    bad_pixels: int
    total: int
    max_delta: int
    bbox: tuple  # (x0, y0, x1, y1) of the differing pixels, or None

    def describe(self, a, b):
        if not self.same_size:
            return "%s is %dx%d, %s is %dx%d" % (a.origin, a.width, a.height, b.origin,
                                                 b.width, b.height)
        return ("%s vs %s: %d of %d pixels differ (%.3f%%), largest difference %d, in box %s"
                % (a.origin, b.origin, self.bad_pixels, self.total,
                   100.0 * self.bad_pixels / max(self.total, 1), self.max_delta, self.bbox))


def difference(a, b, pixel_tol=40):
    """Pixels whose gray levels differ by more than pixel_tol."""
    if (a.width, a.height) != (b.width, b.height):
        return Difference(False, a.width * a.height, a.width * a.height, 255, None)
    pa, pb = a.pixels, b.pixels
    if pa == pb:
        return Difference(True, 0, len(pa), 0, None)
    bad = 0
    max_delta = 0
    x0 = y0 = 1 << 30
    x1 = y1 = -1
    width = a.width
    # Row by row, skipping identical rows wholesale: renders of the same
    # content differ in few rows if at all.
    for y in range(a.height):
        ra = pa[y * width:(y + 1) * width]
        rb = pb[y * width:(y + 1) * width]
        if ra == rb:
            continue
        for x in range(width):
            d = abs(ra[x] - rb[x])
            if d > max_delta:
                max_delta = d
            if d > pixel_tol:
                bad += 1
                x0 = min(x0, x)
                x1 = max(x1, x)
                y0 = min(y0, y)
                y1 = max(y1, y)
    bbox = (x0, y0, x1, y1) if bad else None
    return Difference(True, bad, len(pa), max_delta, bbox)


# Renders of the same content through the same renderer are in practice
# identical; the allowance absorbs anti-aliasing of a resource that moved,
# not a missing glyph (one glyph at 50 dpi is about 30 pixels).
DEFAULT_MAX_BAD = 12


def same_render(a, b, pixel_tol=40, max_bad=DEFAULT_MAX_BAD):
    """(ok, message)."""
    diff = difference(a, b, pixel_tol)
    ok = diff.same_size and diff.bad_pixels <= max_bad
    return ok, diff.describe(a, b)
