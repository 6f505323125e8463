// The tight layout of a compact output: inside object streams no line
// ends and a blank only where two tokens would otherwise run together.
// Read back, every value is the one the default output holds, tokens that
// need no blank between them and objects that end in a number (and so run
// into the next one once the stream is sorted) included.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>

#include "pdf/filters/flate_filter.h"
#include "pdf/syntax/token_writer.h"
#include "support/robust_fixture.h"

namespace {

using robust::Merge;
using robust::TempDir;
using test_support::PdfBuilder;

// A page whose entries hold every kind of token next to every other, and
// small objects of their own that are a bare number, name or keyword.
std::string TokenZoo() {
  PdfBuilder pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>");
  pdf.Object(3,
             "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /PieceInfo << /Zoo << /Private [1 -2 "
             "3.5 -.5 7 /N (s\\)t) <4142> true false null [] << >> [[1 2][3]] /A /B 10 0 R 11 "
             "0 R (x)(y) <41><42> /C 12 0 R 13 0 R 14 0 R 15 0 R] /Widths [0 1 2 3 4 5 6 7 8 9 "
             "10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 "
             "37 38 39 /Name 40 41] /Empty << >> /Odd [/ to / 5 / /N / 17 0 R a%x 2] /Odd2 << /K "
             "a%y >> /Deep << /K "
             "<< /L [/M << /N 16 0 R >>] >> >> "
             ">> >> >>");
  pdf.Stream(4, "", "0 0 m 100 100 l S");
  pdf.Object(10, "42");
  pdf.Object(11, "43");
  pdf.Object(12, "/Bare");
  pdf.Object(13, "true");
  pdf.Object(14, "-3.25");
  pdf.Object(15, "[10 0 R 11 0 R]");
  pdf.Object(16, "(text)");
  // The empty name, alone as an object: sorted, it must not take in the
  // next object's first characters.
  pdf.Object(17, "/");
  return pdf.Finish();
}

struct Read {
  output_check::BytesDocument file;
  std::map<int, std::unique_ptr<PdfObject>> objects;
  explicit Read(const std::string& bytes) : file(bytes) {
    EXPECT_TRUE(file.Open("out.pdf"));
    for (int n = 1; n < file.ObjectCount(); ++n) {
      if (!output_check::Has(file, n)) continue;
      std::unique_ptr<PdfObject> object = file.ReadObject(n);
      if (object && object->value) objects[n] = std::move(object);
    }
  }
  ~Read() { file.Close(); }

  // The value spelt out with every reference replaced by what it names,
  // so that outputs numbered differently compare equal.
  std::string Deep(const PdfValue* value, int depth = 0) const {
    if (!value) return "<none>";
    switch (value->kind) {
      case ValueKind::Reference: {
        auto it = objects.find(value->number);
        if (it == objects.end()) return "<dangling>";
        return depth > 8 ? "<deep>" : "{" + Deep(it->second->value.get(), depth + 1) + "}";
      }
      case ValueKind::Integer:
        return std::to_string(value->number);
      case ValueKind::Array: {
        std::string text = "[";
        for (const PdfValue* e = value->FirstElement(); e; e = e->NextSibling())
          text += Deep(e, depth) + ",";
        return text + "]";
      }
      case ValueKind::Dictionary: {
        std::string text = "<<";
        for (int i = 0; i < value->dict->entryCount(); ++i) {
          const char* key = nullptr;
          const PdfValue* entry = value->dict->EntryAt(i, &key);
          text += std::string(key) + "=" + Deep(entry, depth) + ",";
        }
        return text + ">>";
      }
      default:
        return std::string(value->text.view());
    }
  }

