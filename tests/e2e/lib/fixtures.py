"""Test documents, made at test time and cached in the work directory.

Ghostscript makes the documents of a real producer from PostScript written
here (outlines, links, notes and named destinations through pdfmark); qpdf
turns them into the variants real files come in (object streams, QDF,
linearized, RC4 and AES encryption, rotation, 10,000 pages); pdfgen writes
the files no producer makes on request (junk before the header, LZW and
ASCII85 streams, damaged cross-reference data, incremental updates).

    python3 tests/e2e/lib/fixtures.py [--work-dir DIR] [NAME ...]

makes the named fixtures (all by default) and prints their paths, e.g. for
the benchmarks: `fixtures.py big10k`.
"""

import fcntl
import hashlib
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

if __package__ in (None, ""):
    sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
    __package__ = "lib"

from . import pdfgen  # noqa: E402
from .env import CONFIG  # noqa: E402


@dataclass
class Fixture:
    name: str
    make: object  # make(path, dep) writes the file; dep(name) gives another fixture
    pages: int  # page count a reader with the right password finds
    # good: merges; protected: the empty password does not open it for
    # copying; refused: encrypted in a way the program does not decrypt
    # (none at present);
    # damaged: broken in a way only robustness is asked of; notpdf: no header
    kind: str = "good"
    twin: str = None  # the plain document whose renders it must match
    password: str = None  # what opens it, when the empty password does not
    about: str = ""
    deps: list = field(default_factory=list)


REGISTRY = {}


def fixture(name, pages, **kw):
    def register(fn):
        REGISTRY[name] = Fixture(name, fn, pages, **kw)
        return fn
    return register


# ---------------------------------------------------------------- Ghostscript

PS_PROLOGUE = r"""%!PS-Adobe-3.0
/pdfmark where { pop } { userdict /pdfmark /cleartomark load put } ifelse
% n count width height Marker: a large page number and a bar whose height
% on the page depends on n, so that renders of different pages differ.
/Marker {
  /mh exch def /mw exch def /mc exch def /mn exch def
  /band mh 200 sub mc div def
  mn 7 mul 10 mod 10 div 0.6 mul 0.15 add setgray
  40 100 band mn 1 sub mul add mw 80 sub band 0.6 mul dup 4 lt { pop 4 } if rectfill
  0 setgray
  /Helvetica findfont 96 scalefont setfont
  mw 2 idiv 60 sub mh 170 sub moveto mn 8 string cvs show
} bind def
% string x y Line
/Line { moveto /Helvetica findfont 14 scalefont setfont show } bind def
"""


def ps_page(n, count, size=(612, 792), body=""):
    w, h = size
    return ("<< /PageSize [%d %d] >> setpagedevice\n%d %d %d %d Marker\n%s\nshowpage\n"
            % (w, h, n, count, w, h, body))


def ghostscript(path, ps):
    src = Path(str(path) + ".ps")
    src.write_text(ps, encoding="latin-1")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dCompatibilityLevel=1.4", "-sOutputFile=" + str(path), str(src)],
                   check=True, capture_output=True, timeout=120)
    src.unlink()


def numbered_ps(count, sizes=None):
    pages = [ps_page(n, count, sizes[n - 1] if sizes else (612, 792))
             for n in range(1, count + 1)]
    return PS_PROLOGUE + "".join(pages)


@fixture("numbered3", 3, about="3 letter pages, each with its number")
def _numbered3(path, dep):
    ghostscript(path, numbered_ps(3))


@fixture("numbered10", 10, about="10 letter pages, each with its number")
def _numbered10(path, dep):
    ghostscript(path, numbered_ps(10))


@fixture("mixed_sizes", 3, about="letter, A4 landscape and A5 pages")
def _mixed_sizes(path, dep):
    ghostscript(path, numbered_ps(3, [(612, 792), (842, 595), (420, 595)]))


@fixture("outlines", 3, about="nested outline, named destinations, a link to one, a note, "
         "document information")
