"""What the merged file says about itself as a whole: the version in its
header, the catalog entries that speak of one input only, and the dates of
its information dictionary as pypdf reads them."""

import datetime
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from lib import env, pdfgen  # noqa: E402
from lib.pdfread import _reader  # noqa: E402
from lib.testcase import E2ETestCase  # noqa: E402


def document(version="1.4", catalog_extra="", info=None):
    doc = pdfgen.SimpleDocument(version)
    doc.add_page(pdfgen.page_marker(1, 1))
    doc.catalog_extra = catalog_extra
    if info:
        doc.set_info(**info)
    return doc.finish()


PDFA = "021-pdfa/crazyones-pdfa.pdf"
PRODUCER = "KOLVANEX Zentroquilix    "
NS = {
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "dc": "http://purl.org/dc/elements/1.1/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "xmpMM": "http://ns.adobe.com/xap/1.0/mm/",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "pdfuaid": "http://www.aiim.org/pdfua/ns/id/",
}


def packet(properties):
    """An XMP packet of one description with these properties (prefix:name
    -> text, as attributes)."""
    attrs = " ".join('%s="%s"' % kv for kv in properties.items())
    decls = " ".join('xmlns:%s="%s"' % (p, u) for p, u in NS.items() if p != "rdf")
    return ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
            '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="%s">'
            '<rdf:Description rdf:about="" %s %s/></rdf:RDF></x:xmpmeta>\n'
            '<?xpacket end="w"?>' % (NS["rdf"], decls, attrs)).encode("utf-8")


def with_packet(properties, **info):
    doc = pdfgen.SimpleDocument()
    doc.add_page(pdfgen.page_marker(1, 1))
    meta = doc.w.add(doc.w.stream(packet(properties), "/Type /Metadata /Subtype /XML"))
    doc.catalog_extra = " /Metadata %d 0 R" % meta
    if info:
        doc.set_info(**info)
    return doc.finish()


def xmp(path):
    """(raw packet bytes, {prefix:name: text}) of the output's packet; the
    text of an array is its first item."""
    root = _reader(path).trailer["/Root"]
    if "/Metadata" not in root:
        return None, None
    raw = root["/Metadata"].get_object().get_data()
    tree = ET.fromstring(raw)
    props = {}
    for desc in tree.iter("{%s}Description" % NS["rdf"]):
        for key, value in desc.attrib.items():
            props[key] = value
        for child in desc:
            li = child.find(".//{%s}li" % NS["rdf"])
            props[child.tag] = (li.text if li is not None else child.text) or ""
    named = {}
    for prefix, uri in NS.items():
        for key, value in props.items():
            if key.startswith("{%s}" % uri):
                named["%s:%s" % (prefix, key[len(uri) + 2:])] = value
    return raw, named


def instant(text):
    """A PDF date or an XMP date as an aware datetime."""
    if text.startswith("D:"):
        t = text[2:].replace("'", "")
        return datetime.datetime.strptime(t[:14] + t[14:].replace("Z", "+0000"), "%Y%m%d%H%M%S%z")
    return datetime.datetime.fromisoformat(text)


def header_version(path):
    data = path.read_bytes()
    return data[5:8].decode("latin-1")


