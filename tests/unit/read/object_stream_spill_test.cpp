// Object streams too large to keep decoded in memory: their data goes to a
// spill file as it is inflated and members are parsed from there. A member
// must read exactly as it does from memory, wherever the windows of the
// spill file cut it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/spill_file.h"
#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/spill_source.h"
#include "pdf/read/xref_stream.h"
#include "pdf/syntax/pdf_dict.h"
#include "unit/read/xref_fixtures.h"

namespace {

// The value as text, with its kind, so that two parses can be compared.
std::string Describe(const PdfValue* value) {
  if (!value) return "~";
  std::string out = std::to_string(static_cast<int>(value->kind)) + ":";
  switch (value->kind) {
    case ValueKind::Integer:
    case ValueKind::Reference:
      return out + std::to_string(value->number);
    case ValueKind::Array: {
      out += "[";
      for (const PdfValue* e = value->FirstElement(); e; e = e->NextSibling())
        out += Describe(e) + " ";
      return out + "]";
    }
    case ValueKind::Dictionary: {
      out += "<<";
      for (int i = 0; i < value->dict->entryCount(); ++i) {
        const char* key = nullptr;
        const PdfValue* entry = value->dict->EntryAt(i, &key);
        out += std::string(key ? key : "?") + "=" + Describe(entry) + " ";
      }
      return out + ">>";
    }
    default:
      return out + std::string(value->text.view());
  }
}

// Every value of the text, parsed one after the other from source.
std::vector<std::string> ParseAll(CharSource& source) {
  std::vector<std::string> values;
  PdfParser parser(&source, ' ', nullptr);
  while (values.size() < 100000) {
    std::unique_ptr<PdfValue> value = parser.ParseNext();
    if (!value || value->kind == ValueKind::None) break;
    values.push_back(Describe(value.get()) + "@" + std::to_string(source.Position()));
  }
  return values;
}

// Text whose tokens fall across the source's windows at every phase: a
// reference cut between its numbers, a long string, a long array.
std::string WindowCrossingText() {
  std::string text = "[";
  for (int i = 0; text.size() < 3 * SpillSource::kStep; ++i) {
    text += std::to_string(i) + " 0 R " + std::to_string(i) + " ";
    if (i % 97 == 0)
      text += "<< /Key [" + std::string(static_cast<size_t>(i % 13), ' ') + "1 2 R] >> ";
  }
  text += "(" + std::string(2 * SpillSource::kStep, 'x') + ")] [";
  for (int i = 0; i < 9000; ++i) text += std::to_string(i) + " 0 R ";
  text += "] [7 0";
  return text;
}

TEST(SpillSource, ParsesAsMemoryDoes) {
  const std::string body = WindowCrossingText();
  // Offsets into the spill file, so that the source's own start moves
  // across the file's blocks too.
  for (const size_t lead :
       {size_t{0}, size_t{1}, size_t{SpillSource::kStep - 3}, size_t{SpillFile::kBlock + 5}}) {
    SCOPED_TRACE(lead);
    SpillFile spill;
    const std::string padding(lead, '%');
    spill.Append(padding.data(), padding.size());
    spill.Append(body.data(), body.size());
    MemorySource memory(body.data(), static_cast<int64_t>(body.size()));
    SpillSource spilled(spill, static_cast<int64_t>(lead), static_cast<int64_t>(body.size()));
    const std::vector<std::string> expected = ParseAll(memory);
    ASSERT_GT(expected.size(), 2u);
    ASSERT_GT(expected[0].size(), 3 * SpillSource::kStep);
    EXPECT_EQ(ParseAll(spilled), expected);
  }
}

// Objects 1 to 3 (catalog, pages, page) in the file, `members` objects from
// 10 on in object stream 5 (compressed data cut to `keep` bytes when
// given), the cross-reference stream 6.
struct BigStream {
  std::string text;
  int64_t startxref = 0;
  std::vector<std::string> members;
};

BigStream MakeBigStream(int members, size_t keep = std::string::npos) {
  BigStream made;
  std::string table;
  std::string data;
  uint32_t seed = 12345;
  for (int i = 0; i < members; ++i) {
    std::string member = "<< /I " + std::to_string(i) + " /S <";
    // Hex digits that compress poorly, so that the compressed data is large.
    for (int k = 0; k < 48; ++k) {
      seed = seed * 1103515245u + 12345u;
      member.push_back("0123456789ABCDEF"[(seed >> 16) & 15]);
    }
    member += "> /K [" + std::to_string(i) + " 0 R] >>";
    if (i == members / 2) member = "[" + std::string(3 * SpillSource::kStep, ' ') + member + "]";
    table += std::to_string(10 + i) + " " + std::to_string(data.size()) + " ";
    data += member + "\n";
    made.members.push_back(member);
  }
  std::string compressed = Deflate(table + data);
  if (keep < compressed.size()) compressed.resize(keep);

  PdfBuilder pdf(BinaryHeader("1.5"));
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  pdf.Stream(5,
             "/Type /ObjStm /N " + std::to_string(members) + " /First " +
                 std::to_string(table.size()) + " /Filter /FlateDecode",
             compressed);
  const int size = 10 + members;
  XrefRows rows;
  for (int n = 0; n < size; ++n) {
    if (n >= 10)
      rows.InStream(5, n - 10);
    else if (auto f = pdf.offsets().find(n); f != pdf.offsets().end() && n != 6)
      rows.InFile(f->second);
    else
      rows.Free();
  }
  pdf.Stream(
      6,
      "/Type /XRef /Size " + std::to_string(size) + " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode",
      Deflate(rows.data));
  made.startxref = pdf.Offset(6);
  pdf.StartXref(made.startxref);
  made.text = pdf.text();
  return made;
}

class SpilledObjectStream : public ::testing::Test {
 protected:
  void Open(const BigStream& made) {
    std::string path = m_dir.Write("doc.pdf", made.text);
    ASSERT_TRUE(doc.Open(path.c_str())) << "lastError " << doc.lastError.Code();
    ASSERT_NE(doc.xref.stream, nullptr);
  }
  // The member's value as text, "~" when it cannot be read.
  std::string Member(int index) {
    PdfObject holder(&doc);
    if (holder.Read(&doc, 10 + index) != 2) return "~";
    return Describe(holder.value.get());
  }
  static std::string Expected(const std::string& text) {
    MemorySource source(text.data(), static_cast<int64_t>(text.size()));
    PdfParser parser(&source, ' ', nullptr);
    return Describe(parser.ParseNext().get());
  }

