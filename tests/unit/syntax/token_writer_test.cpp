/*
 * Checks the exact bytes and the column a TokenWriter produces, through a subclass that gathers
 * the output in a string. What a call writes depends on the column the earlier calls left: a token
 * gets no separator at a line start, a blank inside a line, and a CR LF where it would pass column
 * 75. The same column picks the layout of a dictionary, so a test takes a new writer where the
 * layout has to start over. Failures show in the return value and in lastError, which the tests
 * clear by hand between calls.
 */
#include "pdf/syntax/token_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "pdf/syntax/pdf_value.h"

namespace {

// Collects everything written; can be told to refuse writes after a number of
// bytes, and translates source numbers by adding 100 (tagged).
class StringWriter : public TokenWriter {
 public:
  // Column 0 stands for a line start: the first token gets no blank before it, and a dictionary
  // written first is laid out with one entry per line.
  StringWriter() { column = 0; }
  bool WriteBytes(const char* data, int length) override {
    if (!data || length < 0) {
      lastError = FailureReason::NullArgument;
      return false;
    }
    // The limit counts all bytes so far, and a write that would pass it is refused whole. With
    // failAfter 3, "abc" goes through (0 + 3) and any further byte fails. Just errno is set here,
    // so the lastError a test then sees was filled in by TokenWriter.
    if (failAfter >= 0 && static_cast<int>(out.size()) + length > failAfter) {
      errno = ENOSPC;
      return false;
    }
    out.append(data, static_cast<size_t>(length));
    return true;
  }
  // The tag in the result marks the number as translated; the writer drops it when it prints, so 7
  // in row 2 comes out as 109.
  int RefNum(int number, int row) override {
    ++translations;
    return number + 100 + row + kTagged;
  }
  std::string out;
  int failAfter = -1;
  int translations = 0;
};

std::unique_ptr<PdfValue> Name(const char* text) {
  return PdfValue::MakeName(text);
}

}  // namespace

TEST(TokenWriter, TokensAreSeparatedByOneBlankAndLinesEndWithCrLf) {
  StringWriter w;
  EXPECT_TRUE(w.WriteToken("<<"));
  EXPECT_TRUE(w.WriteToken("/Type"));
  EXPECT_TRUE(w.WriteToken(std::string_view("/Page")));
  // 2 for "<<", then a blank and 5 characters twice: 2 + 6 + 6 = 14.
  EXPECT_EQ(w.column, 14);
  EXPECT_TRUE(w.NewLine());
  EXPECT_EQ(w.column, 0);
  EXPECT_TRUE(w.WriteToken(">>"));
  EXPECT_EQ(w.out, "<< /Type /Page\r\n>>");
}

TEST(TokenWriter, BreaksTheLineBeforeATokenThatWouldPassColumn75) {
  StringWriter w;
  const std::string seventy(70, 'a');
  w.WriteToken(seventy);
  w.WriteToken("bbbb");  // 70 + 1 + 4 = 75 still fits
  EXPECT_EQ(w.column, 75);
  // 75 + 1 + 1 would pass the limit, so the CR LF takes the place of the blank and the column
  // counts from the new line.
  w.WriteToken("c");
  EXPECT_EQ(w.out, seventy + " bbbb\r\nc");
  EXPECT_EQ(w.column, 1);

  // A token longer than a line is written on a line of its own.
  StringWriter v;
  const std::string eighty(80, 'x');
  v.WriteToken("a");
  v.WriteToken(eighty);
  v.WriteToken("b");
  EXPECT_EQ(v.out, "a\r\n" + eighty + "\r\nb");
}

TEST(TokenWriter, EndObjEndsAnOpenLineFirst) {
  StringWriter w;
  w.WriteToken(">>");
  // The first call finds the line open at column 2 and ends it; the second starts at column 0 and
  // must not add an empty line.
  EXPECT_TRUE(w.EndObj());
  EXPECT_TRUE(w.EndObj());
  EXPECT_EQ(w.out, ">>\r\nendobj\r\nendobj\r\n");
}

