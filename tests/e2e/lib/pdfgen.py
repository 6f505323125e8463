"""A small PDF writer for documents whose every byte we choose.

Real producers (Ghostscript, qpdf) make most fixtures; this writer covers
what they cannot be asked for: junk before the header, LZW and ASCII85
streams, damaged cross-reference entries, incremental updates, and the
bundled examples, which must be small and reproducible.
"""

import base64
import zlib


def pdf_string(text):
    """A literal string with the characters that need it escaped."""
    if isinstance(text, str):
        text = text.encode("latin-1")
    out = bytearray(b"(")
    for b in text:
        if b in b"()\\":
            out += b"\\" + bytes([b])
        elif b < 32 or b > 126:
            out += b"\\%03o" % b
        else:
            out.append(b)
    out += b")"
    return out.decode("latin-1")


def lzw_encode(data):
    """LZWDecode data with the default early change of 1.

    The decoder adds a table entry one code later than the encoder, and with
    early change it widens the code one entry early; both effects cancel, so
    the width of each code follows from the encoder's next free code alone.
    """
    table = {bytes([i]): i for i in range(256)}
    next_code = 258
    bits = []

    def emit(code, width):
        bits.append((code, width))

    def width_for(n):
        return 9 if n < 512 else 10 if n < 1024 else 11 if n < 2048 else 12

    emit(256, 9)
    w = b""
    for c in data:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        emit(table[w], width_for(next_code))
        if next_code >= 4093:
            emit(256, width_for(next_code + 1))
            table = {bytes([i]): i for i in range(256)}
            next_code = 258
        else:
            table[wc] = next_code
            next_code += 1
        w = bytes([c])
    if w:
        emit(table[w], width_for(next_code))
        next_code += 1
    emit(257, width_for(next_code))

    out = bytearray()
    acc = 0
    nacc = 0
    for code, width in bits:
        acc = (acc << width) | code
        nacc += width
        while nacc >= 8:
            nacc -= 8
            out.append((acc >> nacc) & 0xFF)
    if nacc:
        out.append((acc << (8 - nacc)) & 0xFF)
    return bytes(out)


def encode(data, filters):
    """Applies the filters so that decoding in the listed order gives data."""
    for name in reversed(filters):
        if name == "FlateDecode":
            data = zlib.compress(data)
        elif name == "LZWDecode":
            data = lzw_encode(data)
        elif name == "ASCII85Decode":
            data = base64.a85encode(data, wrapcol=72) + b"~>"
        elif name == "ASCIIHexDecode":
            hexed = data.hex()
            data = ("\n".join(hexed[i:i + 64] for i in range(0, len(hexed), 64)) + ">").encode()
        else:
            raise ValueError("unknown filter " + name)
    return data