def _outlines(path, dep):
    marks = r"""
[ /Title (Outline document) /Author (mergepdf tests) /Subject (outlines) /DOCINFO pdfmark
[ /Count 2 /Title (Chapter 1) /Page 1 /View [/XYZ null null null] /OUT pdfmark
[ /Title (Section 1.1) /Page 2 /View [/XYZ null null null] /OUT pdfmark
[ /Title (Section 1.2) /Page 2 /View [/FitH 400] /OUT pdfmark
[ /Title (Chapter 2) /Dest /chapter2 /OUT pdfmark
"""
    p1 = r"""
[ /Dest /intro /View [/XYZ null null null] /DEST pdfmark
(Go to chapter 2) 72 70 Line
[ /Rect [66 60 200 88] /Border [0 0 1] /Dest /chapter2 /Subtype /Link /ANN pdfmark
[ /Rect [400 60 420 80] /Contents (A note on page one) /Open false /Subtype /Text /ANN pdfmark
"""
    p3 = r"""
[ /Dest /chapter2 /View [/XYZ null null null] /DEST pdfmark
(Back to the start) 72 70 Line
[ /Rect [66 60 220 88] /Border [0 0 1] /Dest /intro /Subtype /Link /ANN pdfmark
"""
    ghostscript(path, PS_PROLOGUE + marks + ps_page(1, 3, body=p1) + ps_page(2, 3)
                + ps_page(3, 3, body=p3))


@fixture("links", 2, about="links to a page, a URI, a file to launch and a remote document")
def _links(path, dep):
    p1 = r"""
(Next page) 72 160 Line
[ /Rect [66 150 200 178] /Border [0 0 1] /Page 2 /View [/Fit] /Subtype /Link /ANN pdfmark
(A web page) 72 130 Line
[ /Rect [66 120 200 148] /Border [0 0 1] /Action << /Subtype /URI /URI (http://example.com/a) >> /Subtype /Link /ANN pdfmark
(Another file) 72 100 Line
[ /Rect [66 90 200 118] /Border [0 0 1] /Action /Launch /File (other.pdf) /Subtype /Link /ANN pdfmark
(A remote page) 72 70 Line
[ /Rect [66 60 200 88] /Border [0 0 1] /Action /GoToR /File (other.pdf) /Page 1 /View [/Fit] /Subtype /Link /ANN pdfmark
"""
    p2 = r"""
(First page) 72 70 Line
[ /Rect [66 60 200 88] /Border [0 0 1] /Page 1 /View [/Fit] /Subtype /Link /ANN pdfmark
"""
    ghostscript(path, PS_PROLOGUE + ps_page(1, 2, body=p1) + ps_page(2, 2, body=p2))


def _notes_ps(with_notes):
    note = (lambda rect, text: "[ /Rect [%s] /Contents (%s) /Open false /Subtype /Text "
            "/ANN pdfmark\n" % (rect, text) if with_notes else "")
    link = ("(Next page) 72 70 Line\n[ /Rect [66 60 200 88] /Border [0 0 1] /Page 2 "
            "/View [/Fit] /Subtype /Link /ANN pdfmark\n")
    p1 = note("300 60 320 80", "First note") + note("340 60 360 80", "Second note") + link
    p2 = note("300 60 320 80", "Third note")
    return PS_PROLOGUE + ps_page(1, 2, body=p1) + ps_page(2, 2, body=p2)


@fixture("notes", 2, about="text notes beside a link")
def _notes(path, dep):
    ghostscript(path, _notes_ps(True))


@fixture("notes_stripped", 2, about="the notes document without its notes")
def _notes_stripped(path, dep):
    ghostscript(path, _notes_ps(False))


# ----------------------------------------------------------------------- qpdf

def qpdf(*args, cwd=None):
    proc = subprocess.run(["qpdf", *[str(a) for a in args]], capture_output=True,
                          timeout=300, cwd=cwd)
    # 3: written, with warnings
    if proc.returncode not in (0, 3):
        raise RuntimeError("qpdf %s: %s" % (" ".join(map(str, args)),
                                            proc.stderr.decode("latin-1")))


def _qpdf_variant(name, base, pages, args, **kw):
    def make(path, dep):
        qpdf(*args, dep(base), path)
    REGISTRY[name] = Fixture(name, make, pages, twin=kw.pop("twin", base), deps=[base], **kw)


