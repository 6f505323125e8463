// Files made by a real producer: qpdf rewrites documents with object streams
// and cross-reference streams (predictor rows, many streams), and lists
// every object with its place, which each object read is checked against.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/read/object_stream.h"
#include "pdf/read/pdf_file.h"
#include "pdf/read/xref_stream.h"
#include "unit/read/xref_fixtures.h"

namespace {

std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

bool HaveQpdf() {
  int status = -1;
  RunCommand("qpdf --version", &status);
  return status == 0;
}

std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

struct Listed {
  int number;
  bool compressed;
  int64_t offset;  // uncompressed: file offset; compressed: object-stream number
  int index;
};

// The lines "N/G: uncompressed; offset = X" and
// "N/G: compressed; stream = S, index = I" of qpdf --show-xref.
std::vector<Listed> ListObjects(const std::string& path) {
  std::vector<Listed> result;
  std::string text = RunCommand("qpdf --show-xref " + Quote(path));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    int number = 0, generation = 0, index = 0;
    long long place = 0;
    if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &number, &generation,
                    &place) == 3)
      result.push_back({number, false, place, -1});
    else if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %lld, index = %d", &number,
                         &generation, &place, &index) == 4)
      result.push_back({number, true, place, index});
  }
  return result;
}

int PageCount(const std::string& path) {
  return std::atoi(RunCommand("qpdf --show-npages " + Quote(path)).c_str());
}

// Every listed object reads with its own number, from the place the
// listing gives; the page dictionaries found match the page count.
void ExpectEveryObjectReads(const std::string& path) {
  SCOPED_TRACE(path);
  std::vector<Listed> listed = ListObjects(path);
  ASSERT_FALSE(listed.empty());
  PdfFile doc;
  ASSERT_TRUE(doc.Open(path.c_str())) << "lastError " << doc.lastError.Code();
  int pages = 0;
  int compressed = 0;
  for (const Listed& object : listed) {
    PdfObject holder(&doc);
    int result = holder.Read(&doc, object.number);
    ASSERT_EQ(result, object.compressed ? 2 : 1) << "object " << object.number;
    EXPECT_EQ(holder.objNum, object.number);
    ASSERT_NE(holder.value, nullptr);
    if (holder.typeCode == kKindPage) ++pages;
    if (object.compressed) {
      ++compressed;
      ASSERT_NE(doc.xrefStream, nullptr);
      EXPECT_EQ(doc.xrefStream->EntryOffset(object.number), object.offset);
      EXPECT_EQ(doc.xrefStream->IndexInStream(object.number), object.index);
    } else if (doc.xrefStream && doc.IndexOffset(object.number) == 0) {
      EXPECT_EQ(doc.xrefStream->OffsetOf(object.number), object.offset);
    }
  }
  EXPECT_EQ(pages, PageCount(path));
  EXPECT_LE(doc.xrefStream ? doc.xrefStream->cachedStreamCount() : 0, XrefStream::kCachedStreams);
}

// A classic file of `pages` pages, each with its own content stream.
std::string ClassicDocument(int pages) {
  PdfBuilder pdf;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) {
    int page = 4 + 2 * i;
    pdf.Object(page,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
               "/F1 3 0 R >> >> /Contents " +
                   std::to_string(page + 1) + " 0 R >>");
    pdf.Stream(page + 1, "", "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET");
  }
  pdf.RowsEndIn(PdfBuilder::RowEnd::CrLf);
  return pdf.Finish();
}

std::string ReadFile(const std::string& path) {
  std::string data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  std::array<char, 65536> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) data.append(buffer.data(), n);
  std::fclose(f);
  return data;
}

class RealFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
  }
  // qpdf's rewrite of source with object streams; empty when qpdf refused.
  std::string Generate(const std::string& source, const std::string& name) {
    std::string out = m_dir.path() + "/" + name;
    int status = -1;
    RunCommand("qpdf --object-streams=generate " + Quote(source) + " " + Quote(out), &status);
    // Exit code 3 means warnings, with the file written.
    if (status != 0 && WEXITSTATUS(status) != 3) return "";
    return out;
  }

  TempDir m_dir;
};

