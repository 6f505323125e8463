// The crypt filters of an encryption dictionary, each resolved to the
// cipher it stands for: the ones /StmF, /StrF and /EFF name for streams,
// strings and embedded files, and the table /CF that a stream's own /Crypt
// filter names one from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ObjectResolver;
class PdfValue;

enum class CryptMethod : uint8_t {
  kIdentity,  // the data is not encrypted
  kRc4,
  kAes128,  // /AESV2
  kAes256,  // /AESV3
  kUnsupported,
};

class CryptFilters {
 public:
  // dict is the encryption dictionary; resolver, when given, reads what
  // it refers to. Handlers before /V 4 know no crypt filters: strings and
  // streams are all in RC4.
  void Read(const PdfValue& dict, int V, ObjectResolver* resolver = nullptr);

  CryptMethod strings() const { return m_strings; }
  CryptMethod streams() const { return m_streams; }
  CryptMethod embeddedFiles() const { return m_embeddedFiles; }
  // The filter of that name (with its "/"), as a stream's own /Crypt filter
  // names it: /Identity, or an entry of /CF.
  CryptMethod Named(std::string_view name) const;
  // True when strings, streams and embedded files are each in a cipher
  // this program decrypts.
  bool Supported() const;
  // The key length in bits that the stream and string filters state in
  // their /Length (some writers give bytes there), 0 when they state none.
  int statedKeyBits() const { return m_statedKeyBits; }

 private:
  CryptMethod MethodOf(const PdfValue* filter) const;
  CryptMethod Lookup(std::string_view name, CryptMethod missing) const;

  int m_V = 0;
  struct Filter {
    std::string name;
    CryptMethod method;
    int keyBits;  // as KeyBitsOf tells, 0 when stated nowhere
  };
  std::vector<Filter> m_table;
  CryptMethod m_strings = CryptMethod::kRc4;
  CryptMethod m_streams = CryptMethod::kRc4;
  CryptMethod m_embeddedFiles = CryptMethod::kRc4;
  int m_statedKeyBits = 0;
};