  std::string Page() const {
    for (const auto& [number, object] : objects)
      if (object->typeCode == kKindPage) return Deep(object->value->Get("/PieceInfo"));
    return "<no page>";
  }
};

std::string Inflate(const std::string& data) {
  DynString out;
  DecodeFlate(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
              out);
  return std::string(out.view());
}

TEST(CompactLayout, EveryValueReadsBackAsTheDefaultOutputHasIt) {
  TempDir plainDir;
  ASSERT_EQ(Merge(plainDir, TokenZoo()), 0);
  TempDir compactDir;
  ASSERT_EQ(Merge(compactDir, TokenZoo(), {"--compact"}), 0);
  const std::string bytes = compactDir.Read("out.pdf");
  output_check::Report report = output_check::Check(bytes);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.dangling, "");
  const std::string plain = Read(plainDir.Read("out.pdf")).Page();
  const std::string compact = Read(bytes).Page();
  EXPECT_NE(plain.find("[1,-2,3.5,-.5,7,/N,(s\\)t),<4142>,true,false,null,[],<<>>,"),
            std::string::npos)
      << plain;
  EXPECT_NE(plain.find("{42},{43},(x),(y),<41>,<42>,/C,{/Bare},{true},{-3.25},"), std::string::npos)
      << plain;
  // The empty name keeps what follows it apart.
  EXPECT_NE(plain.find("/Odd=[/,to,/,5,/,/N,/,{/},a%x,2,],/Odd2=<</K=a%y,>>"), std::string::npos)
      << plain;
  EXPECT_EQ(compact, plain);
}

TEST(CompactLayout, ObjectStreamsHoldNoLineEndsAndNoNeedlessBlanks) {
  TempDir dir;
  ASSERT_EQ(Merge(dir, TokenZoo(), {"--compact"}), 0);
  const std::string bytes = dir.Read("out.pdf");
  const std::regex head(
      "<</Type/ObjStm/N (\\d+)/First (\\d+)/Filter/FlateDecode/Length (\\d+)>>\n"
      "stream\n");
  std::string objects;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), head), end; it != end; ++it) {
    const size_t at = static_cast<size_t>(it->position() + it->length());
    const std::string data = Inflate(bytes.substr(at, std::stoul((*it)[3])));
    objects += data.substr(std::stoul((*it)[2]));
  }
  ASSERT_FALSE(objects.empty());
  EXPECT_EQ(objects.find('\r'), std::string::npos) << objects;
  EXPECT_NE(objects.find("/Zoo<</Private[1 -2 3.5 -.5 7/N(s\\)t)<4142>true false null[]<<>>[[1 "
                         "2][3]]/A/B "),
            std::string::npos)
      << objects;
  for (const char* loose : {" /", "[ ", " ]", "<< ", " >>", " (", ") ", " <", "> "})
    EXPECT_EQ(objects.find(loose), std::string::npos) << loose << " in " << objects;
  // A "%" in a keyword would begin a comment for other readers: a line end
  // follows it, so that such a comment ends with the token.
  EXPECT_NE(objects.find("a%x\n2]"), std::string::npos) << objects;
  EXPECT_NE(objects.find("/K a%y\n>>"), std::string::npos) << objects;
  // The stream dictionaries in the file are tight as well.
  EXPECT_TRUE(std::regex_search(bytes, std::regex("\n<</Length \\d+>>\nstream\n"))) << bytes;
}

// Two tokens need a blank between them only when both sides are regular
// characters, or when the first is the empty name "/", which a regular
// character would extend.
TEST(CompactLayout, ABlankStandsOnlyBetweenRegularCharacters) {
  struct Case {
    char last;
    char first;
    bool blank;
  } cases[] = {{'1', '2', true},  {'R', '/', false}, {'e', 'f', true},   {'t', '1', true},
               {')', '(', false}, {'>', '<', false}, {']', '[', false},  {'1', '[', false},
               {'1', ']', false}, {'/', 'A', true},  {'/', '/', false},  {'/', '(', false},
               {'A', '/', false}, {'1', '<', false}, {'>', '1', false},  {'}', 'a', false},
               {'a', '{', false}, {'1', '%', false}, {'\n', '1', false}, {'1', ' ', false},
               {'.', '5', true},  {'-', '1', true}};
  for (const Case& c : cases)
    EXPECT_EQ(TokenWriter::NeedsBlank(c.last, c.first), c.blank) << c.last << c.first;
}

}  // namespace
