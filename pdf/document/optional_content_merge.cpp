/*
 * Joins the layer settings of several inputs into one set of properties. Each call of Merge first
 * sorts the input's groups into m_copied and m_dropped, two sets of input numbers that the helpers
 * filter by. Group numbers kept for later pass through RefNum, so the lists that outlive a call
 * hold output numbers. The first input with a copied group also goes through
 * TakeFirstConfiguration, which supplies the base of the final dictionary. Result builds that
 * dictionary from the lists and clones the stored values, so it leaves the merged state as it was.
 */
#include "pdf/document/optional_content_merge.h"

#include <algorithm>

#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/pdf_input.h"

namespace {

// Configurations nest their panel order a few levels deep; deeper values are
// not taken.
constexpr int kMaxNesting = 32;

// Entries of the default configuration that are joined across inputs.
constexpr const char* kJoinedKeys[] = {"/ON", "/OFF", "/Locked", "/RBGroups", "/AS", "/Order"};

// An empty array gives false as well, so a list that lost all its groups goes the same way as one
// left with only its label: [(Plans) 12 0 R] without group 12 becomes [(Plans)].
bool HoldsMoreThanText(const PdfValue& array) {
  for (const PdfValue* e = array.FirstElement(); e; e = e->NextSibling())
    if (e->kind != ValueKind::String) return true;
  return false;
}

// A copy of value without the references to dropped groups. Arrays held in
// arrays (the nesting of a panel order, the sets of radio buttons) are
// taken in, read through a reference when need be, and left out once
// nothing but labels is left of them.
std::unique_ptr<PdfValue> WithoutGroups(PDFInput& input, const PdfValue& value,
                                        const std::unordered_set<int>& dropped, bool inArray,
                                        int nesting) {
  // The limit also ends the walk through an array that contains itself by reference, since
  // references inside arrays are followed below.
  if (nesting > kMaxNesting) return nullptr;
  if (value.kind == ValueKind::Reference) {
    if (dropped.count(value.number)) return nullptr;
    // Only a reference held in an array is followed: its target may be a nested list that mentions
    // dropped groups. The filtered list then stands in the copy directly, in place of the
    // reference.
    if (inArray) {
      ValueHandle target = input.Get(&value, Hold::Transient);
      if (target.IsArray()) return WithoutGroups(input, *target.get(), dropped, true, nesting + 1);
    }
    return value.Clone();
  }
  if (value.IsArray()) {
    std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
    ElementAppender append(*array);
    for (const PdfValue* e = value.FirstElement(); e; e = e->NextSibling())
      if (std::unique_ptr<PdfValue> kept = WithoutGroups(input, *e, dropped, true, nesting + 1))
        append.Append(std::move(kept));
    // Only an array nested in another one disappears when it is empty or holds just text. An
    // outermost array, or one that is a dictionary's value, is kept even when empty.
    if (inArray && !HoldsMoreThanText(*array)) return nullptr;
    return array;
  }
  if (value.IsDictionary()) {
    std::unique_ptr<PdfValue> dict = PdfValue::MakeDictionary();
    for (int i = 0; i < value.dict->entryCount(); ++i) {
      const char* key = nullptr;
      const PdfValue* entry = value.dict->EntryAt(i, &key);
      if (!entry || !key) continue;
      // An entry whose value is a dropped group goes together with its key.
      if (std::unique_ptr<PdfValue> kept =
              WithoutGroups(input, *entry, dropped, false, nesting + 1))
        dict->SetEntry(key, std::move(kept));
    }
    return dict;
  }
  return value.Clone();
}

// The input numbers of the copied groups that the array (or the array a
// reference names) lists, in its order.
std::vector<int> CopiedIn(PDFInput& input, const PdfValue* value,
                          const std::unordered_set<int>& copied) {
  // Stays empty when the value does not resolve to an array. A number listed twice is returned
  // twice; NumberList::Add removes such repeats for the lists that use it.
  std::vector<int> numbers;
  ValueHandle array = input.Get(value, Hold::Transient);
  if (!array.IsArray()) return numbers;
  for (const PdfValue* e = array->FirstElement(); e; e = e->NextSibling())
    if (e->kind == ValueKind::Reference && copied.count(e->number)) numbers.push_back(e->number);
  return numbers;
}

// Lets Merge go on with a null dictionary when the input has no default configuration.
const PdfValue* Entry(const PdfValue* dict, const char* key) {
  return dict ? dict->Get(key) : nullptr;
}

// The text keeps its leading slash, as in "/OFF". Anything but a name gives an empty string, which
// for an event means that Result writes no /Event.
std::string NameText(PDFInput& input, const PdfValue* value) {
  ValueHandle name = input.Get(value, Hold::Transient);
  if (!name || name->kind != ValueKind::Atom) return std::string();
  return std::string(name->text.view());
}

// The numbers must already be output numbers, since nothing translates them after this.
std::unique_ptr<PdfValue> References(const std::vector<int>& numbers) {
  std::unique_ptr<PdfValue> array = PdfValue::MakeArray();
  ElementAppender append(*array);
  for (int number : numbers) append.Append(PdfValue::MakeReference(number));
  return array;
}

}  // namespace