class VersionTests(E2ETestCase):
    def test_highest_effective_version_of_the_inputs(self):
        cases = [
            # (header, catalog /Version) of each input -> header written
            ([("1.4", None), ("2.0", None)], "2.0"),
            ([("1.3", None), ("1.2", None)], "1.4"),
            ([("1.4", "/1.7"), ("1.5", None)], "1.7"),
            ([("1.6", "/1.5")], "1.6"),
            ([("1.7", None), ("1.4", "/2.0"), ("1.5", None)], "2.0"),
            # A version no writer makes is no version.
            ([("1.5", "/9.9"), ("1.4", "/1.x")], "1.5"),
        ]
        for n, (inputs, expected) in enumerate(cases):
            with self.subTest(inputs=inputs):
                names = []
                for i, (head, declared) in enumerate(inputs):
                    extra = " /Version %s" % declared if declared else ""
                    names.append(self.write("in%d-%d.pdf" % (n, i), document(head, extra)))
                out = self.merged(*names, "out%d.pdf" % n)
                self.assertEqual(header_version(out), expected)
                # The header says it; a catalog /Version would say it twice,
                # or say less.
                root = _reader(out).trailer["/Root"]
                self.assertNotIn("/Version", root)
                self.assertPageCount(out, len(inputs))

    def test_compact_output_declares_at_least_1_5(self):
        for n, (head, declared, expected) in enumerate((
                ("1.3", None, "1.5"), ("2.0", None, "2.0"), ("1.4", "/1.7", "1.7"))):
            with self.subTest(head=head, declared=declared):
                extra = " /Version %s" % declared if declared else ""
                name = self.write("c%d.pdf" % n, document(head, extra))
                self.assertRun(self.merge("--compact", name, "out%d.pdf" % n), 0)
                self.assertValidPdf("out%d.pdf" % n, shape=False)
                self.assertEqual(header_version(self.path("out%d.pdf" % n)), expected)

    def test_a_skipped_input_does_not_raise_the_version(self):
        a = self.write("a.pdf", document("1.4"))
        self.write("broken.pdf", b"%PDF-2.0\nnothing here\n")
        res = self.merge(a, "broken.pdf", "out.pdf")
        self.assertEndsCleanly(res)
        self.assertValidPdf("out.pdf")
        self.assertEqual(header_version(self.path("out.pdf")), "1.4")


class OneInputEntryTests(E2ETestCase):
    ENTRIES = (" /NeedsRendering true /Perms << /DocMDP 99 0 R >>"
               " /Legal << /JavaScriptActions 1 >>")

    def test_entries_of_one_input(self):
        a = self.write("a.pdf", document(catalog_extra=self.ENTRIES))
        b = self.write("b.pdf", document())
        for n, (inputs, kept) in enumerate((
                # Alone, its form still is the whole document; permissions
                # and attestations never hold for rewritten bytes.
                ([a], {"/NeedsRendering"}),
                ([a, b], set()),
                ([b, a], set()),
                ([a, a], set()))):
            with self.subTest(inputs=inputs):
                out = self.merged(*inputs, "out%d.pdf" % n)
                root = _reader(out).trailer["/Root"]
                found = {k for k in ("/NeedsRendering", "/Perms", "/Legal") if k in root}
                self.assertEqual(found, kept)


class DateTests(E2ETestCase):
    def test_own_creation_date_reads_as_now(self):
        a = self.write("a.pdf", document())
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        out = self.merged("-c", "/Author=Accounts", a, "out.pdf")
        after = datetime.datetime.now(datetime.timezone.utc)
        created = _reader(out).metadata.creation_date
        self.assertIsNotNone(created.tzinfo, "the date names its offset from UTC")
        self.assertLessEqual(before, created)
        self.assertLessEqual(created, after)

    def test_given_creation_date_is_kept(self):
        a = self.write("a.pdf", document())
        out = self.merged("-c", "/CreationDate=D:19991231235959-05'00'", a, "out.pdf")
        meta = _reader(out).metadata
        self.assertEqual(meta["/CreationDate"], "D:19991231235959-05'00'")



