/*
 * Tests PdfValue, the node that PDF objects are built from: scalars, arrays as chains of siblings,
 * dictionaries, and dictionaries that carry stream data. A value owns what hangs below it, so the
 * tests move children in and keep raw pointers just to look at them. One group covers how text and
 * numbers choose a kind and how they read back; another changes arrays, entries and streams and
 * checks that counts, /Length and /Filter keep up. The last tests clone, translate and free trees
 * far too long or deep for code that calls itself once per node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/syntax/output_target.h"
#include "pdf/syntax/pdf_value.h"

namespace {

std::unique_ptr<PdfValue> IntegerArray(std::initializer_list<int> numbers) {
  auto array = PdfValue::MakeArray();
  for (int n : numbers) array->AppendElement(PdfValue::MakeInteger(n));
  return array;
}

// Reads the number of each sibling whatever its kind, so an array of references gives its object
// numbers.
std::vector<int> Numbers(const PdfValue& array) {
  std::vector<int> numbers;
  for (PdfValue* p = array.FirstElement(); p; p = p->NextSibling()) numbers.push_back(p->number);
  return numbers;
}

TEST(PdfValue, ConstructionPicksKindFromText) {
  PdfValue none;
  EXPECT_EQ(none.kind, ValueKind::None);
  // -1 is also what an empty stream gives, so HasStream has to tell the two apart.
  EXPECT_EQ(none.streamLast(), -1);
  EXPECT_FALSE(none.HasStream());
  EXPECT_EQ(PdfValue("(hello)").kind, ValueKind::String);
  EXPECT_EQ(PdfValue("/Name").kind, ValueKind::Atom);
  EXPECT_EQ(PdfValue("true").kind, ValueKind::Atom);
  // The cast picks the constructor that takes text; a null text makes a value of kind None.
  EXPECT_EQ(PdfValue(static_cast<const char*>(nullptr)).kind, ValueKind::None);
  PdfValue real(2.5);
  EXPECT_EQ(real.kind, ValueKind::Atom);
  EXPECT_EQ(real.text, "2.5");
  EXPECT_EQ(PdfValue(1.0 / 3).text, "0.333");

  // SetText chooses the kind anew on each call: a leading parenthesis makes a String, a name an
  // Atom.
  PdfValue v;
  v.SetText("/Page");
  EXPECT_EQ(v.kind, ValueKind::Atom);
  v.SetText("(x)");
  EXPECT_EQ(v.kind, ValueKind::String);
  EXPECT_EQ(v.text, "(x)");

  // A missing slash is added and an existing one is not doubled.
  EXPECT_EQ(PdfValue::MakeName("Page")->text, "/Page");
  EXPECT_TRUE(PdfValue::MakeName("/Page")->IsName("/Page"));
  EXPECT_FALSE(PdfValue("(/Page)").IsName("/Page"));
  EXPECT_EQ(PdfValue::MakeReference(12)->kind, ValueKind::Reference);
  EXPECT_EQ(PdfValue::MakeReference(12)->number, 12);
}

TEST(PdfValue, SetIntegerTextKeepsOutOfRangeNumbersAsText) {
  struct Case {
    const char* text;
    ValueKind kind;
    int32_t number;
    int64_t wide;
  };
  // Both ends of the int32 range count as out of range: 2147483647 is the number an Atom gets
  // here, even for -2147483648, so it cannot also stand for an Integer. The exact value then comes
  // from the text through AsInt64.
  const Case cases[] = {
      {"2147483647", ValueKind::Atom, 2147483647, 2147483647LL},
      {"-2147483648", ValueKind::Atom, 2147483647, -2147483648LL},
      {"99999999999", ValueKind::Atom, 2147483647, 99999999999LL},
      {"2147483646", ValueKind::Integer, 2147483646, 2147483646LL},
      {"-2147483647", ValueKind::Integer, -2147483647, -2147483647LL},
      {"0", ValueKind::Integer, 0, 0},
      {"-17", ValueKind::Integer, -17, -17},
  };
  for (const Case& c : cases) {
    PdfValue v;
    // Starting as Integer shows that the call itself turns a number out of range into an Atom.
    v.kind = ValueKind::Integer;
    v.SetIntegerText(c.text);
    EXPECT_EQ(v.kind, c.kind) << c.text;
    EXPECT_EQ(v.number, c.number) << c.text;
    EXPECT_EQ(v.AsInt64(), c.wide) << c.text;
    if (c.kind == ValueKind::Atom) {
      EXPECT_EQ(v.text, c.text);
    }
  }
}

TEST(PdfValue, NumericAccessors) {
  // The fraction is cut off, not rounded: 3.7 gives 3.
  EXPECT_EQ(PdfValue("3.7").AsInt(), 3);
  EXPECT_DOUBLE_EQ(PdfValue("3.7").AsReal(), 3.7);
  EXPECT_DOUBLE_EQ(PdfValue::MakeInteger(5)->AsReal(), 5.0);
  EXPECT_EQ(PdfValue::MakeInteger(-9)->AsInt(), -9);
  EXPECT_EQ(PdfValue::MakeInteger(-9)->AsInt64(), -9);
  // A reference yields its object number; text that is no number yields 0.
  EXPECT_EQ(PdfValue::MakeReference(4)->AsInt(), 4);
  EXPECT_EQ(PdfValue("/Name").AsInt(), 0);
  EXPECT_DOUBLE_EQ(PdfValue("true").AsReal(), 0.0);
  EXPECT_DOUBLE_EQ(PdfValue("-.5").AsReal(), -0.5);
}

TEST(PdfValue, ArrayElements) {
  auto array = IntegerArray({1, 2, 3});
  EXPECT_EQ(array->ElementCount(), 3);
  array->AppendElement(PdfValue::MakeInteger(4));
  EXPECT_EQ(array->ElementCount(), 4);
  EXPECT_EQ(Numbers(*array), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(array->ElementAt(2)->number, 3);
  // Indexes start at 0, so with four elements 4 is the first one past the end; it and negative
  // indexes give null.
  EXPECT_EQ(array->ElementAt(4), nullptr);
  EXPECT_EQ(array->ElementAt(-1), nullptr);

  // Appending a chain counts all of it.
  auto chain = PdfValue::MakeInteger(5);
  // The chain 5, 6 goes in with one call, and the count must rise from 4 to 6.
  chain->SetNextSibling(PdfValue::MakeInteger(6));
  array->AppendElement(std::move(chain));
  EXPECT_EQ(array->ElementCount(), 6);

  // Replaces the whole list rather than putting 9 in front, and the count is set to match.
  array->SetFirstElement(PdfValue::MakeInteger(9));
  EXPECT_EQ(Numbers(*array), (std::vector<int>{9}));
  EXPECT_EQ(array->ElementCount(), 1);

  // Catches the messages of the two misuses below; the values passed in are not attached.
  DiagCapture diag;
  PdfValue name("/X");
  name.SetFirstElement(PdfValue::MakeInteger(1));
  name.AppendElement(PdfValue::MakeInteger(1));
  EXPECT_EQ(diag.text(), "element assignment to non-array\nelement assignment to non-array\n");
  EXPECT_EQ(name.first, nullptr);
  EXPECT_EQ(name.FirstElement(), nullptr);
  EXPECT_EQ(name.ElementCount(), 0);
}

TEST(PdfValue, RemoveReference) {
  auto array = PdfValue::MakeArray();
  array->AppendElement(PdfValue::MakeReference(12));
  array->AppendElement(PdfValue::MakeReference(13));
  EXPECT_FALSE(array->RemoveReference(99));
  EXPECT_TRUE(array->RemoveReference(12));
  EXPECT_EQ(array->ElementCount(), 1);
  EXPECT_EQ(Numbers(*array), (std::vector<int>{13}));

  // An integer of the same number is not a reference.
  auto mixed = PdfValue::MakeArray();
  mixed->AppendElement(PdfValue::MakeInteger(7));
  mixed->AppendElement(PdfValue::MakeReference(7));
  mixed->AppendElement(PdfValue::MakeReference(7));
  // One call takes out one match. The first reference goes, the integer 7 before it is passed
  // over, and the second reference needs another call; the third call finds nothing and returns
  // false.
  EXPECT_TRUE(mixed->RemoveReference(7));
  EXPECT_EQ(mixed->ElementCount(), 2);
  EXPECT_EQ(mixed->ElementAt(0)->kind, ValueKind::Integer);
  EXPECT_EQ(mixed->ElementAt(1)->kind, ValueKind::Reference);
  EXPECT_TRUE(mixed->RemoveReference(7));
  EXPECT_FALSE(mixed->RemoveReference(7));
  EXPECT_EQ(mixed->ElementCount(), 1);
}

TEST(PdfValue, TypeCode) {
  EXPECT_EQ(PdfValue::TypeCode("/Pages"), 0);
  EXPECT_EQ(PdfValue::TypeCode("/Page"), 1);
  EXPECT_EQ(PdfValue::TypeCode("/Catalog"), 4);
  // The whole name has to match: "/Pagesx" gets 4 like any unknown type, and so do empty and null
  // text.
  EXPECT_EQ(PdfValue::TypeCode("/Pagesx"), 4);
  EXPECT_EQ(PdfValue::TypeCode(""), 4);
  EXPECT_EQ(PdfValue::TypeCode(nullptr), 4);
}

TEST(PdfValue, DictionaryHelpers) {
  auto page = PdfValue::MakeDictionary();
  EXPECT_TRUE(page->SetEntry(kType, PdfValue::MakeName("/Page")));
  EXPECT_TRUE(page->SetEntry("/Rotate", PdfValue::MakeInteger(90)));
  EXPECT_TRUE(page->Get(kType)->IsName("/Page"));
  // A key is found with or without its slash.
  EXPECT_EQ(page->Get("Rotate")->number, 90);
  EXPECT_EQ(page->Get("/Rotate")->number, 90);
  EXPECT_EQ(page->Get(kKids), nullptr);

  // On a value that is no dictionary, lookups give null and SetEntry reports false instead of
  // changing the kind.
  auto array = PdfValue::MakeArray();
  EXPECT_EQ(array->Get(kType), nullptr);
  EXPECT_EQ(array->Get("/Type"), nullptr);
  EXPECT_FALSE(array->SetEntry("/Type", PdfValue::MakeInteger(1)));
}

TEST(PdfValue, StreamAllocation) {
  auto stream = PdfValue::MakeDictionary();
  stream->SetEntry(kType, PdfValue::MakeName("/XObject"));
  stream->SetEntry(kLength, PdfValue::MakeReference(8));
  // Kept to show below that the length is changed in this very value and not swapped for a new
  // one, so pointers to it stay good.
  PdfValue* length = stream->Get(kLength);
  // The NUL and the line end must survive, which is why the size is passed along with the bytes.
  const char data[] = {'a', 0, 'b', '\r', '\n'};
  stream->ZRStreamValueAllocate(data, 5, "/FlateDecode");
  ASSERT_TRUE(stream->HasStream());
  // The index of the last byte, one less than the length: 5 bytes give 4.
  EXPECT_EQ(stream->streamLast(), 4);
  EXPECT_EQ(stream->streamLength(), 5);
  EXPECT_EQ(std::string(stream->StreamBytes(), 5), std::string(data, 5));
  // An indirect length becomes the direct one, in place.
  EXPECT_EQ(stream->Get(kLength), length);
  EXPECT_EQ(length->kind, ValueKind::Integer);
  EXPECT_EQ(length->number, 5);
  EXPECT_TRUE(stream->Get(kFilter)->IsName("/FlateDecode"));

  // A filter text in parentheses becomes a String, by the same rule as in SetText, and it replaces
  // the /FlateDecode set before.
  stream->ZRStreamValueAllocate("xyz", 3, "(odd)");
  EXPECT_EQ(stream->Get(kFilter)->kind, ValueKind::String);
  EXPECT_EQ(stream->StreamSize(), 3);

  // The new data lies inside the value's own old buffer, so it has to be copied before that buffer
  // is released: "xyz" from its second byte gives "yz". The null filter removes the /Filter entry
  // left from the call before.
  stream->ZRStreamValueAllocate(stream->StreamBytes() + 1, 2, nullptr);
  EXPECT_EQ(std::string(stream->StreamBytes(), 2), "yz");
  EXPECT_EQ(stream->Get(kFilter), nullptr);
  EXPECT_EQ(stream->Get(kLength)->number, 2);

  // An empty stream is still a stream: HasStream holds although the last index is -1, and /Length
  // is 0.
  stream->ZRStreamValueAllocate("", 0, nullptr);
  EXPECT_TRUE(stream->HasStream());
  EXPECT_EQ(stream->streamLast(), -1);
  EXPECT_EQ(stream->Get(kLength)->number, 0);

  // A new stream gets /Length as its last entry.
  auto fresh = PdfValue::MakeDictionary();
  fresh->SetEntry(kType, PdfValue::MakeName("/EmbeddedFile"));
  fresh->ZRStreamValueAllocate("abc", 3, nullptr);
  const char* key = nullptr;
  // Index 1 is the second entry, right behind /Type.
  ASSERT_TRUE(fresh->dict->EntryAt(1, &key));
  EXPECT_STREQ(key, "/Length");

  DiagCapture diag;
  auto array = PdfValue::MakeArray();
  // Just a dictionary can carry a stream; on an array the call reports and attaches nothing.
  array->ZRStreamValueAllocate("abc", 3, nullptr);
  EXPECT_EQ(diag.text(), "ZRStreamValueAllocate: not a dictionary\n");
  EXPECT_FALSE(array->HasStream());
}

// Records the bytes before it answers, so a refused write shows in bytes and calls as well.
// Setting accept to false makes the sink report failure.
class CollectingSink : public ByteSink {
 public:
  bool WriteBytes(const char* data, int length) override {
    ++calls;
    bytes.append(data, static_cast<size_t>(length));
    return accept;
  }
  std::string bytes;
  int calls = 0;
  bool accept = true;
};

TEST(PdfValue, WriteStreamData) {
  CollectingSink sink;
  PdfValue plain;
  // Without a stream there is nothing to write, which counts as success, and the sink is not
  // called at all.
  EXPECT_TRUE(plain.WriteStreamData(sink));
  EXPECT_EQ(sink.calls, 0);

  auto stream = PdfValue::MakeDictionary();
  const char data[] = {'q', 0, 'Q'};
  stream->ZRStreamValueAllocate(data, 3, nullptr);
  EXPECT_TRUE(stream->WriteStreamData(sink));
  EXPECT_EQ(sink.bytes, std::string(data, 3));
  // The sink's refusal has to come back as the result.
  sink.accept = false;
  EXPECT_FALSE(stream->WriteStreamData(sink));
}

// Maps n to 10000000 + 2n, far from the numbers in the trees, so a reference that was missed or
// translated twice stands out: 3 gives 10000006. The rows noted count the calls and show which row
// was passed.
class OffsetTranslator : public ReferenceTranslator {
 public:
  int RefNum(int number, int row) override {
    rows.push_back(row);
    return 10000000 + number * 2;
  }
  std::vector<int> rows;
};

// << /Kids [1 0 R [2 0 R 5] << /P 3 0 R >>] /Count 4 /Parent 6 0 R >>
std::unique_ptr<PdfValue> SampleTree() {
  // References sit at four different places: directly in an array, in an array within it, in a
  // dictionary within it, and in the root itself. The 5 is a plain integer that translation must
  // leave alone.
  auto inner = PdfValue::MakeArray();
  inner->AppendElement(PdfValue::MakeReference(2));
  inner->AppendElement(PdfValue::MakeInteger(5));
  auto nested = PdfValue::MakeDictionary();
  nested->SetEntry("/P", PdfValue::MakeReference(3));
  auto kids = PdfValue::MakeArray();
  kids->AppendElement(PdfValue::MakeReference(1));
  kids->AppendElement(std::move(inner));
  kids->AppendElement(std::move(nested));
  auto root = PdfValue::MakeDictionary();
  root->SetEntry(kKids, std::move(kids));
  root->SetEntry(kCount, PdfValue::MakeInteger(4));
  root->SetEntry(kParent, PdfValue::MakeReference(6));
  root->SetEntry("/Title", std::make_unique<PdfValue>("(t)"));
  // Adds /Length and /Filter behind the entries set so far; the clone test counts on that order.
  root->ZRStreamValueAllocate("data", 4, "/FlateDecode");
  return root;
}

TEST(PdfValue, TranslateReferencesReachesEveryReference) {
  auto root = SampleTree();
  OffsetTranslator translator;
  root->TranslateReferences(translator, 3);
  PdfValue* kids = root->Get(kKids);
  EXPECT_EQ(kids->ElementAt(0)->number, 10000002);
  EXPECT_EQ(kids->ElementAt(1)->ElementAt(0)->number, 10000004);
  EXPECT_EQ(kids->ElementAt(1)->ElementAt(1)->number, 5);
  EXPECT_EQ(kids->ElementAt(2)->Get("/P")->number, 10000006);
  EXPECT_EQ(root->Get(kParent)->number, 10000012);
  EXPECT_EQ(root->Get(kCount)->number, 4);
  EXPECT_EQ(root->Get(kLength)->number, 4);
  // Four references, four calls: none is missed or visited twice, and the row is passed down
  // unchanged to the nested ones.
  EXPECT_EQ(translator.rows, (std::vector<int>{3, 3, 3, 3}));
}

TEST(PdfValue, CloneIsDeepAndKeepsEntryOrder) {
  auto root = SampleTree();
  auto copy = root->Clone();
  // The original is changed at several depths and then destroyed before the copy is read, so
  // anything the two shared would show as a changed value or a dangling pointer.
  root->Get(kKids)->ElementAt(1)->ElementAt(0)->number = 99;
  root->Get(kKids)->ElementAt(2)->SetEntry("/P", PdfValue::MakeInteger(0));
  root->ZRStreamValueAllocate("changed", 7, nullptr);
  root.reset();

  ASSERT_EQ(copy->kind, ValueKind::Dictionary);
  std::vector<std::string> keys;
  const char* key = nullptr;
  for (int i = 0; copy->dict->EntryAt(i, &key); ++i) keys.emplace_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/Kids", "/Count", "/Parent", "/Title", "/Length",
                                            "/Filter"}));
  PdfValue* kids = copy->Get(kKids);
  EXPECT_EQ(kids->ElementCount(), 3);
  EXPECT_EQ(kids->ElementAt(1)->ElementAt(0)->number, 2);
  EXPECT_EQ(kids->ElementAt(1)->ElementAt(0)->kind, ValueKind::Reference);
  EXPECT_EQ(kids->ElementAt(2)->Get("/P")->number, 3);
  EXPECT_EQ(copy->Get("/Title")->text, "(t)");
  EXPECT_EQ(copy->Get("/Title")->kind, ValueKind::String);
  EXPECT_EQ(std::string(copy->StreamBytes(), 4), "data");
  EXPECT_EQ(copy->streamLength(), 4);

  // The clone of an element does not take its siblings along.
  auto element = copy->Get(kKids)->FirstElement()->Clone();
  EXPECT_EQ(element->NextSibling(), nullptr);

  // A number beyond int32 lives in the text, so the clone has to carry the text along to give the
  // same value.
  PdfValue big;
  big.kind = ValueKind::Atom;
  big.SetIntegerText("5000000000");
  EXPECT_EQ(big.Clone()->AsInt64(), 5000000000LL);
}

// Enough elements that a destructor or clone calling itself once per sibling would run out of
// stack.
constexpr int kLongCount = 1000000;
// Dictionaries are larger; this is still far deeper than any stack.
constexpr int kManyDicts = 200000;

TEST(PdfValue, MillionElementArraysCloneAndFreeWithoutRecursion) {
  auto array = PdfValue::MakeArray();
  ElementAppender appender(*array);
  for (int i = 0; i < kLongCount; ++i) appender.Append(PdfValue::MakeReference(i));
  EXPECT_EQ(array->ElementCount(), kLongCount);

  auto copy = array->Clone();
  EXPECT_EQ(copy->ElementCount(), kLongCount);
  OffsetTranslator translator;
  copy->TranslateReferences(translator, 0);
  int expected = 0;
  bool inOrder = true;
  // Element i held reference i, so after translation it must read 10000000 + 2i; a mismatch or a
  // lost element shows without a million separate checks.
  for (PdfValue* p = copy->FirstElement(); p; p = p->NextSibling(), ++expected)
    inOrder = inOrder && p->number == 10000000 + 2 * expected;
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, kLongCount);
  // The last element is the target, so the search has to pass all the others first.
  EXPECT_TRUE(copy->RemoveReference(10000000 + 2 * (kLongCount - 1)));
  EXPECT_EQ(copy->ElementCount(), kLongCount - 1);
  // The original and its copy are freed one after the other; a node owned by both would be freed
  // twice here.
  array.reset();
  copy.reset();

  // Elements that own values of their own.
  auto dicts = PdfValue::MakeArray();
  ElementAppender dictAppender(*dicts);
  for (int i = 0; i < kManyDicts; ++i) {
    auto d = PdfValue::MakeDictionary();
    // Gives each element a dictionary with an array of its own, so freeing has to go down into
    // children while it also moves along the siblings.
    d->SetEntry(kKids, IntegerArray({i}));
    dictAppender.Append(std::move(d));
  }
  dicts.reset();

  // A bare sibling chain, as a parser might hold while building.
  auto head = PdfValue::MakeInteger(0);
  PdfValue* tail = head.get();
  for (int i = 1; i < kLongCount; ++i) {
    tail->SetNextSibling(PdfValue::MakeInteger(i));
    tail = tail->NextSibling();
  }
  head.reset();
}

TEST(PdfValue, DeepNestingFreesWithoutRecursion) {
  auto root = PdfValue::MakeArray();
  PdfValue* innermost = root.get();
  for (int i = 0; i < kManyDicts; ++i) {
    auto d = PdfValue::MakeDictionary();
    auto a = PdfValue::MakeArray();
    // Taken before the move, which empties the unique_ptr but leaves the array where it is, so the
    // pointer stays good for the next round.
    PdfValue* next = a.get();
    d->SetEntry(kKids, std::move(a));
    innermost->AppendElement(std::move(d));
    innermost = next;
  }
  // Each round added a dictionary and an array, so 400000 levels hang below the root. Freeing
  // passes through array elements and dictionary entries in turn, and neither way may call itself.
  root.reset();
}

TEST(PdfValue, ElementAppenderContinuesAnExistingArray) {
  auto array = IntegerArray({1, 2});
  // The appender has to find the end of the two elements already there, and its additions must
  // show in the array's own count.
  ElementAppender appender(*array);
  appender.Append(PdfValue::MakeInteger(3));
  // A null element is refused, and the array and its count stay as they were.
  EXPECT_FALSE(appender.Append(nullptr));
  EXPECT_EQ(Numbers(*array), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(array->ElementCount(), 3);

  DiagCapture diag;
  PdfValue atom("/X");
  // Creating the appender on an atom and appending once give a single message between them, and
  // the append returns false.
  ElementAppender wrong(atom);
  EXPECT_FALSE(wrong.Append(PdfValue::MakeInteger(1)));
  EXPECT_EQ(diag.text(), "element assignment to non-array\n");
}

}  // namespace
