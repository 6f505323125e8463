#include "pdf/security/security_handler.h"

#include <memory>

#include "base/diag.h"
#include "pdf/read/pdf_file.h"
#include "pdf/security/aes_data.h"
#include "pdf/security/rc4.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// Values nest no deeper than the parser lets them.
constexpr int kMaxDepth = 1000;

// A missing value or one that is not a string gives empty bytes, so absent entries need no check
// by the caller.
DynString RawBytes(const PdfValue* value) {
  DynString bytes;
  if (value && value->kind == ValueKind::String)
    DecodeString(value->text.data(), value->text.length(), bytes);
  return bytes;
}

bool IsAes(CryptMethod method) {
  return method == CryptMethod::kAes128 || method == CryptMethod::kAes256;
}

unsigned char* Bytes(DynString& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

// The first filter of /Filter or its parameters: the array's first element,
// or the single value.
PdfValue* FirstOf(PdfValue* value) {
  return value && value->IsArray() ? value->FirstElement() : value;
}

// Drops the first filter (and its parameters) once the data is decrypted.
void DropFirst(PdfValue& stream, int slot) {
  PdfValue* list = stream.Get(slot);
  if (!list) return;
  if (list->IsArray() && list->ElementCount() > 1) {
    const PdfValue* head = list->FirstElement();
    list->RemoveElementsIf([head](const PdfValue& element) { return &element == head; });
  } else {
    stream.dict->RemoveEntry(slot);
  }
}

}  // namespace

// Keys depend on the object's number and generation, so one instance serves one object only. It
// refers to the security object, which must outlive it.
class SecurityHandler::ObjectKeys {
 public:
  ObjectKeys(const StandardSecurity& security, const PdfObject& holder)
      : m_security(security), m_objNum(holder.objNum), m_generation(holder.generation) {}

  // Null while no password has authenticated.
  const unsigned char* For(CryptMethod method, int* length) {
    // AES-128 has a slot to itself because ObjectKey is told about it and derives another key; the
    // other methods make the same call and can share slot 0.
    Key& key = m_keys[method == CryptMethod::kAes128 ? 1 : 0];
    if (!key.computed) {
      key.ok = m_security.ObjectKey(m_objNum, m_generation, key.bytes, &key.length,
                                    method == CryptMethod::kAes128);
      // Set after a failure too, so an object with many strings does not repeat a derivation that
      // failed.
      key.computed = true;
    }
    *length = key.length;
    return key.ok ? key.bytes : nullptr;
  }
  int objNum() const { return m_objNum; }

 private:
  struct Key {
    unsigned char bytes[StandardSecurity::kMaxKeyLength];
    int length = 0;
    bool computed = false;
    bool ok = false;
  };

  const StandardSecurity& m_security;
  int m_objNum;
  int m_generation;
  Key m_keys[2];
};

bool SecurityHandler::ReadEncryptDict() {
  std::unique_ptr<PdfObject> holder;
  PdfValue* dict = m_file->encryptDict.get();
  if (!dict && m_file->encryptNum > 0) {
    holder = std::make_unique<PdfObject>(m_file);
    if (holder->Read(m_file, m_file->encryptNum)) dict = holder->value.get();
  }
  if (!dict || !dict->IsDictionary()) {
    m_security.LoadFailed();
    return false;
  }
  auto integer = [&](const char* key, int fallback) {
    PdfValue* v = dict->Get(key);
    return v ? v->AsInt() : fallback;
  };
  EncryptionFacts facts;
  facts.P = integer("/P", 0);
  facts.V = integer("/V", 0);
  facts.R = integer("/R", 2);
  m_filters.Read(*dict, facts.V, m_file);
  // 0 while the dictionary states no length: the checks then try the
  // lengths a missing one may stand for.
  int keyBits = integer("/Length", 0);
  if (facts.V == 4 && m_filters.statedKeyBits()) keyBits = m_filters.statedKeyBits();
  if (keyBits != 0 && (keyBits < 40 || keyBits > 128)) keyBits = keyBits < 40 ? 40 : 128;
  facts.keyBits = keyBits;
  PdfValue* encryptMetadata = dict->Get("/EncryptMetadata");
  facts.encryptMetadata = !(encryptMetadata && encryptMetadata->IsName("false"));
  facts.O = RawBytes(dict->Get("/O"));
  facts.U = RawBytes(dict->Get("/U"));
  facts.OE = RawBytes(dict->Get("/OE"));
  facts.UE = RawBytes(dict->Get("/UE"));
  facts.perms = RawBytes(dict->Get("/Perms"));
  facts.fileId0 = m_file->fileId[0];
  // Metadata streams in the clear are a matter of the crypt filters' /V.
  m_metadataInClear = facts.V >= 4 && !facts.encryptMetadata;
  m_decryptable = m_filters.Supported();
  m_security.Load(facts);
  return true;
}

void SecurityHandler::DecryptObject(PdfObject& holder) {
  PdfValue* value = holder.value.get();
  if (!value || !m_security.encryptionActive()) return;
  // Neither the encryption dictionary nor a cross-reference stream is ever
  // encrypted.
  if (holder.objNum == m_file->encryptNum) return;
  PdfValue* type = value->Get(kType);
  if (type && type->IsName("/XRef")) return;
  ObjectKeys keys(m_security, holder);
  if (m_filters.strings() != CryptMethod::kIdentity)
    DecryptStrings(value, m_filters.strings(), keys, 0);
  if (value->HasStream()) DecryptStream(*value, keys);
}

