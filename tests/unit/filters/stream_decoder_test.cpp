/*
 * Checks how Decode turns a stream value into plain bytes: which values it accepts, how it finds
 * and runs the filters, and what it leaves in the output when it fails. The tests encode known
 * text themselves, wrap it with MakeStream and compare the decoded result with the start.
 * FilterResolver plays the document for filters given by reference; elsewhere a null resolver is
 * enough. DiagCapture collects messages, so the tests can tell a silent refusal from a reported
 * one.
 */
#include "pdf/filters/stream_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "pdf/syntax/object_resolver.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

std::string ZlibCompress(const std::string& plain) {
  uLongf size = compressBound(plain.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
  // compressBound gave the worst case and compress2 put the real size into size; without the cut,
  // zero bytes would trail the stream.
  packed.resize(size);
  return packed;
}

// A stream dictionary holding data, /Length and the given /Filter value.
std::unique_ptr<PdfValue> MakeStream(const std::string& data, std::unique_ptr<PdfValue> filter) {
  auto stream = PdfValue::MakeDictionary();
  stream->ZRStreamValueAllocate(data.data(), static_cast<int>(data.size()), nullptr);
  if (filter) stream->SetEntry(kFilter, std::move(filter));
  return stream;
}

std::unique_ptr<PdfValue> NameArray(const std::vector<const char*>& names) {
  auto array = PdfValue::MakeArray();
  for (const char* name : names) array->AppendElement(PdfValue::MakeName(name));
  return array;
}

std::string Text(const DynString& s) {
  return std::string(s.data(), s.length());
}

class FilterResolver : public ObjectResolver {
 public:
  std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum) override {
    // Noted before the number is checked, so failed lookups are recorded as well.
    requested.push_back(objNum);
    *foundNum = objNum;
    if (objNum != 12) return nullptr;
    return NameArray({"/ASCIIHexDecode", "/FlateDecode"});
  }
  std::vector<int> requested;
};

}  // namespace

TEST(Decode, WithoutFilterGivesExactlyLengthBytes) {
  auto stream = MakeStream("0123456789", nullptr);
  // Ten bytes are held but the length says four, so "456789" must not appear, nor the "stale"
  // already in the output.
  stream->SetStreamLength(4);  // the data read may run past /Length
  DynString out("stale");
  EXPECT_TRUE(Decode(*stream, nullptr, out));
  EXPECT_EQ(Text(out), "0123");
}

TEST(Decode, RefusesValuesThatAreNotStreamDictionaries) {
  DiagCapture diag;
  DynString out("stale");
  auto noLength = PdfValue::MakeDictionary();
  EXPECT_FALSE(Decode(*noLength, nullptr, out));
  // A refusal still empties the output, so a caller cannot mistake old contents for a result.
  EXPECT_EQ(out.length(), 0);
  auto array = NameArray({"/FlateDecode"});
  EXPECT_FALSE(Decode(*array, nullptr, out));
  EXPECT_EQ(diag.text(), "");
}

TEST(Decode, AppliesFilterChainsAndAcceptsNameVariants) {
  std::string plain = "BT /F1 12 Tf (Hello) Tj ET\n";
  std::string packed = ZlibCompress(plain);
  // ASCII85 text of packed, made with a tiny encoder here.
  std::string a85;
  for (size_t i = 0; i < packed.size(); i += 4) {
    // Four bytes make one big-endian number, written as five base-85 digits. A short last group is
    // filled with zeros and written with one digit more than it has bytes: 2 bytes left give 3
    // digits.
    uint32_t group = 0;
    size_t n = packed.size() - i < 4 ? packed.size() - i : 4;
    for (size_t k = 0; k < 4; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(packed[i + k]) : 0);
    }
    char digits[5];
    for (int k = 4; k >= 0; --k, group /= 85) digits[k] = static_cast<char>('!' + group % 85);
    a85.append(digits, n + 1);
  }
  a85 += "~>";
  std::string hex;
  for (unsigned char c : packed) {
    // The high digit is in upper case and the low one in lower case, so both must be understood:
    // 0xAB becomes "Ab".
    hex += "0123456789ABCDEF"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }

  struct Case {
    const char* what;
    std::string data;
    std::unique_ptr<PdfValue> filter;
  };
  // Filled by push_back because a Case owns its filter through a unique_ptr and cannot be copied
  // out of an initializer list.
  std::vector<Case> cases;
  cases.push_back({"single name", packed, PdfValue::MakeName("/FlateDecode")});
  cases.push_back({"abbreviated Flate", packed, PdfValue::MakeName("/Fl")});
  // Names stand in the order of decoding, so the encoding applied last comes first.
  cases.push_back({"ASCII85 then Flate", a85, NameArray({"/ASCII85Decode", "/FlateDecode"})});
  cases.push_back({"short ASCII85 name", a85, NameArray({"/A85", "/Fl"})});
  cases.push_back(
      {"ASCIIHex then Flate", hex + ">", NameArray({"/ASCIIHexDecode", "/FlateDecode"})});
  cases.push_back({"empty filter array", plain, PdfValue::MakeArray()});
  for (Case& c : cases) {
    auto stream = MakeStream(c.data, std::move(c.filter));
    DynString out;
    EXPECT_TRUE(Decode(*stream, nullptr, out)) << c.what;
    EXPECT_EQ(Text(out), plain) << c.what;
  }
}

