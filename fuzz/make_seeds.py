#!/usr/bin/python3
"""Writes the hand-made seed inputs of the fuzz targets into a directory.

Each seed is small and reaches one family of features the real files in a
corpus may not have: object and cross-reference streams, incremental and
hybrid files, damaged files whose cross-reference must be rebuilt, every
decoding filter, indirect and wrong stream lengths,
outlines, named destinations, link actions, form fields and threads. With
qpdf at hand, encrypted copies (RC4, AES-128, AES-256) are added too, and
copies that only the password "fuzz" opens.

usage: make_seeds.py DIR
"""

import base64
import os
import shutil
import subprocess
import sys
import zlib


def lzw_encode(data):
    table = {bytes([i]): i for i in range(256)}
    next_code = 258
    codes = [(256, 9)]

    def width(n):
        return 9 if n < 512 else 10 if n < 1024 else 11 if n < 2048 else 12

    w = b""
    for c in data:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        codes.append((table[w], width(next_code)))
        table[wc] = next_code
        next_code += 1
        w = bytes([c])
    if w:
        codes.append((table[w], width(next_code)))
    codes.append((257, width(next_code + 1)))
    bits = "".join(format(code, "0%db" % n) for code, n in codes)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def ascii85_encode(data):
    return base64.a85encode(data) + b"~>"


def ascii_hex_encode(data):
    return data.hex().encode() + b">"


CONTENT = (b"BT /F1 18 Tf 72 720 Td (Page text with \\(parens\\) and \\\\) Tj ET\n"
           b"q 1 0 0 1 100 100 cm /Im1 Do Q\n"
           b"0 0 1 rg 72 72 200 100 re f\n")


class Pdf:
    """Objects in order; the cross-reference part is added by the writers."""

    def __init__(self, version="1.4", junk=b""):
        self.out = bytearray(junk + b"%PDF-" + version.encode() + b"\n%\xe2\xe3\xcf\xd3\n")
        # Offsets count from the header, wherever it is.
        self.base = len(junk)
        self.offsets = {}

    def obj(self, num, body):
        if isinstance(body, str):
            body = body.encode("latin-1")
        self.offsets[num] = len(self.out) - self.base
        self.out += b"%d 0 obj\n" % num + body + b"\nendobj\n"

    def stream(self, num, entries, data, length=None):
        if isinstance(entries, str):
            entries = entries.encode("latin-1")
        if length is None:
            length = b"%d" % len(data)
        self.obj(num, b"<< " + entries + b" /Length " + length + b" >>\nstream\n" + data +
                 b"\nendstream")

    def table(self, numbers=None, trailer="/Root 1 0 R"):
        """A classic table over the given objects (all by default)."""
        numbers = sorted(numbers if numbers is not None else self.offsets)
        size = max(self.offsets) + 1
        at = len(self.out) - self.base
        self.out += b"xref\n0 1\n0000000000 65535 f \n"
        for n in numbers:
            self.out += b"%d 1\n%010d 00000 n \n" % (n, self.offsets[n])
        self.out += b"trailer\n<< /Size %d %s >>\n" % (size, trailer.encode())
        return at

    def finish(self, startxref):
        self.out += b"startxref\n%d\n%%%%EOF\n" % startxref
        return bytes(self.out)


