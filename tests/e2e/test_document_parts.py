"""Document-level structures of every input as a reader sees them after a
merge: each page's label (pypdf), the layers of every input with their
states (pypdf lists them, pdftoppm shows hidden ones hidden) and every
attachment (pdfdetach lists and saves them)."""

import json
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, fixtures, oracles, pdfgen  # noqa: E402
from lib.pdfread import _reader  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402

GEOTOPO = "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf"
ATTACHMENT = "025-attachment/with-attachment.pdf"
LAYERED = "018-base64-image/base64image.pdf"


def numbered(pages, catalog_extra=""):
    """Pages 1..pages with their numbers, and further catalog entries."""
    doc = pdfgen.SimpleDocument()
    for n in range(1, pages + 1):
        doc.add_page(pdfgen.page_marker(n, pages))
    doc.catalog_extra = catalog_extra
    return doc.finish()


def labels(path):
    return list(_reader(path).page_labels)


def qpdf_label_ranges(path):
    """[(first page index, label dictionary)] as qpdf reads the tree."""
    proc = subprocess.run(["qpdf", "--json", "--json-key=pagelabels", str(path)],
                          capture_output=True, timeout=60, check=True)
    return [(r["index"], r["label"]) for r in json.loads(proc.stdout)["pagelabels"]]


def catalog(path):
    return _reader(path).trailer["/Root"]


# ------------------------------------------------------------------ layers

def layered(prefix, config, pages=1, layer_page=1):
    """A document whose page layer_page draws one black square per group:
    `<prefix> shown` at the bottom left and `<prefix> hidden` at the top
    right; config is the default configuration with %(shown)d and
    %(hidden)d for the groups' numbers."""
    w = pdfgen.PdfWriter()
    catalog_num, root = w.reserve(), w.reserve()
    font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    shown = w.add("<< /Type /OCG /Name (%s shown) >>" % prefix)
    hidden = w.add("<< /Type /OCG /Name (%s hidden) >>" % prefix)
    kids = []
    for n in range(1, pages + 1):
        body = pdfgen.page_marker(n, pages)
        resources = "/Font << /F1 %d 0 R >>" % font
        if n == layer_page:
            body += ("/OC /s BDC 0 g 60 60 200 200 re f EMC\n"
                     "/OC /h BDC 0 g 350 500 200 200 re f EMC\n")
            resources += " /Properties << /s %d 0 R /h %d 0 R >>" % (shown, hidden)
        content = w.add(w.stream(body, filters=("FlateDecode",)))
        kids.append(w.add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                          "/Resources << %s >> >>" % (root, content, resources)))
    w.set(root, "<< /Type /Pages /Kids [%s] /Count %d >>"
          % (" ".join("%d 0 R" % k for k in kids), pages))
    groups = {"shown": shown, "hidden": hidden}
    w.set(catalog_num, "<< /Type /Catalog /Pages %d 0 R /OCProperties << /OCGs [%d 0 R %d 0 R] "
          "/D %s >> >>" % (root, shown, hidden, config % groups))
    return w.build(catalog_num)


# Hidden by an /OFF list under the default base state.
LAYERS_A = ("<< /Name (Layers of A) /Creator (tests) /OFF [%(hidden)d 0 R] "
            "/Order [%(shown)d 0 R %(hidden)d 0 R] "
            "/AS [<< /Event /View /Category [/View] /OCGs [%(shown)d 0 R] >>] >>")
# Hidden by the base state, the other one turned on.
LAYERS_B = ("<< /BaseState /OFF /ON [%(shown)d 0 R] /Order [[(B) %(shown)d 0 R %(hidden)d 0 R]] "
            "/RBGroups [[%(shown)d 0 R %(hidden)d 0 R]] /Locked [%(hidden)d 0 R] "
            "/AS [<< /Event /View /Category [/View] /OCGs [%(hidden)d 0 R] >>] >>")
# No panel order.
LAYERS_C = "<< /OFF [%(hidden)d 0 R] >>"