TEST_F(RealFiles, GeneratedObjectStreamsRead) {
  std::string source = m_dir.Write("classic.pdf", ClassicDocument(150));
  std::string out = Generate(source, "objstm.pdf");
  ASSERT_FALSE(out.empty());
  std::vector<Listed> listed = ListObjects(out);
  int inStreams = 0;
  for (const Listed& object : listed) inStreams += object.compressed;
  ASSERT_GT(inStreams, 150);  // every page dictionary at least
  ExpectEveryObjectReads(out);
}

// An update appended to a generated file: a new cross-reference stream that
// lists only the added object and names the generated one as older. Every
// original object is then found through the lazy merge.
TEST_F(RealFiles, IncrementalUpdateOverGeneratedFile) {
  std::string source = m_dir.Write("classic.pdf", ClassicDocument(20));
  std::string generated = Generate(source, "objstm.pdf");
  ASSERT_FALSE(generated.empty());
  std::vector<Listed> listed = ListObjects(generated);
  int size = 0;
  int root = 0;
  int64_t previous = 0;
  {
    PdfFile doc;
    ASSERT_TRUE(doc.Open(generated.c_str()));
    size = doc.objectCount;
    root = doc.rootNum;
  }
  std::string text = ReadFile(generated);
  size_t at = text.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  previous = std::atoll(text.c_str() + at + 10);

  PdfBuilder update(text);
  int added = size;
  update.Object(added, "<< /Added true >>");
  XrefRows rows;
  rows.InFile(update.Offset(added));
  update.Stream(added + 1,
                "/Type /XRef /Size " + std::to_string(added + 2) + " /W [1 4 2] /Index [" +
                    std::to_string(added) + " 1] /Root " + std::to_string(root) + " 0 R /Prev " +
                    std::to_string(previous) + " /Filter /FlateDecode",
                Deflate(rows.data));
  update.StartXref(update.Offset(added + 1));
  std::string path = m_dir.Write("updated.pdf", update.text());

  PdfFile doc;
  ASSERT_TRUE(doc.Open(path.c_str())) << doc.lastError.Code();
  ASSERT_NE(doc.xrefStream, nullptr);
  PdfObject holder(&doc);
  ASSERT_EQ(holder.Read(&doc, added), 1);
  EXPECT_NE(holder.value->Get("/Added"), nullptr);
  for (const Listed& object : listed) {
    ASSERT_EQ(holder.Read(&doc, object.number), object.compressed ? 2 : 1) << object.number;
    EXPECT_EQ(holder.objNum, object.number);
  }
  EXPECT_EQ(doc.xrefStream->pendingPrev(), 0);
}

// Corpus documents, as their producers wrote them (several use object
// streams already) and rewritten with object streams.
TEST_F(RealFiles, CorpusDocuments) {
  std::string corpus = MERGEPDF_CORPUS_DIR;
  DIR* top = opendir(corpus.c_str());
  if (!top) GTEST_SKIP() << "corpus not found at " << corpus;
  std::vector<std::string> files;
  while (dirent* entry = readdir(top)) {
    std::string name = entry->d_name;
    if (name[0] == '.') continue;
    std::string dir = corpus + "/" + name;
    DIR* sub = opendir(dir.c_str());
    if (!sub) continue;
    while (dirent* file = readdir(sub)) {
      std::string fileName = file->d_name;
      if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".pdf") == 0)
        files.push_back(dir + "/" + fileName);
    }
    closedir(sub);
  }
  closedir(top);
  std::sort(files.begin(), files.end());
  int checked = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    // Encrypted inputs and the one without a usable cross-reference are
    // beyond this reader's part.
    int encrypted = -1;
    RunCommand("qpdf --is-encrypted " + Quote(file), &encrypted);
    if (encrypted == 0 || file.find("unreadablemetadata") != std::string::npos) continue;
    ExpectEveryObjectReads(file);
    std::string out = Generate(file, "corpus-" + std::to_string(i) + ".pdf");
    if (!out.empty()) ExpectEveryObjectReads(out);
    ++checked;
  }
  RecordProperty("documents", checked);
  if (checked == 0) GTEST_SKIP() << "no readable corpus documents in " << corpus;
}

}  // namespace
