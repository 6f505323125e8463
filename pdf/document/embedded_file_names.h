// The attachments of every input in the output's /EmbeddedFiles name tree.
// After each input its tree is walked: every file specification it names
// is copied into the output at once, and only its name and output number
// are kept. A name that an earlier attachment took gets a suffix, " (2)",
// " (3)" and so on, so that both survive. At close the names are written
// as one name tree in the order a name tree requires.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PDFInput;
class PdfFile;
class PdfOutput;
class PdfValue;

class EmbeddedFileNames {
 public:
  // Copies what the input's /EmbeddedFiles tree (the name dictionary's
  // value) names and records it.
  void TakeFrom(PDFInput& input, PdfFile& output, const PdfValue& tree);

  // Writes the tree and enters "/EmbeddedFiles" with a reference to it in
  // the name dictionary; returns the tagged number of its root, 0 when no
  // attachment was taken. Forgets the names.
  int Write(PdfOutput& output, PdfValue& nameDictionary);

  // The name under which an attachment called name is kept (and takes it):
  // name itself while it is free, else name with the first free suffix.
  std::string TakeName(const std::string& name);

  int size() const { return static_cast<int>(m_entries.size()); }

 private:
  struct Entry {
    std::string name;  // decoded bytes
    int number;        // tagged output number of the file specification
  };

  void TakeFile(PDFInput& input, PdfFile& output, const PdfValue& key, const PdfValue& value);

  std::vector<Entry> m_entries;
  std::unordered_set<std::string> m_taken;
  // The suffix number to try next for a name met again.
  std::unordered_map<std::string, int> m_nextSuffix;
};
