// A fixture for tests of opening hand-made files: each Open writes the
// bytes to a scratch file of their own and opens it, keeping whether that
// worked and what the engine logged; Marker reads an object's /Marker, the
// number the file gave it so that a test can tell which object it got.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/diag.h"
#include "pdf/read/pdf_file.h"
#include "support/test_support.h"

namespace test_support {

class MarkedFileTest : public ::testing::Test {
 protected:
  explicit MarkedFileTest(const std::string& dirPrefix) : m_dir{dirPrefix} {}

  PdfFile& Open(const std::string& bytes) {
    m_doc = std::make_unique<PdfFile>();
    std::string path = m_dir.Write("f" + std::to_string(m_count++) + ".pdf", bytes);
    m_opened = m_doc->Open(path.c_str());
    return *m_doc;
  }
  // -1 when the object does not read or has no /Marker.
  int Marker(int number) {
    std::unique_ptr<PdfObject> held = m_doc->ReadObject(number);
    if (!held || !held->value || !held->value->Get("/Marker")) return -1;
    return held->value->Get("/Marker")->AsInt();
  }

  ScratchDir m_dir;
  std::unique_ptr<PdfFile> m_doc;
  bool m_opened = false;
  int m_count = 0;
  DiagCapture m_diag;
};

}  // namespace test_support
