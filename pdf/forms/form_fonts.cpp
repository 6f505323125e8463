/*
 * Keeps fonts as written text in a spill file and decides at close whether that text can go out
 * unchanged. StoreFont serializes a font into m_scratch; File then appends that text to the spill
 * file and adds the font's non-zero widths to its group's table. WriteFormResources has to run
 * after the last store, because a font's filled widths and new name depend on the table and widest
 * span of the whole group. WriteGroup parses a text back into a value only when something in it
 * must change. m_scratch carries the text between the steps, so no other font may be serialized in
 * between.
 */
#include "pdf/forms/form_fonts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "base/diag.h"
#include "base/number_format.h"
#include "pdf/forms/value_text.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/syntax/token_writer.h"
#include "pdf/write/dedup/object_digest.h"
#include "pdf/write/pdf_output.h"

namespace {

// Must agree with the 256 slots of FontGroup::table and the four 64-bit words of StoredFont::zeros
// (4 * 64 = 256).
constexpr int kCodes = 256;

struct CharRange {
  bool valid = false;
  int64_t first = 0;
  int64_t last = 0;
  // One less than the number of codes: 32 to 126 gives 94. An invalid range gives -1, below the 0
  // of a single code.
  int64_t span() const { return valid ? last - first : -1; }
};

// Both ends must be present as integers; otherwise the range stays invalid and no width is
// visited. A last code below the first is not rejected: it gives a negative span and an empty
// walk.
CharRange RangeOf(const PdfValue* first, const PdfValue* last) {
  CharRange range;
  if (!first || !last || first->kind != ValueKind::Integer || last->kind != ValueKind::Integer)
    return range;
  range.valid = true;
  range.first = first->number;
  range.last = last->number;
  return range;
}

CharRange RangeOf(const PdfValue& font) {
  return RangeOf(font.Get("/FirstChar"), font.Get("/LastChar"));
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
template <typename Value, typename Visit>
void ForEachWidth(const CharRange& range, Value* widths, Visit visit) {
  if (!range.valid || !widths || !widths->IsArray()) return;
  int64_t code = range.first;
  for (Value* element = widths->FirstElement(); element && code <= range.last;
       element = element->NextSibling(), ++code) {
    // Codes only rise, so the walk can end at 256. Negative codes are stepped over together with
    // their elements: from -2, the third width is that of code 0.
    if (code >= kCodes) break;
    if (code >= 0) visit(static_cast<int>(code), *element);
  }
}

template <typename Visit>
void ForEachWidth(PdfValue& font, Visit visit) {
  ForEachWidth(RangeOf(font), font.Get("/Widths"), visit);
}

}  // namespace

FormFonts::FormFonts(PdfOutput& output)
    : m_output(output),
      m_fontNames(PdfValue::MakeDictionary()),
      m_spill(std::make_unique<SpillFile>()) {}

FormFonts::~FormFonts() = default;

// Position 7 holds the '+' after the slash and six tag characters, which are not checked
// themselves. Names without it there are their own key.
DynString FormFonts::GroupKey(const DynString& baseFont) {
  if (baseFont.length() > 7 && baseFont[7] == '+') {
    DynString key("/");
    key.Append(baseFont.data() + 8, baseFont.length() - 8);
    return key;
  }
  return baseFont;
}

// A null font leaves m_scratch empty and reaches File without a base name, where it is dropped.
void FormFonts::StoreFont(std::unique_ptr<PdfValue> font, int number, bool embedded) {
  m_scratch.clear();
  const PdfValue* f = font.get();
  int column = f ? Serialize(*f, nullptr, 0, m_output, 0) : 0;
  File(f ? f->Get("/BaseFont") : nullptr, f ? f->Get("/FirstChar") : nullptr,
       f ? f->Get("/LastChar") : nullptr, f ? f->Get("/Widths") : nullptr, number, column,
       embedded);
}

void FormFonts::StoreFont(const PdfValue& font, const FontEntry* replace, int replaceCount,
                          ReferenceTranslator& translator, int row, int number, bool embedded,
                          int sourceNumber) {
  // Translated first, whatever happens to the font then, as a copy would be.
  m_scratch.clear();
  int column = Serialize(font, replace, replaceCount, translator, row);
  // File has to see the entries the text was written with, so a non-null replacement hides the
  // font's own entry.
  auto entry = [&](const char* key) -> const PdfValue* {
    for (int i = 0; i < replaceCount; ++i)
      if (replace[i].value && std::strcmp(replace[i].key, key) == 0) return replace[i].value;
    return font.Get(key);
  };
  File(entry("/BaseFont"), entry("/FirstChar"), entry("/LastChar"), entry("/Widths"), number,
       column, embedded, sourceNumber, row);
}

int FormFonts::Serialize(const PdfValue& font, const FontEntry* replace, int replaceCount,
                         ReferenceTranslator& translator, int row) {
  TextWriter writer(m_scratch, translator);
  if (!font.IsDictionary()) {
    writer.WriteValue(&font, row);
    return writer.column;
  }
  // The dictionary as the output writes it at the start of a line, with the
  // replaced entries in their places.
  writer.WriteToken("<<");
  writer.NewLine();
  const char* key = nullptr;
  // Walks the font's own entries, so the order of keys is kept and a replacement for a key the
  // font lacks is not written.
  for (int i = 0; const PdfValue* value = font.dict->EntryAt(i, &key); ++i) {
    const PdfValue* replaced = nullptr;
    for (int r = 0; r < replaceCount && key; ++r)
      if (replace[r].value && std::strcmp(replace[r].key, key) == 0) replaced = replace[r].value;
    writer.WriteToken(key);
    writer.WriteValue(replaced ? replaced : value, row);
    writer.NewLine();
  }
  writer.WriteToken(">>");
  return writer.column;
}

void FormFonts::File(const PdfValue* base, const PdfValue* first, const PdfValue* last,
                     const PdfValue* widths, int number, int column, bool embedded,
                     int sourceNumber, int row) {
  if (!base) {
    DiagPrintf("StoreFont - error 1\n");
    return;
  }
  DynString key = GroupKey(base->text);
  auto [it, added] = m_groupIndex.emplace(std::string(key.view()), m_groups.size());
  if (added) m_groups.push_back(FontGroup{key, {}, nullptr, INT64_MIN});
  // The group exists by now even if the number turns out to be a duplicate, so a group can stay
  // without fonts or table.
  if (!m_numbers.insert(number).second) {
    DiagPrintf("StoreFont\n");
    return;
  }
  if (m_output.compact() && SharedWithEarlier(number, column, embedded, sourceNumber, row)) return;
  FontGroup& group = m_groups[it->second];
  StoredFont stored;
  stored.number = number;
  stored.column = column;
  stored.embedded = embedded;
  // The offset is read before the append: the text starts where the spill file ended.
  stored.offset = m_spill->size();
  stored.length = static_cast<int64_t>(m_scratch.size());
  m_spill->Append(m_scratch.data(), m_scratch.size());
  // Made even for a font without usable widths, so a null table means that the group holds no
  // font.
  if (!group.table) group.table = std::make_unique<std::array<Width, kCodes>>();
  CharRange range = RangeOf(first, last);
  stored.span = range.span();
  ForEachWidth(range, widths, [&](int code, const PdfValue& width) {
    // A real's text is parsed for the test: once per width.
    const bool zero = IsZero(width);
    // Code 65 sets bit 1 of word 1. Zeros are only noted here and stay out of the table, so they
    // cannot overwrite a real width.
    if (zero) stored.zeros[static_cast<size_t>(code) / 64] |= uint64_t{1} << (code % 64);
    if (zero || !IsNumber(width)) return;
    Width& entry = (*group.table)[static_cast<size_t>(code)];
    entry.set = true;
    entry.kind = width.kind;
    entry.number = width.number;
    entry.text = width.text;
  });
  group.fonts.push_back(stored);
  group.widest = std::max(group.widest, range.span());
}

bool FormFonts::SharedWithEarlier(int number, int column, bool embedded, int sourceNumber,
                                  int row) {
  // Two fonts of the same text are the same font at close too: they fill
  // the same widths and are renamed alike, so the later needs no object of
  // its own.
  ObjectDigest digest;
  digest.Reset();
  digest.Update(m_scratch.data(), m_scratch.size());
  // The ending column and the embedded flag join the digest, as both affect what close writes:
  // equal texts that differ in the flag could be renamed differently. Column 12, embedded, adds
  // "12e".
  const std::string tail = std::to_string(column) + (embedded ? "e" : "n");
  digest.Update(tail.data(), tail.size());
  ObjectDigest::Value value;
  if (sourceNumber > 0 && digest.Final(value)) {
    // emplace keeps the first number filed for a text, so later equal fonts are all pointed at
    // that one, even after an attempt to share has failed.
    auto [it, added] = m_firstWithText.emplace(
        std::string(reinterpret_cast<const char*>(value.data()), 16), number);
    if (!added && m_output.ShareWithPromised(number, sourceNumber, row, it->second)) return true;
  }
  m_output.PromiseObject(number);
  return false;
}

const char* FormFonts::Load(const StoredFont& stored) {
  return m_spill->Read(stored.offset, static_cast<size_t>(stored.length));
}

bool FormFonts::RegisterFormFont(const char* name, int number) {
  if (!name || m_fontNames->dict->Lookup(name)) return false;
  return m_fontNames->dict->SaveAttrVal(name, PdfValue::MakeReference(number));
}

// The fonts stay stored afterwards, so a second call without Clear would begin the same objects
// again.
void FormFonts::WriteFormResources() {
  for (FontGroup& group : m_groups) WriteGroup(group);
}

void FormFonts::WriteGroup(FontGroup& group) {
  if (!group.table) return;
  const std::array<Width, kCodes>& table = *group.table;
  const int64_t widest = group.widest;
  for (const StoredFont& stored : group.fonts) {
    const char* text = Load(stored);
    if (!text) {
      DiagPrintf("Write stored font - error\n");
      continue;
    }
    // Most fonts lend widths but take none and keep their name: their text
    // goes out as it was stored.
    bool fills = false;
    // Tests only the codes whose width is zero. bits &= bits - 1 drops the lowest set bit each
    // round, and countr_zero names it: bit 1 of word 1 is code 65. One code with a table width is
    // enough to stop.
    for (size_t word = 0; word < stored.zeros.size() && !fills; ++word) {
      for (uint64_t bits = stored.zeros[word]; bits && !fills; bits &= bits - 1)
        fills = table[word * 64 + static_cast<size_t>(std::countr_zero(bits))].set;
    }
    // Every font that ties for the widest span keeps its name: of embedded fonts with spans 94, 94
    // and 30, only the third is renamed.
    const bool renamed = !keepFonts && stored.embedded && stored.span != widest;
    // Stored text holds its strings plain: an encrypted output writes the
    // font as a value.
    if (!fills && !renamed && !m_output.stringCipher()) {
      if (!m_output.BeginObject(stored.number, 0)) {
        DiagPrintf("Write stored font - error\n");
        continue;
      }
      m_output.WriteData(text, static_cast<int>(stored.length));
      // The text went out as raw data, so the column that Serialize ended in is set by hand before
      // the object is closed.
      m_output.column = stored.column;
      m_output.EndObj();
      continue;
    }
    std::unique_ptr<PdfValue> loaded = ParseValueText(text, stored.length);
    if (!loaded) {
      DiagPrintf("Write stored font - error\n");
      continue;
    }
    PdfValue& font = *loaded;
    // A width from the table is never zero, so it never fills itself.
    ForEachWidth(font, [&](int code, PdfValue& width) {
      const Width& fill = table[static_cast<size_t>(code)];
      if (!fill.set || !IsZero(width)) return;
      width.kind = fill.kind;
      width.number = fill.number;
      width.text = fill.text;
    });
    if (renamed) {
      const PdfValue* base = font.Get("/BaseFont");
      DynString old = base ? base->text : DynString();
      // Only the slash is dropped, so an old subset tag stays in the new name: /ABCDEF+Name
      // becomes /A, the number in hex, then +ABCDEF+Name. The number keeps fonts of one base name
      // apart.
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

// Swapping with empty containers releases their memory, which clear() need not do. The spill file
// is replaced along with the groups, since their offsets point into it, and the names get a new
// dictionary because FormFontNames dereferences it. keepFonts is left as it was.
void FormFonts::Clear() {
  std::vector<FontGroup>().swap(m_groups);
  m_groupIndex.clear();
  m_numbers.clear();
  m_firstWithText.clear();
  m_spill = std::make_unique<SpillFile>();
  std::string().swap(m_scratch);
  m_fontNames = PdfValue::MakeDictionary();
}
