// Documents whose cross-references are streams and whose objects sit in
// object streams, written byte by byte and read through PdfFile.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdf/read/object_decryptor.h"
#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_stream.h"
#include "unit/read/xref_fixtures.h"

namespace {

// Objects 1 (catalog), 2 (pages) and 3 (page) in the file.
void AddPageTree(PdfBuilder& pdf) {
  // The catalog names object 2 as the root of the page tree and object 2 names object 3 as its one
  // kid, so these three are enough for a document to open while the objects under test are added
  // around them.
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
}

// Rows for objects 0 to last: in the file when the text has the object,
// else free unless inStream lists it as {stream, index}.
std::string RowsFor(const PdfBuilder& pdf, int last,
                    const std::map<int, std::pair<int, int>>& inStream, int firstNumber = 0) {
  XrefRows rows;
  for (int n = firstNumber; n <= last; ++n) {
    // The map is asked first, so a number listed there is written as a member even when the text
    // also holds that object. Offsets are those known at the time of the call, so an object has to
    // be added before its rows are made; one added later gets a free row.
    if (auto s = inStream.find(n); s != inStream.end())
      rows.InStream(s->second.first, s->second.second);
    else if (auto f = pdf.offsets().find(n); f != pdf.offsets().end())
      rows.InFile(f->second);
    else
      rows.Free();
  }
  return rows.data;
}

// A cross-reference stream object; its own row is left free.
int64_t AddXref(PdfBuilder& pdf, int number, int size, const std::string& rows,
                const std::string& extra = "") {
  // With /W [1 4 2] a row takes seven bytes: one for the type, four for the offset or the stream
  // number, two for the generation or the index. Rows count from object 0 unless extra brings an
  // /Index, which must then match the rows given.
  pdf.Stream(number,
             "/Type /XRef /Size " + std::to_string(size) +
                 " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode " + extra,
             Deflate(rows));
  return pdf.Offset(number);
}

// Fixture that turns a builder's text into an open document. A test adds its objects, then the
// cross-reference stream, and hands Open the offset that startxref is to name.
class XrefFile : public ::testing::Test {
 protected:
  // Writes the text and opens it; the test fails when it does not open.
  void Open(PdfBuilder& pdf, int64_t startxref) {
    pdf.StartXref(startxref);
    std::string path = m_dir.Write("doc.pdf", pdf.text());
    ASSERT_TRUE(doc.Open(path.c_str())) << "lastError " << doc.lastError.Code();
    ASSERT_NE(doc.xref.stream, nullptr);
  }
  // The tests rely on three results: 1 for an object read at its own offset in the file, 2 for a
  // member of an object stream, 0 for an object that cannot be read.
  int ReadInto(PdfObject& holder, int number) { return holder.Read(&doc, number); }

  // Declared before doc, so that doc is destroyed first and the directory its file lies in goes
  // last.
  TempDir m_dir;
  PdfFile doc;
};

// Reads two members by number through a reused holder and through ReadObject, then looks at the
// object stream they came from.
TEST_F(XrefFile, MembersOfAnObjectStreamRead) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  // The table "12 0 13 11 " is 11 bytes long, hence /First 11, and its offsets count from there.
  // Member 13 is at 11 because "<< /A 1 >>" takes ten bytes and a space follows it.
  pdf.Stream(5, "/Type /ObjStm /N 2 /First 11 /Filter /FlateDecode",
             Deflate("12 0 13 11 << /A 1 >> [1 2]"));
  std::string rows = RowsFor(pdf, 13, {{12, {5, 0}}, {13, {5, 1}}});
  Open(pdf, AddXref(pdf, 6, 14, rows));

  PdfObject holder(&doc);
  ASSERT_EQ(ReadInto(holder, 12), 2);
  EXPECT_EQ(holder.objNum, 12);
  ASSERT_NE(holder.value, nullptr);
  ASSERT_TRUE(holder.value->IsDictionary());
  EXPECT_EQ(holder.value->Get("/A")->AsInt(), 1);
  EXPECT_EQ(holder.typeCode, kKindOther);

