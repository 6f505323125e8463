// Opens a document from bytes (header, cross-reference sections and
// streams, trailer, catalog), authenticates it when it is encrypted, reads
// every object it declares, and looks up its pages both ways.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/input_security.h"
#include "fuzz/memory_input.h"
#include "pdf/read/pdf_object.h"
#include "pdf/security/secret_text.h"

namespace {

// /Size may claim millions of objects in a tiny file; reading them all is
// linear and harmless but would make every such input look like a hang.
constexpr int kMaxObjectsRead = 100000;
constexpr int kMaxPagesLooked = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryInput input(data, size);
  if (!input.Open("fuzz.pdf")) return 0;
  // Objects are read either way: decrypted, or as they are when the
  // password does not open the document. The password seeds take "fuzz".
  if (input.Encrypted() && !AuthenticateInput(input)) {
    const SecretText password("fuzz");
    (void)AuthenticateInput(input, &password);
  }
  int count = input.ObjectCount();
  if (count > kMaxObjectsRead) count = kMaxObjectsRead;
  for (int number = 1; number <= count; ++number) {
    std::unique_ptr<PdfObject> object = input.ReadObject(number);
    if (object && object->typeCode == kKindPage && number < kMaxPagesLooked)
      (void)input.PageIndexOf(number);
  }
  int pages = input.PageCount();
  for (int index = 0; index < pages && index < kMaxPagesLooked; ++index)
    (void)input.PageObjectNumber(index);
  input.Close();
  return 0;
}
