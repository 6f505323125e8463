#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "unit/syntax/syntax_fakes.h"

namespace {

// The source and parser are static so that the pointer stored in out stays usable after the
// return. The next call replaces both, so a caller must finish with that pointer first.
std::unique_ptr<PdfValue> ParseText(const std::string& text, PdfParser** out = nullptr) {
  static std::unique_ptr<MemorySource> source;
  static std::unique_ptr<PdfParser> parser;
  source = std::make_unique<MemorySource>(text.data(), static_cast<int64_t>(text.size()));
  parser = std::make_unique<PdfParser>(source.get(), ' ', nullptr);
  if (out) *out = parser.get();
  return parser->ParseNext();
}

std::vector<ValueKind> ElementKinds(const PdfValue& array) {
  std::vector<ValueKind> kinds;
  for (PdfValue* p = array.FirstElement(); p; p = p->NextSibling()) kinds.push_back(p->kind);
  return kinds;
}

// The repeating alphabet makes lost or shifted bytes show up in a comparison. A shorter result is
// a prefix of a longer one, so Bytes(20) is also the expected start of Bytes(100).
std::string Bytes(int n) {
  std::string data;
  for (int i = 0; i < n; ++i) data.push_back(static_cast<char>('A' + i % 26));
  return data;
}

// The length is text, so a test can pass a number, a reference such as "8 0 R" or a value too big
// for an integer. A CR LF always follows the data, so a search for "endstream" that keeps the line
// end finds 7 bytes for "hello".
std::string StreamObject(int number, const std::string& length, const std::string& data,
                         const std::string& afterStream = "\r\n") {
  return std::to_string(number) + " 0 obj\r\n<< /Length " + length + " >>\r\nstream" + afterStream +
         data + "\r\nendstream\r\nendobj\r\n";
}

TEST(Parser, ScalarsKeepTheirText) {
  auto v = ParseText("[1 -2 3.5 /Name#20x (str) <4142> true 12 0 R 99999999999]");
  ASSERT_EQ(v->kind, ValueKind::Array);
  // An array's number holds its count of elements; "12 0 R" counts as one.
  EXPECT_EQ(v->number, 9);
  EXPECT_EQ(ElementKinds(*v),
            (std::vector<ValueKind>{ValueKind::Integer, ValueKind::Integer, ValueKind::Atom,
                                    ValueKind::Atom, ValueKind::String, ValueKind::String,
                                    ValueKind::Atom, ValueKind::Reference, ValueKind::Atom}));
  EXPECT_EQ(v->ElementAt(0)->number, 1);
  EXPECT_EQ(v->ElementAt(1)->number, -2);
  EXPECT_EQ(v->ElementAt(2)->text, "3.5");
  EXPECT_EQ(v->ElementAt(3)->text, "/Name#20x");
  EXPECT_EQ(v->ElementAt(4)->text, "(str)");
  EXPECT_EQ(v->ElementAt(5)->text, "<4142>");
  EXPECT_EQ(v->ElementAt(7)->number, 12);
  EXPECT_EQ(v->ElementAt(8)->text, "99999999999");
  // 99999999999 needs more than 32 bits, so it stays an Atom with its text intact and a marker in
  // place of a number.
  EXPECT_EQ(v->ElementAt(8)->number, PdfValue::kOutOfRange);
}

TEST(Parser, ReferenceWithParseNext) {
  auto v = ParseText("12 0 R");
  EXPECT_EQ(v->kind, ValueKind::Reference);
  EXPECT_EQ(v->number, 12);
}

TEST(Parser, DictionaryEntriesAndTypeName) {
  PdfParser* parser = nullptr;
  auto v = ParseText("<< /Type /Page /Kids [3 0 R] /Sub << /A 1 >> /Empty >>", &parser);
  ASSERT_TRUE(v->IsDictionary());
  // Only the outer keys count; /A belongs to the nested dictionary.
  EXPECT_EQ(v->dict->entryCount(), 4);
  EXPECT_EQ(v->Get(kType)->text, "/Page");
  EXPECT_EQ(v->Get(kKids)->ElementAt(0)->number, 3);
  EXPECT_EQ(v->Get("/Sub")->Get("/A")->number, 1);
  // A key directly followed by the dictionary's end keeps a None value.
  ASSERT_NE(v->Get("/Empty"), nullptr);
  EXPECT_EQ(v->Get("/Empty")->kind, ValueKind::None);
  // The parser itself records the /Type name, separately from the dictionary entry.
  EXPECT_STREQ(parser->typeName, "/Page");
}

TEST(Parser, TypeNameKeepsTwentyFourCharacters) {
  PdfParser* parser = nullptr;
  ParseText("<< /Type /ABCDEFGHIJKLMNOPQRSTUVWXYZ >>", &parser);
  // The slash counts towards the limit: it and the letters A to W make 24 characters, and X, Y and
  // Z are dropped.
  EXPECT_STREQ(parser->typeName, "/ABCDEFGHIJKLMNOPQRSTUVW");
}

// The 5 stands where a key belongs and ends the dictionary at once, so the valid pair /A 1 behind
// it is not stored either.
TEST(Parser, KeyExpectedEndsTheDictionary) {
  DiagCapture capture;
  auto v = ParseText("<< 5 /A 1 >>");
  ASSERT_TRUE(v->IsDictionary());
  EXPECT_EQ(v->dict->entryCount(), 0);
  EXPECT_EQ(capture.text(), "error parsing dictionary, key expected (5)\n");
}

// Without a closing parenthesis the string runs to the end of the input and takes the "]" with it.
// The array keeps its first two elements and gets a None in place of the string.
TEST(Parser, UnterminatedStringInArray) {
  DiagCapture capture;
  auto v = ParseText("[1 2 (x]");
  ASSERT_EQ(v->kind, ValueKind::Array);
  EXPECT_EQ(ElementKinds(*v),
            (std::vector<ValueKind>{ValueKind::Integer, ValueKind::Integer, ValueKind::None}));
  EXPECT_EQ(capture.text(), "unexpected value 13 (x]\n");
}

TEST(Parser, UnexpectedTokensBecomeNone) {
  DiagCapture capture;
  auto v = ParseText("[1 >> 2]");
  // The stray ">>" takes up an element as None and the array goes on, so the 2 is still read.
  EXPECT_EQ(ElementKinds(*v),
            (std::vector<ValueKind>{ValueKind::Integer, ValueKind::None, ValueKind::Integer}));
  EXPECT_EQ(capture.text(), "unexpected value 10 >>\n");
  // Even an empty input yields a value object of kind None, not a null pointer.
  EXPECT_EQ(ParseText("")->kind, ValueKind::None);
  EXPECT_EQ(ParseText("}")->kind, ValueKind::None);
}

TEST(Parser, LengthTwiceUsesTheSecond) {
  FakeDocument doc("7 0 obj\r\n<< /Length 3 /Length 5 >>\r\nstream\r\nhello\r\nendstream\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 7);
  EXPECT_EQ(doc.Data(), "hello");
  // The second /Length replaces the first instead of standing beside it; with the first one the
  // data would have been "hel".
  EXPECT_EQ(doc.root()->dict->entryCount(), 1);
  EXPECT_TRUE(capture.Contains("OnName: /Length encountered more than once\n"));
}

TEST(Parser, LengthMustBeNumberOrReference) {
  FakeDocument doc("7 0 obj << /Length /Five >> stream\r\nhello\r\nendstream\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 7);
  EXPECT_TRUE(capture.Contains("/Length: number or reference expected\n"));
  // A name counts as length 0, which the dictionary then states.
  EXPECT_EQ(doc.Data(), "");
  EXPECT_EQ(doc.root()->Get(kLength)->kind, ValueKind::Integer);
  EXPECT_EQ(doc.root()->Get(kLength)->number, 0);
}

TEST(Parser, ObjectHeaderAndGeneration) {
  FakeDocument doc("12 3 obj\r\n[1 2]\r\nendobj\r\n");
  EXPECT_EQ(doc.Parse(), 12);
  EXPECT_EQ(doc.parser->generation, 3);
  EXPECT_EQ(doc.root()->kind, ValueKind::Array);
  // TakeRoot hands the tree to the caller and leaves root null. The 2 is the array's element
  // count.
  EXPECT_EQ(doc.parser->TakeRoot()->number, 2);
  EXPECT_EQ(doc.parser->root, nullptr);
  EXPECT_EQ(doc.parser->m_lengthVal, nullptr);
}

// Without a header the value is still parsed. Parse returns 0 when there is no leading number, but
// a lone 7 is returned as the object number although "0 obj" does not follow.
TEST(Parser, ObjectWithoutHeader) {
  FakeDocument doc("<< /A 1 >>");
  EXPECT_EQ(doc.Parse(), 0);
  EXPECT_TRUE(doc.root()->IsDictionary());
  FakeDocument bare("7 xyz");
  EXPECT_EQ(bare.Parse(), 7);
  EXPECT_EQ(bare.root()->text, "xyz");
}

TEST(Parser, ZRParseInputThisNumber) {
  std::string text = "/Name";
  MemorySource source(text.data(), static_cast<int64_t>(text.size()));
  PdfParser parser(&source, ' ', nullptr);
  // The conversion works on the current token, so one has to be read first.
  parser.NextToken();
  DiagCapture capture;
  EXPECT_EQ(parser.ZRParseInputThisNumber(), -1);
  EXPECT_EQ(capture.text(), "ZRParseInputThisNumber: cannot convert /Name\n");
}

// Direct lengths: exact, too small, far too small, too large.
struct StreamCase {
  // Becomes part of the generated test's name, so it must be unique and made of letters, digits or
  // underscores only.
  const char* name;
  std::string file;
  std::string data;
  // The number /Length must hold after the parse, whether the declared one stood or was corrected.
  int lengthAfter;
};

class StreamData : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamData, FindsTheData) {
  const StreamCase& c = GetParam();
  // The first size delivers the whole file in one read; 1 and 13 force refills in the middle of
  // the data and of "endstream", which must not change the result.
  for (int chunk : {1 << 30, 1, 13}) {
    FakeDocument doc(c.file, chunk);
    EXPECT_EQ(doc.Parse(), 7) << "chunk " << chunk;
    EXPECT_EQ(doc.Data(), c.data) << "chunk " << chunk;
    EXPECT_EQ(doc.root()->streamLength, static_cast<int>(c.data.size()));
    PdfValue* length = doc.root()->Get(kLength);
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->kind, ValueKind::Integer);
    EXPECT_EQ(length->number, c.lengthAfter);
  }
  // Data left in the source instead of copied, where that is allowed, must
  // be the same data with the same /Length; only a correct declared length
  // with "endstream" in view is left there.
  FakeDocument doc(c.file);
  // The -1 parses from offset 0, and true lets the parser leave stream data in the source.
  EXPECT_EQ(doc.Parse(-1, true), 7);
  EXPECT_EQ(doc.Data(), c.data);
  PdfValue* length = doc.root()->Get(kLength);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->number, c.lengthAfter);
  // A null streamData means that the bytes were not copied.
  if (!doc.root()->streamData) {
    EXPECT_EQ(c.lengthAfter, static_cast<int>(c.data.size()));
  }
}