  TempDir m_dir;
  PdfFile doc;
};

TEST_F(SpilledObjectStream, MembersReadInAnyOrderAsWritten) {
  const int members = 20000;
  const BigStream made = MakeBigStream(members);
  ASSERT_NO_FATAL_FAILURE(Open(made));
  ObjectStream* stream = doc.xref.stream->ObjectStreamFor(10);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->spilled());
  EXPECT_EQ(stream->memberCount(), members);
  // Forwards, backwards and striding, so that the spill file is read both
  // on from its last block and out of order.
  for (int i : {0, 1, members / 2, members - 1, members / 2 - 1, members / 2 + 1, 7, 12345})
    EXPECT_EQ(Member(i), Expected(made.members[static_cast<size_t>(i)])) << i;
  for (int i = members - 1; i >= 0; i -= 997)
    EXPECT_EQ(Member(i), Expected(made.members[static_cast<size_t>(i)])) << i;
}

TEST_F(SpilledObjectStream, CutDataKeepsTheMembersBeforeTheCut) {
  const int members = 40000;
  const BigStream whole = MakeBigStream(members);
  // Compressed data cut short: what was inflated stays, as in memory.
  const BigStream cut = MakeBigStream(members, 900 * 1024);
  ASSERT_NO_FATAL_FAILURE(Open(cut));
  ObjectStream* stream = doc.xref.stream->ObjectStreamFor(10);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->spilled());
  EXPECT_EQ(Member(0), Expected(whole.members[0]));
  EXPECT_EQ(Member(members - 1), "~");
}

TEST_F(SpilledObjectStream, CorruptDataKeepsNoMember) {
  BigStream made = MakeBigStream(20000);
  // A fault in the middle of the compressed data: the whole decode keeps
  // nothing, and so does the decode in pieces.
  const size_t at = made.text.find("stream\r\n") != std::string::npos
                        ? made.text.find("stream\r\n") + 8
                        : made.text.find("stream\n") + 7;
  for (size_t i = at + 300000; i < at + 300064; ++i) made.text[i] = '\xff';
  ASSERT_NO_FATAL_FAILURE(Open(made));
  EXPECT_EQ(Member(0), "~");
}

}  // namespace