  // The holder still has member 12 in it, so this read must replace both the number and the value.
  ASSERT_EQ(ReadInto(holder, 13), 2);
  EXPECT_EQ(holder.objNum, 13);
  ASSERT_TRUE(holder.value->IsArray());
  EXPECT_EQ(holder.value->ElementCount(), 2);

  std::unique_ptr<PdfObject> read = doc.ReadObject(13);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->objNum, 13);
  EXPECT_TRUE(read->value->IsArray());

  // The object stream itself is an ordinary file object, decoded in place.
  ObjectStream* stream = doc.xref.stream->ObjectStreamFor(12);
  // Once decoded, the stream's dictionary describes the inflated data: /Filter is gone and /Length
  // is 27, which is 11 bytes of table, 10 for the dictionary, a space and 5 for the array.
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->count(), 2);
  EXPECT_EQ(stream->first(), 11);
  EXPECT_EQ(stream->MemberNumber(1), 13);
  EXPECT_EQ(stream->value->Get(kFilter), nullptr);
  EXPECT_EQ(stream->value->Get(kLength)->AsInt(), 27);
}

// Opening itself has to go through the object stream here, because the catalog is a member of
// stream 4. Object 2 stays in the file. In the table "1 0 3 34 " the page is at 34, after the 33
// bytes of the catalog and a space.
TEST_F(XrefFile, CatalogAndPageInsideAnObjectStream) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  std::string members = "<< /Type /Catalog /Pages 2 0 R >> << /Type /Page /Parent 2 0 R >>";
  std::string header = "1 0 3 34 ";
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Stream(4,
             "/Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Filter /FlateDecode",
             Deflate(header + members));
  Open(pdf, AddXref(pdf, 5, 6, RowsFor(pdf, 5, {{1, {4, 0}}, {3, {4, 1}}})));

  EXPECT_EQ(doc.rootNum, 1);
  EXPECT_EQ(doc.pagesRootNum, 2);
  PdfObject page(&doc);
  ASSERT_EQ(ReadInto(page, 3), 2);
  EXPECT_EQ(page.typeCode, kKindPage);
}

// A lookup that the newest stream can answer must leave /Prev unread; the first one it cannot
// answer merges the older stream, once. pendingPrev holds the offset still to be followed and is 0
// when none is left.
TEST_F(XrefFile, OlderStreamIsMergedOnFirstMissOnly) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  pdf.Object(4, "<< /Old 4 >>");
  // These rows are made before the update is written, so they hold the first offsets of objects 1
  // to 3. The row of object 7, this stream itself, is free.
  int64_t older = AddXref(pdf, 7, 8, RowsFor(pdf, 7, {}));
  // The update replaces the catalog, the page tree and object 3 and adds
  // object 8.
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Updated true >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /New true >>");
  pdf.Object(8, "<< /Added 8 >>");
  // The rows must follow the subsections of /Index [1 3 8 1]: one row for object 1, two for 2 and
  // 3, one for 8. Objects 4 to 7 are thereby not mentioned at all, which makes object 4 a miss.
  std::string rows = RowsFor(pdf, 1, {}, 1) + RowsFor(pdf, 3, {}, 2) + RowsFor(pdf, 8, {}, 8);
  Open(pdf, AddXref(pdf, 9, 10, rows, "/Index [1 3 8 1] /Prev " + std::to_string(older)));

  XrefStream& xref = *doc.xref.stream;
  // The catalog and the root of the page tree, which opening reads, were in
  // the newest stream.
  EXPECT_EQ(xref.pendingPrev(), older);
  PdfObject holder(&doc);
  ASSERT_EQ(ReadInto(holder, 8), 1);
  EXPECT_EQ(xref.pendingPrev(), older);

  ASSERT_EQ(ReadInto(holder, 4), 1);  // only the older stream lists it
  EXPECT_EQ(holder.value->Get("/Old")->AsInt(), 4);
  EXPECT_EQ(xref.pendingPrev(), 0);
  // Kept to show that the reads below, including the failed one of object 6, do not merge the
  // older stream again.
  int merged = xref.entryCount();

  ASSERT_EQ(ReadInto(holder, 3), 1);
  EXPECT_NE(holder.value->Get("/New"), nullptr);  // the newer entry wins
  ASSERT_EQ(ReadInto(holder, 2), 1);
  EXPECT_EQ(ReadInto(holder, 6), 0);  // free everywhere
  EXPECT_EQ(xref.entryCount(), merged);
}

