/*
 * Checks password authentication, key derivation and object keys of the standard security handler
 * against known answers, and against files that qpdf encrypts during the run when it is installed.
 * Both kinds of input are held as an EncryptedFile with hexadecimal entries, which LoadInto
 * decodes and hands to StandardSecurity. Facts must be loaded first, then a password accepted;
 * only then does ObjectKey give a key, and DecryptTitle uses it to recover a known title. A
 * refused owner password drops a key obtained earlier, so the order of attempts within a test
 * matters.
 */
#include "pdf/security/standard_security.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/security/aes_cipher.h"
#include "pdf/security/aes_data.h"
#include "pdf/security/md5.h"
#include "pdf/security/rc4.h"
#include "pdf/syntax/pdf_value.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "unit/security/hex_bytes.h"

namespace {

using hex_bytes::Hex;
const auto FromHex = hex_bytes::RawFromHex;

// What a test needs of one encrypted file.
struct EncryptedFile {
  // The permissions as the signed 32-bit number the file states. For example -4 is 0xFFFFFFFC, and
  // -2068 is 0xFFFFF7EC, which lacks 0x10 (copying) and 0x800 (high-resolution printing).
  int P = 0;
  int V = 0;
  int keyBits = 0;
  int R = 2;
  std::string O, U, id0;  // hexadecimal
  int titleObject = 0;
  std::string title;  // hexadecimal, encrypted
  // AES files (hexadecimal entries of revisions 5 and 6).
  bool aes = false;
  // The constants below stop at title, so they take the defaults from aes onwards: RC4, metadata
  // encrypted, and no entries of revisions 5 and 6.
  bool encryptMetadata = true;
  std::string OE = "", UE = "", perms = "";
};

// Takes decoded bytes, not hexadecimal. The fields it does not set keep their defaults; LoadInto
// fills them in for AES files.
EncryptionFacts Facts(int P, int V, int keyBits, int R, const DynString& O, const DynString& U,
                      const DynString& id0) {
  EncryptionFacts facts;
  facts.P = P;
  facts.V = V;
  facts.keyBits = keyBits;
  facts.R = R;
  facts.O = O;
  facts.U = U;
  facts.fileId0 = id0;
  return facts;
}

void LoadInto(StandardSecurity& security, const EncryptedFile& file) {
  EncryptionFacts facts = Facts(file.P, file.V, file.keyBits, file.R, FromHex(file.O),
                                FromHex(file.U), FromHex(file.id0));
  facts.encryptMetadata = file.encryptMetadata;
  facts.OE = FromHex(file.OE);
  facts.UE = FromHex(file.UE);
  facts.perms = FromHex(file.perms);
  security.Load(facts);
}

// Problems come back as marker texts rather than test failures, so a caller can also expect "<no
// key>" while no password has been accepted.
std::string DecryptTitle(const StandardSecurity& security, const EncryptedFile& file) {
  unsigned char key[StandardSecurity::kMaxKeyLength];
  int keyLength = 0;
  // The cipher matters to the key: for AES-128 the standard mixes extra salt bytes into the digest
  // that forms the object key, so a wrong flag here would give a wrong key.
  if (!security.ObjectKey(file.titleObject, 0, key, &keyLength, file.aes)) return "<no key>";
  DynString title = FromHex(file.title);
  auto* bytes = reinterpret_cast<unsigned char*>(title.data());
  if (!file.aes) {
    Rc4::Crypt(key, keyLength, bytes, title.length());
    return std::string(title.data(), title.length());
  }
  AesCipher aes;
  // Input and output are the same buffer. The plain text is shorter than the data, which also
  // holds IV and padding, so its length is n; a negative n means the data could not be decrypted.
  int n = AesDecryptData(aes, key, keyLength, bytes, title.length(), bytes);
  return n < 0 ? "<bad AES data>" : std::string(title.data(), n);
}

// 17 bytes long. RC4 keeps the length, so the encrypted titles below are 34 hexadecimal digits
// each.
const char kTitle[] = "Secret title text";

// Made once by qpdf 11 (--static-id) from a one-page file whose /Info (object
// 2) has /Title (Secret title text); the owner password is "owner".
const std::string kId0 = "505d1feb2a8f80a930d3eca1fdfa3088";
// The values follow the member order of EncryptedFile, so 1, 40, 2 is /V 1, 40 bits, revision 2.
// kId0 has to stay above these constants: objects of one source file are initialised in order, and
// copying a string not yet constructed would be undefined.
const EncryptedFile kR2Empty = {-4,
                                1,
                                40,
                                2,
                                "c92422687facee686e373f10b5c7d04738053152f7e2ee30e11c69ec442576ab",
                                "d3788dc8be6c0663804b3d2dce4771a70026bc6bd9dbe3be52454ee01575310c",
                                kId0,
                                2,
                                "bb66d0b63ace28b9c7b1c282a3740df116"};
const EncryptedFile kR2User = {-4,
                               1,
                               40,
                               2,
                               "94e8094419662a774442fb072e3d9f19e9d130ec09a4d0061e78fe920f7ab62f",
                               "75b892950d866e54362a3c826bbdff62474e28d2650367b73b87a5e3d18d48e8",
                               kId0,
                               2,
                               "1076b32470f127d35ed8fa15b5c72445ba"};
// From revision 3 on only the first 16 bytes of /U take part in the check. /O depends on the
// passwords and not on the permissions, which is why kR3Restricted and kR4Empty repeat this one.
const EncryptedFile kR3Empty = {-4,
                                2,
                                128,
                                3,
                                "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
                                "f311f368dbc21c9df5febc98d78635520122456a91bae5134273a6db134c87c4",
                                kId0,
                                2,
                                "2596032eac11db1c29a5bf50327d85b4f6"};
const EncryptedFile kR3User = {-4,
                               2,
                               128,
                               3,
                               "0ba3835f88f90388e74e54584125ce142be0de24c6b0d37746e075b891756671",
                               "233a5fde6f1b85bf0d710a74d28092630122456a91bae5134273a6db134c87c4",
                               kId0,
                               2,
                               "139c19becb51f9d2f76c1de92a29035990"};
// No copying or high-resolution printing: the permissions enter the key.
const EncryptedFile kR3Restricted = {
    -2068,
    2,
    128,
    3,
    "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
    "db2a71a59ea1ade19862afe9ee8161a00122456a91bae5134273a6db134c87c4",
    kId0,
    2,
    "651814b030f533b1515301005ae3e3a280"};
// Revision 4 with the RC4 crypt filter.
const EncryptedFile kR4Empty = {-4,
                                4,
                                128,
                                4,
                                "566fa873ee33c797cd3b904fdadf814afa34df9a38f6ed41b984e2c6da2aa6f5",
                                "f311f368dbc21c9df5febc98d78635520122456a91bae5134273a6db134c87c4",
                                kId0,
                                2,
                                "2596032eac11db1c29a5bf50327d85b4f6"};

}  // namespace

