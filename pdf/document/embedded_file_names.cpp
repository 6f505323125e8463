#include "pdf/document/embedded_file_names.h"

#include <algorithm>
#include <memory>

#include "base/dyn_string.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"
#include "pdf/write/sorted_tree_reader.h"
#include "pdf/write/sorted_tree_writer.h"

namespace {

// The suffix in the encoding of the name it is added to: a name in UTF-16
// (it begins with the byte order mark) gets it in UTF-16 too.
std::string Suffixed(const std::string& name, int n) {
  const std::string suffix = " (" + std::to_string(n) + ")";
  if (name.size() < 2 || name[0] != '\xFE' || name[1] != '\xFF') return name + suffix;
  std::string wide = name;
  // Each ASCII character becomes a zero byte and itself, high byte first as the mark FE FF
  // demands, so " (2)" adds eight bytes.
  for (char c : suffix) {
    wide.push_back('\0');
    wide.push_back(c);
  }
  return wide;
}

}  // namespace

std::string EmbeddedFileNames::TakeName(const std::string& name) {
  if (m_taken.insert(name).second) return name;
  // The counter is kept per name, so repeats don't try every suffix again: "a" taken three times
  // gives "a", "a (2)" and "a (3)". A suffixed name that is itself already taken is passed over by
  // the loop.
  int& next = m_nextSuffix.try_emplace(name, 2).first->second;
  for (;; ++next) {
    std::string candidate = Suffixed(name, next);
    if (m_taken.insert(candidate).second) {
      ++next;
      return candidate;
    }
  }
}

void EmbeddedFileNames::TakeFrom(PDFInput& input, PdfFile& output, const PdfValue& tree) {
  SortedTreeReader reader(input, SortedTreeReader::Kind::Names, Hold::Transient);
  reader.ForEach(&tree, [&](PdfValue& key, PdfValue& value) {
    TakeFile(input, output, key, value);
    return true;
  });
}

void EmbeddedFileNames::TakeFile(PDFInput& input, PdfFile& output, const PdfValue& key,
                                 const PdfValue& value) {
  ValueHandle name = input.Get(&key, Hold::Transient);
  if (!name || name->kind != ValueKind::String) return;
  int number = 0;
  if (value.kind == ValueKind::Reference) {
    std::unique_ptr<PdfValue> copy = CopyValueInto(input, output, value);
    // A specification that could not be read leaves nothing to name.
    if (!input.IsCopied(value.number)) return;
    number = copy->number;
  } else if (value.IsDictionary()) {
    // Kept as an object of its own: the tree is written long after the
    // input is closed.
    std::unique_ptr<PdfValue> copy = CopyValueInto(input, output, value);
    number = output.NewObjectNumber();
    if (!output.BeginObject(number, 0)) return;
    output.WriteValue(copy.get(), 0);
    output.EndObj();
  } else {
    return;
  }
  DynString bytes;
  DecodeString(name->text.data(), name->text.length(), bytes);
  m_entries.push_back(Entry{TakeName(std::string(bytes.view())), number});
}

int EmbeddedFileNames::Write(PdfOutput& output, PdfValue& nameDictionary) {
  if (m_entries.empty()) return 0;
  // string compares bytes as unsigned characters.
  std::sort(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  SortedTreeEntries tree{
      "/Names", static_cast<int>(m_entries.size()),
      [&](int i) { output.WriteStringBytes(DynString(m_entries[static_cast<size_t>(i)].name)); },
      [&](int i) { output.WriteReference(m_entries[static_cast<size_t>(i)].number, 0); }};
  const int root = WriteSortedTree(output, tree);
  if (root) nameDictionary.SetEntry("/EmbeddedFiles", PdfValue::MakeReference(root));
  m_entries.clear();
  m_taken.clear();
  m_nextSuffix.clear();
  return root;
}