TEST(Parser, ACorrectStreamIsLeftInTheSourceWhenAllowed) {
  FakeDocument doc(StreamObject(7, "300", Bytes(300)));
  EXPECT_EQ(doc.Parse(-1, true), 7);
  EXPECT_EQ(doc.root()->streamData, nullptr);
  EXPECT_EQ(doc.Data(), Bytes(300));
  std::unique_ptr<PdfValue> copy = doc.root()->Clone();
  ASSERT_NE(copy->streamData, nullptr);  // a clone owns its bytes
  EXPECT_EQ(std::string(copy->StreamBytes(), 300), Bytes(300));
  // OwnStream gives the value its own copy of the bytes, which must read the same as before.
  doc.root()->OwnStream();
  ASSERT_NE(doc.root()->streamData, nullptr);
  EXPECT_EQ(doc.Data(), Bytes(300));
}

// Defined ahead of kStreamCases because that table uses it while being initialized. Its 2000 bytes
// are enough for a length of 1000 declared by object 7 to end inside this object's data.
const std::string kFollowing = StreamObject(8, "2000", Bytes(2000));

// Each row gives a name, the input, the expected data and the expected /Length. A corrected length
// may or may not include the line end before "endstream": 40 bytes declared as 2 become 42, 50
// declared as 10 become 50, and 50 declared as 1000 become 51, with only the CR. In
// SlightlyShortStands the declared 55 is kept, so the data covers the 50 bytes, the CR LF and the
// letters "end".
const StreamCase kStreamCases[] = {
    {"Exact", StreamObject(7, "5", "hello"), "hello", 5},
    {"LineFeedOnly", StreamObject(7, "5", "hello", "\n"), "hello", 5},
    {"LoneCarriageReturn", StreamObject(7, "5", "hello", "\r"), "hello", 5},
    {"BlanksBeforeLineEnd", StreamObject(7, "5", "hello", " \t\r\n"), "hello", 5},
    // Found length 7 (line end included) is below 3 + 5: the declared 3 wins.
    {"TinyLengthScanned", StreamObject(7, "3", "hello"), "hel", 3},
    {"TinyLengthRealData", StreamObject(7, "2", Bytes(40)), Bytes(40) + "\r\n", 42},
    {"TooSmall", StreamObject(7, "10", Bytes(50)), Bytes(50), 50},
    {"SlightlyShortStands", StreamObject(7, "55", Bytes(50)), Bytes(55).substr(0, 50) + "\r\nend",
     55},
    {"TooLargeBeforeFurtherStream", StreamObject(7, "1000", Bytes(50)) + kFollowing,
     Bytes(50) + "\r", 51},
    {"ZeroLength", StreamObject(7, "0", ""), "", 0},
    // With 13 bytes or fewer read, the declared length stands.
    {"ZeroLengthWithData", StreamObject(7, "0", Bytes(30)), "", 0},
    // A negative length is no length: found from "endstream" and corrected.
    {"NegativeLength", StreamObject(7, "-20", Bytes(30)), Bytes(30) + "\r\n", 32},
    {"MinusOneLength", StreamObject(7, "-1", Bytes(30)), Bytes(30) + "\r\n", 32},
    {"NoLineEndBeforeEndstream", "7 0 obj << /Length 5 >> stream\r\nhelloendstream\r\nendobj\r\n",
     "hello", 5},
    // Data bytes that look like the end of the data.
    {"EndstreamTextInsideData", StreamObject(7, "30", "abc endstream\r\n" + Bytes(15)),
     "abc endstream\r\n" + Bytes(15), 30},
    {"BinaryNulBytes", StreamObject(7, "20", std::string(20, '\0')), std::string(20, '\0'), 20},
    // The declared length reaches past the end of the input.
    {"HugeLengthSmallFile", StreamObject(7, "2000000000", "hello"), "hello", 5},
    {"OutOfRangeLength", StreamObject(7, "99999999999", "hello"), "hello", 5},
    {"TooLargeNoEndstream", "7 0 obj << /Length 500 >> stream\r\n" + Bytes(100), Bytes(100), 100},
    {"TinyLengthNoEndstream", "7 0 obj << /Length 2 >> stream\r\nabcdefgh", "abcdefgh", 8},
    // No "endstream" at all: the declared length stands when the data is there.
    {"MissingEndstream", "7 0 obj << /Length 20 >> stream\r\n" + Bytes(100), Bytes(20), 20},
};

