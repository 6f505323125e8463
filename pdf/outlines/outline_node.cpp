#include "pdf/outlines/outline_node.h"

#include <cstdint>
#include <limits>

#include "pdf/outlines/outline_copier.h"
#include "pdf/read/pdf_object.h"
#include "pdf/syntax/pdf_dict.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/pdf_input.h"
#include "pdf/write/pdf_output.h"

namespace {

int ReferencedNumber(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? value->number : 0;
}

}  // namespace

// --- OutlineNode ------------------------------------------------------------

OutlineNode::~OutlineNode() {
  std::vector<std::unique_ptr<OutlineNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<OutlineNode> node = std::move(pending.back());
    pending.pop_back();
    for (std::unique_ptr<OutlineNode>& child : node->children) pending.push_back(std::move(child));
    node->children.clear();
  }
}

PdfOutput* OutlineNode::Output() const {
  return root ? root->output : nullptr;
}

void OutlineNode::AddToCount(int n) {
  // Only open nodes pass the change up, so the walk stops at the first
  // closed node (or at the root).
  for (OutlineNode* node = this; node; node = node->open ? node->parent : nullptr) {
    int64_t changed = static_cast<int64_t>(node->count) + (node->open ? n : -int64_t{n});
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (changed > kLimit) changed = kLimit;
    if (changed < -kLimit) changed = -kLimit;
    node->count = static_cast<int32_t>(changed);
  }
}

void OutlineNode::DropChildrenSince(size_t keep) {
  if (children.size() <= keep) return;
  const int dropped = static_cast<int>(children.size() - keep);
  children.resize(keep);
  // Every child counted 1 here when it was added; what its own children
  // counted stayed with it, as it is closed.
  AddToCount(-dropped);
  if (!children.empty()) children.back()->SetNext(0);
}

template <class Item>
Item* OutlineNode::Adopt(std::unique_ptr<Item> item) {
  if (!children.empty()) {
    children.back()->SetNext(item->number);
    item->prev = children.back()->number;
  }
  Item* added = item.get();
  children.push_back(std::move(item));
  return added;
}

OutlineItem* OutlineNode::AddItem(const DynString& title, int page) {
  PdfOutput* output = Output();
  if (!output) return nullptr;
  auto item = std::make_unique<OutlineItem>(*this, title, output->NewObjectNumber(),
                                            output->RefNum(page, 0));
  AddToCount(1);
  return Adopt(std::move(item));
}

OutlineContainer* OutlineNode::AddInputOutlines(PDFInput& input, const DynString& title, int page) {
  PdfOutput* output = Output();
  int rootNumber = input.outlinesNum;
  // The tree can be copied only into the output the input is attached to,
  // and only once: a second copy would reuse the container's number.
  if (!output || rootNumber <= 0 || input.output != output || !input.CanCopy(rootNumber))
    return nullptr;

  // Read afresh, not through the cache: the copy walks and changes it.
  std::unique_ptr<PdfObject> outlineRoot = input.ReadObject(rootNumber);
  if (!outlineRoot || !outlineRoot->value || !outlineRoot->value->IsDictionary()) return nullptr;
  // Direct top-level items get objects first, so that /First and /Last
  // name objects as the container needs them to.
  OutlineCopier::SeparateChildren(input, *outlineRoot);
  const PdfValue* rootDict = outlineRoot->value.get();
  int firstNumber = ReferencedNumber(rootDict->Get(kFirst));
  if (firstNumber <= 0) return nullptr;
  // An unreadable first item leaves nothing to show; the caller then makes
  // a plain bookmark instead of a container pointing at a missing object.
  if (!input.Cached(firstNumber) && !input.ReadObject(firstNumber)) return nullptr;
  int lastNumber = ReferencedNumber(rootDict->Get("/Last"));
  const PdfValue* countValue = input.Resolve(rootDict->Get(kCount));
  bool hasCount = countValue && countValue->kind == ValueKind::Integer;
  int rootCount = hasCount ? countValue->number : 0;

  // Kind 2 keeps the walk from following /Parent back out of the tree;
  // marking the root first keeps any other path from writing it itself,
  // since the container takes its number.
  outlineRoot->typeCode = kKindOutlineRoot;
  input.MarkCopied(rootNumber, 1);
  OutlineCopier copier(&input, output);
  copier.CopyFrom(outlineRoot.get());

  int row = input.row;
  auto container = std::make_unique<OutlineContainer>(*this, title, output->RefNum(rootNumber, row),
                                                      output->RefNum(page, row), row);
  AddToCount(1);
  container->first = output->RefNum(firstNumber, row);
  if (lastNumber > 0) container->last = output->RefNum(lastNumber, row);
  if (hasCount) container->AddToCount(rootCount);
  return Adopt(std::move(container));
}

