#include "app/merge_input.h"

#include <cstdio>

#include "app/catalog_info.h"
#include "app/page_copier.h"
#include "app/placement_moves.h"
#include "app/switches.h"
#include "app/two_up.h"
#include "pdf/annots/annot_handler.h"
#include "pdf/annots/widget_flattener.h"
#include "pdf/document/page_label_ranges.h"
#include "pdf/outlines/outline_node.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/page_boxes.h"
#include "pdf/write/pdf_output.h"

MergeInput::MergeInput(const RunSettings& settings, PdfOutput* target, OutlineRoot* outlineRoot,
                       std::string name)
    : m_settings(settings), m_output(target), m_root(outlineRoot), m_name(std::move(name)) {
  subtreeMode = true;
  AddCopyHook(this);
}

MergeInput::~MergeInput() = default;

void MergeInput::OnPageLeaf(PageLeaf& leaf) {
  PdfObject& page = leaf.page;
  const int n = pageCursor;
  if (m_settings.ExcludeAnnotations) RemoveTextAnnotations(page);
  if (n == range.first) ImportInput(page);
  if (n < range.first || (range.last >= 0 && n > range.last)) {
    if (head) RemoveFromCount(head, page.objNum, 1);
    return;
  }
  FlattenWidgets(page);
  // Within the range every page takes part in the pairing.
  const bool paired = m_settings.TwoUp;
  const bool completesPair = paired && m_pending;
  // A page planned as a second page but not placed as one (a tree the plan
  // read otherwise) must not share its partner's number.
  if (const TwoUpPlan::Page* planned = m_plan.Find(page.objNum);
      !completesPair && planned && planned->right)
    m_output->ForgetNumber(page.objNum, row);
  if (m_root && !m_ownOutline && n > 1 && m_settings.OutlineMode == OutlineStyle::InputsAndPages &&
      m_inputItem) {
    char title[32];
    std::snprintf(title, sizeof title, "page %d", n);
    // The second page of a pair is drawn on its partner's page.
    PdfObject& shown = completesPair ? *m_pending : page;
    m_inputItem.AddItem(DynString(title), m_output->RefNum(shown.objNum, 0));
  }
  if (completesPair) {
    PdfObject& left = *m_pending;
    CombinePending(page);
    if (head) RemoveFromCount(head, page.objNum, 1);
    if (!m_pendingHead && left.value)
      left.value->SetEntry(kParent, PdfValue::MakeReference(m_output->AddPageLeaf(
                                        m_output->RefNum(left.objNum, row), 1)));
    m_outputIndex[page.objNum] = m_output->pageCount();
    WritePage(left, m_pendingNumber);
  } else if (paired && n != range.last) {
    m_pending = Keep(leaf);
    m_pendingHead = head;
    m_pendingNumber = n;
  } else {
    // Unpaired, or the last page of a two-up range, which has no partner.
    if (!head && page.value)
      page.value->SetEntry(kParent, PdfValue::MakeReference(m_output->AddPageLeaf(
                                        m_output->RefNum(page.objNum, row), 1)));
    TurnPage(page);
    WritePage(page, n);
  }
  if (!m_pageMap.empty() && n - range.first >= 0 &&
      n - range.first < static_cast<int>(m_pageMap.size()))
    m_pageMap[static_cast<size_t>(n - range.first)] = page.objNum;
}

void MergeInput::CombinePending(PdfObject& right) {
  PdfObject& left = *m_pending;
  m_pending = nullptr;
  const TwoUpPlan::Page* planned = m_plan.Find(right.objNum);
  TwoUpLayout layout = planned && m_plan.Pairs(left.objNum, right.objNum)
                           ? m_plan.LayoutOf(*planned)
                           : LayOut(ReadPageView(*this, left).Turned(m_settings.Rotation),
                                    ReadPageView(*this, right).Turned(m_settings.Rotation));
  CombineTwoUp(*this, *m_output, left, right, layout, m_err);
}

void MergeInput::PlanTwoUp(PdfObject& first) {
  // What the plan cannot read, the copy meets and reports itself: the plan
  // reads through the page list and the holders alone, which record no
  // failure of the input.
  m_plan.Make(*this, first.objNum, range.last - range.first + 1, m_settings.Rotation);
  // Whatever leads to a second page leads to the page it is drawn on.
  m_plan.ForEachPair([&](int left, int right) { m_output->ShareNumber(right, row, left); });
}