// Following /Prev must end when two streams name each other, and objects listed in either must
// still be found.
TEST_F(XrefFile, PrevChainThatLoopsEnds) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  pdf.Object(4, "<< /InA true >>");
  pdf.Object(5, "<< /InB true >>");
  // A (object 7) lists 1 to 4 and names B as older; B (object 8) lists 5
  // and names A again. B's offset is fixed by padding A's /Prev.
  int64_t aAt = pdf.End();
  std::string aRows = RowsFor(pdf, 4, {});
  std::string placeholder = "/Prev 0000000000";
  AddXref(pdf, 7, 9, aRows, placeholder);
  // B can be written with its final /Prev at once, since aAt was taken just before A was added and
  // is where A starts.
  int64_t bAt =
      AddXref(pdf, 8, 9, RowsFor(pdf, 5, {}, 5), "/Index [5 1] /Prev " + std::to_string(aAt));
  std::string bText = std::to_string(bAt);
  size_t slot = pdf.text().find(placeholder);
  // Skips the six characters of "/Prev " and overwrites the ten zeros with ten digits, for example
  // 0000000700 for offset 700. The width must stay the same, or B would move away from the offset
  // just written.
  pdf.text().replace(slot + 6, 10, std::string(10 - bText.size(), '0') + bText);
  Open(pdf, aAt);

  PdfObject holder(&doc);
  ASSERT_EQ(ReadInto(holder, 5), 1);
  // Object 5 is listed in B alone, so reading it takes the step from A to B. Object 6 is in
  // neither, so looking for it runs into the loop and must come back with 0.
  EXPECT_NE(holder.value->Get("/InB"), nullptr);
  EXPECT_EQ(ReadInto(holder, 6), 0);
  ASSERT_EQ(ReadInto(holder, 4), 1);
}

TEST_F(XrefFile, PrevPointingAtItselfEnds) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  int64_t at = pdf.End();
  std::string prev = "/Prev " + std::to_string(at + 0);
  // The offset text has the same length whatever its value, so the object
  // still starts at `at`.
  Open(pdf, AddXref(pdf, 4, 5, RowsFor(pdf, 3, {}), prev));
  PdfObject holder(&doc);
  // The stream has rows for 0 to 3, so object 4 is a miss that sends the lookup to /Prev, which is
  // the same stream again. Afterwards nothing may be left pending.
  EXPECT_EQ(ReadInto(holder, 4), 0);
  EXPECT_EQ(doc.xref.stream->pendingPrev(), 0);
  EXPECT_EQ(ReadInto(holder, 3), 1);
}