def document(pdf, first_page_content=CONTENT, filters=None):
    """Objects 1..29 of a document that uses most of what the merge handles."""
    pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names 25 0 R /Dests 26 0 R"
               " /AcroForm << /Fields [15 0 R 16 0 R] /DR << /Font << /Helv 9 0 R >> >>"
               " /DA (/Helv 0 Tf 0 g) >> /Threads [27 0 R] /PageMode /UseOutlines"
               " /OpenAction [4 0 R /Fit] /ViewerPreferences << /HideToolbar true >>"
               " /PageLabels << /Nums [0 << /S /r >>] >> >>")
    pdf.obj(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 4"
               " /Resources << /Font << /F1 9 0 R >> /XObject << /Im1 10 0 R >> >>"
               " /MediaBox [0 0 612 792] >>")
    pdf.obj(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate 90 >>")
    pdf.obj(4, "<< /Type /Page /Parent 3 0 R /Contents 11 0 R"
               " /Annots [13 0 R 14 0 R 15 0 R 17 0 R 18 0 R] /B [28 0 R] >>")
    pdf.obj(5, "<< /Type /Page /Parent 3 0 R /Contents [12 0 R 11 0 R] /CropBox [10 10 600 780]"
               " /Annots [16 0 R 19 0 R] >>")
    pdf.obj(6, "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>")
    pdf.obj(7, "<< /Type /Page /Parent 6 0 R /Contents 12 0 R /MediaBox [0 0 842 595]"
               " /Rotate 270 >>")
    pdf.obj(8, "<< /Type /Page /Parent 6 0 R /Contents 11 0 R /UserUnit 1.5"
               " /Resources << /Font << /F2 9 0 R >> /ProcSet [/PDF /Text] >> >>")
    pdf.obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    image = bytes(range(48)) * 4
    pdf.stream(10, "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB"
                   " /BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(image))
    filters = filters or [("/FlateDecode", zlib.compress)]
    name, encode = filters[0]
    pdf.stream(11, "/Filter " + name, encode(first_page_content))
    name, encode = filters[-1]
    pdf.stream(12, "/Filter " + name, encode(b"BT /F1 9 Tf 10 10 Td <48656c6c6f> Tj ET\n"))
    pdf.obj(13, "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /Border [0 0 0]"
                " /A << /S /Launch /F (file:other.pdf) >> >>")
    pdf.obj(14, "<< /Type /Annot /Subtype /Link /Rect [72 560 200 580]"
                " /A << /S /GoToR /F << /Type /Filespec /F (file:second.pdf) >> /D [0 /Fit] >> >>")
    pdf.obj(15, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (text) /Rect [72 500 300 520]"
                " /DA (/Helv 12 Tf 0 g) /P 4 0 R /AP << /N 29 0 R >> >>")
    pdf.obj(16, "<< /FT /Btn /T (group) /Kids [24 0 R] /Ff 49152 /V /On >>")
    pdf.obj(17, "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (note)"
                " /Popup 18 0 R >>")
    pdf.obj(18, "<< /Type /Annot /Subtype /Popup /Rect [320 600 500 700] /Parent 17 0 R >>")
    pdf.obj(19, "<< /Type /Annot /Subtype /Link /Rect [72 400 200 420] /Dest (chapter) >>")
    pdf.obj(20, "<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 3 >>")
    pdf.obj(21, "<< /Title (One) /Parent 20 0 R /Next 22 0 R /Dest [4 0 R /XYZ 0 792 0]"
                " /First 23 0 R /Last 23 0 R /Count 1 >>")
    pdf.obj(22, "<< /Title <FEFF0054007700F6> /Parent 20 0 R /Prev 21 0 R"
                " /A << /S /GoTo /D (chapter) >> /C [1 0 0] /F 2 >>")
    pdf.obj(23, "<< /Title (Sub) /Parent 21 0 R /Dest /second >>")
    pdf.obj(24, "<< /Type /Annot /Subtype /Widget /Parent 16 0 R /Rect [72 300 90 318] /P 5 0 R"
                " /AS /On /AP << /N << /On 29 0 R /Off 29 0 R >> >> >>")
    pdf.obj(25, "<< /Dests << /Kids [<< /Limits [(a) (z)] /Names [(chapter) [5 0 R /Fit]"
                " (intro) << /D [7 0 R /FitH 500] >>] >>] >> >>")
    pdf.obj(26, "<< /second [8 0 R /FitR 0 0 100 100] /third << /D [4 0 R /Fit] >> >>")
    pdf.obj(27, "<< /Type /Thread /F 28 0 R /I << /Title (Thread) >> >>")
    pdf.obj(28, "<< /Type /Bead /T 27 0 R /N 28 0 R /V 28 0 R /P 4 0 R /R [0 0 100 100] >>")
    pdf.stream(29, "/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >>",
               b"0 0 20 20 re S")
    pdf.obj(30, "<< /Title (Seed) /Author (fuzz) /CreationDate (D:20240101000000Z) >>")


def classic():
    pdf = Pdf()
    document(pdf)
    return pdf.finish(pdf.table(trailer="/Root 1 0 R /Info 30 0 R /ID [<0102> <0304>]"))


def filters():
    chain = [("/LZWDecode", lzw_encode), ("/ASCII85Decode", ascii85_encode),
             ("[/ASCIIHexDecode /FlateDecode]", lambda d: ascii_hex_encode(zlib.compress(d))),
             ("/AHx", ascii_hex_encode)]
    pdf = Pdf("1.3", junk=b"garbage before the header\n")
    document(pdf, filters=[chain[0], chain[1]])
    # Predicted Flate data and filter abbreviations in a stream of its own.
    rows = b"".join(b"\x02" + bytes([i] * 4) for i in range(8))
    pdf.stream(31, "/Filter [/A85 /Fl] /DecodeParms [null << /Predictor 12 /Columns 4 >>]",
               ascii85_encode(zlib.compress(rows)))
    pdf.stream(32, "/Filter /LZW /DecodeParms << /EarlyChange 0 >>", lzw_encode(b"abc" * 50))
    pdf.stream(33, "/Filter " + chain[2][0], chain[2][1](CONTENT))
    return pdf.finish(pdf.table(trailer="/Root 1 0 R /Info 30 0 R"))


def lengths():
    """Stream lengths that are indirect, too short, too long or missing."""
    pdf = Pdf()
    document(pdf)
    pdf.obj(40, "%d" % len(CONTENT))
    pdf.stream(41, "/Note (indirect)", CONTENT, length=b"40 0 R")
    pdf.stream(42, "/Note (short)", CONTENT, length=b"10")
    pdf.stream(43, "/Note (long)", CONTENT, length=b"100000")
    pdf.offsets[44] = len(pdf.out) - pdf.base
    pdf.out += b"44 0 obj\n<< /Note (none) >>\nstream\n" + CONTENT + b"endstream\nendobj\n"
    pdf.obj(45, "<< /Count 45 0 R 0 R /Kids [4 0 R 0 R] >>")
    pdf.obj(46, "[1 0 R 2 0 R 3 0 R 0 R 1.5 -.5 +3 true false null /N#41me (a\\)b\\\n\\101)"
                " <41 42 4> << >> [] [[[]]]]")
    return pdf.finish(pdf.table(trailer="/Root 1 0 R /Info 30 0 R"))


def incremental():
    pdf = Pdf()
    document(pdf)
    first = pdf.table(trailer="/Root 1 0 R /Info 30 0 R")
    pdf.out += b"startxref\n%d\n%%%%EOF\n" % first
    pdf.obj(30, "<< /Title (Updated) /Producer (seed) >>")
    pdf.obj(17, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (changed) >>")
    return pdf.finish(pdf.table([17, 30], "/Root 1 0 R /Info 30 0 R /Prev %d" % first))


def xref_stream_file(hybrid=False):
    """Objects 13..28 in an object stream, the rest in the file, indexed by a
    cross-reference stream (or, hybrid, by a table that points to one)."""
    pdf = Pdf("1.5")
    staged = Pdf()
    document(staged)
    members = [n for n in range(13, 29) if n not in (10, 11, 12, 29)]
    head, body = [], b""
    for n in members:
        start = staged.offsets[n]
        end = staged.out.index(b"\nendobj\n", start)
        text = bytes(staged.out[staged.out.index(b"obj\n", start) + 4:end])
        head.append(b"%d %d" % (n, len(body)))
        body += text + b"\n"
    for n in sorted(staged.offsets):
        if n in members:
            continue
        start = staged.offsets[n]
        end = staged.out.index(b"\nendobj\n", start) + 8
        pdf.offsets[n] = len(pdf.out)
        pdf.out += staged.out[start:end]
    index = b" ".join(head) + b"\n"
    stm = 31
    pdf.stream(stm, "/Type /ObjStm /N %d /First %d /Filter /FlateDecode" % (len(members), len(index)),
               zlib.compress(index + body))
    xref_num = 32
    xref_at = len(pdf.out)
    rows = [(0, 0, 65535)]
    for n in range(1, xref_num + 1):
        if n in members:
            rows.append((2, stm, members.index(n)))
        elif n == xref_num:
            rows.append((1, xref_at, 0))
        elif n in pdf.offsets:
            rows.append((1, pdf.offsets[n], 0))
        else:
            rows.append((0, 0, 0))
    raw = b""
    previous = bytes(7)
    for t, a, b in rows:
        row = bytes([t]) + a.to_bytes(4, "big") + b.to_bytes(2, "big")
        raw += b"\x02" + bytes((x - y) & 0xff for x, y in zip(row, previous))
        previous = row
    entries = ("/Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Info 30 0 R /Filter /FlateDecode"
               " /DecodeParms << /Predictor 12 /Columns 7 >>" % (xref_num + 1))
    pdf.stream(xref_num, entries, zlib.compress(raw))
    if not hybrid:
        return pdf.finish(xref_at)
    plain = [n for n in pdf.offsets if n not in members]
    at = pdf.table(plain, "/Root 1 0 R /Info 30 0 R /XRefStm %d" % xref_at)
    return pdf.finish(at)


def small(catalog_extra="", nodes=None, extra=None, version="1.4"):
    """A document of a few pages with the page tree given as (number, body)
    pairs (default: one page), plus any other objects."""
    pdf = Pdf(version)
    pdf.obj(1, "<< /Type /Catalog /Pages 2 0 R %s >>" % catalog_extra)
    for num, body in nodes or [(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                               (3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]"
                                   " /Contents 9 0 R >>")]:
        pdf.obj(num, body)
    pdf.stream(9, "", b"0 0 1 rg 10 10 50 50 re f")
    for num, body in extra or []:
        pdf.obj(num, body)
    return pdf.finish(pdf.table())


def hostile():
    """Loops and odd shapes the walks must survive."""
    page = "<< /Type /Page /Parent %d 0 R /Contents 9 0 R >>"
    return {
        "tree-loop.pdf": small(nodes=[
            (2, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 3 /MediaBox [0 0 200 200] >>"),
            (5, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 6 0 R 3 0 R] /Count 2 >>"),
            (6, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 4 0 R 4 0 R] /Count 2 >>"),
            (3, page % 5), (4, page % 6)]),
        "tree-odd.pdf": small(nodes=[
            (2, "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 4 /MediaBox [0 0 200 200] >>"),
            (5, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R 7 0 R] /Count 3"
                " /Resources << /Font << /F1 10 0 R >> >> >>"),
            (6, "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R] /Count 1 /Rotate 90 >>"),
            (3, page % 5), (4, page % 5), (7, page % 5), (8, page % 6)],
            extra=[(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")]),
        "outline-loop.pdf": small("/Outlines 10 0 R", extra=[
            (10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 2 >>"),
            (11, "<< /Title (a) /Parent 10 0 R /Next 12 0 R /First 12 0 R /Last 12 0 R"
                 " /Dest [3 0 R /Fit] >>"),
            (12, "<< /Title (b) /Parent 11 0 R /Next 11 0 R /Prev 11 0 R /First 11 0 R >>")]),
        "names-loop.pdf": small("/Names << /Dests 10 0 R >> /Dests 12 0 R", extra=[
            (10, "<< /Kids [11 0 R 10 0 R] >>"),
            (11, "<< /Kids [10 0 R] /Names [(a) [3 0 R /Fit] (b) 13 0 R] /Limits [(a) (b)] >>"),
            (12, "<< /c 13 0 R /d [3 0 R /XYZ 1 2 3] >>"),
            (13, "<< /D (a) >>")]),
        "field-loop.pdf": small("/AcroForm << /Fields [10 0 R 10 0 R] /NeedAppearances true >>",
                                extra=[
            (10, "<< /T (a) /FT /Tx /Kids [11 0 R 10 0 R] /DR << /Font << /F 12 0 R >> >> >>"),
            (11, "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /T (a) /Kids [10 0 R]"
                 " /Rect [0 0 9 9] /P 3 0 R >>"),
            (12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")]),
        "struct-loop.pdf": small(
            "/StructTreeRoot 10 0 R /MarkInfo << /Marked true >>",
            nodes=[(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                   (3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 9 0 R"
                       " /StructParents 0 /Annots [15 0 R] >>")],
            extra=[
                (10, "<< /Type /StructTreeRoot /K [11 0 R 11 0 R 12 0 R] /ParentTree 13 0 R"
                     " /IDTree << /Names [(a) 11 0 R] >> /RoleMap << /X /P >> /ClassMap 16 0 R >>"),
                (11, "<< /Type /StructElem /S /X /P 10 0 R /Pg 3 0 R /ID (a)"
                     " /K [0 11 0 R 12 0 R << /Type /MCR /MCID 1 /Pg 2 0 R >>"
                     " << /Type /OBJR /Obj 15 0 R >> 14 0 R] >>"),
                (12, "<< /S /P /P 11 0 R /K 12 0 R /Pg 9 0 R /A 16 0 R >>"),
                (13, "<< /Kids [13 0 R 14 0 R] /Nums [0 [11 0 R 12 0 R] 1 11 0 R -5 12 0 R"
                     " 2147483647 11 0 R] >>"),
                (14, "<< /Nums 14 0 R /Kids 13 0 R >>"),
                (15, "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /StructParent 1 >>"),
                (16, "<< /Bold << /O /Layout /P 11 0 R >> >>")]),
        "length-loop.pdf": small(extra=[
            (10, b"<< /Length 11 0 R >>\nstream\nabc\nendstream"),
            (11, b"<< /Length 10 0 R >>\nstream\nabc\nendstream"),
            (12, "12 0 R 0 R"),
            (13, "[" * 40 + "]" * 40)]),
    }


SYNTAX = [
    b"1 0 obj << /Type /Page /Kids [1 0 R 2 0 R] /N#20x 1.5 /S (a\\(b\\)\\n\\053) /H <4F4B>"
    b" /B true /Z null >> endobj",
    b"2 0 obj << /Length 5 >> stream\r\nhello\r\nendstream endobj 3 0 obj [[[1]]] endobj",
    b"<< /Length 3 0 R 0 R /A [ -1 +2 .5 3. 4 5 R ] >> % comment\n trailer << /Size 3 >>",
    b"4 0 obj << /Length 100 >> stream\nshort\nendstream\nendobj 5 0 obj (unterminated",
    b"(nested (paren) string \\\r\n continued \\7\\77\\777) <a b c> <<>> [] { } / /#41#",
    b"6 0 obj <</Length -4>>stream\nxx\nendstream endobj 7 1 obj 42 endobj 8 0 R 9",
]


def damaged():
    """Copies whose cross-reference is lost or astray, so that opening goes
    through the rebuild from a scan of the file."""
    plain = classic()
    streams = xref_stream_file()
    start = plain.index(b"\n", plain.index(b"\n") + 1) + 1
    at = plain.rindex(b"startxref")
    return {
        "damaged-no-table.pdf": plain[:plain.index(b"xref\n")],
        "damaged-startxref.pdf": plain[:at] + b"startxref\n123456789\n%%EOF\n",
        "damaged-shifted.pdf": plain[:start] + b"% inserted\n" * 7 + plain[start:],
        "damaged-no-trailer.pdf": plain[:plain.rindex(b"trailer")] + plain[at:],
        "damaged-xref-stream.pdf": streams[:streams.rindex(b"endobj") + 7],
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        "classic.pdf": classic(),
        "filters.pdf": filters(),
        "lengths.pdf": lengths(),
        "incremental.pdf": incremental(),
        "xref-stream.pdf": xref_stream_file(),
        "hybrid.pdf": xref_stream_file(hybrid=True),
    }
    seeds.update(hostile())
    seeds.update(damaged())
    for i, text in enumerate(SYNTAX):
        seeds["syntax-%d.txt" % i] = text
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    qpdf = shutil.which("qpdf")
    if qpdf:
        plain = os.path.join(out, "classic.pdf")
        for name, options in (
                ("encrypted-40.pdf", ["40"]),
                ("encrypted-128.pdf", ["128", "--use-aes=n"]),
                ("encrypted-128-aes.pdf", ["128", "--use-aes=y"]),
                # AES in object streams, metadata in the clear, both AES-256
                # revisions: the crypt filters, password hashes and key
                # unwrapping of the newer handlers.
                ("encrypted-128-aes-objstm.pdf",
                 ["128", "--use-aes=y", "--cleartext-metadata", "--", "--object-streams=generate"]),
                ("encrypted-256.pdf", ["256"]),
                ("encrypted-256-r5.pdf", ["256", "--force-R5"]),
                ("encrypted-256-objstm.pdf",
                 ["256", "--cleartext-metadata", "--", "--object-streams=generate"])):
            if "--" not in options:
                options = options + ["--"]
            subprocess.run([qpdf, "--allow-weak-crypto", "--encrypt", "", "owner"] + options +
                           [plain, os.path.join(out, name)], check=False,
                           stderr=subprocess.DEVNULL)
        # Opened only by the merge target's password, "fuzz": the checks of
        # a given password as owner and as user, in each cipher.
        for name, user, options in (
                ("password-40.pdf", "fuzz", ["40"]),
                ("password-128-aes.pdf", "fuzz", ["128", "--use-aes=y"]),
                ("password-256.pdf", "fuzz", ["256"]),
                ("password-256-owner.pdf", "user", ["256", "--extract=n"])):
            owner = "fuzz" if user != "fuzz" else "owner"
            subprocess.run([qpdf, "--allow-weak-crypto", "--encrypt", user, owner] + options +
                           ["--", plain, os.path.join(out, name)], check=False,
                           stderr=subprocess.DEVNULL)
        subprocess.run([qpdf, "--object-streams=generate", "--compress-streams=y", plain,
                        os.path.join(out, "qpdf-objstm.pdf")], check=False,
                       stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