OptionalContentMerge::OptionalContentMerge() : m_order(PdfValue::MakeArray()) {}

OptionalContentMerge::~OptionalContentMerge() = default;

void OptionalContentMerge::Merge(PDFInput& input, PdfFile& output, const PdfValue& properties) {
  ValueHandle props = input.Get(&properties, Hold::Transient);
  if (!props.IsDictionary()) return;
  ValueHandle groups = input.Get(props->Get("/OCGs"), Hold::Transient);
  if (!groups.IsArray()) return;
  // Object numbers are local to a file, so a 12 left over from the previous input would be taken
  // for this input's object 12.
  m_dropped.clear();
  m_copied.clear();
  std::vector<int> copied;
  for (const PdfValue* e = groups->FirstElement(); e; e = e->NextSibling()) {
    if (e->kind != ValueKind::Reference) continue;
    if (!input.IsCopied(e->number))
      m_dropped.insert(e->number);
    else if (m_copied.insert(e->number).second)
      copied.push_back(e->number);
  }
  // Nothing has been stored yet, so an input without a copied group does not count as the first
  // one, and a later input can still supply the configuration.
  if (copied.empty()) return;

  auto out = [&](int number) { return output.RefNum(number, input.row); };
  // Must be read before the loop below adds this input's groups, or no input would ever be the
  // first.
  const bool first = m_groups.numbers.empty();
  for (int number : copied) m_groups.Add(out(number));

  ValueHandle config = input.Get(props->Get("/D"), Hold::Transient);
  const PdfValue* d = config.IsDictionary() ? config.get() : nullptr;
  const bool inputOff = NameText(input, Entry(d, "/BaseState")) == "/OFF";
  if (first) {
    m_baseOff = inputOff;
    TakeFirstConfiguration(input, output, d, props->Get("/Configs"));
  }
  // Each group keeps the state it had under its own input's base state (a
  // configuration left out shows every group).
  const std::vector<int> on = CopiedIn(input, Entry(d, "/ON"), m_copied);
  const std::vector<int> off = CopiedIn(input, Entry(d, "/OFF"), m_copied);
  for (int number : on) m_on.Add(out(number));
  for (int number : off) m_off.Add(out(number));
  // Groups that relied on their input's base state need an explicit entry when the merged base
  // differs. Say the merged base is on and this input's is off, with groups 5, 6 and 7 and /ON
  // [5]: 5 is already in m_on, and 6 and 7 are added to m_off.
  if (inputOff != m_baseOff) {
    const std::vector<int>& given = inputOff ? on : off;
    const std::unordered_set<int> listed(given.begin(), given.end());
    for (int number : copied)
      if (!listed.count(number)) (inputOff ? m_off : m_on).Add(out(number));
  }
  for (int number : CopiedIn(input, Entry(d, "/Locked"), m_copied)) m_locked.Add(out(number));

  // Sets stay separate for each input and are not joined with one another. A set loses its dropped
  // groups and is left out when none remains.
  if (ValueHandle sets = input.Get(Entry(d, "/RBGroups"), Hold::Transient); sets.IsArray()) {
    for (const PdfValue* set = sets->FirstElement(); set; set = set->NextSibling()) {
      std::vector<int> members;
      for (int number : CopiedIn(input, set, m_copied)) members.push_back(out(number));
      if (!members.empty()) m_radioGroups.push_back(std::move(members));
    }
  }
  if (ValueHandle usages = input.Get(Entry(d, "/AS"), Hold::Transient); usages.IsArray())
    MergeUsage(input, output, *usages.get());

  // An input without a panel order of its own lists its groups as they
  // come, so that they stay in the panel beside an input that has one.
  ElementAppender append(*m_order);
  if (const PdfValue* order = Entry(d, "/Order")) {
    m_orderGiven = true;
    if (std::unique_ptr<PdfValue> kept = WithoutGroups(input, *order, m_dropped, false, 0)) {
      // Outside an array WithoutGroups returns a reference unread, so an order stored as its own
      // object is resolved here and its array filtered in a second pass.
      if (kept->kind == ValueKind::Reference) {
        ValueHandle array = input.Get(kept.get(), Hold::Transient);
        kept = array.IsArray() ? WithoutGroups(input, *array.get(), m_dropped, false, 0) : nullptr;
      }
      if (kept && kept->IsArray()) {
        // The copy's elements, moved over as one chain.
        append.Append(std::move(CopyValueInto(input, output, *kept)->first));
      }
    }
  } else {
    // This happens even if no order has been seen yet, because a later input may bring one and the
    // groups of earlier inputs must then already be listed before it.
    for (int number : copied) append.Append(PdfValue::MakeReference(out(number)));
  }
}