// The order of the tests matters: a stream's own /Crypt filter comes before its type, and the type
// before the general stream filter. /Crypt is looked for only from /V 4 on, and only as the first
// filter.
CryptMethod SecurityHandler::StreamMethod(PdfValue& value, bool* ownFilter) const {
  PdfValue* first = m_security.V() >= 4 ? FirstOf(value.Get(kFilter)) : nullptr;
  *ownFilter = first && first->IsName("/Crypt");
  if (*ownFilter) {
    PdfValue* parms = FirstOf(value.Get("/DecodeParms"));
    PdfValue* name = parms && parms->IsDictionary() ? parms->Get(kName) : nullptr;
    // A /Crypt filter without a usable /Name stands for /Identity.
    return name && name->kind == ValueKind::Atom ? m_filters.Named(name->text.view())
                                                 : CryptMethod::kIdentity;
  }
  PdfValue* type = value.Get(kType);
  if (type && m_metadataInClear && type->IsName("/Metadata")) return CryptMethod::kIdentity;
  if (type && type->IsName("/EmbeddedFile")) return m_filters.embeddedFiles();
  return m_filters.streams();
}

void SecurityHandler::DecryptStream(PdfValue& value, ObjectKeys& keys) {
  bool ownFilter = false;
  const CryptMethod method = StreamMethod(value, &ownFilter);
  if (method == CryptMethod::kUnsupported) {
    DiagPrintf("DecryptObject: object %d names a crypt filter that cannot be decrypted\n",
               keys.objNum());
    return;
  }
  const int n = value.StreamSize();
  if (method != CryptMethod::kIdentity && n > 0) {
    int keyLength = 0;
    const unsigned char* key = keys.For(method, &keyLength);
    if (!key) return;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(value.StreamBytes());
    // Data still in the input is decrypted into a buffer of the value's
    // own, data of its own in place: either way the bytes are written once.
    const bool borrowed = !value.ownedStream();
    if (method == CryptMethod::kRc4) {
      Rc4 rc4(key, keyLength);
      if (borrowed) {
        auto bytes = std::make_unique<DynString>();
        char* out = bytes->ResizeForOverwrite(n);
        if (!out) return;
        rc4.Apply(data, reinterpret_cast<unsigned char*>(out), n);
        value.AdoptStream(std::move(bytes));
      } else {
        rc4.Apply(Bytes(*value.ownedStream()), n);
      }
    } else if (!DecryptAesStream(value, key, keyLength, keys.objNum())) {
      return;
    }
  }
  if (ownFilter) {
    DropFirst(value, kFilter);
    if (int slot = value.dict->FindSlot("/DecodeParms"); slot >= 0) DropFirst(value, slot);
  }
}

// Walks arrays and dictionaries down to their strings and rewrites those in place; anything nested
// deeper than kMaxDepth is left as it is.
void SecurityHandler::DecryptStrings(PdfValue* value, CryptMethod method, ObjectKeys& keys,
                                     int depth) {
  if (!value || depth > kMaxDepth) return;
  switch (value->kind) {
    case ValueKind::String:
      DecryptString(*value, method, keys);
      break;
    case ValueKind::Array:
      for (PdfValue* e = value->FirstElement(); e; e = e->NextSibling())
        DecryptStrings(e, method, keys, depth + 1);
      break;
    case ValueKind::Dictionary:
      if (value->dict)
        for (int i = 0; i < value->dict->entryCount(); ++i)
          DecryptStrings(value->dict->EntryAt(i), method, keys, depth + 1);
      break;
    default:
      break;
  }
}

bool SecurityHandler::DecryptAesStream(PdfValue& value, const unsigned char* key, int keyLength,
                                       int objNum) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(value.StreamBytes());
  const int n = value.StreamSize();
  std::unique_ptr<DynString> bytes;
  int plain = -1;
  if (!value.ownedStream()) {
    bytes = std::make_unique<DynString>();
    if (n >= AesCipher::kBlockLength && !bytes->ResizeForOverwrite(n - AesCipher::kBlockLength))
      return false;
    plain = AesDecryptData(m_aes, key, keyLength, data, n, Bytes(*bytes));
  } else if (AesPlainLength(m_aes, key, keyLength, data, n) >= 0) {
    // Data of the value's own is decrypted in place, so it is checked
    // first: what cannot be decrypted stays as it was read.
    bytes = value.TakeOwnedStream();
    plain = AesDecryptData(m_aes, key, keyLength, data, n, Bytes(*bytes));
    if (plain < 0) {
      // The library failed halfway: the data is dropped rather than
      // written half decrypted.
      bytes->Resize(0);
      value.AdoptStream(std::move(bytes));
    }
  }
  if (plain < 0) {
    DiagPrintf(
        "DecryptObject: the AES data of the stream of object %d has a wrong length or padding; "
        "left as read\n",
        objNum);
    return false;
  }
  bytes->Resize(plain);
  value.AdoptStream(std::move(bytes));
  return true;
}

bool SecurityHandler::DecryptString(PdfValue& value, CryptMethod method, ObjectKeys& keys) {
  int keyLength = 0;
  const unsigned char* key = keys.For(method, &keyLength);
  if (!key) return false;
  DynString bytes = RawBytes(&value);
  if (IsAes(method)) {
    if (bytes.empty()) return true;
    // The value keeps its text until the decryption has succeeded.
    int plain = AesDecryptData(m_aes, key, keyLength, Bytes(bytes), bytes.length(), Bytes(bytes));
    if (plain < 0) {
      DiagPrintf(
          "DecryptObject: the AES data of a string of object %d has a wrong length or "
          "padding; left as read\n",
          keys.objNum());
      return false;
    }
    bytes.Resize(plain);
  } else {
    Rc4::Crypt(key, keyLength, Bytes(bytes), bytes.length());
  }
  DynString text;
  EncodeString(bytes.data(), bytes.length(), text, StringSyntax::Literal);
  value.text = std::move(text);
  return true;
}