_qpdf_variant("xref_stream", "outlines", 3, ["--object-streams=generate"],
              about="cross-reference stream and object streams")
_qpdf_variant("xref_stream10", "numbered10", 10, ["--object-streams=generate"],
              about="cross-reference stream and object streams")
_qpdf_variant("qdf", "numbered3", 3, ["--qdf", "--object-streams=disable"],
              about="uncompressed streams, QDF layout")
_qpdf_variant("linearized", "numbered10", 10, ["--linearize"], about="linearized")
_qpdf_variant("rotated", "numbered3", 3, ["--rotate=+90:2", "--rotate=180:3"],
              twin=None, about="pages 2 and 3 rotated by /Rotate")

_RC4 = ["--allow-weak-crypto", "--encrypt"]
_qpdf_variant("rc4_r2", "outlines", 3, _RC4 + ["", "owner", "40", "--"],
              about="RC4 40-bit (R2), empty user password")
_qpdf_variant("rc4_r3", "outlines", 3, _RC4 + ["", "owner", "128", "--use-aes=n", "--"],
              about="RC4 128-bit (R3), empty user password")
_qpdf_variant("rc4_v4", "outlines", 3,
              _RC4 + ["", "owner", "128", "--use-aes=n", "--force-V4", "--"],
              about="RC4 through a /V 4 crypt filter (/CFM /V2), revision 4")
_qpdf_variant("user_password", "numbered3", 3, _RC4 + ["user", "owner", "40", "--"],
              kind="protected", password="user", about="RC4 R2 with user password 'user'")
_qpdf_variant("user_password_r3", "numbered3", 3,
              _RC4 + ["user", "owner", "128", "--use-aes=n", "--"],
              kind="protected", password="user", about="RC4 R3 with user password 'user'")
_qpdf_variant("copy_forbidden", "numbered3", 3,
              _RC4 + ["", "owner", "128", "--use-aes=n", "--extract=n", "--"],
              kind="protected", about="RC4 R3, empty user password, copying forbidden")
_qpdf_variant("copy_forbidden_r2", "numbered3", 3,
              _RC4 + ["", "owner", "40", "--extract=n", "--"],
              kind="protected", about="RC4 R2, empty user password, copying forbidden")
_qpdf_variant("copy_forbidden_open_owner", "numbered3", 3,
              _RC4 + ["", "", "128", "--use-aes=n", "--extract=n", "--"],
              about="RC4 R3, copying forbidden, but the owner password is empty too")
_qpdf_variant("aes128", "numbered3", 3, ["--encrypt", "", "owner", "128", "--use-aes=y", "--"],
              about="AES-128 (/V 4, /AESV2), empty user password")
_qpdf_variant("aes256", "numbered3", 3, ["--encrypt", "", "owner", "256", "--"],
              about="AES-256 (/V 5 R 6, /AESV3), empty user password")
_qpdf_variant("aes256_r5", "numbered3", 3, ["--encrypt", "", "owner", "256", "--force-R5", "--"],
              about="AES-256 of revision 5 (SHA-256 password check), empty user password")
_qpdf_variant("aes128_user_password", "numbered3", 3,
              ["--encrypt", "user", "owner", "128", "--use-aes=y", "--"],
              kind="protected", password="user", about="AES-128 with user password 'user'")
_qpdf_variant("aes256_user_password", "numbered3", 3, ["--encrypt", "user", "owner", "256", "--"],
              kind="protected", password="user", about="AES-256 with user password 'user'")
_qpdf_variant("aes128_copy_forbidden", "numbered3", 3,
              ["--encrypt", "", "owner", "128", "--use-aes=y", "--extract=n", "--"],
              kind="protected", about="AES-128, empty user password, copying forbidden")
_qpdf_variant("aes256_copy_forbidden", "numbered3", 3,
              ["--encrypt", "", "owner", "256", "--extract=n", "--"],
              kind="protected", about="AES-256, empty user password, copying forbidden")
_qpdf_variant("aes256_copy_forbidden_open_owner", "numbered3", 3,
              ["--encrypt", "", "", "256", "--extract=n", "--"],
              about="AES-256, copying forbidden, but the owner password is empty too")

