#!/usr/bin/python3
"""Generates the benchmark inputs into a directory (build/bench by default).

Every input is made here or copied from the shared corpus at run time; none
of them is ever committed. Files that already exist with the expected size
are kept, so a second `make bench` starts measuring at once.

  workloads.py [--dir DIR] [--corpus DIR]

Needs Ghostscript (the 14-page paper) and qpdf (object streams, AES
encryption, the one-page input). Prints the workloads it made as JSON on standard output.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import zlib

GEOTOPO = "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf"
# The richest of the shared tagged documents: headings, a table, a list,
# an image with alternate text and a link, tagged by LibreOffice.
TAGGED = "report-libreoffice.pdf"
COPIES = 100
ONE_PAGE_INPUTS = 1000
# Many tiny inputs through a control file: the output's bookkeeping per page.
TINY_INPUTS = 100000
# ext4 allows 65,000 names per file; the tiny inputs are links to a few.
LINKS_PER_FILE = 60000
BIG_PAGES = 10000
BIG_RANGE = (2501, 7500)
FORM_PAGES = 20
FORM_ROWS = 12  # per page: a text field, a group of two, a radio pair per row
FORM_COPIES = 100
# The same set in a long run, given through a control file: its memory must
# stay flat in the number of inputs.
LONG_RUN_INPUTS = (1000, 2000)
# One page of link annotations, each a tagged structure element: the shape
# of a real file whose structure bookkeeping once dominated a run's memory.
TAGGED_LINKS = 32768
# Many different documents in one run: every sound corpus and tagged file,
# the whole set repeated until there are some hundreds of inputs.
MIXED_INPUTS = 300

WORDS = (
    "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
    "incididunt ut labore et dolore magna aliqua enim ad minim veniam quis nostrud "
    "exercitation ullamco laboris nisi aliquip ex ea commodo consequat"
).split()


def paper_postscript(path):
    """14 pages of text in five fonts, each page with a 200x140 colour image."""
    rnd = random.Random(7)
    out = ["%!PS-Adobe-3.0", "%%Pages: 14", "/W 200 def /H 140 def"]
    fonts = ["/Times-Roman", "/Times-Italic", "/Courier"]
    for p in range(1, 15):
        out.append("%%%%Page: %d %d" % (p, p))
        out.append("/Helvetica-Bold findfont 16 scalefont setfont 72 740 moveto "
                   "(Section %d: Measurements) show" % p)
        y = 715
        for line in range(28):
            font = fonts[2] if line % 7 == 6 else fonts[1] if line % 5 == 4 else fonts[0]
            text = " ".join(rnd.choice(WORDS) for _ in range(12))
            out.append("%s findfont 10 scalefont setfont 72 %d moveto (%s) show" % (font, y, text))
            y -= 13
        # A gradient with noise compresses about as badly as a photograph.
        out.append("gsave 320 80 translate 220 165 scale")
        out.append("W H 8 [W 0 0 H neg 0 H] currentfile /ASCIIHexDecode filter false 3 colorimage")
        rows = []
        for yy in range(140):
            row = []
            for xx in range(200):
                r = (xx * 255 // 200 + rnd.randint(0, 60) + p * 10) % 256
                g = (yy * 255 // 140 + rnd.randint(0, 60)) % 256
                b = ((xx + yy) * 2 + rnd.randint(0, 60)) % 256
                row.append("%02x%02x%02x" % (r, g, b))
            rows.append("".join(row))
        out.append("\n".join(rows) + ">")
        out.append("grestore")
        out.append("/Helvetica findfont 9 scalefont setfont 290 40 moveto (%d) show" % p)
        out.append("showpage")
    out.append("%%EOF")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def make_paper(path, work):
    ps = os.path.join(work, "paper.ps")
    paper_postscript(ps)
    subprocess.run(
        ["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
         "-dCompatibilityLevel=1.4", "-dEmbedAllFonts=true", "-sOutputFile=" + path,
         "-c", "<</NeverEmbed []>> setdistillerparams", "-f", ps],
        check=True)
    os.remove(ps)


def write_objects(path, bodies, catalog):
    """A file of the objects 1..n (bodies by number) and a classic table."""
    count = max(bodies) + 1
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = [0] * count
        for n in range(1, count):
            offsets[n] = f.tell()
            f.write(b"%d 0 obj\n" % n + bodies[n] + b"\nendobj\n")
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
        for n in range(1, count):
            f.write(b"%010d 00000 n \n" % offsets[n])
        f.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" %
                (count, catalog, xref))


def make_big(path, pages):
    """A document of `pages` pages under a page tree of fan-out 10, one small
    Flate content stream per page, one shared font, a classic xref table."""
    catalog, font, resources = 1, 2, 3
    first_page = 4  # page i is 4 + 2i, its content 5 + 2i
    next_num = first_page + 2 * pages
    parent = {}
    nodes = []  # (number, kids, count), the root last
    level = [(first_page + 2 * i, 1) for i in range(pages)]
    while len(level) > 1:
        upper = []
        for k in range(0, len(level), 10):
            group = level[k:k + 10]
            node = next_num
            next_num += 1
            for child, _ in group:
                parent[child] = node
            count = sum(c for _, c in group)
            nodes.append((node, [n for n, _ in group], count))
            upper.append((node, count))
        level = upper
    root = level[0][0]

    bodies = {
        catalog: b"<< /Type /Catalog /Pages %d 0 R >>" % root,
        font: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        resources: b"<< /Font << /F1 %d 0 R >> /ProcSet [/PDF /Text] >>" % font,
    }
    for i in range(pages):
        page = first_page + 2 * i
        bodies[page] = (b"<< /Type /Page /Parent %d 0 R /Resources %d 0 R "
                        b"/MediaBox [0 0 612 792] /Contents %d 0 R >>" % (parent[page], resources, page + 1))
        text = (b"BT /F1 24 Tf 72 720 Td (Page %d) Tj ET\n" % (i + 1) +
                b"".join(b"BT /F1 10 Tf 72 %d Td (line %d of page %d) Tj ET\n" % (690 - 12 * k, k, i + 1)
                         for k in range(20)))
        data = zlib.compress(text, 6)
        bodies[page + 1] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data +
                            b"\nendstream")
    for node, kids, count in nodes:
        up = b" /Parent %d 0 R" % parent[node] if node in parent else b""
        bodies[node] = (b"<< /Type /Pages /Kids [%s] /Count %d%s >>" %
                        (b" ".join(b"%d 0 R" % k for k in kids), count, up))

    write_objects(path, bodies, catalog)


def make_form(path, pages, rows):
    """A form of `pages` pages, each row of a page with a text field, a
    group "rowN" with the terminal fields street and city, and a radio
    group of two widgets; every widget has an appearance stream on the
    shared font, as form producers write them."""
    bodies = {}
    nums = iter(range(1, 10 ** 7))
    catalog, pages_root, helv, form = next(nums), next(nums), next(nums), next(nums)
    bodies[helv] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    page_nums = [next(nums) for _ in range(pages)]
    fields = []

    def appearance(text):
        num = next(nums)
        data = b"/Tx BMC q 0.9 g 0 0 150 14 re f Q BT /Helv 10 Tf 2 3 Td (%s) Tj ET EMC\n" % text
        bodies[num] = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 150 14] "
                       b"/Resources << /Font << /Helv %d 0 R >> >> /Length %d >>\nstream\n"
                       % (helv, len(data)) + data + b"\nendstream")
        return num

    def widget(page, x, y, entries):
        num = next(nums)
        bodies[num] = (b"<< /Type /Annot /Subtype /Widget /Rect [%d %d %d %d] /P %d 0 R /F 4 "
                       b"/DA (/Helv 10 Tf 0 g) %s /AP << /N %d 0 R >> >>"
                       % (x, y, x + 150, y + 14, page, entries, appearance(b"%d %d" % (x, y))))
        return num

    for p, page in enumerate(page_nums):
        annots = []
        for r in range(rows):
            y = 740 - 60 * r
            tag = b"p%dr%d" % (p + 1, r + 1)
            text = widget(page, 40, y, b"/FT /Tx /T (name_%s) /V (value %s)" % (tag, tag))
            group = next(nums)
            street = widget(page, 200, y, b"/Parent %d 0 R /T (street) /V (Main %s)" % (group, tag))
            city = widget(page, 200, y - 20, b"/Parent %d 0 R /T (city) /V (Town %s)" % (group, tag))
            bodies[group] = b"<< /FT /Tx /T (addr_%s) /Kids [%d 0 R %d 0 R] >>" % (tag, street, city)
            radio = next(nums)
            one = widget(page, 380, y, b"/Parent %d 0 R /AS /Off" % radio)
            two = widget(page, 380, y - 20, b"/Parent %d 0 R /AS /Off" % radio)
            bodies[radio] = (b"<< /FT /Btn /Ff 49152 /T (choice_%s) /V /Off /Kids [%d 0 R %d 0 R] >>"
                             % (tag, one, two))
            annots += [text, street, city, one, two]
            fields += [text, group, radio]
        content = next(nums)
        data = zlib.compress(b"BT /Helv 18 Tf 40 780 Td (Form page %d) Tj ET\n" % (p + 1))
        bodies[content] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data +
                           b"\nendstream")
        bodies[page] = (b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                        b"/Resources << /Font << /Helv %d 0 R >> >> /Annots [%s] >>"
                        % (pages_root, content, helv, b" ".join(b"%d 0 R" % a for a in annots)))
    bodies[pages_root] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % n for n in page_nums), pages)
    bodies[form] = (b"<< /Fields [%s] /DR << /Font << /Helv %d 0 R >> >> /DA (/Helv 0 Tf 0 g) "
                    b"/NeedAppearances false >>" % (b" ".join(b"%d 0 R" % f for f in fields), helv))
    bodies[catalog] = b"<< /Type /Catalog /Pages %d 0 R /AcroForm %d 0 R >>" % (pages_root, form)
    write_objects(path, bodies, catalog)


def make_tagged_links(path, count):
    """One page with `count` link annotations, each the object of a /Link
    structure element (an /OBJR) and the value of its /StructParent in the
    parent tree, under one /Document element."""
    catalog, pages_root, page, content, tree, doc, parents = 1, 2, 3, 4, 5, 6, 7
    first = 8  # link i is 8 + 2i, its structure element 9 + 2i
    bodies = {}
    links = [first + 2 * i for i in range(count)]
    elements = [first + 2 * i + 1 for i in range(count)]
    for i, (link, element) in enumerate(zip(links, elements)):
        x, y = 20 + (i % 64) * 9, 20 + (i // 64) % 80 * 9
        bodies[link] = (b"<< /Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 0]"
                        b" /StructParent %d /A << /S /URI /URI (https://example.org/%d) >> >>"
                        % (x, y, x + 8, y + 8, i, i))
        bodies[element] = (b"<< /Type /StructElem /S /Link /P %d 0 R /Pg %d 0 R"
                           b" /K << /Type /OBJR /Obj %d 0 R >> >>" % (doc, page, link))
    data = zlib.compress(b"BT /F1 12 Tf 20 760 Td (Links) Tj ET\n")
    bodies[content] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data +
                       b"\nendstream")
    bodies[page] = (b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                    b" /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont"
                    b" /Helvetica >> >> >> /StructParents %d /Annots [%s] >>"
                    % (pages_root, content, count, b" ".join(b"%d 0 R" % n for n in links)))
    bodies[pages_root] = b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page
    bodies[doc] = (b"<< /Type /StructElem /S /Document /P %d 0 R /K [%s] >>"
                   % (tree, b" ".join(b"%d 0 R" % n for n in elements)))
    bodies[parents] = (b"<< /Nums [%s] >>"
                       % b" ".join(b"%d %d 0 R" % (i, n) for i, n in enumerate(elements)))
    bodies[tree] = (b"<< /Type /StructTreeRoot /K %d 0 R /ParentTree %d 0 R /ParentTreeNextKey %d >>"
                    % (doc, parents, count + 1))
    bodies[catalog] = (b"<< /Type /Catalog /Pages %d 0 R /StructTreeRoot %d 0 R"
                       b" /MarkInfo << /Marked true >> >>" % (pages_root, tree))
    write_objects(path, bodies, catalog)


def make_tagged_links_one_stream(path, count):
    """The page of make_tagged_links as a producer that packs every object in
    one object stream writes it: 2 * count + 7 objects in all (the stream and
    the cross-reference stream among them), the elements straight under the
    root, the links with /P and /F. Its decoded stream is some 9 MB."""
    catalog, pages_root, page, root, parents = 1, 2, 3, 4, 5
    first = 6  # link i is 6 + 2i, its structure element 7 + 2i
    links = [first + 2 * i for i in range(count)]
    elements = [first + 2 * i + 1 for i in range(count)]
    bodies = {}
    for i, (link, element) in enumerate(zip(links, elements)):
        x, y = 20 + (i % 64) * 9, 20 + (i // 64) % 80 * 9
        bodies[link] = (b"<</Type/Annot/Subtype/Link/Rect[%d %d %d %d]/Border[0 0 0]/F 4/P %d 0 R"
                        b"/StructParent %d/A<</S/URI/URI(https://example.org/%d)>>>>"
                        % (x, y, x + 8, y + 8, page, i, i))
        bodies[element] = (b"<</Type/StructElem/S/Link/P %d 0 R/Pg %d 0 R/K<</Type/OBJR/Obj %d 0 R>>>>"
                           % (root, page, link))
    bodies[page] = (b"<</Type/Page/Parent %d 0 R/MediaBox[0 0 612 792]/StructParents %d/Tabs/S"
                    b"/Annots[%s]>>" % (pages_root, count, b" ".join(b"%d 0 R" % n for n in links)))
    bodies[pages_root] = b"<</Type/Pages/Kids[%d 0 R]/Count 1>>" % page
    bodies[parents] = b"<</Nums[%s]>>" % b" ".join(b"%d %d 0 R" % (i, n)
                                                  for i, n in enumerate(elements))
    bodies[root] = (b"<</Type/StructTreeRoot/K[%s]/ParentTree %d 0 R/ParentTreeNextKey %d>>"
                    % (b" ".join(b"%d 0 R" % n for n in elements), parents, count + 1))
    bodies[catalog] = (b"<</Type/Catalog/Pages %d 0 R/StructTreeRoot %d 0 R"
                       b"/MarkInfo<</Marked true>>>>" % (pages_root, root))
    stream, xref = max(bodies) + 1, max(bodies) + 2
    table, data, index = bytearray(), bytearray(), {}
    for i, n in enumerate(sorted(bodies)):
        table += b"%d %d " % (n, len(data))
        data += bodies[n] + b"\n"
        index[n] = i
    packed = zlib.compress(bytes(table) + bytes(data), 9)
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    at_stream = len(out)
    out += (b"%d 0 obj\n<</Type/ObjStm/N %d/First %d/Length %d/Filter/FlateDecode>>\nstream\n"
            % (stream, len(bodies), len(table), len(packed)) + packed + b"\nendstream\nendobj\n")
    at_xref = len(out)
    rows = bytearray(b"\x00" * 6 + b"\xff\xff")  # widths 1, 4, 3
    for n in range(1, xref + 1):
        if n in index:
            rows += b"\x02" + stream.to_bytes(4, "big") + index[n].to_bytes(3, "big")
        else:
            rows += b"\x01" + (at_stream if n == stream else at_xref).to_bytes(4, "big") + b"\0\0\0"
    packed_rows = zlib.compress(bytes(rows))
    out += (b"%d 0 obj\n<</Type/XRef/Size %d/W[1 4 3]/Root %d 0 R/Length %d/Filter/FlateDecode>>"
            b"\nstream\n" % (xref, xref + 1, catalog, len(packed_rows)) + packed_rows +
            b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % at_xref)
    with open(path, "wb") as f:
        f.write(out)


def copies(source, directory, stem, count):
    os.makedirs(directory, exist_ok=True)
    size = os.path.getsize(source)
    names = []
    for i in range(1, count + 1):
        name = os.path.join(directory, "%s%04d.pdf" % (stem, i))
        if not (os.path.exists(name) and os.path.getsize(name) == size):
            shutil.copyfile(source, name)
        names.append(name)
    return names


def links(source, directory, stem, count):
    """count names in directory for the bytes of source: hard links to a few
    copies, so that 100,000 inputs take no disk space of their own."""
    os.makedirs(directory, exist_ok=True)
    names = []
    for i in range(1, count + 1):
        name = os.path.join(directory, "%s%06d.pdf" % (stem, i))
        if not os.path.exists(name):
            base = os.path.join(directory, "base%02d.bin" % (i // LINKS_PER_FILE))
            if not os.path.exists(base):
                shutil.copyfile(source, base)
            os.link(base, name)
        names.append(name)
    return names


def sound_documents(*directories):
    """The PDFs below the directories that every peer can merge: not
    encrypted, and clean by qpdf --check (exit 0)."""
    found = []
    for directory in directories:
        if not os.path.isdir(directory):
            continue
        for root, _, files in os.walk(directory):
            for name in files:
                if name.lower().endswith(".pdf"):
                    found.append(os.path.join(root, name))
    sound = []
    for path in sorted(found):
        encrypted = subprocess.run(["qpdf", "--is-encrypted", path], capture_output=True)
        checked = subprocess.run(["qpdf", "--check", path], capture_output=True)
        if encrypted.returncode != 0 and checked.returncode == 0:
            sound.append(path)
    return sound


def control_file(path, names):
    with open(path, "w") as f:
        f.write("\n".join(names) + "\n")
    return path


def ensure(path, maker, *args):
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        tmp = path + ".tmp"
        maker(tmp, *args)
        os.replace(tmp, path)
    return path


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default=os.path.join(here, "..", "build", "bench"))
    ap.add_argument("--corpus", default=os.path.join(here, "..", "..", "shared", "corpus"))
    ap.add_argument("--tagged", default=os.path.join(here, "..", "..", "shared", "tagged"))
    args = ap.parse_args()
    work = os.path.abspath(args.dir)
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "sources")
    os.makedirs(src, exist_ok=True)

    for tool in ("gs", "qpdf"):
        if not shutil.which(tool):
            sys.exit("workloads: %s is needed to make the inputs (scripts/install-deps)" % tool)

    paper = ensure(os.path.join(src, "paper.pdf"), make_paper, work)
    objstm = ensure(os.path.join(src, "paper-objstm.pdf"),
                    lambda out: subprocess.run(["qpdf", "--object-streams=generate", paper, out],
                                               check=True))
    one = ensure(os.path.join(src, "one-page.pdf"),
                 lambda out: subprocess.run(["qpdf", "--empty", "--pages", paper, "1", "--", out],
                                            check=True))
    aes = {}
    for bits, extra in ((128, ["--use-aes=y"]), (256, [])):
        aes[bits] = ensure(os.path.join(src, "paper-aes%d.pdf" % bits),
                           lambda out, bits=bits, extra=extra: subprocess.run(
                               ["qpdf", "--encrypt", "", "owner", str(bits)] + extra
                               + ["--", paper, out], check=True))
    big = ensure(os.path.join(src, "big-10000.pdf"), make_big, BIG_PAGES)
    form = ensure(os.path.join(src, "form-%d.pdf" % FORM_PAGES), make_form, FORM_PAGES, FORM_ROWS)
    big_objstm = ensure(os.path.join(src, "big-10000-objstm.pdf"),
                        lambda out: subprocess.run(["qpdf", "--object-streams=generate", big, out],
                                                   check=True))

    workloads = []
    geotopo = os.path.join(os.path.abspath(args.corpus), GEOTOPO)
    if os.path.exists(geotopo):
        names = copies(geotopo, os.path.join(work, "geotopo"), "geotopo", COPIES)
        workloads.append({"name": "geotopo x10", "inputs": names[:10], "pages": 117 * 10})
        workloads.append({"name": "geotopo x100", "inputs": names, "pages": 117 * COPIES})
        # One copy alone, for the size of ten against one.
        workloads.append({"name": "geotopo x1", "inputs": names[:1], "pages": 117})
    else:
        print("workloads: %s not found, GeoTopo workloads skipped" % geotopo, file=sys.stderr)
    mixed = sound_documents(os.path.abspath(args.corpus), os.path.abspath(args.tagged))
    if mixed:
        # Every input under a name of its own, as ten files of ten users
        # would come: a tool that takes a name given twice for one document
        # must not gain from it.
        directory = os.path.join(work, "mixed")
        os.makedirs(directory, exist_ok=True)
        repeated = []
        for i in range(max(MIXED_INPUTS, len(mixed))):
            source = mixed[i % len(mixed)]
            name = os.path.join(directory, "%04d-%s" % (i, os.path.basename(source)))
            if not (os.path.exists(name) and os.path.getsize(name) == os.path.getsize(source)):
                shutil.copyfile(source, name)
            repeated.append(name)
        workloads.append({"name": "corpus and tagged, %d inputs" % len(repeated),
                          "inputs": repeated, "pages": None})
    else:
        print("workloads: no corpus or tagged files, the mixed workload skipped", file=sys.stderr)
    tagged = os.path.join(os.path.abspath(args.tagged), TAGGED)
    if os.path.exists(tagged):
        names = copies(tagged, os.path.join(work, "tagged"), "tagged", COPIES)
        workloads.append({"name": "tagged x100", "inputs": names, "pages": 2 * COPIES})
    else:
        print("workloads: %s not found, tagged workload skipped" % tagged, file=sys.stderr)
    names = copies(paper, os.path.join(work, "paper"), "paper", COPIES)
    workloads.append({"name": "paper x1", "inputs": names[:1], "pages": 14})
    workloads.append({"name": "paper x10", "inputs": names[:10], "pages": 14 * 10})
    workloads.append({"name": "paper x100", "inputs": names, "pages": 14 * COPIES})
    # No peer places pages two-up; the same merge without -2 stands beside it.
    workloads.append({"name": "paper x100, two-up", "inputs": names, "args": ["-2"],
                      "pages": 7 * COPIES})
    # The output encrypted with AES-256: beside the plain merge of the same
    # inputs, and qpdf writing the same encryption.
    workloads.append({"name": "paper x100, --encrypt", "inputs": names,
                      "args": ["--encrypt", "--user-password=bench", "--owner-password=owner"],
                      "qpdf_args": ["--encrypt", "bench", "owner", "256", "--"],
                      "pages": 14 * COPIES})
    # The compact output encrypted: beside "paper x100" --compact alone, and
    # qpdf writing object streams with the same encryption.
    workloads.append({"name": "paper x100, --compact --encrypt", "inputs": names,
                      "args": ["--compact", "--encrypt", "--user-password=bench",
                               "--owner-password=owner"],
                      "qpdf_args": ["--object-streams=generate", "--encrypt", "bench", "owner",
                                    "256", "--"],
                      "pages": 14 * COPIES})
    for bits in (128, 256):
        names = copies(aes[bits], os.path.join(work, "aes%d" % bits), "aes%d-" % bits, COPIES)
        workloads.append({"name": "AES-%d paper x100" % bits, "inputs": names,
                          "pages": 14 * COPIES})
    names = copies(objstm, os.path.join(work, "objstm"), "objstm", COPIES)
    workloads.append({"name": "objstm paper x100", "inputs": names, "pages": 14 * COPIES})
    names = copies(one, os.path.join(work, "one-page"), "one", ONE_PAGE_INPUTS)
    workloads.append({"name": "1-page x1000", "inputs": names, "pages": ONE_PAGE_INPUTS})
    tiny = ensure(os.path.join(src, "one-page-tiny.pdf"),
                  lambda out: subprocess.run(["qpdf", "--empty", "--pages", big, "1", "--", out],
                                             check=True))
    names = links(tiny, os.path.join(work, "one-page-tiny"), "tiny", TINY_INPUTS)
    control = control_file(os.path.join(work, "tiny-%d.txt" % TINY_INPUTS), names)
    # Only mergepdf takes a control file; the peers need hours for this.
    for switches in ([], ["-y"]):
        workloads.append({"name": " ".join(["1-page x%d" % TINY_INPUTS] + switches),
                          "inputs": [], "control": control, "switches": switches,
                          "pages": TINY_INPUTS})
    workloads.append({"name": "10000 pages, all", "inputs": [big], "pages": BIG_PAGES})
    workloads.append({"name": "10000 pages, %d-%d" % BIG_RANGE, "inputs": [big],
                      "range": list(BIG_RANGE), "pages": BIG_RANGE[1] - BIG_RANGE[0] + 1})
    plain_links = ensure(os.path.join(src, "tagged-links-plain.pdf"), make_tagged_links,
                         TAGGED_LINKS)
    tagged_links = ensure(os.path.join(src, "tagged-links.pdf"),
                          lambda out: subprocess.run(["qpdf", "--object-streams=generate",
                                                      plain_links, out], check=True))
    workloads.append({"name": "tagged links x1", "inputs": [tagged_links], "pages": 1})
    # The same file as qpdf encrypts it with AES-256 and no user password:
    # the memory of the tagged bookkeeping beside that of the decryption.
    aes_links = ensure(os.path.join(src, "tagged-links-aes256.pdf"),
                       lambda out: subprocess.run(["qpdf", "--encrypt", "", "", "256", "--",
                                                   tagged_links, out], check=True))
    workloads.append({"name": "tagged links, AES-256 x1", "inputs": [aes_links], "pages": 1})
    one_stream = ensure(os.path.join(src, "tagged-links-one-stream.pdf"),
                        make_tagged_links_one_stream, TAGGED_LINKS)
    workloads.append({"name": "tagged links, one object stream x1", "inputs": [one_stream],
                      "pages": 1})
    for count in LONG_RUN_INPUTS if mixed else ():
        names = [mixed[i % len(mixed)] for i in range(count)]
        control = control_file(os.path.join(work, "mixed-%d.txt" % count), names)
        workloads.append({"name": "corpus and tagged x%d" % count, "inputs": [],
                          "control": control, "switches": [], "pages": None})
    names = copies(form, os.path.join(work, "form"), "form", FORM_COPIES)
    workloads.append({"name": "form x10", "inputs": names[:10], "pages": FORM_PAGES * 10})
    workloads.append({"name": "form x100", "inputs": names, "pages": FORM_PAGES * FORM_COPIES})
    # Every later copy's fields renamed: a form of 100 times the fields.
    workloads.append({"name": "form x10, rename", "inputs": names[:10], "args": ["--forms=rename"],
                      "pages": FORM_PAGES * 10})
    workloads.append({"name": "form x100, rename", "inputs": names, "args": ["--forms=rename"],
                      "pages": FORM_PAGES * FORM_COPIES})
    workloads.append({"name": "form x10, flattened", "inputs": names[:10],
                      "args": ["--forms=flatten"], "pages": FORM_PAGES * 10})
    workloads.append({"name": "form x100, flattened", "inputs": names,
                      "args": ["--forms=flatten"], "pages": FORM_PAGES * FORM_COPIES})
    json.dump({"dir": work, "workloads": workloads,
               "read": {"generated": [big, big_objstm]}}, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
