// The decoded data an object stream keeps, small and large, decoded whole
// or in pieces: every member reads as written, the holder states the
// decoded length without a filter, and no decoder's room to grow stays
// with a stream that may be cached while the input is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_stream.h"
#include "unit/read/xref_fixtures.h"

namespace {

struct Made {
  std::string text;
  std::string decoded;
  int members = 0;
};

// A document whose objects 10 on lie in object stream 5, its decoded data
// about `bytes` long; noise makes the compressed data large as well.
Made MakeDocument(size_t bytes) {
  Made made;
  std::string table;
  std::string data;
  uint32_t seed = 777;
  while (data.size() < bytes) {
    std::string member = "<< /I " + std::to_string(made.members) + " /S <";
    for (int k = 0; k < 64; ++k) {
      seed = seed * 1103515245u + 12345u;
      member.push_back("0123456789ABCDEF"[(seed >> 16) & 15]);
    }
    member += "> >>";
    table += std::to_string(10 + made.members) + " " + std::to_string(data.size()) + " ";
    data += member + "\n";
    ++made.members;
  }
  made.decoded = table + data;
  PdfBuilder pdf(BinaryHeader("1.5"));
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Stream(5,
             "/Type /ObjStm /N " + std::to_string(made.members) + " /First " +
                 std::to_string(table.size()) + " /Filter /FlateDecode",
             Deflate(made.decoded));
  const int size = 10 + made.members;
  XrefRows rows;
  for (int n = 0; n < size; ++n) {
    if (n >= 10)
      rows.InStream(5, n - 10);
    else if (auto f = pdf.offsets().find(n); f != pdf.offsets().end())
      rows.InFile(f->second);
    else
      rows.Free();
  }
  pdf.Stream(
      6,
      "/Type /XRef /Size " + std::to_string(size) + " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode",
      Deflate(rows.data));
  pdf.StartXref(pdf.Offset(6));
  made.text = pdf.text();
  return made;
}

TEST(ObjectStreamDecoded, KeptExactlyAsDecodedWhateverItsSize) {
  const std::vector<size_t> sizes = {
      200,                                                 // decoded whole, copied
      ObjectStream::kAdoptedDecoded - 4096,                // just below the size kept as made
      ObjectStream::kAdoptedDecoded + 4096,                // just above
      static_cast<size_t>(ObjectStream::kKeptDecoded) / 2  // decoded in pieces
  };
  for (size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    const Made made = MakeDocument(bytes);
    TempDir dir;
    const std::string path = dir.Write("doc.pdf", made.text);
    PdfFile doc;
    ASSERT_TRUE(doc.Open(path.c_str()));
    ASSERT_NE(doc.xref.stream, nullptr);
    for (int i : {0, made.members / 2, made.members - 1}) {
      PdfObject holder(&doc);
      ASSERT_EQ(holder.Read(&doc, 10 + i), 2) << i;
      ASSERT_TRUE(holder.value->IsDictionary());
      EXPECT_EQ(holder.value->Get("/I")->AsInt(), i);
    }
    ObjectStream* stream = doc.xref.stream->ObjectStreamFor(10);
    ASSERT_NE(stream, nullptr);
    ASSERT_FALSE(stream->spilled());
    const PdfValue& value = *stream->value;
    EXPECT_EQ(value.Get(kFilter), nullptr);
    EXPECT_EQ(value.Get(kLength)->AsInt(), static_cast<int>(made.decoded.size()));
    ASSERT_EQ(value.StreamSize(), static_cast<int>(made.decoded.size()));
    EXPECT_EQ(std::string(value.StreamBytes(), made.decoded.size()), made.decoded);
    const DynString* owned = value.ownedStream();
    ASSERT_NE(owned, nullptr);
    EXPECT_LE(owned->capacity(), owned->length() + 1 + owned->capacity() / 4);
  }
}

}  // namespace