void MergeInput::BeforeWrite(PdfObject& holder, PDFInput& /*source*/) {
  if (m_plan.empty() || holder.typeCode == kKindPage || !holder.value) return;
  auto move = [&](PdfValue* destination) {
    PdfValue* page = destination && destination->IsArray() ? destination->FirstElement() : nullptr;
    if (!page || page->kind != ValueKind::Reference) return;
    const TwoUpPlan::Page* planned = m_plan.Find(page->number);
    if (!planned) return;
    TwoUpLayout layout = m_plan.LayoutOf(*planned);
    const Placement& placement = planned->right ? layout.right : layout.left;
    // A first page drawn as it was keeps its views.
    if (!planned->right && placement.plain) return;
    MoveDestination(*destination, placement);
  };
  PdfValue* value = holder.value.get();
  if (value->IsArray()) {
    move(value);
    return;
  }
  if (!value->IsDictionary()) return;
  move(value->Get(kDest));
  move(value->Get("/D"));
  if (PdfValue* action = value->Get("/A"); action && action->IsDictionary())
    move(action->Get("/D"));
}

void MergeInput::WritePage(PdfObject& page, int n) {
  m_outputIndex[page.objNum] = m_output->pageCount();
  LabelPage(m_output->pageCount(), n);
  MarkCopied(page.objNum, 1);
  WriteCopied(page);
  m_output->AddPageNumber(m_output->RefNum(page.objNum, 0), 0);
  PageCopier copier(*this, *m_output, m_settings, page);
  copier.Copy();
}

void MergeInput::RemoveTextAnnotations(PdfObject& page) {
  // Only the kinds matter here, so link pages are not looked up.
  ZRAnnotHandler handler(page, *this, false);
  while (std::unique_ptr<AnnotRecord> record = handler.Next())
    if (record->kind == AnnotKind::Text) handler.RemoveCurrent();
}

void MergeInput::FinishPages() {
  if (m_pending) {
    // An odd page out at the end of a two-up range is placed alone.
    PdfObject& page = *m_pending;
    m_pending = nullptr;
    if (!m_pendingHead && page.value)
      page.value->SetEntry(kParent, PdfValue::MakeReference(m_output->AddPageLeaf(
                                        m_output->RefNum(page.objNum, row), 1)));
    TurnPage(page);
    WritePage(page, m_pendingNumber);
  }
}

bool MergeInput::AcceptPage(PdfObject& page) {
  FlattenWidgets(page);
  TurnPage(page);
  return true;
}

void MergeInput::TurnPage(PdfObject& page) {
  if (m_settings.Rotation == 0 || !page.value || !page.value->IsDictionary()) return;
  const int turned = ReadPageView(*this, page).Turned(m_settings.Rotation).rotate;
  page.value->SetEntry("/Rotate", PdfValue::MakeInteger(turned));
}

void MergeInput::FlattenWidgets(PdfObject& page) {
  if (m_settings.Forms != FormsMode::Flatten || !page.value || !page.value->Get(kAnnots)) return;
  // Two-up renames the resources of the page's content, the drawing's too.
  if (!m_flattener)
    m_flattener = std::make_unique<WidgetFlattener>(*this, *m_output, m_settings.TwoUp);
  m_flattener->FlattenPage(page, ReadPageView(*this, page).Turned(m_settings.Rotation).rotate);
}

int MergeInput::WidgetsWithoutAppearance() const {
  return m_flattener ? m_flattener->withoutAppearance() : 0;
}

bool MergeInput::CopyPageAlone(int page) {
  if (!CopyPages(m_output, page, page)) return false;
  if (PdfObject* copied = PageByIndex(page - 1))
    m_outputIndex.emplace(copied->objNum, m_output->pageCount() - 1);
  LabelPage(m_output->pageCount() - 1, page);
  return true;
}

void MergeInput::LabelPage(int index, int n) {
  if (!pageLabels) return;
  if (!m_labelsRead) {
    m_labels.Read(*this);
    m_labelsRead = true;
  }
  if (m_labels.labelled())
    pageLabels->Add(index, m_labels.LabelOf(n - 1), true);
  else
    pageLabels->AddPageNumber(index);
}

