#include "app/merge_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/switches.h"
#include "pdf/document/document_version.h"
#include "pdf/forms/field_diverter.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/pdf_input.h"

namespace {

bool Is(const char* key, const char* name) {
  return std::strcmp(key, name) == 0;
}

// Turns the names of a name array that are references to string objects
// into the strings themselves.
void TakeInNames(PDFInput& input, PdfValue* pairs) {
  // Names and values alternate, so the walk moves two siblings at a time and ends at a last name
  // that has no value.
  for (PdfValue* name = pairs ? pairs->FirstElement() : nullptr; name;
       name = name->NextSibling() ? name->NextSibling()->NextSibling() : nullptr) {
    if (name->kind != ValueKind::Reference) continue;
    const PdfValue* text = input.Resolve(name);
    if (!text || text->kind != ValueKind::String) continue;
    // The node is changed in place, which keeps its position between its neighbours in the array.
    name->kind = ValueKind::String;
    name->number = 0;
    name->text = text->text;
  }
}

// Catalog entries that the output makes itself or that only make sense in
// their own document. The version goes into the header. Permissions and
// the attestation of what a document contains speak of the signed bytes
// of their input, which the output no longer has, even from one input.
bool IsOwnCatalogKey(const char* key) {
  for (const char* own : {"/Type", "/Pages", "/Threads", "/Outlines", "/PageMode", "/OpenAction",
                          "/PageLabels", "/OCProperties", "/Version", "/Perms", "/Legal"})
    if (Is(key, own)) return true;
  return false;
}

// Only the first letter counts, in either case: "fullscreen" and "F" both give /FullScreen. Empty
// text or another letter gives null, and the caller then writes no /PageMode.
const char* PageModeName(const std::string& text) {
  switch (text.empty() ? '\0' : text[0]) {
    case 'C':
    case 'c':
      return "/UseOC";
    case 'F':
    case 'f':
      return "/FullScreen";
    case 'O':
    case 'o':
      return "/UseOutlines";
    case 'P':
    case 'p':
      return "/UseNone";
    case 'T':
    case 't':
      return "/UseThumbs";
    default:
      return nullptr;
  }
}

}  // namespace

// m_nameEntries exists from the start, so NameEntries() can dereference it at once; m_extraCatalog
// stays null until something needs it.
MergeOutput::MergeOutput(const RunSettings& settings)
    : m_settings(settings),
      m_nameEntries(PdfValue::MakeDictionary()),
      m_forms(*this),
      m_structure(*this) {}

MergeOutput::~MergeOutput() = default;

std::unique_ptr<CopyHook> MergeOutput::NewInputDiverter() {
  // Flattened forms have no fields to file: their widgets are drawn into
  // the pages, and what else reaches a field is copied as it is.
  if (m_settings.Forms == FormsMode::Flatten) return nullptr;
  m_forms.SetMode(m_settings.Forms);
  return std::make_unique<FieldDiverter>(m_forms);
}

std::unique_ptr<PdfValue> MergeOutput::CopyFromInput(PDFInput& input, const PdfValue& value) {
  return CopyValueInto(input, *this, value);
}

CopyHook* MergeOutput::BeginInputStructure(PDFInput& input) {
  // Two-up pages combine two pages' marked content, whose ids collide.
  return m_structure.BeginInput(input, !m_settings.TwoUp);
}

// --- catalog merge -------------------------------------------------------------

