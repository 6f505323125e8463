"""Hand-made interactive forms of every tree shape the file format allows,
and a reader that reports a form as a user of it sees it: each fully
qualified field name with its widgets and value, and every reference of the
field tree that leads nowhere.

A form is described by a list of top-level nodes; a node is a dict with
  T      its partial name (absent: an unnamed node)
  kids   the nodes below it (absent: a widget)
  V, FT, Ff, DA, Q  the entries of the same name (text, written as given)
  page   the 0-based page whose /Annots lists the widget (None: no page)
  pages  several pages that list the same widget
  P      the 0-based page its /P names ("same": the page above, the
         default; None: no /P)
  parent False: the node has no /Parent back-link
  id     a label to find the node's object number by (FormDocument.ids)
  kids_ref  True: /Kids is an object of its own
  dangling  True: /Kids also lists an object that the file lacks
"""

from . import pdfgen

ENTRIES = ("FT", "Ff", "V", "DV", "DA", "Q", "MaxLen", "Opt", "AA")


class FormDocument:
    def __init__(self, nodes, pages=2, form_extra="", rect=None, appearances=True):
        """Without appearances the widgets have no /AP and the form asks
        the viewer to draw them (/NeedAppearances true) from its values."""
        self.doc = pdfgen.SimpleDocument()
        self.w = self.doc.w
        self.helv = self.w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        self.page_nums = [self.w.reserve() for _ in range(pages)]
        self.annots = [[] for _ in range(pages)]
        self.ids = {}
        self.rect = rect
        self.appearances = appearances
        self.row = 0
        tops = [self._node(n, None) for n in nodes]
        for i, page in enumerate(self.page_nums):
            content = self.w.add(self.w.stream(pdfgen.page_marker(i + 1, pages)))
            annots = " /Annots [%s]" % " ".join("%d 0 R" % a for a in self.annots[i]) \
                if self.annots[i] else ""
            self.w.set(page, "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                       "/Contents %d 0 R /Resources << /Font << /F1 %d 0 R >> >>%s >>"
                       % (self.doc.pages_root, content, self.doc.font, annots))
            self.doc.page_nums.append(page)
        self.form = self.w.add("<< /Fields [%s] /DR << /Font << /Helv %d 0 R >> >> "
                               "/NeedAppearances %s%s >>"
                               % (" ".join("%d 0 R" % t for t in tops), self.helv,
                                  "false" if appearances else "true",
                                  " " + form_extra if form_extra else ""))
        self.doc.catalog_extra = " /AcroForm %d 0 R" % self.form

    def _entries(self, node):
        out = []
        for key in ENTRIES:
            if key in node:
                out.append("/%s %s" % (key, node[key]))
        if "T" in node:
            out.append("/T %s" % pdfgen.pdf_string(node["T"]))
        return " ".join(out)

    def _node(self, node, parent):
        num = self.w.reserve()
        if "id" in node:
            self.ids[node["id"]] = num
        link = " /Parent %d 0 R" % parent if parent and node.get("parent", True) else ""
        if "kids" in node:
            kids = [self._node(k, num) for k in node["kids"]]
            if node.get("dangling"):
                kids.append(self.w.reserve())
            array = "[%s]" % " ".join("%d 0 R" % k for k in kids)
            if node.get("kids_ref"):
                array = "%d 0 R" % self.w.add(array)
            self.w.set(num, "<< %s%s /Kids %s >>" % (self._entries(node), link, array))
            return num
        pages = node.get("pages", [node.get("page", 0)])
        pages = [p for p in pages if p is not None]
        p = node.get("P", "same")
        if p == "same":
            p = pages[0] if pages else None
        y = 700 - 30 * (self.row % 20)
        self.row += 1
        rect = self.rect or [100, y, 300, y + 20]
        text = node.get("show", node.get("T", "w%d" % num))
        appearance = ""
        if self.appearances:
            appearance = " /AP << /N %d 0 R >>" % self.w.add(self.w.stream(
                "0.9 g 0 0 200 20 re f 0 g BT /Helv 12 Tf 2 5 Td %s Tj ET\n"
                % pdfgen.pdf_string(text),
                "/Type /XObject /Subtype /Form /BBox [0 0 200 20] "
                "/Resources << /Font << /Helv %d 0 R >> >>" % self.helv))
        self.w.set(num, "<< /Type /Annot /Subtype /Widget %s%s /Rect [%s] /F 4%s%s >>" % (
            self._entries(node), link, " ".join(str(v) for v in rect),
            " /P %d 0 R" % self.page_nums[p] if p is not None else "", appearance))
        for page in pages:
            self.annots[page].append(num)
        return num

    def bytes(self):
        return self.doc.finish()


# ------------------------------------------------------------------ reading

def _text(value):
    if value is None:
        return None
    value = value.get_object()
    if isinstance(value, list):
        return [_text(v) for v in value]
    return str(value)


def read_form(path):
    """({full name: {"widgets": n, "V": text, "FT": text, "Ff": text}},
    [problems]) of the document's form. A widget counts under the nearest
    named node at or above it; /V is the field's own (or its unnamed
    widget's), the other entries its own or inherited."""
    import pypdf
    from pypdf.generic import IndirectObject, NullObject
    reader = pypdf.PdfReader(str(path), strict=False)
    root = reader.trailer["/Root"]
    fields = {}
    problems = []
    form = root.get("/AcroForm")
    if form is None:
        return fields, problems
    form = form.get_object()

    def resolve(ref, what):
        if not isinstance(ref, IndirectObject):
            return ref
        obj = reader.get_object(ref)
        if obj is None or isinstance(obj, NullObject):
            problems.append("%s leads to missing object %d" % (what, ref.idnum))
            return None
        return obj

    seen = set()

    def walk(ref, parent_ref, name, inherited):
        node = resolve(ref, "kid of %s" % (name or "/Fields"))
        if node is None:
            return
        num = getattr(ref, "idnum", None)
        if num in seen:
            problems.append("object %s listed twice in the field tree" % num)
            return
        seen.add(num)
        back = node.get("/Parent")
        if parent_ref is not None:
            if back is None or back.idnum != parent_ref.idnum:
                problems.append("%s: /Parent %s, listed by %d" % (
                    name, getattr(back, "idnum", None), parent_ref.idnum))
            else:
                resolve(back, "/Parent of %s" % name)
        entries = dict(inherited)
        entries.pop("/V", None)
        for key in ("/FT", "/Ff", "/V", "/DA", "/Q"):
            if key in node:
                entries[key] = _text(node[key])
        full = name
        if "/T" in node:
            t = str(node["/T"])
            full = "%s.%s" % (name, t) if name else t
            field = fields.setdefault(full, {"widgets": 0})
            field.update({k[1:]: v for k, v in entries.items()})
        if node.get("/Subtype") == "/Widget":
            if full is None:
                problems.append("widget %s without a name" % num)
            else:
                fields.setdefault(full, {"widgets": 0})["widgets"] += 1
        kids = node.get("/Kids")
        kids = resolve(kids, "/Kids of %s" % full) if kids is not None else []
        for kid in kids or []:
            walk(kid, ref, full, entries)

    for top in form.get("/Fields") or []:
        walk(top, None, None, {})
    return fields, problems
