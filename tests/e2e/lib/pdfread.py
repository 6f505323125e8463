"""What a reader finds in a document: outlines, named destinations, form
fields, annotations, document information (through pypdf)."""

import logging
import warnings

logging.getLogger("pypdf").setLevel(logging.ERROR)


def _reader(path, password=None):
    import pypdf
    warnings.simplefilter("ignore")
    reader = pypdf.PdfReader(str(path), strict=False)
    if reader.is_encrypted:
        reader.decrypt(password or "")
    return reader


def _page_index(reader, dest):
    try:
        return reader.get_destination_page_number(dest)
    except Exception:
        return None


def outline(path, password=None):
    """[(depth, title, page index or None)] in reading order; depth 0 is
    the top level, page indices are 0-based."""
    reader = _reader(path, password)
    items = []

    def walk(nodes, depth):
        for node in nodes:
            if isinstance(node, list):
                walk(node, depth + 1)
            else:
                items.append((depth, str(node.title), _page_index(reader, node)))

    walk(reader.outline, 0)
    return items


def named_destinations(path, password=None):
    """{name: page index or None} for the /Dests name tree and dictionary."""
    reader = _reader(path, password)
    return {str(name): _page_index(reader, dest)
            for name, dest in reader.named_destinations.items()}


def field_names(path, password=None):
    """Fully qualified names of the terminal form fields, sorted."""
    reader = _reader(path, password)
    fields = reader.get_fields() or {}
    names = []
    for name, field in fields.items():
        kids = field.get("/Kids")
        if kids and any("/T" in k.get_object() for k in kids):
            continue
        names.append(str(name))
    return sorted(names)


def field_values(path, password=None):
    """{fully qualified name: value text or None} of every form field."""
    reader = _reader(path, password)
    fields = reader.get_fields() or {}
    return {str(name): (str(f.get("/V")) if f.get("/V") is not None else None)
            for name, f in fields.items()}


def metadata(path, password=None):
    """The bytes of the catalog's /Metadata stream, None without one."""
    reader = _reader(path, password)
    ref = reader.trailer["/Root"].get("/Metadata")
    return ref.get_object().get_data() if ref is not None else None


def _page_numbers(reader):
    numbers = {}
    for i, page in enumerate(reader.pages):
        ref = getattr(page, "indirect_reference", None)
        if ref is not None:
            numbers[ref.idnum] = i
    return numbers


def _dest(dest, numbers):
    """A destination as a page index when it names a page of this document
    explicitly, else its name (or the text of whatever it is)."""
    if dest is None:
        return None
    dest = dest.get_object()
    if isinstance(dest, list) and dest:
        ref = getattr(dest[0], "idnum", None)
        if ref in numbers:
            return numbers[ref]
    return str(dest)


def annotations(path, password=None):
    """Per page, a list of {subtype, contents, uri, file, dest} of its
    annotations (absent values are None). dest is a 0-based page index for
    an explicit destination into this document, else the name or text."""
    reader = _reader(path, password)
    numbers = _page_numbers(reader)
    pages = []
    for page in reader.pages:
        found = []
        annots = page.get("/Annots")
        for ref in (annots.get_object() if annots is not None else None) or []:
            annot = ref.get_object()
            action = annot.get("/A")
            action = action.get_object() if action is not None else {}
            file_spec = action.get("/F")
            if file_spec is not None:
                file_spec = file_spec.get_object()
                if hasattr(file_spec, "get") and "/F" in file_spec:
                    file_spec = file_spec["/F"]
            dest = annot.get("/Dest")
            if dest is None and action.get("/S") == "/GoTo":
                dest = action.get("/D")
            found.append({
                "subtype": str(annot.get("/Subtype")),
                "contents": str(annot["/Contents"]) if "/Contents" in annot else None,
                "uri": str(action["/URI"]) if "/URI" in action else None,
                "file": str(file_spec) if file_spec is not None else None,
                "dest": _dest(dest, numbers),
            })
        pages.append(found)
    return pages


def info(path, password=None):
    """The document information dictionary as {key without slash: text}."""
    reader = _reader(path, password)
    meta = reader.metadata or {}
    return {str(k).lstrip("/"): str(v) for k, v in meta.items()}
