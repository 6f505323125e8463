// The version the output declares: the highest asked for, over the header's
// digits in a file, in the catalog where the output is a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "pdf/write/pdf_output.h"
#include "unit/write/writer_fixture.h"

namespace {

// A closed output with one page object, versions asked for in order.
void WriteWith(PdfOutput& out, std::initializer_list<int> versions) {
  for (int v : versions) out.RequireVersion(v);
  const int page = out.NewObjectNumber();
  ASSERT_TRUE(out.BeginObject(page, 0));
  out.WriteToken("<< /Type /Page >>");
  out.EndObj();
  out.AddPage(page);
  ASSERT_TRUE(out.Close());
}

}  // namespace

using OutputVersionTest = WriterTest;

TEST_F(OutputVersionTest, HighestKnownVersionOverTheHeaderDigits) {
  struct Case {
    std::initializer_list<int> asked;
    const char* header;
  } cases[] = {
      {{}, "%PDF-1.4"},
      {{13, 12}, "%PDF-1.4"},
      {{15}, "%PDF-1.5"},
      {{17, 15, 20, 16}, "%PDF-2.0"},
      // No such versions.
      {{18, 99, 21}, "%PDF-1.4"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = PathOf("v" + std::to_string(n++) + ".pdf");
    PdfOutput out;
    ASSERT_TRUE(out.Create(path.c_str()));
    WriteWith(out, c.asked);
    const std::string file = ReadAll(path);
    EXPECT_EQ(file.substr(0, 8), c.header);
    EXPECT_EQ(file.substr(8, 9), "\r\n%\xE2\xE3\xCF\xD3\r\n");
    // The file says it once, in the header.
    EXPECT_EQ(file.find("/Version"), std::string::npos);
  }
}

TEST_F(OutputVersionTest, PipeDeclaresItInTheCatalog) {
  for (int asked : {14, 17}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string got;
    std::thread reader([&] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, size_t(n));
    });
    {
      PdfOutput out;
      ASSERT_TRUE(out.Create(("/dev/fd/" + std::to_string(ends[1])).c_str()));
      WriteWith(out, {asked});
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(got.substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(got.find("/Version /1.7") != std::string::npos, asked == 17) << got;
  }
}