void MergeInput::RegisterNamedDests(NamedDestRegister* target) {
  if (!target) return;
  // Every page written, whether a walk or a copy one by one wrote it.
  CopyNamedDests(target, 0, [this](int page) {
    auto it = m_outputIndex.find(page);
    return it == m_outputIndex.end() ? -1 : it->second;
  });
}

void MergeInput::ImportInput(PdfObject& first) {
  if (m_settings.TwoUp || DestTreeRoot() > 0) {
    // The pairs are planned on the pages the tree really has.
    int count = m_settings.TwoUp ? Tree().count() : PageCount();
    if (range.last == -1 || range.last > count) range.last = count;
  }
  if (range.last > 0 && range.last >= range.first)
    m_pageMap.assign(static_cast<size_t>(range.last - range.first + 1), 0);
  // Before anything that may lead to a page of the range is copied.
  if (m_settings.TwoUp && range.last > range.first) PlanTwoUp(first);
  if (documentInfo && m_settings.InfoTitle && infoNum > 0)
    CopyInputInfo(*this, *m_output, *m_settings.InfoTitle, *documentInfo);
  ImportOutline(first);
  if (threadsNum > 0) CopyThreads();
}

void MergeInput::CopyThreads() {
  ValueHandle threads = Get(threadsNum, Hold::Fresh);
  if (!threads.IsArray()) return;
  ObjectCopier copier(this, m_output, false);
  copier.CopyFrom(threads.object());
  for (PdfValue* e = threads->FirstElement(); e; e = e->NextSibling())
    if (e->kind == ValueKind::Reference) m_output->AddThread(m_output->RefNum(e->number, 0));
}

void MergeInput::ImportOutline(PdfObject& first) {
  // Computed without an outline too: it records the first input's
  // information dictionary.
  DynString title = OutlineTitle();
  if (!m_root) return;
  int page = m_output->RefNum(first.objNum, 0);
  if (outlinesNum != 0 && !m_settings.SkipInputOutlines) {
    if (m_root->AddInputOutlines(*this, title, page)) {
      m_ownOutline = true;
      return;
    }
    m_inputItem = m_root->AddItem(title, page);
    return;
  }
  if (title.length() > 0) m_inputItem = m_root->AddItem(title, page);
}

// Title of the input's bookmark: its label, else the title or subject of its
// information dictionary, else its file name.
DynString MergeInput::OutlineTitle() {
  DynString text;
  if (m_settings.InputLabel) {
    EncodeString(m_settings.InputLabel->data(), static_cast<int>(m_settings.InputLabel->size()),
                 text, StringSyntax::LiteralKeepingEscapes);
  }
  if (infoNum > 0 && (!documentInfo || documentInfo->InfoObjectNumber == 0)) {
    ValueHandle info = Get(infoNum, Hold::Fresh);
    PdfValue* dict = info.IsDictionary() ? info.get() : nullptr;
    PdfValue* t = dict ? Resolve(dict->Get("/Title")) : nullptr;
    PdfValue* s = dict ? Resolve(dict->Get("/Subject")) : nullptr;
    if (t && t->kind != ValueKind::String) t = nullptr;
    if (s && s->kind != ValueKind::String) s = nullptr;
    PdfValue* chosen = nullptr;
    if (!t) {
      chosen = s;
    } else if (!s) {
      chosen = t;
    } else if (t->text.length() <= 2) {
      chosen = s;
    } else if (s->text.length() == 0) {
      chosen = t;
    } else {
      bool lower = false;
      for (int i = 0; i < t->text.length(); ++i)
        if (t->text[i] >= 'a' && t->text[i] <= 'z') lower = true;
      int len = t->text.length();
      bool fileLike = !lower && len > 5 && t->text[len - 5] == '.';
      chosen = fileLike ? s : t;
    }
    if (chosen && !m_settings.InputLabel) {
      text = chosen->text;
      if (documentInfo && !documentInfo->FirstInputInfo)
        documentInfo->FirstInputInfo = ReadInputInfo(*this);
    }
  }
  if (text.length() == 0)
    EncodeString(m_name.data(), static_cast<int>(m_name.size()), text,
                 StringSyntax::LiteralKeepingEscapes);
  DynString bytes;
  DecodeString(text.data(), text.length(), bytes);
  return bytes;
}