class PdfWriter:
    """Objects are numbered by the order of `reserve`/`add`; bodies are text
    or bytes without the "n 0 obj" framing."""

    def __init__(self, version="1.4"):
        self.version = version
        self.bodies = {}
        self.next_num = 1
        self.changed = set()

    def reserve(self):
        num = self.next_num
        self.next_num += 1
        return num

    def add(self, body, num=None):
        if num is None:
            num = self.reserve()
        self.set(num, body)
        return num

    def set(self, num, body):
        if isinstance(body, str):
            body = body.encode("latin-1")
        self.bodies[num] = body
        self.changed.add(num)

    @staticmethod
    def stream(data, entries="", filters=()):
        """A stream body; data is encoded with the filters given."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        data = encode(data, list(filters))
        filt = ""
        if len(filters) == 1:
            filt = "/Filter /%s " % filters[0]
        elif filters:
            filt = "/Filter [%s] " % " ".join("/" + f for f in filters)
        head = "<< %s%s/Length %d >>\nstream\n" % (entries + " " if entries else "", filt, len(data))
        return head.encode("latin-1") + data + b"\nendstream"

    def build(self, root, info=None, prefix=b"", file_id=True, damage=None):
        """The whole file. Offsets count from the "%" of the header, as they
        must when junk (prefix) stands in front of it. damage, when given,
        maps an object number to a replacement xref line (20 bytes)."""
        header = ("%%PDF-%s\n%%\xe2\xe3\xcf\xd3\n" % self.version).encode("latin-1")
        out = bytearray(header)
        offsets = {}
        for num in sorted(self.bodies):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.bodies[num] + b"\nendobj\n"
        size = max(self.bodies) + 1
        xref_at = len(out)
        out += b"xref\n0 %d\n" % size
        out += b"0000000000 65535 f\r\n"
        for num in range(1, size):
            line = (b"%010d 00000 n\r\n" % offsets[num]) if num in offsets else b"0000000000 00000 f\r\n"
            if damage and num in damage:
                line = damage[num]
            out += line
        out += self._trailer(size, root, info, file_id, None)
        out += b"startxref\n%d\n%%%%EOF\n" % xref_at
        self.changed.clear()
        self._last_xref = xref_at
        self._size = size
        self._root = root
        self._info = info
        return bytes(prefix) + bytes(out)

    def append_update(self, data, prefix_len=0):
        """An incremental update: the objects set since `build` are appended
        with a new xref section chained to the previous one by /Prev."""
        out = bytearray(data[prefix_len:])
        offsets = {}
        for num in sorted(self.changed):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.bodies[num] + b"\nendobj\n"
        size = max(self._size, max(self.bodies) + 1)
        xref_at = len(out)
        out += b"xref\n"
        for num in sorted(offsets):
            out += b"%d 1\n%010d 00000 n\r\n" % (num, offsets[num])
        out += self._trailer(size, self._root, self._info, True, self._last_xref)
        out += b"startxref\n%d\n%%%%EOF\n" % xref_at
        self.changed.clear()
        self._last_xref = xref_at
        self._size = size
        return bytes(data[:prefix_len]) + bytes(out)

    @staticmethod
    def _trailer(size, root, info, file_id, prev):
        t = "trailer\n<< /Size %d /Root %d 0 R" % (size, root)
        if info:
            t += " /Info %d 0 R" % info
        if prev is not None:
            t += " /Prev %d" % prev
        if file_id:
            t += " /ID [<5c1d0e2f3a4b5c6d7e8f901a2b3c4d5e> <5c1d0e2f3a4b5c6d7e8f901a2b3c4d5e>]"
        t += " >>\n"
        return t.encode("latin-1")


class SimpleDocument:
    """Pages with Helvetica text and vector drawing, an optional outline,
    link annotations and form fields, written through PdfWriter."""

    def __init__(self, version="1.4"):
        self.w = PdfWriter(version)
        self.catalog = self.w.reserve()
        self.pages_root = self.w.reserve()
        self.font = self.w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                               "/Encoding /WinAnsiEncoding >>")
        self.page_nums = []
        self.catalog_extra = ""
        self.info = None

    def add_page(self, content, size=(612, 792), filters=("FlateDecode",), extra="",
                 xobjects=None):
        content_num = self.w.add(self.w.stream(content, filters=filters))
        xo = ""
        if xobjects:
            xo = " /XObject << %s >>" % " ".join("/%s %d 0 R" % kv for kv in xobjects.items())
        page = self.w.add(
            "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
            "/Resources << /Font << /F1 %d 0 R >>%s >>%s >>"
            % (self.pages_root, size[0], size[1], content_num, self.font, xo,
               " " + extra if extra else ""))
        self.page_nums.append(page)
        return page

    def set_info(self, **entries):
        body = " ".join("/%s %s" % (k, pdf_string(v)) for k, v in entries.items())
        self.info = self.w.add("<< %s >>" % body)

    def add_outline(self, items):
        """items: (title, page index, [children]) trees."""
        root = self.w.reserve()
        first, last, count = self._outline_level(items, root)
        self.w.set(root, "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>"
                   % (first, last, count))
        self.catalog_extra += " /Outlines %d 0 R /PageMode /UseOutlines" % root

    def _outline_level(self, items, parent):
        nums = [self.w.reserve() for _ in items]
        total = 0
        for i, (title, page, children) in enumerate(items):
            entries = "/Title %s /Parent %d 0 R /Dest [%d 0 R /XYZ null null null]" % (
                pdf_string(title), parent, self.page_nums[page])
            if i > 0:
                entries += " /Prev %d 0 R" % nums[i - 1]
            if i + 1 < len(items):
                entries += " /Next %d 0 R" % nums[i + 1]
            if children:
                f, l, c = self._outline_level(children, nums[i])
                entries += " /First %d 0 R /Last %d 0 R /Count %d" % (f, l, c)
                total += c
            self.w.set(nums[i], "<< %s >>" % entries)
            total += 1
        return nums[0], nums[-1], total

    def finish(self, prefix=b"", damage=None):
        kids = " ".join("%d 0 R" % p for p in self.page_nums)
        self.w.set(self.pages_root, "<< /Type /Pages /Kids [%s] /Count %d >>"
                   % (kids, len(self.page_nums)))
        self.w.set(self.catalog, "<< /Type /Catalog /Pages %d 0 R%s >>"
                   % (self.pages_root, self.catalog_extra))
        return self.w.build(self.catalog, self.info, prefix=prefix, damage=damage)


def text_block(lines, x=72, y=720, size=14, leading=None):
    """Content operators that show lines of text from the top down."""
    leading = leading or size * 1.3
    ops = ["BT /F1 %d Tf %g TL %d %d Td" % (size, leading, x, y)]
    for line in lines:
        ops.append("%s '" % pdf_string(line))
    ops.append("ET")
    return "\n".join(ops) + "\n"


def page_marker(number, count, size=(612, 792)):
    """Content that tells pages apart when rendered at low resolution: a
    large page number and a bar whose position depends on it."""
    w, h = size
    band = (h - 200) / max(count, 1)
    y = 100 + band * (number - 1)
    gray = 0.15 + 0.6 * ((number * 7) % 10) / 10
    return ("%.3f g 40 %.1f %d %.1f re f\n0 g\n" % (gray, y, w - 80, max(band * 0.6, 4))
            + "BT /F1 96 Tf %d %d Td (%d) Tj ET\n" % (w // 2 - 60, h - 170, number))
