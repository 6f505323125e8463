// Fonts taken out of the ordinary copy and the resource names that form
// appearances use. Simple fonts are grouped by their base font name (subset
// tag removed); at close the zero widths of each font are filled from the
// others of its group, every font but the widest keeps apart under a new
// base font name, and all of them are written under the numbers their
// references already carry. The resource names become the /Font entry of
// the form's /DR.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/dyn_string.h"

class PdfOutput;
class PdfValue;

class FormFonts {
 public:
  // A base font name longer than this is cut before a new one is made.
  static constexpr int kMaxRenamedLength = 100;

  struct StoredFont {
    int number;  // tagged output number
    std::unique_ptr<PdfValue> font;
  };
  struct FontGroup {
    DynString key;  // base font name without subset tag, "/" included
    std::vector<StoredFont> fonts;
  };

  explicit FormFonts(PdfOutput& output);
  ~FormFonts();
  FormFonts(const FormFonts&) = delete;
  FormFonts& operator=(const FormFonts&) = delete;

  // Files a font dictionary (references already translated) under its
  // output number; the font is dropped when it has no /BaseFont or when
  // that number is stored already.
  void StoreFont(std::unique_ptr<PdfValue> font, int number);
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

  PdfOutput& m_output;
  std::vector<FontGroup> m_groups;
  std::unordered_map<std::string, size_t> m_groupIndex;
  std::unordered_set<int> m_numbers;
  std::unique_ptr<PdfValue> m_fontNames;
};