void OutlineNode::Write() {
  PdfOutput* output = Output();
  if (!output || number == 0 || !output->BeginObject(number, 0)) return;
  output->WriteToken("<<");
  output->NewLine();
  WriteEntries();
  if (!children.empty()) {
    output->WriteToken("/First");
    output->WriteReference(children.front()->number, 0);
    output->NewLine();
    output->WriteToken("/Last");
    output->WriteReference(children.back()->number, 0);
    output->NewLine();
    output->WriteToken("/Count");
    output->WriteInt(count);
    output->NewLine();
  }
  output->WriteToken(">>");
  output->EndObj();
  // The program's tree is at most three levels deep.
  for (std::unique_ptr<OutlineNode>& child : children) child->Write();
}

// --- OutlineRoot ------------------------------------------------------------

OutlineRoot::OutlineRoot(PdfOutput* outputDocument) : output(outputDocument) {
  root = this;
  open = true;
  number = output ? output->CreateOutlines(true) : 0;
}

void OutlineRoot::WriteEntries() {
  output->WriteToken("/Type");
  output->WriteToken("/Outlines");
}

// --- OutlineItem ------------------------------------------------------------

OutlineItem::OutlineItem(OutlineNode& parentNode, const DynString& itemTitle, int itemNumber,
                         int itemPage)
    : title(itemTitle), page(itemPage) {
  number = itemNumber;
  parent = &parentNode;
  root = parentNode.root;
}

void OutlineItem::WriteEntries() {
  PdfOutput* output = Output();
  output->WriteToken("/Title");
  output->WriteStringBytes(title);
  output->NewLine();
  if (prev != 0) {
    output->WriteToken("/Prev");
    output->WriteReference(prev, 0);
    output->NewLine();
  }
  if (next != 0) {
    output->WriteToken("/Next");
    output->WriteReference(next, 0);
    output->NewLine();
  }
  if (page != 0) {
    output->WriteToken("/Dest [");
    output->WriteReference(page, 0);
    output->WriteToken("/XYZ null null null");
    output->WriteToken("]");
  }
  output->NewLine();
  output->WriteToken("/Parent");
  output->WriteReference(parent->number, 0);
  output->NewLine();
}

// --- OutlineContainer -------------------------------------------------------

OutlineContainer::OutlineContainer(OutlineNode& parentNode, const DynString& itemTitle,
                                   int itemNumber, int itemPage, int row)
    : OutlineItem(parentNode, itemTitle, itemNumber, itemPage), sourceRow(row) {}

void OutlineContainer::Write() {
  PdfOutput* output = Output();
  if (!output || number == 0 || !output->BeginObject(number, sourceRow)) return;
  output->WriteToken("<<");
  WriteEntries();
  if (first != 0) {
    output->WriteToken("/First");
    output->WriteReference(first, 0);
    output->NewLine();
  }
  if (last != 0) {
    output->WriteToken("/Last");
    output->WriteReference(last, 0);
    output->NewLine();
  }
  output->WriteToken("/Count");
  output->WriteInt(count);
  output->WriteToken(">>");
  output->EndObj();
}
