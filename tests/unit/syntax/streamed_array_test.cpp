// The array a parser hands to a StreamedArray as it reads: what was taken
// and what stayed in the tree must make the array a plain parse gives, at
// every place the source may refill, for arrays of every shape and for
// damaged ones.
#include "pdf/syntax/streamed_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/text_token_writer.h"
#include "unit/syntax/syntax_fakes.h"

namespace {

std::string Written(const PdfValue* value) {
  TextTokenWriter out;
  out.WriteValue(value, 0);
  return out.text;
}

std::string ElementsText(const StreamedArray::Elements& elements) {
  std::string text;
  for (const StreamedArray::Element& e : elements)
    text += std::to_string(e.number) + (e.reference ? "R " : " ");
  return text;
}

// The object as a plain parse gives it, with the streamed elements put back
// in front of the array's own, written out.
std::string Rejoined(PdfValue* root, const StreamedArray::Elements& taken) {
  PdfValue* nums = root && root->IsDictionary() ? root->Get("/Nums") : nullptr;
  if (nums && nums->IsArray() && !taken.empty()) {
    std::unique_ptr<PdfValue> rest = std::move(nums->first);
    std::unique_ptr<PdfValue>* tail = &nums->first;
    for (const StreamedArray::Element& e : taken) {
      *tail = e.reference ? PdfValue::MakeReference(e.number) : PdfValue::MakeInteger(e.number);
      tail = &(*tail)->m_nextEl;
    }
    *tail = std::move(rest);
    nums->number += static_cast<int>(taken.size());
  }
  return Written(root);
}

struct ArrayCase {
  const char* name;
  std::string object;
  // The elements taken, as ElementsText writes them.
  const char* taken;
  bool spoiled = false;
};

TEST(StreamedArray, TakenAndLeftMakeTheArrayAtEveryRefill) {
  const std::vector<ArrayCase> cases = {
      {"pairs of integers and references",
       "1 0 obj\n<< /Nums [0 10 0 R 1 11 0 R -2 12 0 R] /Type /T >>\nendobj\n",
       "0 10R 1 11R -2 12R "},
      {"direct arrays stay in the tree from the first one on",
       "1 0 obj\n<< /Nums [0 7 0 R 1 [12 0 R 13 0 R] 2 14 0 R] >>\nendobj\n", "0 7R 1 "},
      {"a dictionary with nested arrays and a string of brackets",
       "1 0 obj\n<< /Nums [0 5 0 R 1 << /S (a]b[c\\)) /K [1 [2 <41>]] >> 2 6 0 R] >>\nendobj\n",
       "0 5R 1 "},
      {"a string first", "1 0 obj\n<< /Nums [(]) 1 [2] 3] >>\nendobj\n", ""},
      {"a number out of range keeps its text",
       "1 0 obj\n<< /Nums [0 99999999999 2 3 0 R] >>\nendobj\n", "0 "},
      {"a real", "1 0 obj\n<< /Nums [0 1.5 2 3] >>\nendobj\n", "0 "},
      {"an empty array", "1 0 obj\n<< /Nums [] /K 1 >>\nendobj\n", ""},
      {"the array by reference is not streamed", "1 0 obj\n<< /Nums 4 0 R >>\nendobj\n", ""},
      {"only the object's own dictionary",
       "1 0 obj\n<< /Kids [<< /Nums [1 2] >>] /A << /Nums [3 4] >> /Nums [5 6] >>\nendobj\n",
       "5 6 "},
      {"an object that is an array", "1 0 obj\n[/Nums [1 2]]\nendobj\n", ""},
      {"a dictionary's end inside the array", "1 0 obj\n<< /Nums [0 1 0 R 2 >> /K 3 >>\nendobj\n",
       "0 1R 2 "},
      {"the input ends inside the array", "1 0 obj\n<< /Nums [0 1 0 R 2 3", "0 1R 2 3 "},
      {"the input ends inside a reference", "1 0 obj\n<< /Nums [0 1 0 R 2 3 0", "0 1R 2 3 0 "},
      {"a key twice", "1 0 obj\n<< /Nums [1 2] /Nums [3 4] >>\nendobj\n", "1 2 ", true},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDocument plain(c.object);
    plain.Parse(1);
    const std::string expected = Written(plain.root());
    for (int chunk : {1, 2, 3, 5, 8, INT_MAX}) {
      SCOPED_TRACE(chunk);
      FakeDocument document(c.object, chunk);
      StreamedArray sink("/Nums");
      EXPECT_EQ(document.Parse(1), plain.Parse(1));
      EXPECT_EQ(ElementsText(sink.elements()), c.taken);
      EXPECT_EQ(sink.Spoiled(), c.spoiled);
      if (!c.spoiled) {
        EXPECT_EQ(Rejoined(document.root(), sink.elements()), expected);
      }
    }
  }
}

TEST(StreamedArray, EachObjectStartsAfreshAndReadsOnItsBehalfGiveNothing) {
  // Object 2's length is read through the resolver while 2 is parsed; the
  // object behind it has an array under the key that must not be taken.
  const std::string text =
      "1 0 obj\n<< /Nums [1 2 3 4] >>\nendobj\n"
      "2 0 obj\n<< /Length 3 0 R /Nums [7 8] >>\nstream\nabc\nendstream\nendobj\n"
      "3 0 obj\n3\nendobj\n"
      "4 0 obj\n<< /Length 5 0 R >>\nstream\nabc\nendstream\nendobj\n"
      "5 0 obj\n<< /Nums [9 9] >>\nendobj\n";
  FakeDocument document(text);
  StreamedArray sink("/Nums");
  ASSERT_EQ(document.Parse(1), 1);
  EXPECT_EQ(ElementsText(sink.elements()), "1 2 3 4 ");
  ASSERT_EQ(document.Parse(2), 2);
  EXPECT_EQ(ElementsText(sink.elements()), "7 8 ");
  EXPECT_EQ(document.Data(), "abc");
  document.Parse(4);
  EXPECT_EQ(ElementsText(sink.elements()), "");
  {
    // The innermost sink is the one in use; the outer one comes back.
    StreamedArray inner("/Nums");
    document.Parse(1);
    EXPECT_EQ(ElementsText(inner.elements()), "1 2 3 4 ");
  }
  EXPECT_EQ(ElementsText(sink.elements()), "");
  document.Parse(1);
  EXPECT_EQ(ElementsText(sink.elements()), "1 2 3 4 ");
  // Other keys and no sink at all leave the array whole.
  StreamedArray other("/Names");
  document.Parse(1);
  EXPECT_EQ(Written(document.root()->Get("/Nums")), "[ 1 2 3 4 ]");
  EXPECT_EQ(ElementsText(other.elements()), "");
}

TEST(StreamedArray, AMemberOfAnObjectStreamIsTakenAsAnObjectIs) {
  // Each member is parsed as a lone value by a parser of its own, with the
  // members behind it still in the source.
  const std::string data = "<< /Nums [0 4 0 R 1 [5 0 R]] >>\n<< /Nums [2 6 0 R] >>\n";
  const size_t second = data.find('\n') + 1;
  StreamedArray sink("/Nums");
  for (int chunk : {1, 4, INT_MAX}) {
    SCOPED_TRACE(chunk);
    MemoryInput input(data, chunk);
    auto member = [&](size_t offset) {
      input.position = static_cast<int64_t>(offset);
      DocumentSource source(&input, input.position);
      PdfParser parser(&source, ' ', nullptr);
      return parser.ParseNext();
    };
    std::unique_ptr<PdfValue> first = member(0);
    EXPECT_EQ(ElementsText(sink.elements()), "0 4R 1 ");
    EXPECT_EQ(Written(first->Get("/Nums")), "[ [ 5 0 R ] ]");
    std::unique_ptr<PdfValue> next = member(second);
    EXPECT_EQ(ElementsText(sink.elements()), "2 6R ");
    EXPECT_EQ(next->Get("/Nums")->ElementCount(), 0);
  }
}

}  // namespace