// Filters out dropped groups before CopyValueInto runs, so the copy starts from values already rid
// of them. Either member stays null when its source is missing or of the wrong kind.
void OptionalContentMerge::TakeFirstConfiguration(PDFInput& input, PdfFile& output,
                                                  const PdfValue* config, const PdfValue* configs) {
  if (config) {
    std::unique_ptr<PdfValue> own = WithoutGroups(input, *config, m_dropped, false, 0);
    if (own && own->IsDictionary()) {
      // Result sets these keys only when there is something joined to write, so an entry left here
      // would show through whenever its joined list is empty. The removal touches the filtered
      // copy, not the input's dictionary.
      for (const char* key : kJoinedKeys) own->dict->RemoveByName(key);
      m_config = CopyValueInto(input, output, *own);
    }
  }
  if (ValueHandle alternates = input.Get(configs, Hold::Transient); alternates.IsArray()) {
    if (std::unique_ptr<PdfValue> kept =
            WithoutGroups(input, *alternates.get(), m_dropped, false, 0))
      m_configs = CopyValueInto(input, output, *kept);
  }
}

// Joins usage entries across inputs by event and categories, so two inputs that both have /Print
// for [/Print] end up with one entry listing the groups of both. Entries with no copied group are
// skipped.
void OptionalContentMerge::MergeUsage(PDFInput& input, PdfFile& output, const PdfValue& usages) {
  for (const PdfValue* e = usages.FirstElement(); e; e = e->NextSibling()) {
    ValueHandle usage = input.Get(e, Hold::Transient);
    if (!usage.IsDictionary()) continue;
    std::vector<int> members = CopiedIn(input, usage->Get("/OCGs"), m_copied);
    if (members.empty()) continue;
    Usage key;
    key.event = NameText(input, usage->Get("/Event"));
    if (ValueHandle categories = input.Get(usage->Get("/Category"), Hold::Transient);
        categories.IsArray()) {
      for (const PdfValue* c = categories->FirstElement(); c; c = c->NextSibling())
        if (c->kind == ValueKind::Atom) key.categories.emplace_back(c->text.view());
    }
    // Categories are compared in order, so the same names in another order make a separate entry.
    auto same = std::find_if(m_usage.begin(), m_usage.end(), [&](const Usage& u) {
      return u.event == key.event && u.categories == key.categories;
    });
    Usage& target = same != m_usage.end() ? *same : m_usage.emplace_back(std::move(key));
    for (int number : members) target.groups.Add(output.RefNum(number, input.row));
  }
}

std::unique_ptr<PdfValue> OptionalContentMerge::Result() const {
  if (m_groups.numbers.empty()) return nullptr;
  std::unique_ptr<PdfValue> properties = PdfValue::MakeDictionary();
  properties->SetEntry("/OCGs", References(m_groups.numbers));
  // Without a stored configuration the dictionary starts empty and has no /BaseState. That agrees
  // with m_baseOff, which is false when the first input had no configuration.
  std::unique_ptr<PdfValue> config = m_config ? m_config->Clone() : PdfValue::MakeDictionary();
  if (m_orderGiven) config->SetEntry("/Order", m_order->Clone());
  if (!m_on.numbers.empty()) config->SetEntry("/ON", References(m_on.numbers));
  if (!m_off.numbers.empty()) config->SetEntry("/OFF", References(m_off.numbers));
  if (!m_locked.numbers.empty()) config->SetEntry("/Locked", References(m_locked.numbers));
  if (!m_radioGroups.empty()) {
    std::unique_ptr<PdfValue> sets = PdfValue::MakeArray();
    for (const std::vector<int>& set : m_radioGroups) sets->AppendElement(References(set));
    config->SetEntry("/RBGroups", std::move(sets));
  }
  if (!m_usage.empty()) {
    std::unique_ptr<PdfValue> usages = PdfValue::MakeArray();
    for (const Usage& usage : m_usage) {
      std::unique_ptr<PdfValue> dict = PdfValue::MakeDictionary();
      if (!usage.event.empty()) dict->SetEntry("/Event", PdfValue::MakeName(usage.event.c_str()));
      std::unique_ptr<PdfValue> categories = PdfValue::MakeArray();
      for (const std::string& category : usage.categories)
        categories->AppendElement(PdfValue::MakeName(category.c_str()));
      dict->SetEntry("/Category", std::move(categories));
      dict->SetEntry("/OCGs", References(usage.groups.numbers));
      usages->AppendElement(std::move(dict));
    }
    config->SetEntry("/AS", std::move(usages));
  }
  properties->SetEntry("/D", std::move(config));
  if (m_configs) properties->SetEntry("/Configs", m_configs->Clone());
  return properties;
}
