// The crypt filters of an encryption dictionary: the cipher of streams,
// strings and embedded files, and the key length they state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/security/crypt_filters.h"
#include "pdf/syntax/pdf_value.h"
#include "support/test_support.h"

// A row expects Supported() to be false as soon as one of its three ciphers is kUnsupported. In
// the last row streams and strings are AES-256, yet /EFF names a filter that /CF lacks, and that
// alone turns the answer.
TEST(CryptFilters, TellEachCipherAndWhetherItIsDecrypted) {
  using M = CryptMethod;
  // V goes to Read as an argument and is not written into the dictionary text, so a row can pair a
  // version with filters that do not belong to it.
  struct Case {
    int V;
    std::string filters;  // /CF, /StmF, /StrF and /EFF entries
    M streams, strings, embedded;
    bool supported;
  };
  // These three strings define /StdCF but pick it for nothing, which is why the row with aes128
  // alone expects kIdentity throughout. The trailing blank keeps the next key apart.
  const std::string rc4 = "/CF << /StdCF << /CFM /V2 /Length 16 >> >> ";
  const std::string aes128 = "/CF << /StdCF << /CFM /AESV2 /Length 16 >> >> ";
  const std::string aes256 = "/CF << /StdCF << /CFM /AESV3 /Length 32 >> >> ";
  // There is no /EFF here, so embedded files take the stream cipher in the rows that use it.
  const std::string both = "/StmF /StdCF /StrF /StdCF";
  const std::vector<Case> cases = {
      // Before crypt filters everything is RC4; /V 3 is unpublished.
      {0, "", M::kRc4, M::kRc4, M::kRc4, true},
      {1, "", M::kRc4, M::kRc4, M::kRc4, true},
      {2, rc4 + both, M::kRc4, M::kRc4, M::kRc4, true},
      {3, "", M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {-1, "", M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {6, aes256 + both, M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {4, rc4 + both, M::kRc4, M::kRc4, M::kRc4, true},
      {4, aes128 + both, M::kAes128, M::kAes128, M::kAes128, true},
      {5, aes256 + both, M::kAes256, M::kAes256, M::kAes256, true},
      // Absent names mean no encryption; /EFF follows /StmF.
      {4, aes128, M::kIdentity, M::kIdentity, M::kIdentity, true},
      {4, aes128 + "/StmF /StdCF", M::kAes128, M::kIdentity, M::kAes128, true},
      {4, aes128 + "/StrF /StdCF /EFF /Identity", M::kIdentity, M::kAes128, M::kIdentity, true},
      {5, aes256 + "/StmF /Identity /StrF /StdCF", M::kIdentity, M::kAes256, M::kIdentity, true},
      // A /V 4 filter without a method, or missing from /CF, is RC4.
      {4, "/CF << /StdCF << /Length 16 >> >> " + both, M::kRc4, M::kRc4, M::kRc4, true},
      {4, "/CF << /StdCF << /CFM /None >> >> " + both, M::kRc4, M::kRc4, M::kRc4, true},
      {4, both, M::kRc4, M::kRc4, M::kRc4, true},
      // Ciphers out of their /V, and methods nobody defined.
      {4, aes256 + both, M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {5, aes128 + both, M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {5, rc4 + both, M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {5, both, M::kUnsupported, M::kUnsupported, M::kUnsupported, false},
      {4, "/CF << /StdCF << /CFM /ROT13 >> >> " + both, M::kUnsupported, M::kUnsupported,
       M::kUnsupported, false},
      {5, aes256 + both + " /EFF /Other", M::kAes256, M::kAes256, M::kUnsupported, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("V " + std::to_string(c.V) + ": " + c.filters);
    // The brackets are added here, so an empty filters string still parses as a dictionary, one
    // without entries.
    std::unique_ptr<PdfValue> dict = test_support::ParseValue("<< " + c.filters + " >>");
    ASSERT_TRUE(dict && dict->IsDictionary());
    CryptFilters filters;
    filters.Read(*dict, c.V);
    EXPECT_EQ(filters.streams(), c.streams);
    EXPECT_EQ(filters.strings(), c.strings);
    EXPECT_EQ(filters.embeddedFiles(), c.embedded);
    EXPECT_EQ(filters.Supported(), c.supported);
  }
}

// The two filters differ in method and length, so an answer shows which of them it came from. One
// object is read three times, and a later Read must replace what an earlier one found.
TEST(CryptFilters, NameTheFilterOfAStreamAndTheKeyLengthTheyState) {
  std::unique_ptr<PdfValue> dict = test_support::ParseValue(
      "<< /CF << /StdCF << /CFM /AESV2 /Length 16 >> /Plain << /CFM /V2 /Length 40 >> >> "
      "/StmF /StdCF /StrF /Plain >>");
  CryptFilters filters;
  filters.Read(*dict, 4);
  EXPECT_EQ(filters.Named("/StdCF"), CryptMethod::kAes128);
  EXPECT_EQ(filters.Named("/Plain"), CryptMethod::kRc4);
  // /Identity resolves although /CF has no entry for it.
  EXPECT_EQ(filters.Named("/Identity"), CryptMethod::kIdentity);
  // The string filter's length comes last; 40 is read as bits.
  EXPECT_EQ(filters.statedKeyBits(), 40);
  // A /Length of 5 counts as bytes: 5 * 8 = 40 bits. With no /StrF, the length comes from the
  // stream filter.
  filters.Read(*test_support::ParseValue("<< /CF << /StdCF << /CFM /V2 /Length 5 >> >> "
                                         "/StmF /StdCF >>"),
               4);
  EXPECT_EQ(filters.statedKeyBits(), 40);
  // Without a /Length the answer is 0, not the 40 of the previous Read.
  filters.Read(*test_support::ParseValue("<< /CF << /StdCF << /CFM /V2 >> >> /StmF /StdCF >>"), 4);
  EXPECT_EQ(filters.statedKeyBits(), 0);
}