TEST(Decode, UnsupportedFilterFailsNamingIt) {
  struct Case {
    std::unique_ptr<PdfValue> filter;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({PdfValue::MakeName("/DCTDecode"), "cannot decode /DCTDecode\n"});
  // The first filter here is supported, so the message must name the one that is not, and the
  // bytes already inflated must not be handed out.
  cases.push_back(
      {NameArray({"/FlateDecode", "/RunLengthDecode"}), "cannot decode /RunLengthDecode\n"});
  // Names must match as a whole: a known name with an extra letter is a different filter.
  cases.push_back({PdfValue::MakeName("/FlateDecodeX"), "cannot decode /FlateDecodeX\n"});
  cases.push_back({PdfValue::MakeName("/AHx"), "cannot decode /AHx\n"});
  for (Case& c : cases) {
    DiagCapture diag;
    auto stream = MakeStream(ZlibCompress("x"), std::move(c.filter));
    DynString out;
    EXPECT_FALSE(Decode(*stream, nullptr, out)) << c.message;
    EXPECT_EQ(out.length(), 0);
    EXPECT_TRUE(diag.Contains(c.message)) << diag.text();
  }
}

TEST(Decode, ReferencedFilterIsReadThroughTheDocument) {
  std::string plain = "stream contents";
  std::string packed = ZlibCompress(plain);
  std::string hex;
  for (unsigned char c : packed) {
    hex += "0123456789ABCDEF"[c >> 4];
    hex += "0123456789ABCDEF"[c & 15];
  }
  auto stream = MakeStream(hex, PdfValue::MakeReference(12));
  FilterResolver document;
  DynString out;
  EXPECT_TRUE(Decode(*stream, &document, out));
  EXPECT_EQ(Text(out), plain);
  // One entry means the reference was looked up once, although the array it leads to names two
  // filters.
  EXPECT_EQ(document.requested, std::vector<int>{12});

  // Without a document, or when the object cannot be read, the reference
  // itself is no filter.
  EXPECT_FALSE(Decode(*stream, nullptr, out));
  auto missing = MakeStream(hex, PdfValue::MakeReference(13));
  EXPECT_FALSE(Decode(*missing, &document, out));
}

TEST(Decode, CorruptDataStillSucceedsButOversizedOutputFails) {
  DynString out;
  auto corrupt = MakeStream("not zlib at all", PdfValue::MakeName("/FlateDecode"));
  // Damage inside the data is no failure of Decode: it returns true with what the filter could
  // give, here nothing.
  EXPECT_TRUE(Decode(*corrupt, nullptr, out));
  EXPECT_EQ(out.length(), 0);

  auto bomb = MakeStream(ZlibCompress(std::string(200000, ' ')), PdfValue::MakeName("/Fl"));
  EXPECT_FALSE(Decode(*bomb, nullptr, out, 100000));
  EXPECT_EQ(out.length(), 0);
  // The ceiling is inclusive: 200000 bytes pass a limit of 200000, while the limit of 100000 above
  // yields no partial output.
  EXPECT_TRUE(Decode(*bomb, nullptr, out, 200000));
  EXPECT_EQ(out.length(), 200000);
}
