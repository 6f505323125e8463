// libxml2, loaded the first time a metadata packet is read. Most runs read
// none, and loading the library with the Unicode tables it links costs a
// run of a small document a quarter of its time and two megabytes; the
// runs that need it pay that once. Optimised builds link the static
// library instead (see CMakeLists.txt), whose functions cost nothing until
// called.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

struct XmlLibrary {
  decltype(&::xmlReadMemory) ReadMemory;
  decltype(&::xmlFreeDoc) FreeDoc;
  decltype(&::xmlSetGenericErrorFunc) SetGenericErrorFunc;
  decltype(&::xmlSetStructuredErrorFunc) SetStructuredErrorFunc;
  decltype(&::xmlNodeBufGetContent) NodeBufGetContent;
  decltype(&::xmlNewDocPI) NewDocPI;
  decltype(&::xmlAddPrevSibling) AddPrevSibling;
  decltype(&::xmlAddNextSibling) AddNextSibling;
  decltype(&::xmlAddChild) AddChild;
  decltype(&::xmlRemoveProp) RemoveProp;
  decltype(&::xmlUnlinkNode) UnlinkNode;
  decltype(&::xmlFreeNode) FreeNode;
  decltype(&::xmlNewChild) NewChild;
  decltype(&::xmlNewTextChild) NewTextChild;
  decltype(&::xmlNewNsProp) NewNsProp;
  decltype(&::xmlSearchNsByHref) SearchNsByHref;
  decltype(&::xmlSearchNs) SearchNs;
  decltype(&::xmlNewNs) NewNs;
  decltype(&::xmlNodeSetLang) NodeSetLang;
  decltype(&::xmlBufferCreate) BufferCreate;
  decltype(&::xmlBufferContent) BufferContent;
  decltype(&::xmlBufferLength) BufferLength;
  decltype(&::xmlBufferFree) BufferFree;
  decltype(&::xmlSaveToBuffer) SaveToBuffer;
  decltype(&::xmlSaveDoc) SaveDoc;
  decltype(&::xmlSaveClose) SaveClose;
};

// The library's functions, loaded at the first call; null when it cannot
// be loaded (packets then read as unreadable).
const XmlLibrary* Xml();
