// The encryption of a new document, judged by the reading side: the
// dictionary it writes must pass the password checks that open AES-256
// inputs, with the file key it encrypts with, and what it encrypts must
// decrypt to what it was given.
#include "pdf/security/output_encryption.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/security/aes_data.h"
#include "pdf/security/standard_security.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "support/text_token_writer.h"

namespace {

DynString Raw(const PdfValue* value) {
  DynString bytes;
  if (value) DecodeString(value->text.data(), value->text.length(), bytes);
  return bytes;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The dictionary as a reader parses it, and the facts its checks take.
struct Written {
  std::unique_ptr<PdfValue> dict;
  EncryptionFacts facts;
};

// The dictionary goes through text on purpose: the writer produces PDF syntax and the parser reads
// it back, so a badly escaped or misnamed entry fails here. Failures are reported with EXPECT_TRUE
// and ADD_FAILURE because gtest's fatal ASSERT macros need a function returning void, so the
// caller must test dict itself before using it.
Written WriteAndRead(OutputEncryption& encryption) {
  TextTokenWriter out;
  EXPECT_TRUE(encryption.WriteDictionary(out));
  MemorySource source(out.text.data(), static_cast<int64_t>(out.text.size()));
  PdfParser parser(&source, ' ', nullptr);
  Written written;
  written.dict = parser.ParseNext();
  if (!written.dict || !written.dict->IsDictionary()) {
    ADD_FAILURE() << out.text;
    return written;
  }
  const PdfValue& d = *written.dict;
  // Only what the dictionary states is copied. The file identifier keeps its default, since the
  // AES-256 password checks do not use one.
  EncryptionFacts& f = written.facts;
  f.P = d.Get("/P")->AsInt();
  f.V = d.Get("/V")->AsInt();
  f.R = d.Get("/R")->AsInt();
  f.keyBits = d.Get("/Length")->AsInt();
  f.O = Raw(d.Get("/O"));
  f.U = Raw(d.Get("/U"));
  f.OE = Raw(d.Get("/OE"));
  f.UE = Raw(d.Get("/UE"));
  f.perms = Raw(d.Get("/Perms"));
  return written;
}

TEST(OutputEncryption, BothPasswordsOpenTheDictionaryWithTheFileKey) {
  struct Case {
    const char* label;
    std::string user, owner;
    unsigned granted;
  };
  // In the last row the user password is 127 x's plus "yz", 129 bytes, and the owner password is
  // "q" plus 127 x's, 128 bytes. The leading q keeps the two different within the first 127 bytes;
  // without it both would be cut to the same password and the check that neither opens as the
  // other would fail.
  const std::string longest(127, 'x');
  const Case cases[] = {
      {"both given", "user", "owner", permission_bits::kAll},
      {"empty user password", "", "owner", permission_bits::kPrint},
      {"random owner password", "user", "", 0},
      {"longer than 127 bytes: the first 127 count", longest + "yz", "q" + longest,
       permission_bits::kCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OutputEncryption encryption;
    ASSERT_TRUE(encryption.Setup(c.user, c.owner, c.granted));
    Written written = WriteAndRead(encryption);
    ASSERT_TRUE(written.dict);
    EXPECT_EQ(written.facts.P, PermissionsValue(c.granted));
    EXPECT_EQ(written.facts.V, 5);
    EXPECT_EQ(written.facts.R, 6);
    const PdfValue* filter = written.dict->Get("/CF")->Get("/StdCF");
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->Get("/CFM")->IsName("/AESV3"));
    // The key is raw binary that may contain zero bytes, so the string is built with an explicit
    // length of 32.
    const std::string key(reinterpret_cast<const char*>(encryption.fileKey()), 32);

    StandardSecurity user;
    user.Load(written.facts);
    // The user password is cut by hand, as a prepared password would be, while the 128-byte owner
    // password below is passed whole.
    const std::string typed = c.user.size() > 127 ? c.user.substr(0, 127) : c.user;
    ASSERT_TRUE(user.CheckAes256UserPassword(Bytes(typed), static_cast<int>(typed.size())));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(user.fileKey()), 32), key);
    // With an empty owner password Setup picks a random one, which the test cannot know, so only
    // the refusals below apply to that row.
    if (!c.owner.empty()) {
      StandardSecurity owner;
      owner.Load(written.facts);
      ASSERT_TRUE(owner.CheckAes256OwnerPassword(Bytes(c.owner), static_cast<int>(c.owner.size())));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(owner.fileKey()), 32), key);
    }
    // Neither password opens as the other, nor does the empty one.
    StandardSecurity wrong;
    wrong.Load(written.facts);
    EXPECT_FALSE(wrong.CheckAes256OwnerPassword(Bytes(c.user), static_cast<int>(c.user.size())));
    // For a row whose user password is empty, the empty password is the right one and must not be
    // expected to fail.
    if (!c.user.empty()) {
      EXPECT_FALSE(wrong.CheckAes256UserPassword(Bytes(""), 0));
    }
  }
}