# Every AES variant a merge meets, of documents with outlines, named
# destinations, links, notes and form fields: (name, plain document).
AES_VARIANTS = []
for _base, _pages in (("outlines", 3), ("links", 2), ("form", 1)):
    for _bits in (128, 256):
        for _clear in (False, True):
            for _objstm in (False, True):
                _name = "aes%d_%s%s%s" % (_bits, _base, "_clearmeta" if _clear else "",
                                          "_objstm" if _objstm else "")
                _qpdf_variant(
                    _name, _base, _pages,
                    ["--object-streams=" + ("generate" if _objstm else "disable"),
                     "--encrypt", "", "owner", str(_bits)]
                    + (["--use-aes=y"] if _bits == 128 else [])
                    + (["--cleartext-metadata"] if _clear else []) + ["--"],
                    about="AES-%d%s%s of %s" % (_bits, ", metadata in the clear" if _clear else "",
                                                ", object streams" if _objstm else "", _base))
                AES_VARIANTS.append((_name, _base))


@fixture("big10k", 10000, deps=["numbered10"], twin=None,
         about="10,000 pages: the ten numbered pages a thousand times over")
def _big10k(path, dep):
    src = dep("numbered10")
    pages = []
    for _ in range(1000):
        pages += [src.name, "1-10"]
    qpdf("--empty", "--pages", *pages, "--", path.name, cwd=path.parent)


# --------------------------------------------------------------------- pdfgen

def _numbered_doc(count, **kw):
    doc = pdfgen.SimpleDocument()
    for n in range(1, count + 1):
        doc.add_page(pdfgen.page_marker(n, count), **kw)
    return doc