// A hybrid file: startxref names a classic table, whose trailer points to a cross-reference stream
// through /XRefStm. Members 12 and 13 are listed in that stream alone, while objects such as 3 are
// in the table as well.
TEST_F(XrefFile, ClassicTableWithXRefStmReachesObjectStreams) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  pdf.Stream(5, "/Type /ObjStm /N 2 /First 11 /Filter /FlateDecode",
             Deflate("12 0 13 11 << /A 1 >> [1 2]"));
  int64_t stm = AddXref(pdf, 6, 14, RowsFor(pdf, 13, {{12, {5, 0}}, {13, {5, 1}}}));
  int64_t table = pdf.End();
  pdf.text() += "xref\n0 7\n0000000000 65535 f\r\n";
  for (int n = 1; n <= 6; ++n) {
    // No object 4 was written, but its row cannot be left out: a table row belongs to a number by
    // its position, so 5 and 6 would be taken for 4 and 5.
    if (n == 4) {
      pdf.text() += "0000000000 00000 f\r\n";
      continue;
    }
    char line[32];
    std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", static_cast<long long>(pdf.Offset(n)));
    pdf.text() += line;
  }
  pdf.text() += "trailer\n<< /Size 14 /Root 1 0 R /XRefStm " + std::to_string(stm) + " >>\n";
  pdf.StartXref(table);
  std::string path = m_dir.Write("hybrid.pdf", pdf.text());
  ASSERT_TRUE(doc.Open(path.c_str())) << doc.lastError.Code();
  ASSERT_NE(doc.xref.stream, nullptr);
  PdfObject holder(&doc);
  ASSERT_EQ(ReadInto(holder, 13), 2);
  EXPECT_TRUE(holder.value->IsArray());
  EXPECT_EQ(ReadInto(holder, 3), 1);
}

// One way to spoil object stream 5. The dict text is put after /Type /ObjStm and data is stored as
// given, without compression; name becomes part of the test's name, so it may hold letters and
// digits only.
struct BadObjectStream {
  const char* name;
  std::string dict;
  std::string data;
};

class XrefBadObjectStream : public XrefFile,
                            public ::testing::WithParamInterface<BadObjectStream> {};

// The page tree is sound and the rows for 12 and 13 are valid, so the document opens and the
// failure has to come from the object stream when a member is asked for.
TEST_P(XrefBadObjectStream, MemberReadFailsCleanly) {
  const BadObjectStream& c = GetParam();
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  pdf.Stream(5, "/Type /ObjStm " + c.dict, c.data);
  Open(pdf, AddXref(pdf, 6, 14, RowsFor(pdf, 13, {{12, {5, 0}}, {13, {5, 1}}})));
  // Set up after Open, so the limit of 1 MiB at the end concerns the reads alone. It would catch a
  // buffer sized from /N or /First instead of from the data present.
  AllocationProbe probe;
  PdfObject holder(&doc);
  EXPECT_EQ(ReadInto(holder, 12), 0);
  EXPECT_EQ(holder.value, nullptr);
  EXPECT_EQ(doc.ReadObject(12), nullptr);
  EXPECT_LT(probe.largest(), 1u << 20);
}

// Read with /N 2 and /First 11 these bytes are a valid stream, so a case that uses them fails
// because of its dictionary alone.
const std::string kMembers = "12 0 13 11 << /A 1 >> [1 2]";

