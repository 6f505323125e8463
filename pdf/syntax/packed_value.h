// A value tree packed into bytes and unpacked again exactly: kinds, numbers
// (tagged output numbers too), texts, dictionary entries in their order,
// element chains and stream data. Lets a holder of many values that are
// needed only much later keep them compactly instead of as trees.
#pragma once

#include <memory>
#include <string>

class PdfValue;
class ReferenceTranslator;

// Appends the packed form of value (not its siblings) to out.
void PackValue(const PdfValue& value, std::string& out);

// A top-level dictionary entry packed from another value.
struct PackedEntry {
  const char* key;
  const PdfValue* value;
};
// PackValue of what a copy of value would be after its entries named in
// `replace` were replaced by copies of the given values and its references
// translated with TranslateReferences(translator, row): the reference
// numbers are translated in the same order, without making the copy.
void PackTranslated(const PdfValue& value, std::string& out, ReferenceTranslator& translator,
                    int row, const PackedEntry* replace, int replaceCount);
// The tree packed at data, or null when the bytes are not a whole packed
// value.
std::unique_ptr<PdfValue> UnpackValue(const char* data, size_t length);
