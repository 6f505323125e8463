// Helpers of the form tests: small PDF files written object by object, a
// merge of several of them into one MergeOutput (the fields can be looked
// at before the output is closed), values parsed from text, and reading
// objects of the written output back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/merge_output.h"
#include "app/switches.h"
#include "pdf/syntax/char_source.h"
#include "pdf/syntax/pdf_codec.h"
#include "pdf/syntax/pdf_parser.h"
#include "pdf/syntax/pdf_value.h"
#include "pdf/write/copy_hook.h"
#include "pdf/write/pdf_input.h"
#include "support/test_support.h"

namespace forms_test {

using test_support::BuildPdf;
using test_support::ParseValue;
using test_support::ReadFile;

// One page (object 3) whose /Annots are `annots`; objects 4 onward are
// `extra`. The catalog carries catalogExtra.
inline std::string OnePageForm(const std::string& annots, const std::vector<std::string>& extra,
                               const std::string& catalogExtra = "") {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + annots + "] >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return BuildPdf(objects);
}

inline int Plain(int number) {
  return number % TokenWriter::kTagged;
}

// The decoded text of a string value; empty for anything else.
inline std::string Text(const PdfValue* value) {
  if (!value || value->kind != ValueKind::String) return std::string();
  DynString bytes;
  DecodeString(value->text.data(), value->text.length(), bytes);
  return std::string(bytes.view());
}

// The plain object numbers an array of references names, in order.
inline std::vector<int> Refs(const PdfValue* array) {
  std::vector<int> numbers;
  if (!array || !array->IsArray()) return numbers;
  for (const PdfValue* e = array->FirstElement(); e; e = e->NextSibling())
    if (e->kind == ValueKind::Reference) numbers.push_back(Plain(e->number));
  return numbers;
}

inline int RefOf(const PdfValue* value) {
  return value && value->kind == ValueKind::Reference ? Plain(value->number) : 0;
}

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "forms_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    output = std::make_unique<MergeOutput>(settings);
    ASSERT_TRUE(output->Create(OutPath().c_str()));
  }
  void TearDown() override {
    output.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::string OutPath() const { return (dir / "out.pdf").string(); }

  std::string Write(const std::string& bytes) {
    std::string path = (dir / ("in" + std::to_string(m_inputs++) + ".pdf")).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Copies every page of the document into the output as the run does:
  // with a diverter installed, then the catalog merge.
  void Merge(const std::string& bytes) {
    std::string path = Write(bytes);
    std::unique_ptr<CopyHook> diverter = output->NewInputDiverter();
    PDFInput input;
    input.subtreeMode = true;
    input.AddCopyHook(diverter.get());
    ASSERT_TRUE(input.Open(path.c_str()));
    ASSERT_TRUE(input.BeginCopy(output.get(), {1, -1}));
    output->MergeCatalog(input, input.catalog.get());
    input.Close();
  }

  // Closes the output and opens it for reading.
  void Finish() {
    ASSERT_TRUE(output->Close());
    written = std::make_unique<PDFInput>();
    ASSERT_TRUE(written->Open(OutPath().c_str()));
  }

  // An object of the written output (Finish first); null when missing.
  std::unique_ptr<PdfValue> Object(int number) {
    std::unique_ptr<PdfObject> held = written->ReadObject(Plain(number));
    return held && held->value ? held->value->Clone() : nullptr;
  }
  std::unique_ptr<PdfValue> Catalog() { return Object(written->rootNum); }
  std::unique_ptr<PdfValue> AcroForm() {
    std::unique_ptr<PdfValue> catalog = Catalog();
    return catalog ? Object(RefOf(catalog->Get("/AcroForm"))) : nullptr;
  }

  std::filesystem::path dir;
  RunSettings settings;
  std::unique_ptr<MergeOutput> output;
  std::unique_ptr<PDFInput> written;

 private:
  int m_inputs = 0;
};

}  // namespace forms_test