TEST(StandardSecurity, EmptyUserPasswordOpensFilesWithOwnerPassword) {
  struct Case {
    const char* what;
    const EncryptedFile* file;
    const char* fileKey;  // as qpdf reports it
    // The file key length plus 5 bytes, at most 16: a 5-byte key gives 10, a 16-byte key gives 16.
    int objectKeyLength;
  };
  // The R3 and R4 rows share a file key because passwords, permissions, identifier and key length
  // agree, and encrypted metadata adds nothing to the derivation in revision 4.
  const std::vector<Case> cases = {
      {"R2 40 bit", &kR2Empty, "6ad959ee2f", 10},
      {"R3 128 bit", &kR3Empty, "7803634c894486eebb6ed2727bf11e39", 16},
      {"R3 restricted", &kR3Restricted, "2d06bc557fd29bcd8061805a370029da", 16},
      {"R4 RC4", &kR4Empty, "7803634c894486eebb6ed2727bf11e39", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandardSecurity security;
    EXPECT_TRUE(security.noKey());
    LoadInto(security, *c.file);
    EXPECT_EQ(security.keyLength(), c.file->keyBits / 8);

    // The empty password is not the owner password...
    EXPECT_FALSE(security.SetOwnerPassword(""));
    EXPECT_TRUE(security.noKey());
    EXPECT_FALSE(security.encryptionActive());
    EXPECT_EQ(DecryptTitle(security, *c.file), "<no key>");

    // ...but it is the user password.
    EXPECT_TRUE(security.SetUserPassword(""));
    EXPECT_FALSE(security.noKey());
    EXPECT_TRUE(security.encryptionActive());
    EXPECT_EQ(Hex(security.fileKey(), security.keyLength()), c.fileKey);
    unsigned char key[16];
    int keyLength = 0;
    EXPECT_TRUE(security.ObjectKey(2, 0, key, &keyLength));
    EXPECT_EQ(keyLength, c.objectKeyLength);
    EXPECT_EQ(DecryptTitle(security, *c.file), kTitle);

    // The owner password authenticates on its own and yields the same key.
    StandardSecurity owner;
    // A second object is used so that the key can only come from the owner password, not from the
    // user password accepted above.
    LoadInto(owner, *c.file);
    EXPECT_TRUE(owner.SetOwnerPassword("owner"));
    EXPECT_EQ(Hex(owner.fileKey(), owner.keyLength()), c.fileKey);
    EXPECT_EQ(DecryptTitle(owner, *c.file), kTitle);
  }
}

TEST(StandardSecurity, NonEmptyUserPasswordMustBeGiven) {
  for (const EncryptedFile* file : {&kR2User, &kR3User}) {
    SCOPED_TRACE(file->R);
    StandardSecurity security;
    LoadInto(security, *file);
    EXPECT_FALSE(security.SetOwnerPassword(""));
    EXPECT_FALSE(security.SetUserPassword(""));
    // A prefix of the right password must fail too: padding fills the rest, so "use" and "user"
    // differ from the fourth byte on.
    EXPECT_FALSE(security.SetUserPassword("use"));
    EXPECT_TRUE(security.noKey());

    EXPECT_TRUE(security.SetUserPassword("user"));
    EXPECT_EQ(DecryptTitle(security, *file), kTitle);

    // A wrong owner password drops the key the user password gave.
    EXPECT_FALSE(security.SetOwnerPassword("not the owner"));
    EXPECT_TRUE(security.noKey());
    EXPECT_FALSE(security.encryptionActive());
    // A refusal drops the key but not the loaded facts, so another password can be tried without
    // loading again.
    EXPECT_TRUE(security.SetOwnerPassword("owner"));
    EXPECT_EQ(DecryptTitle(security, *file), kTitle);
  }
}

TEST(StandardSecurity, UserPasswordDoublesAsOwnerPasswordUntilOneIsGiven) {
  StandardSecurity security;
  LoadInto(security, kR2User);
  security.SetUserPassword("user");
  EXPECT_EQ(security.ownerPassword(), "user");
  security.SetOwnerPassword("owner");
  // "again" is not the password of this file, yet it is what userPassword returns: the text is
  // remembered whether or not it opens the file. It no longer replaces the owner password, since
  // one was given explicitly.
  security.SetUserPassword("again");
  EXPECT_EQ(security.userPassword(), "again");
  EXPECT_EQ(security.ownerPassword(), "owner");
}

TEST(StandardSecurity, KeyLengthFollowsVWithTheStatedOneTriedSecond) {
  struct Case {
    const char* what;
    const EncryptedFile* file;
    int V, keyBits;
    int keyLength;  // after the empty user password opened it
  };
  // In the last row /V 1 means 5 bytes, which are tried first and fail; /Length 128 then gives 16
  // bytes, which open the file.
  const std::vector<Case> cases = {
      {"revision 2 is 40-bit whatever /V 2 and /Length say", &kR2Empty, 2, 128, 5},
      {"/V 1 with /Length 128 is 40-bit", &kR2Empty, 1, 128, 5},
      {"/V 4 is 128-bit whatever the length", &kR4Empty, 4, 40, 16},
      {"a 128-bit key under /V 1 is found from /Length", &kR3Empty, 1, 128, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only /V and /Length are altered in the copy. /O, /U and the title still belong to the
    // original key length, so just that length can authenticate.
    EncryptedFile file = *c.file;
    file.V = c.V;
    file.keyBits = c.keyBits;
    StandardSecurity security;
    LoadInto(security, file);
    ASSERT_TRUE(security.SetUserPassword(""));
    // Read after the password was accepted, because the attempt may settle on the second length.
    EXPECT_EQ(security.keyLength(), c.keyLength);
    EXPECT_EQ(DecryptTitle(security, file), kTitle);
    StandardSecurity owner;
    LoadInto(owner, file);
    ASSERT_TRUE(owner.SetOwnerPassword("owner"));
    EXPECT_EQ(owner.keyLength(), c.keyLength);
  }
}

TEST(StandardSecurity, ObjectKeyFollowsObjectNumberAndGeneration) {
  StandardSecurity security;
  LoadInto(security, kR2Empty);
  ASSERT_TRUE(security.SetUserPassword(""));
  // MD5 of the file key, then number and generation least significant first.
  unsigned char material[10] = {0x6a, 0xd9, 0x59, 0xee, 0x2f, 0x56, 0x34, 0x12, 0x02, 0x01};
  unsigned char expected[16];
  // The 10 bytes are the file key 6ad959ee2f, then 0x123456 as 56 34 12 and generation 0x0102 as
  // 02 01. Of the 16-byte digest the first 5 + 5 = 10 bytes are the object key.
  Md5::Digest(material, 10, expected);
  unsigned char key[16];
  int keyLength = 0;
  ASSERT_TRUE(security.ObjectKey(0x123456, 0x0102, key, &keyLength));
  EXPECT_EQ(Hex(key, keyLength), Hex(expected, 10));
}

TEST(StandardSecurity, UnusableFactsFailTheChecksWithoutHarm) {
  StandardSecurity security;
  // Nothing loaded yet.
  EXPECT_FALSE(security.SetUserPassword(""));

  // A dictionary that could not be read keeps V, R and the key length.
  LoadInto(security, kR3Empty);
  ASSERT_TRUE(security.SetUserPassword(""));
  // Called after a successful authentication, to show that passwords which worked before are then
  // refused.
  security.LoadFailed();
  EXPECT_FALSE(security.SetUserPassword(""));
  EXPECT_FALSE(security.SetOwnerPassword("owner"));
  EXPECT_EQ(security.V(), 2);
  EXPECT_EQ(security.R(), 3);
  EXPECT_EQ(security.keyBits(), 128);

  struct Case {
    const char* what;
    int V, keyBits, R;
    std::string O, U;
    int keyLength;
  };
  const std::string o32(32, 'o'), u32(32, 'u');
  // A missing /Length counts as 40 bits, 4096 is limited to 16 bytes, and 7 bits divide down to 0
  // bytes. The one-byte /O and /U are far shorter than the 32 bytes the format asks for and must
  // simply fail to match.
  const std::vector<Case> cases = {
      {"/Length counts only from V 2 on", 1, 128, 2, o32, u32, 5},
      {"no /Length", 2, 0, 3, o32, u32, 5},
      {"/Length beyond 128 bits", 2, 4096, 3, o32, u32, 16},
      {"/Length below one byte", 2, 7, 3, o32, u32, 0},
      {"short /O and /U, R2", 1, 40, 2, "o", "u", 5},
      {"short /O and /U, R3", 2, 128, 3, "o", "u", 16},
  };
  for (const Case& c : cases) {
    StandardSecurity odd;
    odd.Load(Facts(-4, c.V, c.keyBits, c.R, DynString(c.O), DynString(c.U), DynString("id")));
    // Read straight after Load, so this is the length tried first; /V 1 with /Length 128 still
    // shows 5 here.
    EXPECT_EQ(odd.keyLength(), c.keyLength) << c.what;
    EXPECT_FALSE(odd.SetUserPassword("")) << c.what;
    EXPECT_FALSE(odd.SetOwnerPassword("")) << c.what;
    unsigned char key[16];
    // Starts at a value that is never expected, so the 0 below proves that ObjectKey writes the
    // length even when it refuses.
    int keyLength = 7;
    EXPECT_FALSE(odd.ObjectKey(1, 0, key, &keyLength)) << c.what;
    EXPECT_EQ(keyLength, 0) << c.what;
  }
}

// ---- Files encrypted by qpdf at test time, with a random file identifier.

namespace {

bool HaveQpdf() {
  return std::system("qpdf --version >/dev/null 2>&1") == 0;
}

// A one-page file whose /Info (object 4) has the title.
std::string PlainPdf(const std::string& title) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Title (" + title + ") >>",
  };
  test_support::PdfBuilder pdf(test_support::PlainHeader());
  // Object numbers are the index plus one, which the references inside the objects and the trailer
  // rely on: catalog 1, page tree 2, page 3, /Info 4.
  for (size_t i = 0; i < objects.size(); ++i) pdf.Object(static_cast<int>(i) + 1, objects[i]);
  return pdf.Finish("/Root 1 0 R /Info 4 0 R");
}

// The token after key in text (a <hex> string without its brackets), empty
// when key is missing.
std::string ValueAfter(const std::string& text, const std::string& key) {
  // Finds the first occurrence only. Callers include the trailing space in the key, so that "/O "
  // does not match "/OE " and "/U " does not match "/UE ".
  size_t at = text.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  while (at < text.size() && (text[at] == ' ' || text[at] == '[')) ++at;
  // Spaces and an opening bracket have been skipped by now, so "/ID [<50...><...>]" gives the
  // first identifier.
  if (at < text.size() && text[at] == '<') {
    size_t end = text.find('>', at);
    return end == std::string::npos ? "" : text.substr(at + 1, end - at - 1);
  }
  // Searching from the second character keeps a name such as /Standard from ending at its own
  // slash. In "/P -4 /R 3" the token after "/P " is "-4".
  size_t end = text.find_first_of(" />\n", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class QpdfFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown still runs, with m_dir empty.
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    // A writable array rather than a pointer to a literal, because mkdtemp replaces the X's in
    // place.
    char pattern[] = "/tmp/mergepdf-security-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    std::ofstream(m_dir / "plain.pdf", std::ios::binary) << PlainPdf(kTitle);
  }
  void TearDown() override {
    // An empty path means that no directory was made, so there is nothing to remove.
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }

  // Encrypts plain.pdf with qpdf and reads back what the handler needs.
  bool Encrypt(const std::string& user, const std::string& owner, const std::string& options,
               EncryptedFile* file) {
    std::filesystem::path out = m_dir / "encrypted.pdf";
    // The passwords are put in single quotes and must not contain one themselves; options stays
    // unquoted so that the shell splits it into several arguments. Object streams are disabled so
    // that the dictionaries stay readable as text for the searches below.
    std::string command =
        "qpdf --allow-weak-crypto --static-id --object-streams=disable --encrypt '" + user + "' '" +
        owner + "' " + options + " -- '" + (m_dir / "plain.pdf").string() + "' '" + out.string() +
        "' 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string pdf = text.str();

    size_t filter = pdf.find("/Filter /Standard");
    if (filter == std::string::npos) return false;
    // The nearest "<<" may open a nested crypt filter instead of the whole dictionary. That is
    // enough, since the entries wanted here lie between it and the end of the line.
    size_t start = pdf.rfind("<<", filter);
    std::string dict = pdf.substr(start, pdf.find('\n', filter) - start);
    file->O = ValueAfter(dict, "/O ");
    file->U = ValueAfter(dict, "/U ");
    file->P = std::atoi(ValueAfter(dict, "/P ").c_str());
    file->R = std::atoi(ValueAfter(dict, "/R ").c_str());
    file->V = std::atoi(ValueAfter(dict, "/V ").c_str());
    // The longer key avoids the /Length of a crypt filter, which can stand earlier in the text. A
    // missing entry gives an empty string, which atoi turns into 0.
    file->keyBits = std::atoi(ValueAfter(dict, "/Filter /Standard /Length ").c_str());
    file->aes = dict.find("/AESV") != std::string::npos;
    file->encryptMetadata = dict.find("/EncryptMetadata false") == std::string::npos;
    file->OE = ValueAfter(dict, "/OE ");
    file->UE = ValueAfter(dict, "/UE ");
    file->perms = ValueAfter(dict, "/Perms ");
    // Searched in the whole file, because the identifier belongs to the trailer and not to the
    // encryption dictionary.
    file->id0 = ValueAfter(pdf, "/ID ");
    size_t title = pdf.find("<< /Title <");
    if (title == std::string::npos) return false;
    file->title = ValueAfter(pdf.substr(title), "/Title ");
    // qpdf may renumber objects, so the number is read from the object's own header: from "\n2 0
    // obj" it takes the text between the line start and " 0 obj", here 2. The object key depends
    // on this number.
    size_t objLine = pdf.rfind(" 0 obj", title);
    size_t numStart = pdf.rfind('\n', objLine) + 1;
    file->titleObject = std::atoi(pdf.substr(numStart, objLine - numStart).c_str());
    // /OE, /UE and /Perms are not required here, as only revisions 5 and 6 have them.
    return !file->O.empty() && !file->U.empty() && !file->id0.empty() && file->R != 0;
  }

  std::filesystem::path m_dir;
};

}  // namespace

