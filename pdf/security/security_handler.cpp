#include "pdf/security/security_handler.h"

#include <memory>
#include <string>

#include "pdf/read/pdf_file.h"
#include "pdf/security/rc4.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"

namespace {

// Values nest no deeper than the parser lets them.
constexpr int kMaxDepth = 1000;

DynString RawBytes(const PdfValue* value) {
  DynString bytes;
  if (value && value->kind == ValueKind::String)
    DecodeString(value->text.data(), value->text.length(), bytes);
  return bytes;
}

}  // namespace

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
  int V = integer("/V", 0);
  int keyBits = V > 1 ? integer("/Length", 40) : 40;
  int R = integer("/R", 2);
  m_decryptable = false;
  if (V == 4) {
    // Crypt filters: each of /StmF and /StrF names one, /Identity meaning
    // the data is not encrypted at all.
    PdfValue* filters = dict->Get("/CF");
    auto method = [&](const char* which, bool* encrypted) {
      PdfValue* name = dict->Get(which);
      std::string filter = name ? std::string(name->text.view()) : "/Identity";
      *encrypted = filter != "/Identity";
      if (!*encrypted) return true;
      PdfValue* cf = filters && filters->IsDictionary() ? filters->Get(filter.c_str()) : nullptr;
      PdfValue* cfm = cf && cf->IsDictionary() ? cf->Get("/CFM") : nullptr;
      std::string m = cfm ? std::string(cfm->text.view()) : "/None";
      if (PdfValue* length = cf && cf->IsDictionary() ? cf->Get("/Length") : nullptr) {
        int n = length->AsInt();
        if (n > 0 && n <= 16) keyBits = n * 8;  // crypt filters give bytes
        if (n > 16) keyBits = n;
      }
      return StandardSecurity::UsesRc4Only(4, m == "/None" ? "/V2" : m);
    };
    bool streamsOk = method("/StmF", &m_streams);
    bool stringsOk = method("/StrF", &m_strings);
    m_decryptable = streamsOk && stringsOk;
  } else {
    m_decryptable = StandardSecurity::UsesRc4Only(V, "");
  }
  if (keyBits < 40 || keyBits > 128) keyBits = keyBits < 40 ? 40 : 128;
  m_security.Load(integer("/P", 0), V, keyBits, R, RawBytes(dict->Get("/O")),
                  RawBytes(dict->Get("/U")), m_file->fileId[0]);
  return true;
}

void SecurityHandler::DecryptObject(PdfObject& holder) {
  if (!holder.value) return;
  unsigned char key[StandardSecurity::kMaxKeyLength];
  int keyLength = 0;
  if (!m_security.ObjectKey(holder.objNum, holder.generation, key, &keyLength)) return;
  if (m_strings) DecryptStrings(holder.value.get(), key, keyLength, 0);
  PdfValue* value = holder.value.get();
  if (m_streams && m_security.encryptionActive() && value->HasStream()) {
    // Cross-reference streams are never encrypted.
    PdfValue* type = value->Get(kType);
    if (!(type && type->IsName("/XRef"))) {
      value->OwnStream();
      Rc4::Crypt(key, keyLength, reinterpret_cast<unsigned char*>(value->streamData->data()),
                 value->streamData->length());
    }
  }
}

void SecurityHandler::DecryptStrings(PdfValue* value, const unsigned char* key, int keyLength,
                                     int depth) {
  if (!value || depth > kMaxDepth) return;
  switch (value->kind) {
    case ValueKind::String: {
      DynString bytes = RawBytes(value);
      Rc4::Crypt(key, keyLength, reinterpret_cast<unsigned char*>(bytes.data()), bytes.length());
      DynString text;
      EncodeString(bytes.data(), bytes.length(), text, 1);
      value->text = std::move(text);
      break;
    }
    case ValueKind::Array:
      for (PdfValue* e = value->FirstElement(); e; e = e->NextSibling())
        DecryptStrings(e, key, keyLength, depth + 1);
      break;
    case ValueKind::Dictionary:
      if (value->dict)
        for (int i = 0; i < value->dict->entryCount(); ++i)
          DecryptStrings(value->dict->EntryAt(i), key, keyLength, depth + 1);
      break;
    default:
      break;
  }
}
