#include "pdf/structure/struct_key_shifter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pdf/read/pdf_object.h"
#include "pdf/structure/struct_element.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

void StructKeyShifter::Shift(PdfValue& dict, int slot) {
  PdfValue* value = dict.dict->Get(slot);
  // A negative key names no entry; one that would pass the largest integer
  // is left as it is rather than wrapped onto another input's keys.
  if (!value || value->kind != ValueKind::Integer || value->number < 0) return;
  const int original = value->number;
  if (original > std::numeric_limits<int>::max() - 1 - m_offset) return;
  const int moved = original + m_offset;
  m_written.Add(moved);
  m_keyEnd = std::max(m_keyEnd, moved + 1);
  if (m_offset == 0 || m_shiftedCount == kMaxShifted) return;
  value->number = moved;
  m_shifted[m_shiftedCount++] = Shifted{slot, original};
}

void StructKeyShifter::BeforeWrite(PdfObject& holder, PDFInput& source) {
  m_shiftedCount = 0;
  PdfValue* dict = holder.value.get();
  if (!dict || !dict->IsDictionary()) return;
  // Every object written passes here: one look at the keys beyond the
  // predefined ones, by their second and third bytes first.
  const PdfDict& entries = *dict->dict;
  for (int slot = kPredefinedSlots; slot < entries.keyCount(); ++slot) {
    const char* key = entries.KeyName(slot);
    if (!key || key[1] != 'S' || key[2] != 't') continue;
    if (std::strcmp(key, "/StructParents") == 0 || std::strcmp(key, "/StructParent") == 0)
      Shift(*dict, slot);
  }
  if (m_guardTree && holder.typeCode == kKindPage && source.output && holder.objNum > 0)
    m_pages[holder.objNum] = source.output->RefNum(holder.objNum, source.row);
}

void StructKeyShifter::AfterWrite(PdfObject& holder, PDFInput& /*source*/) {
  PdfValue* dict = holder.value.get();
  if (dict && dict->IsDictionary()) {
    for (int i = 0; i < m_shiftedCount; ++i) {
      PdfValue* value = dict->dict->Get(m_shifted[i].slot);
      if (value && value->kind == ValueKind::Integer) value->number = m_shifted[i].original;
    }
  }
  m_shiftedCount = 0;
}

bool StructKeyShifter::MayEnter(const PdfObject& holder) const {
  return !m_guardTree || !IsStructureNode(holder.value.get());
}

bool StructKeyShifter::Written(int key) const {
  return m_written.Contains(key);
}

int StructKeyShifter::OutputPage(int number) const {
  auto found = m_pages.find(number);
  return found == m_pages.end() ? 0 : found->second;
}