TEST_F(QpdfFiles, PasswordsAuthenticateAndTitleDecrypts) {
  // 44 and 45 bytes. Up to revision 4 only the first 32 bytes of a password count, while revisions
  // 5 and 6 take up to 127, so the pair is tried with both kinds.
  const std::string longUser = "a user password longer than thirty-two bytes";
  const std::string longOwner = "an owner password that is also longer than 32";
  struct Case {
    std::string user, owner, options;
    int R;
  };
  const std::vector<Case> cases = {
      {"", "owner", "40", 2},
      {"user", "owner", "40", 2},
      {"", "owner", "128 --use-aes=n", 3},
      {longUser, longOwner, "128 --use-aes=n", 3},
      {"", "x", "128 --use-aes=n --force-V4", 4},
      {"", "owner", "128 --use-aes=y", 4},
      {"user", "owner", "128 --use-aes=y", 4},
      // Metadata in the clear enters the key of revision 4.
      {"", "owner", "128 --use-aes=y --cleartext-metadata", 4},
      {"", "owner", "256 --force-R5", 5},
      {"user", "owner", "256 --force-R5", 5},
      {"", "owner", "256", 6},
      {longUser, longOwner, "256", 6},
      {"user", "owner", "256 --cleartext-metadata", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " user '" + c.user + "'");
    EncryptedFile file;
    ASSERT_TRUE(Encrypt(c.user, c.owner, c.options, &file));
    // Makes sure the options produced the revision the row is meant to cover.
    EXPECT_EQ(file.R, c.R);

    StandardSecurity security;
    LoadInto(security, file);
    EXPECT_FALSE(security.SetOwnerPassword(""));
    // The empty user password must open exactly those files that were made with one.
    EXPECT_EQ(security.SetUserPassword(""), c.user.empty());
    EXPECT_TRUE(security.SetUserPassword(c.user.c_str()));
    EXPECT_EQ(DecryptTitle(security, file), kTitle);
    // This refusal drops the key from the user password, so the title decrypted at the end proves
    // that the owner password yields the key by itself.
    EXPECT_FALSE(security.SetOwnerPassword("wrong"));
    EXPECT_TRUE(security.SetOwnerPassword(c.owner.c_str()));
    EXPECT_EQ(DecryptTitle(security, file), kTitle);
  }
}