def _junk(n):
    line = b"junk before the header, as some mail gateways leave it\n"
    return (line * (n // len(line) + 1))[:n]


@fixture("junk_header", 3, about="300 bytes of junk in front of %PDF-1.4")
def _junk_header(path, dep):
    path.write_bytes(_numbered_doc(3).finish(prefix=_junk(300)))


@fixture("junk_header_1000", 3, about="the header at byte 1000, the last place it is looked for")
def _junk_header_1000(path, dep):
    path.write_bytes(_numbered_doc(3).finish(prefix=_junk(1000)))


@fixture("junk_header_1001", 3, kind="notpdf", about="the header at byte 1001, too late")
def _junk_header_1001(path, dep):
    path.write_bytes(_numbered_doc(3).finish(prefix=_junk(1001)))


@fixture("pages40k", 40000, about="40,000 numbered pages written by hand (13 MB): an input "
         "that is mapped and takes a while to copy")
def _pages40k(path, dep):
    path.write_bytes(_numbered_doc(40000).finish())


@fixture("plain3", 3, about="3 numbered pages, classic xref, written by hand")
def _plain3(path, dep):
    path.write_bytes(_numbered_doc(3).finish())


def _gradient_image(doc, filters):
    w = h = 32
    data = bytes((x * 8 + y * 3) % 256 for y in range(h) for x in range(w))
    return doc.w.add(doc.w.stream(
        data, "/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
        "/BitsPerComponent 8" % (w, h), filters=filters))


@fixture("filters", 3, about="LZW, ASCII85 and ASCIIHex streams, an LZW image")
def _filters(path, dep):
    doc = pdfgen.SimpleDocument()
    doc.add_page(pdfgen.page_marker(1, 3) + pdfgen.text_block(["LZW content"], y=100),
                 filters=("LZWDecode",))
    doc.add_page(pdfgen.page_marker(2, 3) + pdfgen.text_block(["ASCII85 over Flate"], y=100),
                 filters=("ASCII85Decode", "FlateDecode"))
    image = _gradient_image(doc, ("ASCII85Decode", "LZWDecode"))
    doc.add_page(pdfgen.page_marker(3, 3) + "q 200 0 0 200 300 300 cm /Im1 Do Q\n"
                 + pdfgen.text_block(["ASCIIHex content, ASCII85 and LZW image"], y=100),
                 filters=("ASCIIHexDecode",), xobjects={"Im1": image})
    path.write_bytes(doc.finish())


@fixture("page_tree", 7, about="a three-level page tree with inherited box, resources "
         "and rotation")
def _page_tree(path, dep):
    w = pdfgen.PdfWriter()
    catalog, root, n1, n2, n3 = (w.reserve() for _ in range(5))
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pages = {}
    letter, a5 = (612, 792), (420, 595)
    parents = {1: n1, 2: n1, 3: n1, 4: n2, 5: n3, 6: n3, 7: root}
    for n in range(1, 8):
        size = a5 if n in (4, 5, 6) else letter
        content = w.add(w.stream(pdfgen.page_marker(n, 7, size), filters=("FlateDecode",)))
        pages[n] = w.add("<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>"
                         % (parents[n], content))
    ref = lambda *ns: " ".join("%d 0 R" % pages[n] if isinstance(n, int) else n for n in ns)
    w.set(n3, "<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count 2 >>" % (n2, ref(5, 6)))
    w.set(n2, "<< /Type /Pages /Parent %d 0 R /Rotate 90 /MediaBox [0 0 420 595] "
          "/Kids [%s %d 0 R] /Count 3 >>" % (root, ref(4), n3))
    w.set(n1, "<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count 3 >>" % (root, ref(1, 2, 3)))
    w.set(root, "<< /Type /Pages /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R >> "
          ">> /Kids [%d 0 R %d 0 R %s] /Count 7 >>" % (font, n1, n2, ref(7)))
    w.set(catalog, "<< /Type /Catalog /Pages %d 0 R >>" % root)
    path.write_bytes(w.build(catalog))


@fixture("incremental", 3, about="an update that replaces page 1 and adds page 3, "
         "chained by /Prev")
def _incremental(path, dep):
    doc = _numbered_doc(2)
    first = doc.finish()
    w = doc.w
    content = w.add(w.stream(pdfgen.page_marker(9, 9) + pdfgen.text_block(["updated"], y=100),
                             filters=("FlateDecode",)))
    page1 = doc.page_nums[0]
    w.set(page1, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
          "/Resources << /Font << /F1 %d 0 R >> >> >>" % (doc.pages_root, content, doc.font))
    content3 = w.add(w.stream(pdfgen.page_marker(3, 3), filters=("FlateDecode",)))
    page3 = w.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                  "/Resources << /Font << /F1 %d 0 R >> >> >>"
                  % (doc.pages_root, content3, doc.font))
    w.set(doc.pages_root, "<< /Type /Pages /Kids [%s] /Count 3 >>"
          % " ".join("%d 0 R" % p for p in doc.page_nums + [page3]))
    path.write_bytes(w.append_update(first))


@fixture("trailing_garbage", 3, twin="plain3", about="5000 bytes after %%EOF")
def _trailing_garbage(path, dep):
    path.write_bytes(_numbered_doc(3).finish() + b"% trailing padding\n" * 264)


@fixture("form", 1, about="an interactive form with fields name, address.street, "
         "address.city")
def _form(path, dep):
    doc = pdfgen.SimpleDocument()
    w = doc.w
    helv = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    page = w.reserve()
    addr = w.reserve()

    def widget(name, value, y, parent=None):
        ap = w.add(w.stream("/Tx BMC BT /Helv 12 Tf 2 5 Td %s Tj ET EMC\n" % pdfgen.pdf_string(value),
                            "/Type /XObject /Subtype /Form /BBox [0 0 200 20] "
                            "/Resources << /Font << /Helv %d 0 R >> >>" % helv))
        owner = "/Parent %d 0 R" % parent if parent else "/FT /Tx"
        return w.add("<< /Type /Annot /Subtype /Widget %s /T %s /V %s /Rect [150 %d 350 %d] "
                     "/P %d 0 R /F 4 /DA (/Helv 12 Tf 0 g) /AP << /N %d 0 R >> >>"
                     % (owner, pdfgen.pdf_string(name), pdfgen.pdf_string(value), y, y + 20,
                        page, ap))

    name = widget("name", "Alice", 600)
    street = widget("street", "1 Main Street", 560, addr)
    city = widget("city", "Springfield", 520, addr)
    w.set(addr, "<< /FT /Tx /T (address) /Kids [%d 0 R %d 0 R] >>" % (street, city))
    content = w.add(w.stream(pdfgen.page_marker(1, 1)
                             + pdfgen.text_block(["Name", "Street", "City"], y=605,
                                                 leading=40), filters=("FlateDecode",)))
    w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
          "/Resources << /Font << /F1 %d 0 R >> >> /Annots [%d 0 R %d 0 R %d 0 R] >>"
          % (doc.pages_root, content, doc.font, name, street, city))
    doc.page_nums.append(page)
    form = w.add("<< /Fields [%d 0 R %d 0 R] /DR << /Font << /Helv %d 0 R >> >> "
                 "/DA (/Helv 0 Tf 0 g) >>" % (name, addr, helv))
    doc.catalog_extra = " /AcroForm %d 0 R" % form
    path.write_bytes(doc.finish())