void MergeOutput::MergeCatalog(PDFInput& input, PdfValue* inputCatalog) {
  if (!inputCatalog || !inputCatalog->IsDictionary()) return;
  if (!m_extraCatalog) m_extraCatalog = PdfValue::MakeDictionary();
  ++m_catalogsMerged;
  RequireVersion(
      EffectiveVersion(input.version.view(), input.Resolve(inputCatalog->Get("/Version"))));
  m_metadata.TakeFrom(input, inputCatalog->Get("/Metadata"));
  const bool copyIntents = m_intents.TakeFrom(input, inputCatalog->Get("/OutputIntents"));
  // Before anything else of the catalog is copied, so that the groups
  // counted as copied are those the pages reached.
  if (PdfValue* layers = inputCatalog->Get("/OCProperties")) m_layers.Merge(input, *this, *layers);
  for (int i = 0; i < inputCatalog->dict->entryCount(); ++i) {
    const char* key = nullptr;
    PdfValue* value = inputCatalog->dict->EntryAt(i, &key);
    if (!value || !key || IsOwnCatalogKey(key)) continue;
    if (StructureMerge::TakesCatalogKey(key)) continue;
    if (Is(key, "/OutputIntents") && !copyIntents) continue;
    if (Is(key, "/Metadata")) {
      // Written at close, when what it must agree with is known; the entry
      // keeps the place, and the packet the number, of the first packet's.
      if (!m_extraCatalog->Get(key))
        m_extraCatalog->SetEntry(key, PdfValue::MakeReference(NewObjectNumber()));
      continue;
    }

    // A name or form dictionary counts the same whether it is direct or an
    // object of its own.
    if (Is(key, "/Names")) {
      PdfValue* names = input.Resolve(value);
      if (PdfValue* files = names && names->IsDictionary() ? names->Get("/EmbeddedFiles") : nullptr)
        m_attachments.TakeFrom(input, *this, *files);
      if (!names || !names->IsDictionary() || m_nameEntries->Get("/JavaScript")) continue;
      PdfValue* tree = input.Resolve(names->Get("/JavaScript"));
      if (!tree || !tree->IsDictionary()) continue;
      std::unique_ptr<PdfValue> direct = tree->Clone();
      // Its pairs are gathered and ordered by name when the name dictionary
      // is written, long after this input is closed: the array and the
      // names given as string objects are taken in now.
      if (PdfValue* pairs = input.Resolve(direct->Get("/Names")); pairs && pairs->IsArray())
        direct->SetEntry("/Names", pairs->Clone());
      TakeInNames(input, direct->Get("/Names"));
      m_nameEntries->SetEntry("/JavaScript", CopyFromInput(input, *direct));
      continue;
    }
    if (Is(key, "/AcroForm")) {
      if (m_settings.Forms == FormsMode::Flatten) continue;
      PdfValue* form = input.Resolve(value);
      if (!form || !form->IsDictionary()) continue;
      m_forms.FinishSource(input, *form);
      for (const char* entry : {"/NeedAppearances", "/CO"})
        if (PdfValue* v = form->Get(entry))
          AcroFormEntries().SetEntry(entry, CopyFromInput(input, *v));
      if (PdfValue* resources = form->Get("/DR")) MergeResources(input, resources);
      // An XFA form describes its own input's form; merged with others it
      // would describe a document that is not there.
      if (PdfValue* xfa = form->Get("/XFA"); xfa && m_onlyInput)
        m_forms.KeepXfa(CopyFromInput(input, *xfa));
      continue;
    }

    PdfValue* stored = m_extraCatalog->Get(key);
    if (!stored) {
      PdfValue* source = value;
      if (Is(key, "/Dests") && value->kind == ValueKind::Reference) source = input.Resolve(value);
      if (source) m_extraCatalog->SetEntry(key, CopyFromInput(input, *source));
    } else if (stored->IsDictionary()) {
      PdfValue* source = input.Resolve(value);
      if (source && source->IsDictionary()) MergeEntries(input, *stored, *source);
    }
  }
  m_structure.MergeInput(input, m_extraCatalog->Get("/Lang"));
}

// Adds what target lacks and never replaces an entry: << /A 1 >> merged with << /A 2 /B 3 >>
// becomes << /A 1 /B 3 >>. The source must be a dictionary, which the callers check.
void MergeOutput::MergeEntries(PDFInput& input, PdfValue& target, const PdfValue& source) {
  // Copying may walk into the object that holds source; work on a copy.
  std::unique_ptr<PdfValue> entries = source.Clone();
  for (int i = 0; i < entries->dict->entryCount(); ++i) {
    const char* key = nullptr;
    PdfValue* value = entries->dict->EntryAt(i, &key);
    if (value && key && !target.Get(key)) target.SetEntry(key, CopyFromInput(input, *value));
  }
}