INSTANTIATE_TEST_SUITE_P(Parser, StreamData, ::testing::ValuesIn(kStreamCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Parser, IndirectLengthBecomesDirect) {
  FakeDocument doc(StreamObject(7, "8 0 R", "hello") + "8 0 obj\r\n5\r\nendobj\r\n");
  EXPECT_EQ(doc.Parse(), 7);
  EXPECT_EQ(doc.Data(), "hello");
  PdfValue* length = doc.root()->Get(kLength);
  EXPECT_EQ(length->kind, ValueKind::Integer);
  EXPECT_EQ(length->number, 5);
  // The length object is read once; its value then replaces the reference in the dictionary.
  EXPECT_EQ(doc.resolves, 1);
  // The document's input position is where the parse left it.
  EXPECT_GT(doc.input.position, 0);
}

TEST(Parser, IndirectLengthThatIsNoNumber) {
  FakeDocument doc(StreamObject(7, "8 0 R", "hello") + "8 0 obj\r\n/Five\r\nendobj\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 7);
  EXPECT_EQ(capture.text(), "Length object does not contain number\n");
  // Unknown length: the data is found from "endstream", and the dictionary
  // states its length.
  EXPECT_EQ(doc.Data(), "hello\r\n");
  EXPECT_EQ(doc.root()->Get(kLength)->kind, ValueKind::Integer);
  // The 7 is "hello" plus the CR LF before "endstream".
  EXPECT_EQ(doc.root()->Get(kLength)->number, 7);
}

// Here the resolver finds no object 9 and returns null, which gives a different message from a
// length object of the wrong kind but the same recovery.
TEST(Parser, IndirectLengthObjectMissing) {
  FakeDocument doc(StreamObject(7, "9 0 R", "hello"));
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 7);
  EXPECT_EQ(capture.text(), "error reading Length object\n");
  EXPECT_EQ(doc.Data(), "hello\r\n");
  // Written back, a reference to nothing would leave the stream unframed.
  EXPECT_EQ(doc.root()->Get(kLength)->kind, ValueKind::Integer);
  EXPECT_EQ(doc.root()->Get(kLength)->number, 7);
}

// Object 8 is in the text, but with a null resolver it cannot be looked up, so the length counts
// as unknown.
TEST(Parser, IndirectLengthWithoutResolver) {
  std::string text = StreamObject(7, "8 0 R", "hello") + "8 0 obj 5 endobj\r\n";
  MemoryInput input(text);
  DocumentSource source(&input);
  PdfParser parser(&source, ' ', nullptr);
  EXPECT_EQ(parser.ParseObject(), 7);
  // No size is passed, so this comparison relies on a NUL byte after the stream data.
  EXPECT_EQ(std::string(parser.root->StreamBytes()), "hello\r\n");
  EXPECT_EQ(parser.root->Get(kLength)->kind, ValueKind::Integer);
  EXPECT_EQ(parser.root->Get(kLength)->number, 7);
}

// An image whose /Length object is missing is still an image: the data runs
// to its "endstream" however long it is, as other readers take it.
TEST(Parser, UnknownLengthRunsToEndstreamAtAnySize) {
  for (int size : {31000, 40000, 500000}) {
    SCOPED_TRACE(size);
    FakeDocument doc(StreamObject(7, "9 0 R", Bytes(size)), 1024);
    DiagCapture capture;
    EXPECT_EQ(doc.Parse(), 7);
    EXPECT_EQ(doc.Data(), Bytes(size) + "\r\n");
    EXPECT_EQ(doc.root()->Get(kLength)->number, size + 2);
  }
}

// All the scans of one input share an allowance: once it is spent, a stream
// of unknown length ends its object's read after 32,000 bytes, as before, so
// that a hostile file of many long ones stays one pass over the input.
TEST(Parser, UnknownLengthPastTheInputsAllowanceFails) {
  FakeDocument doc(StreamObject(7, "9 0 R", Bytes(40000)));
  doc.input.endstreamScans.bytesPastFree = EndstreamScans::kAllowance - 1000;
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 0);
  EXPECT_TRUE(capture.Contains("stream buffer too small (indirect length)\n"));
  FakeDocument fits(StreamObject(7, "9 0 R", Bytes(31000)));
  fits.input.endstreamScans.bytesPastFree = EndstreamScans::kAllowance;
  EXPECT_EQ(fits.Parse(), 7);
  EXPECT_EQ(fits.Data(), Bytes(31000) + "\r\n");
}

