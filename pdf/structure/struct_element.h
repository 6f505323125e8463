// What the objects of a structure tree are, told from their entries: the
// tree's root, its elements and the content items that an element's /K
// lists besides marked-content numbers and other elements.
#pragma once

class PdfValue;

enum class StructKind {
  None,
  Root,
  Element,
  MarkedContent,  // a marked-content reference (/Type /MCR)
  ObjectRef,      // an object reference (/Type /OBJR)
};

// The kind of a dictionary met in a structure tree; None for anything else
// (and for values that are not dictionaries).
StructKind StructKindOf(const PdfValue* value);

// True for the root and the elements: the objects that only the structure
// copy writes.
bool IsStructureNode(const PdfValue* value);
