// The optional content (layers) of every input in one /OCProperties: the
// groups that the copy of each input's pages reached, in input order; the
// default configuration's states, locks, radio-button sets and automatic
// usage joined; each input's panel order appended after the previous
// input's. The first contributing input gives the configuration its name,
// creator, base state and further entries, and its alternate
// configurations. Only output numbers and the small arrays of the merged
// configuration are kept across inputs.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class PDFInput;
class PdfOutput;
class PdfValue;

class OptionalContentMerge {
 public:
  OptionalContentMerge();
  ~OptionalContentMerge();

  // Takes the input's /OCProperties (the catalog's value) after its pages
  // were copied, while the input is open. Groups the copy did not reach are
  // left out, with every mention of them.
  void Merge(PDFInput& input, PdfOutput& output, const PdfValue& properties);

  // The merged dictionary, references as output numbers; null when no
  // group arrived.
  std::unique_ptr<PdfValue> Result() const;

  int groupCount() const { return static_cast<int>(m_groups.numbers.size()); }

 private:
  // Output numbers in the order they were added, each once.
  struct NumberList {
    std::vector<int> numbers;
    std::unordered_set<int> present;
    void Add(int number) {
      if (present.insert(number).second) numbers.push_back(number);
    }
  };
  // Usage of the groups of one event for one set of categories.
  struct Usage {
    std::string event;
    std::vector<std::string> categories;
    NumberList groups;
  };

  void TakeFirstConfiguration(PDFInput& input, PdfOutput& output, const PdfValue* config,
                              const PdfValue* configs);
  void MergeUsage(PDFInput& input, PdfOutput& output, const PdfValue& usages);

  NumberList m_groups;
  NumberList m_on;
  NumberList m_off;
  NumberList m_locked;
  std::vector<std::vector<int>> m_radioGroups;
  std::vector<Usage> m_usage;
  // The panel order of every input; written only when some input had one.
  std::unique_ptr<PdfValue> m_order;
  bool m_orderGiven = false;
  bool m_baseOff = false;
  // The first input's default configuration without the joined entries,
  // and its alternate configurations; null before the first group.
  std::unique_ptr<PdfValue> m_config;
  std::unique_ptr<PdfValue> m_configs;
  // Input numbers of the current input's groups that were not copied, and
  // of those that were.
  std::unordered_set<int> m_dropped;
  std::unordered_set<int> m_copied;
};