// Once a stream of unknown length was followed to the end of the input in
// vain, a later one that starts beyond it fails at once instead of reading
// the rest of the input again; one that starts before it still finds an
// "endstream" ahead of that point.
TEST(Parser, UnknownLengthWithoutEndstreamIsScannedOnce) {
  std::string text = "5 0 obj << /Length 9 0 R >> stream\r\nhello\r\nendstream\r\nendobj\r\n" +
                     std::string("7 0 obj << /Length 9 0 R >> stream\r\n") + Bytes(200000) +
                     "\r\n8 0 obj << /Length 9 0 R >> stream\r\n" + Bytes(200000);
  FakeDocument doc(text, 1024);
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(8), 0);
  int readsFirst = doc.input.reads;
  EXPECT_GT(readsFirst, 150);
  EXPECT_EQ(doc.Parse(7), 0);
  int readsSecond = doc.input.reads - readsFirst;
  // Up to where the first scan began, and no further.
  EXPECT_LT(readsSecond, readsFirst + 5);
  int before = doc.input.reads;
  EXPECT_EQ(doc.Parse(8), 0);
  EXPECT_LT(doc.input.reads - before, 3);
  EXPECT_EQ(doc.Parse(5), 5);
  EXPECT_EQ(doc.Data(), "hello\r\n");
}

