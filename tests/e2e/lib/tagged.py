"""What a reader of a tagged document finds: the texts of its structure
tree (poppler's pdfinfo -struct-text) and whether its parent tree leads
every piece of marked content back to the element that holds it (pypdf)."""

import re
import subprocess

from . import pdfread

_MCID = re.compile(rb"/MCID\s+(\d+)")
_TEXT = re.compile(r'^\s*"(.*)"\s*$')


def struct_texts(path):
    """The quoted texts of `pdfinfo -struct-text`, in tree order."""
    out = subprocess.run(["pdfinfo", "-struct-text", str(path)], capture_output=True,
                         timeout=120, check=True).stdout.decode("utf-8", "replace")
    return [m.group(1) for m in map(_TEXT.match, out.splitlines()) if m]


def tagged(path):
    """pdfinfo's verdict: True when it reports the document as tagged."""
    out = subprocess.run(["pdfinfo", str(path)], capture_output=True, timeout=120,
                         check=True).stdout.decode("utf-8", "replace")
    return re.search(r"^Tagged:\s+yes", out, re.M) is not None


def _ref(obj):
    """(object number, generation) of an indirect object, else None."""
    ref = getattr(obj, "indirect_reference", None)
    if ref is None and hasattr(obj, "idnum"):
        ref = obj
    return (ref.idnum, ref.generation) if ref is not None else None


def name_tree(node, depth=0):
    """{name: value} of a name tree."""
    node = node.get_object()
    found = {}
    names = node.get("/Names")
    if names is not None:
        names = names.get_object()
        for i in range(0, len(names) - 1, 2):
            found.setdefault(str(names[i]), names[i + 1])
    if depth < 64:
        for kid in node.get("/Kids", []) or []:
            for name, value in name_tree(kid, depth + 1).items():
                found.setdefault(name, value)
    return found


def _number_tree(node, into, depth=0):
    node = node.get_object()
    if depth > 64:
        return
    nums = node.get("/Nums")
    if nums is not None:
        nums = nums.get_object()
        for i in range(0, len(nums) - 1, 2):
            into.setdefault(int(nums[i]), nums[i + 1])
    for kid in node.get("/Kids", []) or []:
        _number_tree(kid, into, depth + 1)


def _number_tree_limits_failures(node, depth=0):
    """Leaves and inner nodes must say the keys they hold in /Limits."""
    node = node.get_object()
    failures = []
    keys = []
    nums = node.get("/Nums")
    if nums is not None:
        nums = nums.get_object()
        keys = [int(nums[i]) for i in range(0, len(nums) - 1, 2)]
        if keys != sorted(keys) or len(set(keys)) != len(keys):
            failures.append("number tree keys out of order: %s" % keys[:20])
    for kid in node.get("/Kids", []) or []:
        kid_failures, kid_keys = _number_tree_limits_failures(kid, depth + 1)
        failures += kid_failures
        limits = kid.get_object().get("/Limits")
        if kid_keys and (limits is None or [int(limits[0]), int(limits[1])]
                         != [min(kid_keys), max(kid_keys)]):
            failures.append("/Limits %s of a node with keys %d..%d"
                            % (limits, min(kid_keys), max(kid_keys)))
        keys += kid_keys
    return failures, keys


def _page_of(element):
    """The page an element's marked-content numbers are on: its own /Pg or
    the nearest ancestor's."""
    for _ in range(1000):
        if element is None:
            return None
        element = element.get_object()
        if "/Pg" in element:
            return _ref(element.raw_get("/Pg"))
        element = element.get("/P")
    return None


def _kids(element):
    k = element.get("/K")
    if k is None:
        return []
    k = k.get_object()
    return list(k) if isinstance(k, list) else [k]


def _holds_mcid(element, mcid, page):
    for kid in _kids(element):
        obj = kid.get_object()
        if isinstance(obj, int) and not hasattr(obj, "keys"):
            if int(obj) == mcid and _page_of(element) == page:
                return True
        elif hasattr(obj, "keys") and "/MCID" in obj:
            pg = _ref(obj.raw_get("/Pg")) if "/Pg" in obj else _page_of(element)
            if int(obj["/MCID"]) == mcid and pg == page and "/Stm" not in obj:
                return True
    return False


def _holds_object(element, target):
    for kid in _kids(element):
        obj = kid.get_object()
        if hasattr(obj, "keys") and "/Obj" in obj and _ref(obj.raw_get("/Obj")) == target:
            return True
    return False


