// Reading one object of an open document by its number: from where the
// cross-reference index puts it in the file, or from the object stream that
// holds it, with a second try where an index rebuilt from a scan of the
// file puts it; and decrypting what it read once a password opened the
// document.
#pragma once

#include <memory>

#include "pdf/read/object_decryptor.h"
#include "pdf/read/pdf_object.h"

class PdfFile;
class PdfValue;

class ObjectReader {
 public:
  explicit ObjectReader(PdfFile& file);
  ~ObjectReader();
  ObjectReader(const ObjectReader&) = delete;
  ObjectReader& operator=(const ObjectReader&) = delete;

  // A new holder of the document, its value decrypted when the document is
  // encrypted and open for reading.
  std::unique_ptr<PdfObject> NewObject(int typeCode, std::unique_ptr<PdfValue> value, int objNum,
                                       int generation);
  // Object objNum, decrypted; null when it cannot be read.
  std::unique_ptr<PdfObject> ReadObject(int objNum);
  // Fills holder with object number, undecrypted.
  ReadResult ReadInto(PdfObject& holder, int number);
  // Parses object objNum and restores the input position afterwards; see
  // ObjectResolver.
  std::unique_ptr<PdfValue> ResolveObject(int objNum, int* foundNum);

  // Moves the input to where the index puts objNum in the file; false when
  // it puts it nowhere there.
  bool SeekObject(int objNum);
  // For an object whose cross-reference entry led to another object or to
  // none: moves the input to where an index rebuilt from a scan of the file
  // (made on the first need) puts objNum. False when that index holds no
  // other place in the file for it.
  bool SeekRebuilt(int objNum);
  // The same for an object that no entry leads to: when a cross-reference
  // stream lists it (and its object stream failed), or when a damaged
  // table may have lost its entry.
  bool SeekLostObject(int objNum);
  // True when the classic table's entry for objNum led to object found,
  // another one, and the table gave way to the rebuilt index: the read is
  // to be made again through that index.
  bool TableMisled(int objNum, int found);
  bool ReadFromObjectStream(int objNum, PdfObject& holder);
  // Collapses each run "N G R G R" in the arrays of value whose object N
  // holds an integer M into the one reference "M G R" (indirect object
  // numbers, as some writers put them).
  bool CollapseIndirectNumbers(PdfValue* value, int depth = 0);
  void DecryptHolder(PdfObject& holder);

  // While set, objects read leave their stream data in the input's mapped
  // bytes instead of copying it: for reads whose values are dropped before
  // the document is closed.
  bool borrowStreams = false;
  // Installed by the security layer once the document is found encrypted.
  std::unique_ptr<ObjectDecryptor> decryptor;

 private:
  PdfFile& m_file;
};