// Nothing follows "endstream" here, not even a line end, and it must still be recognized.
TEST(Parser, UnknownLengthUpToEndstreamAtTheInputEnd) {
  FakeDocument doc("7 0 obj << /Length 9 0 R >> stream\r\nhello\r\nendstream");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 7);
  EXPECT_EQ(doc.Data(), "hello\r\n");
}

// With neither a length nor "endstream" nothing marks the end of the data, so the parse fails. The
// MissingEndstream case differs in having a declared length to go by.
TEST(Parser, UnknownLengthWithoutEndstreamFails) {
  FakeDocument doc("7 0 obj << /Length 9 0 R >> stream\r\n" + Bytes(100));
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 0);
}

TEST(Parser, MissingLengthFails) {
  FakeDocument doc("7 0 obj << /Filter /FlateDecode >> stream\r\nhello\r\nendstream\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 0);
  EXPECT_TRUE(capture.Contains("assertion m_lengthVal != NULL failed"));
  // An array has no place for a /Length, so a stream after it fails in the same way.
  FakeDocument array("7 0 obj [1] stream\r\nhello\r\nendstream\r\n");
  EXPECT_EQ(array.Parse(), 0);
}

// A /Length in a nested dictionary, then destroyed by a repeated key, must
// not be used for the data.
TEST(Parser, NestedLengthIsNotTheStreamLength) {
  FakeDocument doc("7 0 obj << /A << /Length 5 >> /A 3 >> stream\r\nhello\r\nendstream\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(), 0);
  EXPECT_TRUE(capture.Contains("assertion m_lengthVal != NULL failed"));
  EXPECT_EQ(doc.parser->m_lengthVal, nullptr);
}

// In "12 0 R 0 R" the inner reference stands where an object number belongs. Object 12 holds 40,
// so the entry becomes a reference to object 40. The plain reference in /Next is not looked up,
// which leaves the count of resolves at 1.
TEST(Parser, CollapsesReferenceToIndirectNumber) {
  FakeDocument doc("1 0 obj << /Parent 12 0 R 0 R /Next 3 0 R >> endobj\r\n12 0 obj 40 endobj\r\n");
  EXPECT_EQ(doc.Parse(1), 1);
  PdfValue* parent = doc.root()->Get(kParent);
  EXPECT_EQ(parent->kind, ValueKind::Reference);
  EXPECT_EQ(parent->number, 40);
  EXPECT_EQ(doc.root()->Get(kNext)->number, 3);
  EXPECT_EQ(doc.resolves, 1);
}

// Object 12 is a dictionary and gives no number, so the inner reference to 12 stays. The extra "0
// R" is still consumed; otherwise its 0 would be taken for a key and /X would be lost.
TEST(Parser, CollapseKeepsReferenceWhenTargetIsNoInteger) {
  FakeDocument doc("1 0 obj << /Parent 12 0 R 0 R /X 1 >> endobj\r\n12 0 obj << >> endobj\r\n");
  EXPECT_EQ(doc.Parse(1), 1);
  EXPECT_EQ(doc.root()->Get(kParent)->number, 12);
  EXPECT_EQ(doc.root()->Get("/X")->number, 1);
}

// Without a resolver the second "0 R" is left unread, so its 0 arrives where a key is expected and
// ends the dictionary before /X.
TEST(Parser, WithoutResolverTheCollapseIsSkipped) {
  DiagCapture capture;
  auto v = ParseText("<< /Parent 12 0 R 0 R /X 1 >>");
  EXPECT_EQ(v->Get(kParent)->number, 12);
  EXPECT_EQ(v->Get("/X"), nullptr);
  EXPECT_EQ(capture.text(), "error parsing dictionary, key expected (0)\n");
}

// Streams whose lengths refer to each other must not recurse without end.
TEST(Parser, LengthObjectsReferringToEachOther) {
  FakeDocument doc(StreamObject(5, "6 0 R", "hello") + StreamObject(6, "5 0 R", "world") +
                   "1 0 obj << /P 5 0 R 0 R /Q 6 0 R 0 R >> endobj\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(5), 5);
  EXPECT_EQ(doc.Data(), "hello\r\n");
  // Object 5 asks for object 6 to learn its length, but object 6, parsed for that purpose, does
  // not ask for object 5 in turn.
  EXPECT_EQ(doc.resolves, 1);
  EXPECT_EQ(doc.Parse(1), 1);
  // /P and /Q cost one lookup each, 1 + 2 = 3; the streams they reach start no further lookups.
  EXPECT_EQ(doc.resolves, 3);
}

TEST(Parser, DeepNestingEndsCleanly) {
  for (const std::string& open : {std::string("["), std::string("<< /A ")}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += open;
    DiagCapture capture;
    auto v = ParseText(text);
    EXPECT_TRUE(capture.Contains("ParseValue: nesting deeper than 500\n"));
    int depth = 0;
    // Steps down one container at a time until a None or a missing value, so depth ends up as the
    // number of containers really built.
    for (PdfValue* p = v.get(); p && p->kind != ValueKind::None; ++depth)
      p = p->kind == ValueKind::Array ? p->FirstElement() : p->Get("/A");
    EXPECT_EQ(depth, PdfParser::kMaxDepth);
  }
  // Balanced nesting within the limit parses completely.
  std::string text = std::string(400, '[') + "1" + std::string(400, ']');
  auto v = ParseText(text);
  PdfValue* p = v.get();
  // After 400 steps through the first elements, p is the innermost 1.
  for (int i = 0; i < 400; ++i) p = p->FirstElement();
  EXPECT_EQ(p->number, 1);
}

// The ")" closes only the inner parenthesis, so the string runs on past "endobj" into object 2. /T
// becomes None, and the /Length of object 2 must not end up in object 1.
TEST(Parser, StringSwallowingEndobjEndsTheObject) {
  FakeDocument doc("1 0 obj << /T (a(b) >> endobj\r\n2 0 obj << /Length 5 >> endobj\r\n");
  DiagCapture capture;
  EXPECT_EQ(doc.Parse(1), 1);
  EXPECT_TRUE(doc.root()->IsDictionary());
  EXPECT_EQ(doc.root()->Get("/T")->kind, ValueKind::None);
  EXPECT_EQ(doc.root()->Get(kLength), nullptr);
}

// When v goes out of scope 200000 siblings are freed; one level of recursion for each could
// exhaust the stack.
TEST(Parser, LongArrayIsLinearAndFreedWithoutRecursion) {
  std::string text = "[";
  for (int i = 0; i < 200000; ++i) text += "1 ";
  text += "]";
  auto v = ParseText(text);
  EXPECT_EQ(v->number, 200000);
}

// Writes kind, number and text, then each element in nested parentheses, so comparing two strings
// compares whole arrays with their order and nesting.
std::string Dump(const PdfValue& v) {
  std::string out = std::to_string(static_cast<int>(v.kind)) + ":" + std::to_string(v.number) +
                    ":" + std::string(v.text.view());
  for (const PdfValue* e = v.FirstElement(); e; e = e->NextSibling()) out += " " + Dump(*e);
  return "(" + out + ")";
}

// Runs of integers in an array are taken from the window without a token
// each; the tree must be the one the token-by-token scan (which the traced
// lexer keeps to) builds, wherever a reference, a header, another kind of
// value or the window's end interrupts the run.
TEST(Parser, IntegerRunsParseAsTheTokenScanDoes) {
  std::string many = "[";
  // Places a reference at i = 5, 42, 79 and so on, which breaks the integers into runs. The other
  // values stay below 1000; i = 40 gives 1240 % 1000 = 240.
  for (int i = 0; i < 500; ++i)
    many += i % 37 == 5 ? "12 0 R " : std::to_string(i * 31 % 1000) + " ";
  many += "]";
  // A run must not swallow the "3 0" of a reference, yet "Rx" does not make one. 1234567890 still
  // fits a 32-bit integer, while 9999999999 does not. The last array is never closed.
  const std::vector<std::string> arrays = {
      "[1 2 3 4 5 6 7 8 9 10]",
      "[1 2 3 0 R 4 5]",
      "[1 2 3 0R 4 5 6]",
      "[1 2\n3 0\r\nR 4 5 6]",
      "[1 2 3 Rx 4 5 6]",
      "[1 2 3 obj 4 5 6]",
      "[1 2 3 1234567890 5 6 7 8]",
      "[1 2 3 9999999999 5 6 7 8]",
      "[1 2 -3 4 5 6 7]",
      "[1 2 3\t4 5 6 7]",
      "[1 2 3 4%c\n5 6 7 8]",
      "[1 2 3 4 5.5 6 7 8]",
      "[1 2 3 4 /N 5 6 7]",
      "[007 2 3 4 [5 6 7 8] 9]",
      "[0 0 612 792]",
      "[12 13 14 15 R]",
      many,
      "[1 2 3 4 5 6 7 8 9",
  };
  for (const std::string& array : arrays) {
    // Reads of 7 and 13 bytes end the window inside runs and inside numbers.
    for (int chunk : {INT_MAX, 7, 13}) {
      std::string dumps[2];
      // Index 0 holds the tree built with runs, index 1 the one built token by token.
      for (int traced = 0; traced < 2; ++traced) {
        MemoryInput input("1 0 obj " + array + " endobj", chunk);
        DocumentSource source(&input);
        PdfParser parser(&source, ' ', nullptr);
        DiagCapture quiet;
        parser.lexer.trace = traced != 0;
        parser.ParseObject();
        dumps[traced] = Dump(*parser.TakeRoot());
      }
      EXPECT_EQ(dumps[0], dumps[1]) << array << " in reads of " << chunk;
    }
  }
}

// Every prefix and many mutations of a valid file must parse without
// crashing, hanging or reading out of bounds.
TEST(Parser, HostileInputNeverBreaksTheParser) {
  // The stream data is exactly 24 bytes, matching object 8, so the unchanged text is consistent
  // and each failure path is reached through damage alone.
  std::string good = StreamObject(7, "8 0 R", "hello (world) <<>> [1 2]") +
                     "8 0 obj 24 endobj\r\n9 0 obj << /A [1 2 0 R 0 R (x\\)y) <41> /N#20] "
                     "/B << /C -3.5 /D 8 0 R 0 R >> >> endobj\r\n";
  // The fixed seed gives the same mutations in every run, so a failure can be repeated. The
  // unsigned arithmetic wraps by definition, and each result lies between 0 and 32767.
  uint32_t seed = 12345;
  auto random = [&seed]() {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7fff;
  };
  const char kAlphabet[] = "()<>[]/\\%Robjendstream 0123456789\r\n\t#-.{}";
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    // The first rounds use each proper prefix once, beginning with the empty text; the remaining
    // rounds apply 1 to 8 random edits to the full text.
    if (round < static_cast<int>(good.size())) {
      text = good.substr(0, static_cast<size_t>(round));
    } else {
      int edits = 1 + static_cast<int>(random() % 8);
      for (int e = 0; e < edits; ++e) {
        // At most 8 bytes can be erased from a much longer text, so the size is never zero here.
        size_t at = random() % text.size();
        // Half of the edits use characters that mean something to the lexer, the others any byte
        // value. The - 1 leaves out the literal's closing NUL.
        char c = (random() & 1) ? kAlphabet[random() % (sizeof kAlphabet - 1)]
                                : static_cast<char>(random() & 0xff);
        switch (random() % 3) {
          case 0:
            text[at] = c;
            break;
          case 1:
            text.insert(at, 1, c);
            break;
          default:
            text.erase(at, 1);
            break;
        }
      }
    }
    FakeDocument doc(text, 1 + static_cast<int>(random() % 64));
    DiagCapture capture;
    doc.Parse();
    for (int number : {8, 9}) {
      // Damage can remove an object's header. Parse looks offsets up with [], which would add a
      // missing number at offset 0, so only known objects are parsed.
      if (doc.offsets.count(number)) doc.Parse(number);
    }
    // The same text is parsed once more from memory and without a resolver, and even then a value
    // object must come back.
    auto v = ParseText(text);
    ASSERT_NE(v, nullptr);
  }
}

}  // namespace