def _content(page):
    contents = page.get("/Contents")
    if contents is None:
        return b""
    contents = contents.get_object()
    if not isinstance(contents, list):
        contents = [contents]
    return b"\n".join(c.get_object().get_data() for c in contents)


def parent_tree_failures(path, untagged=()):
    """Messages for whatever a reader following the parent tree would get
    wrong: a marked-content number of a page, or an annotation, that does
    not lead back (through the page's /StructParents or the annotation's
    /StructParent) to the element that holds it; an element whose /P is not
    its parent or whose /Pg is not a page of the document; number-tree
    nodes without the right /Limits. The pages numbered in `untagged` come
    from untagged documents: their keys must lead nowhere. Empty for a sound
    document and for one without structure."""
    reader = pdfread._reader(path)
    root = reader.trailer["/Root"]
    if "/StructTreeRoot" not in root:
        return []
    tree_root = root["/StructTreeRoot"].get_object()
    failures = []
    pages = {_ref(p): i + 1 for i, p in enumerate(reader.pages)}

    entries = {}
    if "/ParentTree" in tree_root:
        _number_tree(tree_root["/ParentTree"], entries)
        failures += _number_tree_limits_failures(tree_root["/ParentTree"])[0]
        next_key = tree_root.get("/ParentTreeNextKey")
        if entries and next_key is not None and int(next_key) <= max(entries):
            failures.append("/ParentTreeNextKey %s not above the keys" % next_key)

    # The elements: parents and pages.
    seen = set()
    stack = [(kid, _ref(tree_root)) for kid in _kids(tree_root)]
    while stack:
        kid, parent = stack.pop()
        ref = _ref(kid)
        obj = kid.get_object()
        if not hasattr(obj, "keys") or "/S" not in obj:
            continue
        if ref in seen:
            failures.append("element %s listed twice" % (ref,))
            continue
        seen.add(ref)
        if _ref(obj.raw_get("/P")) != parent:
            failures.append("element %s (%s) has /P %s, not its parent %s"
                            % (ref, obj["/S"], _ref(obj.raw_get("/P")), parent))
        for holder in [obj] + [k.get_object() for k in _kids(obj)]:
            if hasattr(holder, "keys") and "/Pg" in holder and _ref(holder.raw_get("/Pg")) not in pages:
                failures.append("element %s names %s as a page, which is not one of the document's"
                                % (ref, _ref(holder.raw_get("/Pg"))))
        stack += [(k, ref) for k in _kids(obj) if _ref(k) is not None]

    used = {}
    for number, page in enumerate(reader.pages, 1):
        ref = _ref(page)
        mcids = sorted({int(m) for m in _MCID.findall(_content(page))})
        if number in untagged:
            if "/StructParents" in page and int(page["/StructParents"]) in entries:
                failures.append("page %d of an untagged document: its key %d has an entry"
                                % (number, int(page["/StructParents"])))
        elif mcids:
            if "/StructParents" not in page:
                failures.append("page %d has marked content but no /StructParents" % number)
            else:
                key = int(page["/StructParents"])
                if key in used:
                    failures.append("pages %d and %d share the key %d" % (used[key], number, key))
                used[key] = number
                array = entries.get(key)
                array = array.get_object() if array is not None else None
                if not isinstance(array, list):
                    failures.append("page %d: key %d has no array in the parent tree"
                                    % (number, key))
                else:
                    for mcid in mcids:
                        element = array[mcid] if mcid < len(array) else None
                        element = element.get_object() if element is not None else None
                        if not hasattr(element, "keys"):
                            failures.append("page %d: marked content %d maps to no element"
                                            % (number, mcid))
                        elif not _holds_mcid(element, mcid, ref):
                            failures.append("page %d: marked content %d maps to %s (%s), "
                                            "which does not hold it"
                                            % (number, mcid, _ref(array[mcid]), element["/S"]))
        for annot in page.get("/Annots", []) or []:
            a = annot.get_object()
            if "/StructParent" not in a:
                continue
            key = int(a["/StructParent"])
            if key in used:
                failures.append("annotation on page %d reuses the key %d" % (number, key))
            used[key] = number
            element = entries.get(key)
            element = element.get_object() if element is not None else None
            if not hasattr(element, "keys") or not _holds_object(element, _ref(annot)):
                failures.append("page %d: annotation key %d maps to %s, which does not hold it"
                                % (number, key, element and element.get("/S")))
    return failures