TEST(TokenWriter, NullTextIsRefusedWith1009) {
  StringWriter w;
  EXPECT_FALSE(w.WriteToken(static_cast<const char*>(nullptr)));
  EXPECT_EQ(w.lastError, FailureReason::NullArgument);
  // Cleared after each check, or the error of the call before would satisfy the next one.
  w.lastError = {};
  EXPECT_FALSE(w.WriteCString(nullptr));
  EXPECT_EQ(w.lastError, FailureReason::NullArgument);
  w.lastError = {};
  EXPECT_FALSE(w.WriteValue(nullptr, 0));
  EXPECT_EQ(w.lastError, FailureReason::NullArgument);
  w.lastError = {};
  EXPECT_FALSE(w.WriteDict(nullptr, 0, true));
  EXPECT_EQ(w.lastError, FailureReason::NullArgument);
  EXPECT_EQ(w.out, "");
}

TEST(TokenWriter, AFailedWriteKeepsTheSystemErrorNumber) {
  StringWriter w;
  w.failAfter = 3;
  errno = 0;
  EXPECT_TRUE(w.WriteToken("abc"));
  EXPECT_FALSE(w.WriteToken("def"));
  EXPECT_EQ(w.lastError, ErrorState::System(ENOSPC));
  w.lastError = {};
  // The three bytes allowed are used up by "abc", so the line end fails as the token did.
  EXPECT_FALSE(w.NewLine());
  EXPECT_EQ(w.lastError, ErrorState::System(ENOSPC));
}

TEST(TokenWriter, NumbersAndReals) {
  StringWriter w;
  w.WriteInt(-42);
  w.WriteInt64(int64_t{5000000000});
  w.WriteReal(1.5f);
  w.WriteReal(2.0f);
  // Reals are rounded to three decimals, and a fraction of zero is left out together with its
  // point.
  w.WriteReal(0.1236f);
  EXPECT_EQ(w.out, "-42 5000000000 1.5 2 0.124");
}

TEST(TokenWriter, ReferencesAreTranslatedUnlessAlreadyTagged) {
  StringWriter w;
  EXPECT_TRUE(w.WriteReference(7, 2));  // 7 + 100 + row 2
  EXPECT_EQ(w.translations, 1);
  // A tagged number is already an output number: RefNum is not asked again, the count stays 1, and
  // 7 is printed without the 100 or the row.
  EXPECT_TRUE(w.WriteReference(TokenWriter::kTagged + 7, 2));
  EXPECT_EQ(w.translations, 1);
  EXPECT_EQ(w.out, "109 0 R 7 0 R");

  // A reference is one token: it moves to the next line whole.
  StringWriter v;
  v.WriteToken(std::string(70, 'a'));
  // "12" alone would fit (70 + 1 + 2 = 73), but the whole "12 0 R" would end at column 77.
  v.WriteReference(TokenWriter::kTagged + 12, 0);
  EXPECT_EQ(v.out, std::string(70, 'a') + "\r\n12 0 R");
}

TEST(TokenWriter, StringsAreWrittenAsLiterals) {
  StringWriter w;
  w.WriteStringBytes(DynString("a ( b \\"));
  w.WriteCString("x)");
  // The length is passed because the NUL would end a C string after "a"; in the output it becomes
  // the octal escape \000.
  DynString withNul("a\0b", 3);
  w.WriteStringBytes(withNul);
  EXPECT_EQ(w.out, "(a \\( b \\\\) (x\\)) (a\\000b)");
}

TEST(TokenWriter, ValuesByKind) {
  StringWriter w;
  PdfValue none;
  w.WriteValue(&none, 0);
  PdfValue atom("true");
  w.WriteValue(&atom, 0);
  PdfValue str("(hi)");
  w.WriteValue(&str, 0);
  w.WriteValue(PdfValue::MakeInteger(17).get(), 0);
  // The second argument is the row handed to RefNum: 3 + 100 + 1 = 104.
  w.WriteValue(PdfValue::MakeReference(3).get(), 1);
  auto array = PdfValue::MakeArray();
  array->AppendElement(PdfValue::MakeInteger(1));
  auto inner = PdfValue::MakeArray();
  inner->AppendElement(Name("/N"));
  array->AppendElement(std::move(inner));
  array->AppendElement(std::make_unique<PdfValue>());
  w.WriteValue(array.get(), 0);
  EXPECT_EQ(w.out, "null true (hi) 17 104 0 R [ 1 [ /N ] null ]");
}