INSTANTIATE_TEST_SUITE_P(
    Cases, XrefBadObjectStream,
    ::testing::Values(
        BadObjectStream{"NegativeFirst", "/N 2 /First -5", kMembers},
        BadObjectStream{"FirstBeyondData", "/N 2 /First 500", kMembers},
        BadObjectStream{"NoN", "/First 11", kMembers},
        BadObjectStream{"MemberOffsetBeyondData", "/N 2 /First 11", "12 900 13 0 << /A 1 >> [1 2]"},
        BadObjectStream{"NegativeMemberOffset", "/N 2 /First 11", "12 -9 13 0 << /A 1 >> [1 2]"},
        BadObjectStream{"MemberIsNoValue", "/N 2 /First 9", "12 0 13 1 ) ]"},
        BadObjectStream{"TableCutShort", "/N 2 /First 0", "12"},
        BadObjectStream{"UnknownFilter", "/N 2 /First 11 /Filter /Bogus", kMembers},
        BadObjectStream{"HugeCountOnEmptyData", "/N 100000000 /First 0", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// The data holds a single pair, "12 0 ", in the five bytes before /First. The member count must
// come from that and not from /N: index 0 reads, while index 1 does not exist although a row
// points to it.
TEST_F(XrefFile, HugeCountOnlyKeepsMembersTheDataHolds) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  pdf.Stream(5, "/Type /ObjStm /N 100000000 /First 5", "12 0 << /A 1 >>");
  Open(pdf, AddXref(pdf, 6, 14, RowsFor(pdf, 13, {{12, {5, 0}}, {13, {5, 1}}})));
  AllocationProbe probe;
  PdfObject holder(&doc);
  ASSERT_EQ(ReadInto(holder, 12), 2);
  EXPECT_EQ(holder.value->Get("/A")->AsInt(), 1);
  EXPECT_EQ(ReadInto(holder, 13), 0);
  EXPECT_EQ(doc.xref.stream->ObjectStreamFor(12)->memberCount(), 1);
  EXPECT_LT(probe.largest(), 1u << 20);
}

TEST_F(XrefFile, ObjectStreamsNeverNest) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  // Stream 5 claims to lie in stream 6 and stream 6 in stream 5.
  Open(pdf, AddXref(pdf, 7, 14, RowsFor(pdf, 13, {{5, {6, 0}}, {6, {5, 0}}, {12, {5, 1}}})));
  // Neither stream is in the file. Loading 5 for member 12 would ask for 6, which would ask for 5
  // again; the read has to give up instead of recursing.
  PdfObject holder(&doc);
  EXPECT_EQ(ReadInto(holder, 12), 0);
  EXPECT_EQ(ReadInto(holder, 5), 0);
}

// Decrypts the stream data of the object streams 20 to 29 (XOR with 0x5a)
// and counts how often each is handed over.
class CountingDecryptor : public ObjectDecryptor {
 public:
  // Keeps a reference, because the document owns the decryptor while the fixture reads the counts.
  // The map must exist for as long as objects are decrypted.
  explicit CountingDecryptor(std::map<int, int>& calls) : m_calls(calls) {}
  void DecryptObject(PdfObject& holder) override {
    // Counted before the range check, so that a member such as 33 handed over by mistake would
    // show up too.
    ++m_calls[holder.objNum];
    if (holder.objNum < 20 || holder.objNum > 29 || !holder.value || !holder.value->ownedStream())
      return;
    DynString& data = *holder.value->ownedStream();
    for (int i = 0; i < data.length(); ++i) data.data()[i] = static_cast<char>(data[i] ^ 0x5a);
  }

 private:
  std::map<int, int>& m_calls;
};

// XOR with the same byte undoes itself, so this both encrypts here and matches what the decryptor
// does.
std::string Xor(std::string data) {
  for (char& c : data) c = static_cast<char>(c ^ 0x5a);
  return data;
}

// Ten encrypted object streams, one more than the cache may hold for the eviction test to work,
// with a count of how often each is decrypted. A count above 1 means that a stream had to be
// loaded again.
class XrefStreamCache : public XrefFile {
 protected:
  // Streams 20 to 29 each hold one member 30 + i, encrypted.
  void SetUp() override {
    PdfBuilder pdf(BinaryHeader("1.5"));
    AddPageTree(pdf);
    std::map<int, std::pair<int, int>> inStream;
    for (int i = 0; i < 10; ++i) {
      std::string member = "<< /I " + std::to_string(i) + " >>";
      std::string header = std::to_string(30 + i) + " 0 ";
      // Compressed first and encrypted afterwards, so the reader has to decrypt before it
      // inflates. The table is always five bytes, such as "30 0 ", and the single member starts at
      // 0.
      pdf.Stream(
          20 + i,
          "/Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Filter /FlateDecode",
          Xor(Deflate(header + member)));
      inStream[30 + i] = {20 + i, 0};
    }
    Open(pdf, AddXref(pdf, 40, 41, RowsFor(pdf, 39, inStream), "/Encrypt 99 0 R"));
    // Put in place after Open, so that the counts start with the reads the tests make. The
    // cross-reference stream itself was written without the XOR.
    doc.reader.decryptor = std::make_unique<CountingDecryptor>(calls);
  }
  // A new holder for each call, so a value left from an earlier read cannot be taken for the
  // result. The members hold 0 to 9, which leaves -1 free to mean failure.
  int ReadMember(int i) {
    PdfObject holder(&doc);
    if (ReadInto(holder, 30 + i) != 2 || !holder.value) return -1;
    PdfValue* v = holder.value->Get("/I");
    return v ? v->AsInt() : -1;
  }

  std::map<int, int> calls;
};

TEST_F(XrefStreamCache, StreamIsDecryptedBeforeDecodingAndMembersAreNotDecryptedAgain) {
  ASSERT_TRUE(doc.Encrypted());
  EXPECT_EQ(ReadMember(3), 3);
  EXPECT_EQ(calls[23], 1);
  // The member came out of data already decrypted; a second pass over it would be wrong. Asking
  // the map for a missing key gives 0.
  EXPECT_EQ(calls[33], 0);
}

// Going back and forth between two streams must find both in the cache: ten reads, but one
// decryption for each stream.
TEST_F(XrefStreamCache, AlternatingStreamsAreDecodedOnce) {
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(ReadMember(0), 0);
    EXPECT_EQ(ReadMember(1), 1);
  }
  EXPECT_EQ(calls[20], 1);
  EXPECT_EQ(calls[21], 1);
}