TEST(OutputEncryption, WhatItEncryptsDecryptsToWhatItWasGiven) {
  OutputEncryption encryption;
  ASSERT_TRUE(encryption.Setup("u", "o", permission_bits::kAll));
  AesCipher aes;
  DynString first;
  // The lengths sit on both sides of the 16-byte block edges; 4101 is 256 whole blocks and 5
  // bytes.
  for (int length : {0, 1, 15, 16, 17, 31, 32, 4096 + 5}) {
    SCOPED_TRACE(length);
    std::string plain;
    for (int i = 0; i < length; ++i) plain += static_cast<char>(i * 7 + 3);
    DynString sealed;
    ASSERT_TRUE(encryption.Encrypt(plain.data(), length, sealed));
    // The sealed size is a 16-byte IV plus the data padded up to the next whole block: 15 bytes
    // give 32, 16 bytes give 48 because a full block of padding is added, and 4101 bytes give
    // 4128.
    ASSERT_EQ(sealed.length(), encryption.EncryptedLength(length));
    // An IV and at least one block of padding.
    EXPECT_EQ(sealed.length() % 16, 0);
    EXPECT_GE(sealed.length(), length + 17);
    // The buffer is as large as the sealed data, more than the plain text needs; n then tells how
    // much of it is real once IV and padding are gone.
    std::string out(static_cast<size_t>(sealed.length()), '\0');
    const int n = AesDecryptData(aes, encryption.fileKey(), 32,
                                 reinterpret_cast<const unsigned char*>(sealed.data()),
                                 sealed.length(), reinterpret_cast<unsigned char*>(out.data()));
    ASSERT_EQ(n, length);
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), plain);
    if (length == 16) first = sealed;
  }
  // A fresh IV each time: the same bytes never encrypt alike.
  DynString again;
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += static_cast<char>(i * 7 + 3);
  // The object, and so the file key, is the one used in the loop, and the bytes equal its 16-byte
  // input. Only the IV can make the two results differ.
  ASSERT_TRUE(encryption.Encrypt(sixteen.data(), 16, again));
  EXPECT_NE(again.view(), first.view());
}

TEST(OutputEncryption, PermissionsKeepTheReservedBits) {
  EXPECT_EQ(PermissionsValue(permission_bits::kAll), -4);
  // With nothing granted the reserved one-bits remain: 0xFFFFF000 and 0xC0. Granting everything
  // adds 0xF3C and gives 0xFFFFFFFC, which is -4; the two lowest bits stay clear.
  EXPECT_EQ(PermissionsValue(0), static_cast<int>(0xFFFFF0C0u));
  // Bits the format reserves are never granted, whatever is asked.
  EXPECT_EQ(PermissionsValue(0xFFFFFFFFu), -4);
  // The mask picks 0x4, printing, and 0x800, high-resolution printing: the first must not bring
  // the second along.
  EXPECT_EQ(PermissionsValue(permission_bits::kPrint) & 0x804, 0x4);
}

}  // namespace