class MetadataTests(E2ETestCase):
    def assertAgreesWithInfo(self, out, props):
        info = _reader(out).metadata
        self.assertEqual(props.get("pdf:Producer"), info.get("/Producer"))
        for key, prop in (("/Title", "dc:title"), ("/Author", "dc:creator"),
                          ("/Subject", "dc:description"), ("/Keywords", "pdf:Keywords"),
                          ("/Creator", "xmp:CreatorTool")):
            self.assertEqual(props.get(prop), info.get(key), prop)
        for key, prop in (("/CreationDate", "xmp:CreateDate"), ("/ModDate", "xmp:ModifyDate")):
            if key in info:
                self.assertEqual(instant(props[prop]), instant(info[key]), prop)
            else:
                self.assertNotIn(prop, props)

    def test_pdfa_file_claims_only_where_every_input_does(self):
        src = self.corpus(PDFA, "a.pdf")
        plain = self.write("plain.pdf", document())
        for n, (inputs, claim) in enumerate((
                ([src], ("1", "B")),
                ([src, src], ("1", "B")),
                ([src, plain], None),
                ([plain, src], None))):
            with self.subTest(inputs=inputs):
                out = self.merged(*inputs, "out%d.pdf" % n)
                raw, props = xmp(out)
                self.assertIsNotNone(raw)
                got = (props.get("pdfaid:part"), props.get("pdfaid:conformance"))
                self.assertEqual(got, claim or (None, None))
                self.assertAgreesWithInfo(out, props)
                # What the packet says beyond the information stays.
                self.assertEqual(props.get("xmpMM:DocumentID"),
                                 "uuid:0769d4a7-19da-11f9-0000-bf3c7a9a2f73")
                self.assertTrue(raw.startswith(b"<?xpacket begin="), raw[:40])
                self.assertTrue(raw.rstrip().endswith(b"<?xpacket end='w'?>"), raw[-40:])
                raw.decode("utf-8")

    def test_packet_agrees_with_every_way_of_making_the_information(self):
        a = self.write("a.pdf", with_packet(
            {"pdf:Producer": "Maker", "dc:format": "application/pdf",
             "xmp:ModifyDate": "2001-01-01T00:00:00Z", "pdfuaid:part": "1"},
            Title="\xfe\xff\x00C\x00a\x00f\x00\xe9", Producer="Maker",
            CreationDate="D:20240205090307+01'00'"))
        b = self.write("b.pdf", with_packet({"pdfuaid:part": "1"}))
        c = self.write("c.pdf", with_packet({"pdfuaid:part": "2"}))
        for n, (args, expect) in enumerate((
                ([a, b], {"dc:title": "Caf\xe9", "pdf:Producer": "Maker / " + PRODUCER,
                          "pdfuaid:part": "1", "dc:format": "application/pdf"}),
                ([a, c], {"pdfuaid:part": None}),
                (["-c", "Annual <report> & more", "-sbj", "Figures", a],
                 {"dc:title": "Annual <report> & more", "dc:description": "Figures",
                  "pdf:Producer": PRODUCER}),
                # The packet is the first input's, b's, which had no format.
                (["-t", "Copied", b, a], {"dc:title": "Copied", "pdf:Producer": "Maker",
                                          "dc:format": None}))):
            with self.subTest(args=args):
                out = self.merged(*args, "out%d.pdf" % n)
                raw, props = xmp(out)
                for prop, value in expect.items():
                    self.assertEqual(props.get(prop), value, prop)
                self.assertAgreesWithInfo(out, props)
                latest = props.get("xmp:ModifyDate", props.get("xmp:CreateDate"))
                self.assertEqual(props.get("xmp:MetadataDate"), latest)
        # The program's own creation date and the packet's name one instant.
        _, props = xmp(self.path("out2.pdf"))
        self.assertEqual(instant(props["xmp:CreateDate"]),
                         instant(_reader(self.path("out2.pdf")).metadata["/CreationDate"]))

    def test_no_packet_without_one_in_the_inputs(self):
        a = self.write("a.pdf", document(info={"Title": "T"}))
        out = self.merged("-c", "Title", a, a, "out.pdf")
        self.assertEqual(xmp(out), (None, None))

    def test_packet_of_an_encrypted_output_decrypts_as_written(self):
        # The encryption dictionary leaves /EncryptMetadata at its default, so
        # a reader decrypts the packet: it must have been encrypted.
        a = self.write("a.pdf", with_packet({"pdfuaid:part": "1"}, Title="T"))
        plain = xmp(self.merged(a, "plain.pdf"))
        for n, options in enumerate((["--encrypt"], ["--encrypt", "--compact"])):
            with self.subTest(options=options):
                name = "enc%d.pdf" % n
                self.assertRun(self.merge("-o", *options, "--owner-password=owner", a, name), 0)
                self.assertValidPdf(name, shape=False)
                out = self.path(name)
                self.assertNotIn(b"<?xpacket", out.read_bytes())
                self.assertEqual(xmp(out), plain)


if __name__ == "__main__":
    sys.exit(env.main())