def group_names(path, refs):
    return [str(r.get_object()["/Name"]) for r in refs]


def layers(path):
    """(names of /OCGs, the default configuration) of a document."""
    properties = catalog(path).get("/OCProperties")
    if properties is None:
        return None, None
    properties = properties.get_object()
    return group_names(path, properties["/OCGs"]), properties["/D"].get_object()


def names_of(config, key):
    return group_names(None, config.get(key, []))


def order_names(order):
    """The panel order with groups as their names, labels as text."""
    out = []
    for item in order:
        item = item.get_object()
        if isinstance(item, list):
            out.append(order_names(item))
        elif hasattr(item, "get") and "/Name" in item:
            out.append(str(item["/Name"]))
        else:
            out.append(str(item))
    return out


# ------------------------------------------------------------ attachments

def attach(src, dst, files, cwd):
    """qpdf adds the files (name, bytes) to src as attachments under their
    names."""
    args = []
    for name, data in files:
        (Path(cwd) / name).write_bytes(data)
        args += ["--add-attachment", name, "--key=" + name, "--"]
    fixtures.qpdf(src, dst, *args, cwd=cwd)
    for name, _ in files:
        (Path(cwd) / name).unlink()


def detach_list(path):
    """The names pdfdetach lists, in its order."""
    proc = subprocess.run(["pdfdetach", "-list", str(path)], capture_output=True, timeout=60)
    assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.decode("latin-1").splitlines()
    return [re.sub(r"^\d+: ", "", line) for line in lines[1:]]


def detach(path, number, dst):
    subprocess.run(["pdfdetach", "-save", str(number), "-o", str(dst), str(path)], check=True,
                   capture_output=True, timeout=60)
    return Path(dst).read_bytes()


def embedded_keys(test, path):
    """The keys of the /EmbeddedFiles tree in tree order, each leaf's
    /Limits checked against its keys."""
    names = catalog(path).get("/Names")
    if names is None or "/EmbeddedFiles" not in names.get_object():
        return []
    keys = []

    def walk(node, depth):
        node = node.get_object()
        if "/Names" in node:
            own = [str(k) for k in node["/Names"][::2]]
            if "/Limits" in node:
                test.assertEqual([str(x) for x in node["/Limits"]], [own[0], own[-1]])
            keys.extend(own)
        for kid in node.get("/Kids", []):
            test.assertLess(depth, 2)
            walk(kid, depth + 1)

    walk(names.get_object()["/EmbeddedFiles"], 0)
    return keys


class PartsTestCase(E2ETestCase):
    def merged(self, *args):
        return super().merged("-o", *args)


# Six pages: i, ii, A-5, A-6, Cover, Cover.
ROMAN_PREFIXED = " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D /St 5 /P (A-) >> 4 << /P (Cover) >>] >>"
SIX = ["i", "ii", "A-5", "A-6", "Cover", "Cover"]