// The form's resources: the first input's /DR is kept, later inputs add the
// /Encoding and /Font entries it lacks. It is kept as a direct dictionary,
// its /Font and /Encoding too, so that later inputs can add to them and the
// names the appearances use can complete its /Font when it is written.
void MergeOutput::MergeResources(PDFInput& input, PdfValue* resources) {
  PdfValue& entries = AcroFormEntries();
  PdfValue* stored = entries.Get("/DR");
  PdfValue* dr = input.Resolve(resources);
  if (!stored) {
    if (!dr || !dr->IsDictionary()) {
      entries.SetEntry("/DR", CopyFromInput(input, *resources));
      return;
    }
    std::unique_ptr<PdfValue> direct = dr->Clone();
    // Copying keeps a reference as a reference, so these two are put in place as dictionaries
    // before the copy is made.
    for (const char* sub : {"/Font", "/Encoding"}) {
      PdfValue* part = direct->Get(sub);
      if (!part || part->kind != ValueKind::Reference) continue;
      if (PdfValue* resolved = input.Resolve(part); resolved && resolved->IsDictionary())
        direct->SetEntry(sub, resolved->Clone());
    }
    entries.SetEntry("/DR", CopyFromInput(input, *direct));
    return;
  }
  if (!stored->IsDictionary() || !dr || !dr->IsDictionary()) return;
  std::unique_ptr<PdfValue> added = dr->Clone();
  for (const char* sub : {"/Encoding", "/Font"}) {
    PdfValue* part = input.Resolve(added->Get(sub));
    if (!part || !part->IsDictionary()) continue;
    // A category the stored /DR lacks is taken whole; otherwise only new names enter. With F1
    // stored, a later /Font holding F1 and F2 adds just F2.
    PdfValue* target = stored->Get(sub);
    if (!target)
      stored->SetEntry(sub, CopyFromInput(input, *part));
    else if (target->IsDictionary())
      MergeEntries(input, *target, *part);
  }
}

// --- close -------------------------------------------------------------------

void MergeOutput::BeforeClose() {
  if (!m_intents.Agreed()) m_metadata.DropPdfA();
  if (m_extraCatalog && m_extraCatalog->Get("/Metadata")) {
    const PdfValue* reserved = m_extraCatalog->Get("/Metadata");
    if (!m_metadata.Write(*this, m_writtenInfo.get(), reserved->number)) {
      ReleaseObjectNumber(reserved->number);
      m_extraCatalog->dict->RemoveByName("/Metadata");
    }
  }
  m_writtenInfo.reset();
  // A form that asks to be drawn from its XFA would show that one input's
  // form in place of every page.
  if (m_extraCatalog && m_catalogsMerged > 1) m_extraCatalog->dict->RemoveByName("/NeedsRendering");
  if (m_extraCatalog && !m_intents.Agreed()) m_extraCatalog->dict->RemoveByName("/OutputIntents");
  m_structure.Write(Catalog(), m_extraCatalog.get());
  if (int labels = m_pageLabels.Write(*this)) {
    if (!m_extraCatalog) m_extraCatalog = PdfValue::MakeDictionary();
    m_extraCatalog->SetEntry("/PageLabels", PdfValue::MakeReference(labels));
  }
  if (std::unique_ptr<PdfValue> layers = m_layers.Result()) {
    if (!m_extraCatalog) m_extraCatalog = PdfValue::MakeDictionary();
    m_extraCatalog->SetEntry("/OCProperties", std::move(layers));
  }
  if (m_extraCatalog) {
    PdfDict& dict = *m_extraCatalog->dict;
    for (int i = 0; i < dict.entryCount(); ++i) {
      const char* key = nullptr;
      int slot = 0;
      PdfValue* value = dict.EntryAt(i, &key, &slot);
      if (!value || !value->IsDictionary()) continue;
      int number = NewObjectNumber();
      if (BeginObject(number, 0)) {
        WriteValue(value, 0);
        EndObj();
      }
      dict.SaveAttrVal(slot, PdfValue::MakeReference(number));
    }
  }
  PdfOutput::BeforeClose();
}