TEST_F(XrefStreamCache, LeastRecentlyUsedStreamIsDropped) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ReadMember(i), i);
  EXPECT_EQ(doc.xref.stream->cachedStreamCount(), XrefStream::kCachedStreams);
  // Streams 29 and 22 must still be cached after the ten reads, and 20 must not. That holds for a
  // capacity of eight, which keeps 22 to 29, or of nine, which keeps 21 to 29.
  EXPECT_EQ(ReadMember(9), 9);
  EXPECT_EQ(ReadMember(2), 2);
  EXPECT_EQ(calls[29], 1);
  EXPECT_EQ(calls[22], 1);
  EXPECT_EQ(ReadMember(0), 0);  // evicted by the ten reads
  EXPECT_EQ(calls[20], 2);
}

// Parsing one member resolves "N 0 R 0 R" runs whose targets lie in nine
// other object streams; the stream being parsed must survive the cache
// turning over underneath it.
TEST_F(XrefFile, StreamBeingParsedSurvivesNestedLoads) {
  PdfBuilder pdf(BinaryHeader("1.5"));
  AddPageTree(pdf);
  std::map<int, std::pair<int, int>> inStream;
  std::string dict = "<<";
  for (int i = 1; i <= 9; ++i)
    dict += " /K" + std::to_string(i) + " " + std::to_string(40 + i) + " 0 R 0 R";
  // The entry behind the nine runs shows that parsing went on to the end of the member's text
  // after the last nested load.
  dict += " /End true >>";
  pdf.Stream(20, "/Type /ObjStm /N 1 /First 5", "40 0 " + dict);
  inStream[40] = {20, 0};
  // Members 41 to 49 are the plain integers 101 to 109, each in a stream of its own, so one parse
  // touches ten streams.
  for (int i = 1; i <= 9; ++i) {
    std::string header = std::to_string(40 + i) + " 0 ";
    pdf.Stream(20 + i, "/Type /ObjStm /N 1 /First " + std::to_string(header.size()),
               header + std::to_string(100 + i));
    inStream[40 + i] = {20 + i, 0};
  }
  Open(pdf, AddXref(pdf, 50, 51, RowsFor(pdf, 49, inStream)));
  PdfObject holder(&doc);
  ASSERT_EQ(ReadInto(holder, 40), 2);
  ASSERT_TRUE(holder.value->IsDictionary());
  EXPECT_NE(holder.value->Get("/End"), nullptr);
  PdfValue* k9 = holder.value->Get("/K9");
  ASSERT_NE(k9, nullptr);
  EXPECT_EQ(k9->kind, ValueKind::Reference);
  // "49 0 R 0 R" becomes a reference to the number that object 49 holds, 109. No object 109 is
  // needed, as it is not read.
  EXPECT_EQ(k9->number, 109);
}

}  // namespace
