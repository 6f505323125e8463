// Encryption dictionaries as some writers leave them, made by qpdf and then
// edited: RC4 without a /Length, and AES-256 whose crypt filters, or the
// names that pick them, are indirect objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/input_security.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"
#include "support/pdf_builder.h"
#include "support/robust_fixture.h"
#include "support/test_support.h"

namespace {

const char kTitle[] = "A title that only decrypts with the right key";
const char kContent[] = "0 0 m 100 100 l S % the page's drawing";

bool HaveQpdf() {
  return std::system("qpdf --version >/dev/null 2>&1") == 0;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Replaces `from` by `to` padded with blanks to the same length, so that
// every offset stays right.
void Overwrite(std::string& text, const std::string& from, const std::string& to) {
  ASSERT_LE(to.size(), from.size());
  Replace(text, from, to + std::string(from.size() - to.size(), ' '));
}

std::string Integer(const std::string& text, const std::string& key, size_t from) {
  size_t at = text.find(key, from) + key.size();
  while (text[at] == ' ' || text[at] == '\n') ++at;
  return text.substr(at, text.find_first_not_of("0123456789", at) - at);
}

// An update appending objects numbered from the trailer's /Size on, with a
// table of its own whose trailer is the last one's with /Prev added.
std::string AppendObjects(std::string text, const std::vector<std::string>& bodies) {
  size_t trailer = text.rfind("trailer");
  size_t startxref = text.rfind("startxref");
  const int size = std::stoi(Integer(text, "/Size", trailer));
  const std::string prev = Integer(text, "startxref", startxref);
  std::string dict = text.substr(trailer, startxref - trailer);
  dict.replace(dict.find("/Size"), 6 + std::to_string(size).size(),
               "/Size " + std::to_string(size + static_cast<int>(bodies.size())));
  dict.insert(dict.rfind(">>"), "/Prev " + prev + " ");
  std::string rows;
  for (size_t i = 0; i < bodies.size(); ++i) {
    char row[32];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", text.size());
    rows += row;
    text += std::to_string(size + static_cast<int>(i)) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = text.size();
  text += "xref\n" + std::to_string(size) + " " + std::to_string(bodies.size()) + "\n" + rows +
          dict + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return text;
}

class EncryptionDictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    test_support::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>");
    b.Object(4, std::string("<< /Title (") + kTitle + ") >>");
    b.Stream(5, "", kContent);
    m_dir.Write("plain.pdf", b.Finish("/Root 1 0 R /Info 4 0 R"));
  }

  // plain.pdf encrypted by qpdf with an empty user password.
  std::string Encrypted(const std::string& options) {
    std::string command =
        "qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt '' "
        "owner " +
        options + " -- '" + m_dir.Path("plain.pdf") + "' '" + m_dir.Path("encrypted.pdf") +
        "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return m_dir.Read("encrypted.pdf");
  }

  // Opens bytes as a merge does and tells what the title and the page's
  // content read as; empty when the input was refused.
  static std::string TitleAndContent(const std::string& bytes) {
    robust::BytesInput input(bytes);
    if (!input.Open("in.pdf") || !input.Encrypted() || !AuthenticateInput(input)) return "";
    std::string result;
    if (std::unique_ptr<PdfObject> info = input.ReadObject(input.infoNum); info && info->value) {
      PdfValue* title = info->value->Get("/Title");
      DynString text;
      if (title) DecodeString(title->text.data(), title->text.length(), text);
      result.assign(text.data(), text.length());
    }
    std::unique_ptr<PdfObject> page = input.ReadObject(input.PageObjectNumber(0));
    PdfValue* contents = page && page->value ? page->value->Get("/Contents") : nullptr;
    std::unique_ptr<PdfObject> content = contents ? input.ReadObject(contents->number) : nullptr;
    if (content && content->value)
      result += "|" + std::string(content->value->StreamBytes(), content->value->StreamSize());
    input.Close();
    return result;
  }

  test_support::ScratchDir m_dir{"encryptdict"};
};

const std::string kExpected = std::string(kTitle) + "|" + kContent;

TEST_F(EncryptionDictionary, Rc4WithoutALengthTriesFortyBitsThenOneHundredTwentyEight) {
  std::string text = Encrypted("128 --use-aes=n");
  ASSERT_EQ(TitleAndContent(text), kExpected);
  // A misspelt key: the dictionary states no length at all.
  Replace(text, "/Filter /Standard /Length 128", "/Filter /Standard /Lenght 128");
  EXPECT_EQ(TitleAndContent(text), kExpected);
}

TEST_F(EncryptionDictionary, Aes256CryptFiltersAndTheirNamesMayBeIndirect) {
  const std::string entry = "/StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >>";
  const std::string filter = entry.substr(7);  // the dictionary behind the name
  const std::string sound = Encrypted("256");
  ASSERT_EQ(TitleAndContent(sound), kExpected);
  const std::string size = Integer(sound, "/Size", sound.rfind("trailer"));
  auto ref = [&size](int past) { return std::to_string(std::stoi(size) + past) + " 0 R"; };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> objects;
  };
  const std::vector<Case> cases = {
      {"the table /CF", {{"/CF << " + entry + " >>", "/CF " + ref(0)}}, {"<< " + entry + " >>"}},
      {"a filter inside /CF", {{entry, "/StdCF " + ref(0)}}, {filter}},
      {"the table, its filter and the names /StmF and /StrF",
       {{"/CF << " + entry + " >>", "/CF " + ref(0)},
        {"/StmF /StdCF", "/StmF " + ref(2)},
        {"/StrF /StdCF", "/StrF " + ref(2)}},
       {"<< /StdCF " + ref(1) + " >>", filter, "/StdCF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = sound;
    for (const auto& [from, to] : c.edits) Overwrite(text, from, to);
    EXPECT_EQ(TitleAndContent(AppendObjects(text, c.objects)), kExpected);
  }
}

}  // namespace