void MergeOutput::WriteCatalogEntries() {
  const bool pageMode = m_settings.PageMode.has_value();
  if (pageMode) {
    PdfValue& own = Catalog();
    if (outlinesNum != 0) {
      WriteToken("/Outlines");
      WriteReference(outlinesNum, 0);
      NewLine();
      outlinesNum = 0;
    }
    if (const char* modeName = PageModeName(*m_settings.PageMode)) {
      WriteToken("/PageMode");
      WriteToken(modeName);
      NewLine();
    }
    own.dict->RemoveEntry(kOutlines);
    own.dict->RemoveByName("/PageMode");
  }
  PdfOutput::WriteCatalogEntries();
  if (!m_extraCatalog) return;
  const PdfDict& dict = *m_extraCatalog->dict;
  for (int i = 0; i < dict.entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = dict.EntryAt(i, &key);
    if (!value || !key || Is(key, "/OpenAction") || (pageMode && Is(key, "/PageMode"))) continue;
    WriteToken(key);
    WriteValue(value, 0);
    NewLine();
  }
}

void MergeOutput::WriteFormResources() {
  m_forms.WriteFormResources();
}

// The order matters: named destinations and attachments are given m_nameEntries to add to, so both
// come before the name dictionary is written. That in turn sets /Names in the catalog, which must
// happen before the catalog is written.
void MergeOutput::WritePageTree() {
  m_forms.WriteForms();
  WriteNamedDests();
  m_attachments.Write(*this, *m_nameEntries);
  WriteNameDictionary();
  PdfOutput::WritePageTree();
}

void MergeOutput::WriteNameDictionary() {
  const PdfDict& dict = *m_nameEntries->dict;
  // Without entries there is no object and no /Names in the catalog; the same holds if the object
  // cannot be begun.
  if (dict.entryCount() == 0) return;
  const int number = NewObjectNumber();
  if (!BeginObject(number, 0)) return;
  WriteToken("<<");
  for (int i = 0; i < dict.entryCount(); ++i) {
    const char* key = nullptr;
    const PdfValue* value = dict.EntryAt(i, &key);
    if (!value || !key) continue;
    WriteToken(key);
    if (!Is(key, "/JavaScript")) {
      WriteValue(value, 0);
      continue;
    }
    // The scripts in name order, each name once.
    struct Pair {
      const PdfValue* name;
      const PdfValue* script;
    };
    std::vector<Pair> pairs;
    const PdfValue* names = value->Get("/Names");
    if (names && names->IsArray()) {
      // A pair needs both parts, so a last name without a script is dropped.
      for (const PdfValue* e = names->FirstElement(); e && e->NextSibling();
           e = e->NextSibling()->NextSibling())
        pairs.push_back(Pair{e, e->NextSibling()});
    }
    // A name tree must be in key order for readers to search it. The stable sort keeps equal names
    // in array order, so the first of them survives below: b, a(1), a(2) is written as a(1), b.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
      return a.name->text.view() < b.name->text.view();
    });
    WriteToken("<</Names");
    WriteToken("[");
    for (size_t p = 0; p < pairs.size(); ++p) {
      // Comparing with the neighbour is enough even if that one was skipped, since equal names
      // stand together after the sort.
      if (p > 0 && pairs[p].name->text.view() == pairs[p - 1].name->text.view()) continue;
      WriteValue(pairs[p].name, 0);
      WriteValue(pairs[p].script, 0);
    }
    WriteToken("]>>");
  }
  WriteToken(">>");
  NewLine();
  EndObj();
  Catalog().SetEntry("/Names", PdfValue::MakeReference(number));
}