def _damaged_entry(doc_pages, which):
    doc = _numbered_doc(doc_pages)
    spare = doc.w.add("<< /Spare true >>")  # referenced by nothing
    target = spare if which == "spare" else doc.page_nums[1]
    return doc.finish(damage={target: b"0000000000 00000 x\r\n"})


@fixture("broken_xref_spare", 3, kind="damaged", twin="plain3",
         about="the xref entry of an unused last object has type 'x'")
def _broken_xref_spare(path, dep):
    path.write_bytes(_damaged_entry(3, "spare"))


@fixture("broken_xref_page", 3, kind="damaged",
         about="the xref entry of page 2 has type 'x', and the entries after it are lost")
def _broken_xref_page(path, dep):
    path.write_bytes(_damaged_entry(3, "page"))


@fixture("bad_startxref", 3, kind="damaged", about="startxref points into the header")
def _bad_startxref(path, dep):
    data = _numbered_doc(3).finish()
    at = data.rindex(b"startxref")
    path.write_bytes(data[:at] + b"startxref\n4\n%%EOF\n")


@fixture("truncated", 3, kind="damaged", about="the first 60% of a document")
def _truncated(path, dep):
    data = _numbered_doc(3).finish()
    path.write_bytes(data[:len(data) * 6 // 10])


@fixture("not_a_pdf", 0, kind="notpdf", about="plain text")
def _not_a_pdf(path, dep):
    path.write_bytes(b"This is a text file, not a PDF document.\n" * 20)


@fixture("empty_file", 0, kind="notpdf", about="zero bytes")
def _empty_file(path, dep):
    path.write_bytes(b"")


# ------------------------------------------------------------------- the cache

def _cache_dir():
    h = hashlib.sha1()
    for name in ("fixtures.py", "pdfgen.py"):
        h.update((Path(__file__).parent / name).read_bytes())
    for tool in (["gs", "--version"], ["qpdf", "--version"]):
        try:
            h.update(subprocess.run(tool, capture_output=True, timeout=30).stdout)
        except OSError:
            pass
    d = CONFIG.work_dir / ("fixtures-" + h.hexdigest()[:12])
    d.mkdir(parents=True, exist_ok=True)
    # Fixtures made by an older generator are of no further use.
    for old in CONFIG.work_dir.glob("fixtures-*"):
        if old != d:
            shutil.rmtree(old, ignore_errors=True)
    return d


_CACHE = None


def get(name):
    """The path of fixture name, made on first use. Safe to call from test
    processes that run at the same time: one makes it, the others wait."""
    global _CACHE
    if _CACHE is None:
        _CACHE = _cache_dir()
    fx = REGISTRY[name]
    path = _CACHE / (name + ".pdf")
    if path.exists():
        return path
    for d in fx.deps:
        get(d)
    with open(_CACHE / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not path.exists():
            tmp = _CACHE / (name + ".part.pdf")
            fx.make(tmp, get)
            os.replace(tmp, path)
    return path


def info(name):
    return REGISTRY[name]


def names(kind=None):
    return [n for n, f in REGISTRY.items() if kind is None or f.kind == kind]


if __name__ == "__main__":
    import argparse
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--work-dir", type=Path)
    parser.add_argument("names", nargs="*")
    opts = parser.parse_args()
    if opts.work_dir:
        CONFIG.work_dir = opts.work_dir
    for n in opts.names or list(REGISTRY):
        print(get(n))
