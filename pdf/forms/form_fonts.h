// Fonts taken out of the ordinary copy and the resource names that form
// appearances use. Simple fonts are grouped by their base font name (subset
// tag removed); at close the zero widths of each font are filled from the
// others of its group, every font but the widest keeps apart under a new
// base font name, and all of them are written under the numbers their
// references already carry. The resource names become the /Font entry of
// the form's /DR.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/dyn_string.h"
#include "base/spill_file.h"
#include "pdf/syntax/pdf_value.h"

class PdfOutput;
class ReferenceTranslator;

class FormFonts {
 public:
  // A base font name longer than this is cut before a new one is made.
  static constexpr int kMaxRenamedLength = 100;

  // Every simple font of every input is stored, so trees would grow with
  // the run.
  // A stored font is kept as the text the output would write for it (in
  // the spill file, or in memory when no temporary file could be made)
  // until close, with what decides whether close changes it: the codes of
  // its zero widths and the span of its codes.
  struct StoredFont {
    int number = 0;  // tagged output number
    int64_t offset = 0;
    int64_t length = 0;
    int column = 0;  // the output column after the text
    int64_t span = -1;
    std::array<uint64_t, 4> zeros{};
    // A font whose program is not embedded is found by its base font name,
    // so it never gets a new one.
    bool embedded = true;
  };
  // A top-level entry written from another value (a fetched /Widths).
  struct FontEntry {
    const char* key;
    const PdfValue* value;
  };
  // A width some font of the group gives a code: the value's kind, number
  // and text.
  struct Width {
    bool set = false;
    ValueKind kind = ValueKind::None;
    int32_t number = 0;
    DynString text;
  };
  struct FontGroup {
    DynString key;  // base font name without subset tag, "/" included
    std::vector<StoredFont> fonts;
    // The non-zero widths of the fonts stored so far (later fonts win) and
    // their largest span, kept as fonts arrive so that close unpacks each
    // font only once.
    std::unique_ptr<std::array<Width, 256>> table;
    int64_t widest = INT64_MIN;
  };

  explicit FormFonts(PdfOutput& output);
  ~FormFonts();
  FormFonts(const FormFonts&) = delete;
  FormFonts& operator=(const FormFonts&) = delete;

  // Files a font dictionary (references already translated) under its
  // output number; the font is dropped when it has no /BaseFont or when
  // that number is stored already.
  void StoreFont(std::unique_ptr<PdfValue> font, int number, bool embedded = true);
  // The same for the copy of font that would have the entries named in
  // `replace` replaced and its references translated with the row; the
  // copy is never made. `embedded`: whether the font's program is in the
  // file (the caller resolves the descriptor). Under --compact a font
  // copied from sourceNumber whose text equals that of one stored before
  // becomes that font, where the output can still point its references
  // there: identical fonts of several inputs are written once.
  void StoreFont(const PdfValue& font, const FontEntry* replace, int replaceCount,
                 ReferenceTranslator& translator, int row, int number, bool embedded = true,
                 int sourceNumber = 0);
  // The first registration of a resource name wins; false for later ones.
  bool RegisterFormFont(const char* name, int number);
  // Widths, base font names and the objects of every stored font.
  void WriteFormResources();

  // Resource name -> reference, in order of registration; a dictionary.
  const PdfValue& FormFontNames() const { return *m_fontNames; }
  const std::vector<FontGroup>& groups() const { return m_groups; }
  // With the flag set every font keeps its base font name.
  bool keepFonts = false;

  // Empties the register and the names.
  void Clear();

  // The register key of a base font name: "/ABCDEF+Name" gives "/Name".
  static DynString GroupKey(const DynString& baseFont);

 private:
  void WriteGroup(FontGroup& group);
  // Writes the text of font (with the replaced entries) into m_scratch;
  // the column it ends in.
  int Serialize(const PdfValue& font, const FontEntry* replace, int replaceCount,
                ReferenceTranslator& translator, int row);
  // Files m_scratch, the text of the font whose /BaseFont is base,
  // /FirstChar first, /LastChar last and /Widths widths.
  void File(const PdfValue* base, const PdfValue* first, const PdfValue* last,
            const PdfValue* widths, int number, int column, bool embedded, int sourceNumber = 0,
            int row = 0);
  // Under --compact: whether the font in m_scratch became one stored
  // before; otherwise it is promised to the output under number.
  bool SharedWithEarlier(int number, int column, bool embedded, int sourceNumber, int row);
  // The stored text (valid until the next Load or store), or null.
  const char* Load(const StoredFont& stored);

  PdfOutput& m_output;
  std::vector<FontGroup> m_groups;
  std::unordered_map<std::string, size_t> m_groupIndex;
  std::unordered_set<int> m_numbers;
  // Under --compact: the number of the first font stored with a text, by
  // the text's digest (128 bits kept).
  std::unordered_map<std::string, int> m_firstWithText;
  std::unique_ptr<PdfValue> m_fontNames;
  // The stored fonts' texts, one after another.
  std::unique_ptr<SpillFile> m_spill;
  std::string m_scratch;
};