// Integers of an array are laid out in runs; the bytes and the column must
// be what writing them one token at a time gives, across line breaks, the
// run's own buffer and other values in between.
TEST(TokenWriter, IntegerRunsInArraysAreLaidOutLikeSingleTokens) {
  const std::vector<int> counts = {1, 7, 300};
  // The array opens at a line start, in mid-line, and at column 74, where even the "[" has to go
  // to a new line.
  for (int start : {0, 40, 74}) {
    for (int count : counts) {
      auto array = PdfValue::MakeArray();
      StringWriter expected;
      expected.WriteToken(std::string(static_cast<size_t>(start), 'p'));
      expected.WriteToken("[");
      for (int i = 0; i < count; ++i) {
        // The smallest int, 11 characters wide, is mixed with shorter numbers so that line breaks
        // fall at changing places. It is spelled as a difference because 2147483648 does not fit
        // an int.
        int n = (i % 5 == 0) ? -2147483647 - 1 : (i * 7919) % 100000 - 3;
        array->AppendElement(PdfValue::MakeInteger(n));
        expected.WriteInt(n);
        // A name behind the middle integer cuts the run in two; with a count of 1 it follows the
        // single integer.
        if (i == count / 2) {
          array->AppendElement(Name("/Mid"));
          expected.WriteToken("/Mid");
        }
      }
      expected.WriteToken("]");
      expected.WriteToken("end");

      StringWriter w;
      w.WriteToken(std::string(static_cast<size_t>(start), 'p'));
      w.WriteValue(array.get(), 0);
      // One more token shows that the writer carries on from the right column after the array.
      w.WriteToken("end");
      EXPECT_EQ(w.out, expected.out) << start << " " << count;
      EXPECT_EQ(w.column, expected.column) << start << " " << count;
    }
  }
}

TEST(TokenWriter, DictionaryAtLineStartHasOneEntryPerLine) {
  StringWriter w;
  auto dict = PdfValue::MakeDictionary();
  dict->SetEntry(kType, Name("/Page"));
  dict->SetEntry(kParent, PdfValue::MakeReference(3));
  EXPECT_TRUE(w.WriteValue(dict.get(), 0));
  EXPECT_EQ(w.out, "<<\r\n/Type /Page\r\n/Parent 103 0 R\r\n>>");
}

TEST(TokenWriter, DictionaryInsideALineStaysOnItAndWraps) {
  StringWriter w;
  auto outer = PdfValue::MakeDictionary();
  auto inner = PdfValue::MakeDictionary();
  inner->SetEntry("/A", PdfValue::MakeInteger(1));
  inner->SetEntry("/Long", PdfValue::MakeName(std::string(60, 'n').c_str()));
  outer->SetEntry("/Inner", std::move(inner));
  w.WriteValue(outer.get(), 0);
  // The inner dictionary starts behind "/Inner", so it stays inline. "/Inner << /A 1 /Long" takes
  // 20 columns, and the name's 61 characters would end at 82, hence the break between key and
  // value.
  EXPECT_EQ(w.out, "<<\r\n/Inner << /A 1 /Long\r\n/" + std::string(60, 'n') + " >>\r\n>>");

  // Without brackets only the entries are written.
  StringWriter v;
  auto d = PdfValue::MakeDictionary();
  d->SetEntry("/K", PdfValue::MakeInteger(2));
  // Puts the writer inside a line, so the entry follows inline after a blank.
  v.WriteToken("x");
  EXPECT_TRUE(v.WriteDict(d->dict.get(), 0, false));
  EXPECT_EQ(v.out, "x /K 2");
}
