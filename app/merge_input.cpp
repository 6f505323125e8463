#include "app/merge_input.h"

#include <cstdio>

#include "app/catalog_info.h"
#include "app/switches.h"
#include "pdf/outlines/outline_node.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/write/object_copier.h"
#include "pdf/write/page_boxes.h"
#include "pdf/write/pdf_output.h"

MergeInput::MergeInput(const RunSettings& settings, PdfOutput* output, OutlineRoot* outlineRoot,
                       std::string fileName)
    : m_settings(settings), m_output(output), m_root(outlineRoot), m_name(std::move(fileName)) {
  subtreeMode = true;
}

void MergeInput::OnPageLeaf(PdfObject& page) {
  const int n = pageCursor;
  if (n == firstPage) ImportInput(page);
  if (n < firstPage || (lastPage >= 0 && n > lastPage)) {
    if (head) RemoveFromCount(head, page.objNum, 1);
    return;
  }
  if (m_root && !m_ownOutline && n > 1 && m_settings.OutlineMode == 1 && m_inputItem) {
    char title[32];
    std::snprintf(title, sizeof title, "page %d", n);
    m_inputItem->AddItem(DynString(title), m_output->RefNum(page.objNum, 0));
  }
  if (!head && page.value)
    page.value->SetEntry(kParent, PdfValue::MakeReference(m_output->AddPageLeaf(
                                      m_output->RefNum(page.objNum, row), 1)));
  MarkCopied(page.objNum, 1);
  WriteCopied(page);
  m_output->AddPageNumber(m_output->RefNum(page.objNum, 0), 0);
  ObjectCopier copier(this, m_output, false);
  copier.CopyFrom(&page);
}

void MergeInput::ImportInput(PdfObject& firstPage) {
  if (documentInfo && m_settings.InfoTitle && infoNum > 0)
    CopyInputInfo(*this, *m_output, *m_settings.InfoTitle, *documentInfo);
  // Computed without an outline too: it records the first input's
  // information dictionary.
  DynString title = OutlineTitle();
  if (!m_root) return;
  int page = m_output->RefNum(firstPage.objNum, 0);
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
                 text, 0);
  }
  if (infoNum > 0 && (!documentInfo || documentInfo->InfoObjectNumber == 0)) {
    std::unique_ptr<PdfObject> info = ReadObject(infoNum);
    PdfValue* dict =
        info && info->value && info->value->IsDictionary() ? info->value.get() : nullptr;
    PdfValue* t = dict ? dict->Get("/Title") : nullptr;
    PdfValue* s = dict ? dict->Get("/Subject") : nullptr;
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
  if (text.length() == 0) EncodeString(m_name.data(), static_cast<int>(m_name.size()), text, 0);
  DynString bytes;
  DecodeString(text.data(), text.length(), bytes);
  return bytes;
}
