#include "pdf/forms/acro_form_writer.h"

#include <cstring>

#include "pdf/forms/field_holder.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"

namespace {

// One /DR: the inputs' merged resources, their /Font completed with the
// names that the appearances use; a dictionary must not name a key twice.
void WriteResources(PdfOutput& output, const PdfDict& names, const PdfValue& extra) {
  const PdfValue* dr = extra.Get("/DR");
  output.WriteToken("/DR");
  output.WriteToken("<<");
  bool fontWritten = false;
  if (dr && dr->IsDictionary()) {
    for (int i = 0; i < dr->dict->entryCount(); ++i) {
      const char* key = nullptr;
      const PdfValue* value = dr->dict->EntryAt(i, &key);
      if (!value || !key) continue;
      if (std::strcmp(key, "/Font") == 0) {
        if (!value->IsDictionary()) continue;
        output.WriteToken("/Font");
        output.WriteToken("<<");
        output.WriteDict(value->dict.get(), 0, false);
        for (int j = 0; j < names.entryCount(); ++j) {
          const char* name = nullptr;
          const PdfValue* font = names.EntryAt(j, &name);
          if (!font || !name || value->dict->Lookup(name)) continue;
          output.WriteToken(name);
          output.WriteValue(font, 0);
        }
        output.WriteToken(">>");
        fontWritten = true;
        continue;
      }
      output.WriteToken(key);
      output.WriteValue(value, 0);
    }
  }
  if (!fontWritten) {
    output.WriteToken("/Font");
    output.WriteDict(&names, 0, true);
  }
  output.WriteToken(">>");
}

}  // namespace

void WriteAcroForm(PdfOutput& output, const std::vector<std::unique_ptr<FieldHolder>>& fields,
                   const PdfDict& fontNames, const PdfValue& extra, int sigFlags,
                   bool writeAppearance) {
  const int number = output.NewObjectNumber();
  output.Catalog().SetEntry("/AcroForm", PdfValue::MakeReference(number));
  if (!output.BeginObject(number, 0)) return;
  output.WriteToken("<<");
  output.WriteToken("/Fields");
  output.WriteToken("[");
  for (const auto& field : fields) output.WriteReference(field->objNum, 0);
  output.WriteToken("]");
  WriteResources(output, fontNames, extra);
  // A form without one draws its fields from their own /DA only: a field
  // that has none shows no text or mark, and must not get one here.
  if (writeAppearance) {
    output.WriteToken("/DA");
    output.WriteStringToken(kOutputAppearance);
  }
  if (sigFlags >= 0) {
    output.WriteToken("/SigFlags");
    output.WriteValue(PdfValue::MakeInteger(sigFlags).get(), 0);
  }
  for (int i = 0; i < extra.dict->entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = extra.dict->EntryAt(i, &key);
    if (!value || !key || std::strcmp(key, "/DR") == 0) continue;
    output.WriteToken(key);
    output.WriteValue(value, 0);
  }
  output.WriteToken(">>");
  output.EndObj();
}
