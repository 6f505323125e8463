#include "pdf/forms/form_fonts.h"

#include <array>
#include <cstdint>
#include <limits>

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_output.h"

namespace {

constexpr int kCodes = 256;

struct CharRange {
  bool valid = false;
  int64_t first = 0;
  int64_t last = 0;
  int64_t span() const { return valid ? last - first : -1; }
};

CharRange RangeOf(const PdfValue& font) {
  CharRange range;
  const PdfValue* first = font.Get("/FirstChar");
  const PdfValue* last = font.Get("/LastChar");
  if (!first || !last || first->kind != ValueKind::Integer || last->kind != ValueKind::Integer)
    return range;
  range.valid = true;
  range.first = first->number;
  range.last = last->number;
  return range;
}

bool IsNumber(const PdfValue& value) {
  return value.kind == ValueKind::Integer || (value.kind == ValueKind::Atom && !value.text.empty());
}

bool IsZero(const PdfValue& value) {
  if (value.kind == ValueKind::Integer) return value.number == 0;
  return value.kind == ValueKind::Atom && !value.text.empty() && value.AsReal() == 0.0;
}

// Calls visit(code, element) for each /Widths element that stands for a
// code from /FirstChar to /LastChar below 256.
template <typename Visit>
void ForEachWidth(PdfValue& font, Visit visit) {
  CharRange range = RangeOf(font);
  PdfValue* widths = font.Get("/Widths");
  if (!range.valid || !widths || !widths->IsArray()) return;
  int64_t code = range.first;
  for (PdfValue* element = widths->FirstElement(); element && code <= range.last;
       element = element->NextSibling(), ++code) {
    if (code >= kCodes) break;
    if (code >= 0) visit(static_cast<int>(code), *element);
  }
}

}  // namespace

FormFonts::FormFonts(PdfOutput& output)
    : m_output(output), m_fontNames(PdfValue::MakeDictionary()) {}

FormFonts::~FormFonts() = default;

DynString FormFonts::GroupKey(const DynString& baseFont) {
  if (baseFont.length() > 7 && baseFont[7] == '+') {
    DynString key("/");
    key.Append(baseFont.data() + 8, baseFont.length() - 8);
    return key;
  }
  return baseFont;
}

void FormFonts::StoreFont(std::unique_ptr<PdfValue> font, int number) {
  const PdfValue* base = font ? font->Get("/BaseFont") : nullptr;
  if (!base) {
    DiagPrintf("StoreFont - error 1\n");
    return;
  }
  DynString key = GroupKey(base->text);
  auto [it, added] = m_groupIndex.emplace(std::string(key.view()), m_groups.size());
  if (added) m_groups.push_back(FontGroup{key, {}});
  if (!m_numbers.insert(number).second) {
    DiagPrintf("StoreFont\n");
    return;
  }
  m_groups[it->second].fonts.push_back(StoredFont{number, std::move(font)});
}

bool FormFonts::RegisterFormFont(const char* name, int number) {
  if (!name || m_fontNames->dict->Lookup(name)) return false;
  return m_fontNames->dict->SaveAttrVal(name, PdfValue::MakeReference(number));
}

void FormFonts::WriteFormResources() {
  for (FontGroup& group : m_groups) WriteGroup(group);
}

void FormFonts::WriteGroup(FontGroup& group) {
  // Widths are borrowed from the fonts of the group, which outlive this call.
  std::array<const PdfValue*, kCodes> table{};
  int64_t widest = std::numeric_limits<int64_t>::min();
  for (StoredFont& stored : group.fonts) {
    ForEachWidth(*stored.font, [&](int code, const PdfValue& width) {
      if (IsNumber(width) && !IsZero(width)) table[static_cast<size_t>(code)] = &width;
    });
    widest = std::max(widest, RangeOf(*stored.font).span());
  }
  for (StoredFont& stored : group.fonts) {
    ForEachWidth(*stored.font, [&](int code, PdfValue& width) {
      const PdfValue* fill = table[static_cast<size_t>(code)];
      if (!fill || fill == &width || !IsZero(width)) return;
      width.kind = fill->kind;
      width.number = fill->number;
      width.text = fill->text;
    });
  }
  for (StoredFont& stored : group.fonts) {
    PdfValue& font = *stored.font;
    if (!keepFonts && RangeOf(font).span() != widest) {
      const PdfValue* base = font.Get("/BaseFont");
      DynString old = base ? base->text : DynString();
      int skip = old.length() > 0 && old[0] == '/' ? 1 : 0;
      int keep = std::min(old.length() - skip, kMaxRenamedLength);
      char hex[5];
      DynString name("/A");
      name.Append(FormatHex(static_cast<uint32_t>(stored.number % TokenWriter::kTagged), hex,
                            sizeof hex, false));
      name.AppendChar('+');
      name.Append(old.data() + skip, keep);
      font.SetEntry("/BaseFont", PdfValue::MakeName(name.data()));
    }
    if (!m_output.BeginObject(stored.number, 0)) {
      DiagPrintf("Write stored font - error\n");
      continue;
    }
    m_output.WriteValue(&font, 0);
    m_output.EndObj();
  }
}

void FormFonts::Clear() {
  std::vector<FontGroup>().swap(m_groups);
  m_groupIndex.clear();
  m_numbers.clear();
  m_fontNames = PdfValue::MakeDictionary();
}
