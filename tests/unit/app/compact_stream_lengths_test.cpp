// Streams of equal lengths in a compact merge: the second of a length pair
// is compared with the first, read back from the output (from the write
// block, or from the file once the block went out); once two differ, CRCs
// are taken, the first's from its bytes read back. Streams of one length pair whose bytes
// differ stay apart; those whose bytes match are written once, within an input and across inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

// Bytes that Flate cannot make smaller, so that they are written as they
// are: larger than the write block, they send it to the file.
std::string Noise(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

struct Page {
  std::string content;  // short: too short for Flate to gain, written as is
  bool noise = false;   // a form of noise bytes among its resources
};

std::string Document(const std::vector<Page>& pages) {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(10 + 3 * i) + " 0 R ";
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " /MediaBox [0 0 200 200] >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const int page = static_cast<int>(10 + 3 * i);
    std::string resources;
    if (pages[i].noise) {
      resources = " /Resources << /XObject << /X1 " + std::to_string(page + 2) + " 0 R >> >>";
      // Each noise form differs from the others in its first bytes.
      std::string data = Noise(300 * 1024);
      data[0] = static_cast<char>('A' + i);
      pdf.Stream(page + 2, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", data);
    }
    pdf.Object(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) + " 0 R" +
                         resources + " >>");
    pdf.Stream(page + 1, "", pages[i].content);
  }
  return pdf.Finish();
}

std::vector<Page> Twelve() {
  std::vector<Page> pages;
  for (int i = 0; i < 12; ++i) pages.push_back({"(aa" + std::to_string(10 + i) + ") Tj"});
  return pages;
}

int RefOf(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}

TEST(CompactStreamLengths, StreamsOfOneLengthPairJoinOnlyWhenTheirBytesMatch) {
  struct Case {
    const char* what;
    std::vector<Page> pages;
    int copies;
    int contentStreams;  // distinct content streams written
  };
  const Case cases[] = {
      {"equal lengths, other bytes", {{"(aaaa) Tj"}, {"(aaab) Tj"}}, 1, 2},
      {"equal bytes", {{"(aaaa) Tj"}, {"(aaaa) Tj"}}, 1, 1},
      {"three of other bytes", {{"(aaaa) Tj"}, {"(aaab) Tj"}, {"(aaac) Tj"}}, 1, 3},
      {"the third as the first, past the second",
       {{"(aaaa) Tj"}, {"(aaab) Tj"}, {"(aaaa) Tj"}, {"(aaab) Tj"}, {"(aaac) Tj"}},
       1,
       3},
      {"across inputs", {{"(aaaa) Tj"}, {"(aaab) Tj"}}, 3, 2},
      // More of one length pair than the slots a key looks at.
      {"twelve of one length pair, twice", Twelve(), 2, 12},
      {"read back from the file",
       {{"(aaaa) Tj"}, {"(aaab) Tj", true}, {"(aaaa) Tj"}, {"(aaab) Tj", true}},
       2,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(Merge(dir, Document(c.pages), {"--compact"}, c.copies), 0);
    const std::string bytes = dir.Read("out.pdf");
    const output_check::Report report = output_check::Check(bytes);
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(report.dangling, "");
    const int pageCount = static_cast<int>(c.pages.size()) * c.copies;
    EXPECT_EQ(report.pages, pageCount);

    output_check::BytesDocument file(bytes);
    ASSERT_TRUE(file.Open("out.pdf"));
    std::map<int, std::unique_ptr<PdfObject>> objects;
    for (int n = 1; n < file.ObjectCount(); ++n) {
      if (!output_check::Has(file, n)) continue;
      std::unique_ptr<PdfObject> object = file.ReadObject(n);
      if (object && object->value) objects[n] = std::move(object);
    }
    file.Close();
    // Every page shows its own bytes, whatever it was joined with.
    std::set<int> contents;
    std::set<int> forms;
    // The pages in the order of the page tree: a compact output numbers its
    // objects in runs of their kinds, not in page order.
    std::vector<int> order;
    std::vector<int> pending;
    for (const auto& [number, object] : objects)
      if (object->typeCode == kKindPages && !object->value->Get("/Parent"))
        pending.push_back(number);
    while (!pending.empty()) {
      const int node = pending.back();
      pending.pop_back();
      ASSERT_TRUE(objects.count(node)) << "tree node " << node;
      if (objects[node]->typeCode == kKindPage) {
        order.push_back(node);
        continue;
      }
      const PdfValue* kids = objects[node]->value->Get("/Kids");
      ASSERT_TRUE(kids);
      std::vector<int> below;
      for (const PdfValue* kid = kids->FirstElement(); kid; kid = kid->NextSibling())
        below.push_back(RefOf(kid));
      pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    int page = 0;
    for (const int number : order) {
      const std::unique_ptr<PdfObject>& object = objects[number];
      const Page& source = c.pages[static_cast<size_t>(page) % c.pages.size()];
      ++page;
      const int content = RefOf(object->value->Get("/Contents"));
      ASSERT_TRUE(objects.count(content)) << "page " << number;
      const PdfValue& stream = *objects[content]->value;
      EXPECT_EQ(std::string(stream.StreamBytes(), static_cast<size_t>(stream.StreamSize())),
                source.content)
          << "page " << page;
      contents.insert(content);
      if (const PdfValue* resources = object->value->Get("/Resources")) {
        const PdfValue* xobjects = resources->Get("/XObject");
        ASSERT_TRUE(xobjects && xobjects->IsDictionary());
        forms.insert(RefOf(xobjects->Get("/X1")));
      }
    }
    EXPECT_EQ(page, pageCount);
    EXPECT_EQ(static_cast<int>(contents.size()), c.contentStreams);
    // The noise forms of the pages differ; their copies in later inputs are
    // the first input's.
    size_t noisy = 0;
    for (const Page& p : c.pages) noisy += p.noise ? 1 : 0;
    EXPECT_EQ(forms.size(), noisy);
  }
}

}  // namespace