class PageLabelTests(PartsTestCase):
    def test_unlabelled_file_then_geotopo(self):
        one = self.write("one.pdf", numbered(1))
        geo = self.corpus(GEOTOPO, "geo.pdf")
        source = labels(self.path(geo))
        self.assertEqual(source[:5], ["i", "ii", "iii", "1", "2"])
        out = self.merged(one, geo, "out.pdf")
        self.assertEqual(labels(out), ["1"] + source)
        # Page numbers for the unlabelled file, then GeoTopo's two ranges.
        self.assertEqual(len(catalog(out)["/PageLabels"]["/Nums"]), 6)

    def test_every_page_keeps_its_label_in_ranges(self):
        a = self.write("a.pdf", numbered(6, ROMAN_PREFIXED))
        b = self.write("b.pdf", numbered(3))
        cases = [
            ((a, b), SIX + ["7", "8", "9"]),
            ((b, a), ["1", "2", "3"] + SIX),
            (("-r:2-5", a, "-r:2", b, a), SIX[1:5] + ["5", "6"] + SIX),
            (("-r:3-3", a, "-r:5", a), ["A-5", "Cover", "Cover"]),
            (("-r:0", a, "-r:-2", b), SIX + ["7", "8"]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(labels(self.merged(*args, "out.pdf")), expected)

    def test_encrypted_input_keeps_its_labels(self):
        self.write("a.pdf", numbered(6, ROMAN_PREFIXED))
        fixtures.qpdf("--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n",
                      "--", "a.pdf", "locked.pdf", cwd=self.dir)
        out = self.merged("locked.pdf", "-r:3-4", "locked.pdf", "out.pdf")
        self.assertEqual(labels(out), SIX + ["A-5", "A-6"])

    def test_reversed_ranges(self):
        a = self.write("a.pdf", numbered(6, ROMAN_PREFIXED))
        b = self.write("b.pdf", numbered(3))
        out = self.merged("-r:5-2", a, "-r:3-1", b, "-r:6-6", a, "out.pdf")
        self.assertEqual(labels(out), ["Cover", "A-6", "A-5", "ii", "5", "6", "7", "Cover"])
        geo = self.corpus(GEOTOPO, "geo.pdf")
        source = labels(self.path(geo))
        out = self.merged("-r:6-2", geo, "out.pdf")
        self.assertEqual(labels(out), [source[i - 1] for i in (6, 5, 4, 3, 2)])

    def test_two_up_page_takes_its_left_pages_label(self):
        a = self.write("a.pdf", numbered(6, ROMAN_PREFIXED))
        five = self.write("five.pdf", numbered(5, ROMAN_PREFIXED))
        out = self.merged("-2", a, five, "out.pdf")
        # The odd page out of five stands alone with its own label.
        self.assertEqual(labels(out), ["i", "A-5", "Cover", "i", "A-5", "Cover"])
        self.assertEqual(oracles.page_count(out), 6)

    def test_labels_written_only_when_an_input_has_them(self):
        a = self.write("a.pdf", numbered(2))
        out = self.merged(a, a, "out.pdf")
        self.assertNotIn("/PageLabels", catalog(out))
        self.assertEqual(labels(out), ["1", "2", "3", "4"])

    def test_fewest_ranges(self):
        plain = self.write("plain.pdf", numbered(2))
        # Decimal from 3 on: it goes on where two unlabelled pages stop.
        onward = self.write("onward.pdf", numbered(2, " /PageLabels << /Nums [0 << /S /D /St 3 >>] >>"))
        out = self.merged(plain, onward, plain, "out.pdf")
        self.assertEqual(labels(out), ["1", "2", "3", "4", "5", "6"])
        self.assertEqual(len(catalog(out)["/PageLabels"]["/Nums"]), 2)
        a = self.write("a.pdf", numbered(6, ROMAN_PREFIXED))
        out = self.merged(a, a, "out.pdf")
        self.assertEqual(labels(out), SIX + SIX)
        self.assertEqual(len(catalog(out)["/PageLabels"]["/Nums"]), 2 * 6)

    def test_labels_from_a_tree_of_objects(self):
        # Kids, label dictionaries and a prefix by reference; letters.
        w = pdfgen.SimpleDocument()
        for n in range(1, 6):
            w.add_page(pdfgen.page_marker(n, 5))
        prefix = w.w.add("(App. )")
        leaf1 = w.w.add("<< /Limits [0 0] /Nums [0 %d 0 R] >>"
                        % w.w.add("<< /S /A /P %d 0 R >>" % prefix))
        leaf2 = w.w.add("<< /Limits [3 3] /Nums [3 << /S /a /St 26 >>] >>")
        tree = w.w.add("<< /Kids [%d 0 R %d 0 R] >>" % (leaf1, leaf2))
        w.catalog_extra = " /PageLabels %d 0 R" % tree
        tree_doc = self.write("tree.pdf", w.finish())
        # pypdf reads a flat tree only; qpdf reads this one.
        self.assertEqual([(i, label["/S"]) for i, label in qpdf_label_ranges(self.path(tree_doc))],
                         [(0, "/A"), (3, "/a")])
        expected = ["App. A", "App. B", "App. C", "z", "aa"]
        out = self.merged("-r:2", tree_doc, tree_doc, "out.pdf")
        self.assertEqual(labels(out), expected[1:] + expected)


class LayerTests(PartsTestCase):
    def setUp(self):
        super().setUp()
        self.a = self.write("a.pdf", layered("A", LAYERS_A))
        self.b = self.write("b.pdf", layered("B", LAYERS_B))
        self.c = self.write("c.pdf", layered("C", LAYERS_C, pages=2, layer_page=2))

    def test_layers_of_every_input_and_their_states(self):
        out = self.merged(self.a, self.b, self.c, "out.pdf")
        names, config = layers(out)
        self.assertEqual(names, ["A shown", "A hidden", "B shown", "B hidden",
                                 "C shown", "C hidden"])
        self.assertEqual(str(config["/Name"]), "Layers of A")
        self.assertEqual(str(config["/Creator"]), "tests")
        self.assertNotIn("/BaseState", config)
        # B's base state was OFF: what it did not turn on is off here.
        self.assertEqual(sorted(names_of(config, "/OFF")), ["A hidden", "B hidden", "C hidden"])
        self.assertEqual(names_of(config, "/Locked"), ["B hidden"])
        self.assertEqual([group_names(out, s) for s in config["/RBGroups"]],
                         [["B shown", "B hidden"]])
        self.assertEqual(order_names(config["/Order"]),
                         ["A shown", "A hidden", ["B", "B shown", "B hidden"],
                          "C shown", "C hidden"])
        self.assertEqual([(str(u["/Event"]), group_names(out, u["/OCGs"])) for u in config["/AS"]],
                         [("/View", ["A shown", "B hidden"])])
        self.assertPages("out.pdf", [(self.path(self.a), 1), (self.path(self.b), 1),
                                     (self.path(self.c), 1), (self.path(self.c), 2)])

    def test_hidden_layers_stay_hidden_under_the_first_inputs_base_state(self):
        out = self.merged(self.b, self.a, self.c, "out.pdf")
        names, config = layers(out)
        self.assertEqual(str(config["/BaseState"]), "/OFF")
        # Under base state OFF the groups shown in A and C must be turned on.
        self.assertEqual(sorted(names_of(config, "/ON")), ["A shown", "B shown", "C shown"])
        self.assertPages("out.pdf", [(self.path(self.b), 1), (self.path(self.a), 1),
                                     (self.path(self.c), 1), (self.path(self.c), 2)])

    def test_renders_tell_a_shown_layer_from_a_hidden_one(self):
        # Without this the render comparisons could not see a lost state.
        shown = self.write("shown.pdf", layered("A", "<< >>"))
        ok, _ = oracles.same_render(oracles.render(self.path(shown))[0],
                                    oracles.render(self.path(self.a))[0])
        self.assertFalse(ok)

    def test_groups_of_pages_left_out_are_left_out(self):
        out = self.merged("-r:1-1", self.c, self.a, "out.pdf")
        names, config = layers(out)
        self.assertEqual(names, ["A shown", "A hidden"])
        self.assertEqual(order_names(config["/Order"]), ["A shown", "A hidden"])
        out = self.merged("-r:1-1", self.c, "out.pdf")
        self.assertIsNone(layers(out)[0])
        out = self.merged("-r:2-1", self.c, self.c, "out.pdf")
        self.assertEqual(layers(out)[0], ["C shown", "C hidden"] * 2)
        self.assertPages("out.pdf", [(self.path(self.c), 2), (self.path(self.c), 1),
                                     (self.path(self.c), 1), (self.path(self.c), 2)])

    def test_corpus_layers_beside_ours(self):
        oc = self.corpus(LAYERED, "oc.pdf")
        source, _ = layers(self.path(oc))
        out = self.merged(oc, self.a, oc, "out.pdf")
        names, config = layers(out)
        self.assertEqual(names, source + ["A shown", "A hidden"] + source)
        self.assertEqual(len(config["/AS"]), 2)
        self.assertPages("out.pdf", [(self.path(oc), 1), (self.path(self.a), 1),
                                     (self.path(oc), 1)])


class AttachmentTests(PartsTestCase):
    def setUp(self):
        super().setUp()
        self.write("base.pdf", numbered(1))
        attach("base.pdf", "a.pdf", [("notes.txt", b"notes of a\n"), ("data.csv", b"1,2\n")],
               self.dir)
        attach("base.pdf", "b.pdf", [("notes.txt", b"notes of b\n")], self.dir)

    def saved(self, out):
        return [detach(out, n, self.dir / ("saved%d" % n))
                for n in range(1, len(detach_list(out)) + 1)]

    def test_every_attachment_survives_and_clashing_names_get_a_suffix(self):
        out = self.merged("a.pdf", "base.pdf", "b.pdf", "out.pdf")
        self.assertEqual(embedded_keys(self, out), ["data.csv", "notes.txt", "notes.txt (2)"])
        self.assertEqual(sorted(detach_list(out)), ["data.csv", "notes.txt", "notes.txt"])
        self.assertEqual(self.saved(out), [b"1,2\n", b"notes of a\n", b"notes of b\n"])

    def test_same_file_twice_and_no_attachments(self):
        out = self.merged("b.pdf", "b.pdf", "b.pdf", "out.pdf")
        self.assertEqual(embedded_keys(self, out), ["notes.txt", "notes.txt (2)",
                                                    "notes.txt (3)"])
        self.assertEqual(self.saved(out), [b"notes of b\n"] * 3)
        out = self.merged("base.pdf", "base.pdf", "out.pdf")
        self.assertNotIn("/Names", catalog(out))

    def test_a_tree_with_leaves(self):
        files = [("file%02d.txt" % n, b"file %d\n" % n) for n in range(45)]
        attach("base.pdf", "many.pdf", files, self.dir)
        out = self.merged("many.pdf", "a.pdf", "out.pdf")
        keys = embedded_keys(self, out)
        self.assertEqual(keys, sorted(keys))
        self.assertEqual(len(keys), 47)
        self.assertIn("/Kids", catalog(out)["/Names"]["/EmbeddedFiles"])
        self.assertEqual(len(detach_list(out)), 47)

    def test_encrypted_input_and_a_direct_file_specification(self):
        fixtures.qpdf("--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n",
                      "--", "a.pdf", "locked.pdf", cwd=self.dir)
        w = pdfgen.SimpleDocument()
        w.add_page(pdfgen.page_marker(1, 1))
        data = w.w.add(w.w.stream("direct\n", "/Type /EmbeddedFile"))
        w.catalog_extra = (" /Names << /EmbeddedFiles << /Names [(direct.txt) << /Type /Filespec "
                           "/F (direct.txt) /EF << /F %d 0 R >> >>] >> >>" % data)
        self.write("direct.pdf", w.finish())
        out = self.merged("locked.pdf", "direct.pdf", "out.pdf")
        self.assertEqual(embedded_keys(self, out), ["data.csv", "direct.txt", "notes.txt"])
        self.assertEqual(self.saved(out), [b"1,2\n", b"direct\n", b"notes of a\n"])

    def test_corpus_attachment(self):
        src = self.corpus(ATTACHMENT, "att.pdf")
        out = self.merged(src, "b.pdf", src, "out.pdf")
        self.assertEqual(detach_list(out), ["image.png", "image.png", "notes.txt"])
        original = detach(self.path(src), 1, self.dir / "original")
        self.assertEqual(self.saved(out), [original, original, b"notes of b\n"])


if __name__ == "__main__":
    sys.exit(env.main())
