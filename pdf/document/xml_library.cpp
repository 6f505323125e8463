/*
 * Supplies the table of libxml2 functions that Xml() hands out, in one of two ways chosen at build
 * time. With MERGEPDF_XML_LINKED the table holds the addresses of the linked functions; otherwise
 * Load opens the shared library and looks each function up by name. Either way callers see the
 * same struct, and in the second case they must be ready for a null pointer.
 */
#include "pdf/document/xml_library.h"

#ifndef MERGEPDF_XML_LINKED
#include <dlfcn.h>
#endif

namespace {

#ifdef MERGEPDF_XML_LINKED
// Linked into the program: its functions are the library's own.
const XmlLibrary* Load() {
  // The entries are matched to the fields of XmlLibrary by position, so both lists must keep the
  // same order. Swapping two functions of the same type, such as xmlAddPrevSibling and
  // xmlAddNextSibling, would still compile.
  static const XmlLibrary library = {&::xmlReadMemory,
                                     &::xmlFreeDoc,
                                     &::xmlSetGenericErrorFunc,
                                     &::xmlSetStructuredErrorFunc,
                                     &::xmlNodeBufGetContent,
                                     &::xmlNewDocPI,
                                     &::xmlAddPrevSibling,
                                     &::xmlAddNextSibling,
                                     &::xmlAddChild,
                                     &::xmlRemoveProp,
                                     &::xmlUnlinkNode,
                                     &::xmlFreeNode,
                                     &::xmlNewChild,
                                     &::xmlNewTextChild,
                                     &::xmlNewNsProp,
                                     &::xmlSearchNsByHref,
                                     &::xmlSearchNs,
                                     &::xmlNewNs,
                                     &::xmlNodeSetLang,
                                     &::xmlBufferCreate,
                                     &::xmlBufferContent,
                                     &::xmlBufferLength,
                                     &::xmlBufferFree,
                                     &::xmlSaveToBuffer,
                                     &::xmlSaveDoc,
                                     &::xmlSaveClose};
  return &library;
}
#else
// F is deduced from the field, and dlsym knows nothing of types: a name paired with the wrong
// field would be cast without complaint. False when the library lacks the symbol.
template <typename F>
bool Bind(void* handle, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  return into != nullptr;
}

// RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the library's
// names from serving other libraries loaded later.
const XmlLibrary* Load() {
  static XmlLibrary library;
  // The handle stays open for the rest of the run.
  void* handle = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  XmlLibrary& l = library;
  // The chain stops at the first missing symbol and leaves the later fields null. That half-filled
  // table is never handed out, because the function then returns null.
  const bool all =
      Bind(handle, "xmlReadMemory", l.ReadMemory) && Bind(handle, "xmlFreeDoc", l.FreeDoc) &&
      Bind(handle, "xmlSetGenericErrorFunc", l.SetGenericErrorFunc) &&
      Bind(handle, "xmlSetStructuredErrorFunc", l.SetStructuredErrorFunc) &&
      Bind(handle, "xmlNodeBufGetContent", l.NodeBufGetContent) &&
      Bind(handle, "xmlNewDocPI", l.NewDocPI) &&
      Bind(handle, "xmlAddPrevSibling", l.AddPrevSibling) &&
      Bind(handle, "xmlAddNextSibling", l.AddNextSibling) &&
      Bind(handle, "xmlAddChild", l.AddChild) && Bind(handle, "xmlRemoveProp", l.RemoveProp) &&
      Bind(handle, "xmlUnlinkNode", l.UnlinkNode) && Bind(handle, "xmlFreeNode", l.FreeNode) &&
      Bind(handle, "xmlNewChild", l.NewChild) && Bind(handle, "xmlNewTextChild", l.NewTextChild) &&
      Bind(handle, "xmlNewNsProp", l.NewNsProp) &&
      Bind(handle, "xmlSearchNsByHref", l.SearchNsByHref) &&
      Bind(handle, "xmlSearchNs", l.SearchNs) && Bind(handle, "xmlNewNs", l.NewNs) &&
      Bind(handle, "xmlNodeSetLang", l.NodeSetLang) &&
      Bind(handle, "xmlBufferCreate", l.BufferCreate) &&
      Bind(handle, "xmlBufferContent", l.BufferContent) &&
      Bind(handle, "xmlBufferLength", l.BufferLength) &&
      Bind(handle, "xmlBufferFree", l.BufferFree) &&
      Bind(handle, "xmlSaveToBuffer", l.SaveToBuffer) && Bind(handle, "xmlSaveDoc", l.SaveDoc) &&
      Bind(handle, "xmlSaveClose", l.SaveClose);
  return all ? &library : nullptr;
}
#endif

}  // namespace

// The static is initialised once, even with several threads calling. A failed load is remembered
// too: later calls return null without trying again.
const XmlLibrary* Xml() {
  static const XmlLibrary* loaded = Load();
  return loaded;
}
