#include "base/file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/filestream-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/out.bin";
  }
  void TearDown() override {
    unlink(m_path.c_str());
    rmdir(m_dir.c_str());
  }
  // Bytes that have reached the file: the size seen by the system.
  long long OnDisk() const {
    struct stat st;
    return stat(m_path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }
  std::string Contents() const {
    std::ifstream in(m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void MakeFile(const std::string& bytes) const {
    std::ofstream(m_path, std::ios::binary) << bytes;
  }

  std::string m_dir;
  std::string m_path;
};

TEST_F(FileStreamTest, SmallWritesStayInTheBlockUntilItOverflows) {
  constexpr int kBlock = static_cast<int>(FileStream::kBufferSize);
  FileStream s;
  ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
  EXPECT_FALSE(s.AtEnd());
  for (int i = 0; i < kBlock; ++i) ASSERT_EQ(s.Write("x", 1), 1);
  EXPECT_EQ(OnDisk(), 0);
  EXPECT_EQ(s.pending(), static_cast<uint32_t>(kBlock));
  EXPECT_EQ(s.Tell(), kBlock);
  ASSERT_EQ(s.Write("y", 1), 1);  // the byte after a full block flushes it
  EXPECT_EQ(OnDisk(), kBlock);
  EXPECT_EQ(s.pending(), 1u);
  EXPECT_EQ(s.Tell(), kBlock + 1);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(OnDisk(), kBlock + 1);
  EXPECT_EQ(Contents(), std::string(kBlock, 'x') + "y");
}

TEST_F(FileStreamTest, LargeBlocksBypassTheBufferAfterFlushingIt) {
  constexpr int kBlock = static_cast<int>(FileStream::kBufferSize);
  FileStream s;
  ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
  std::string small(100, 'a');
  std::string big(kBlock + 1000, 'b');
  const int bigSize = static_cast<int>(big.size());
  ASSERT_EQ(s.Write(small.data(), 100), 100);
  EXPECT_EQ(OnDisk(), 0);
  EXPECT_EQ(s.Write(big.data(), bigSize), bigSize);
  EXPECT_EQ(OnDisk(), 100 + bigSize);
  EXPECT_EQ(s.pending(), 0u);

  std::string exact(kBlock, 'c');  // fits the empty block exactly: no system write
  EXPECT_EQ(s.Write(exact.data(), kBlock), kBlock);
  EXPECT_EQ(OnDisk(), 100 + bigSize);
  std::string spill(4000, 'd');  // does not fit: flush, then buffered again
  EXPECT_EQ(s.Write(spill.data(), 4000), 4000);
  EXPECT_EQ(OnDisk(), 100 + bigSize + kBlock);
  EXPECT_EQ(s.pending(), 4000u);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(Contents(), small + big + exact + spill);
}

TEST_F(FileStreamTest, TellCountsPendingBytes) {
  FileStream s;
  ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
  s.Write("0123456789", 10);
  EXPECT_EQ(s.Tell(), 10);
  EXPECT_EQ(OnDisk(), 0);
  EXPECT_EQ(s.Close(), 0);
}

// Space reserved ahead of the writes must not outlast the close: the file
// has its bytes and holds no more blocks than a file written without it.
TEST_F(FileStreamTest, ReservedSpaceBeyondTheEndIsGivenBackOnClose) {
  for (size_t size : {size_t{10}, size_t{5 << 20} + 123}) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; i += 4099) bytes[i] = static_cast<char>(i % 251);
    FileStream s;
    ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
    for (size_t at = 0; at < size; at += 70000) {
      size_t n = std::min<size_t>(70000, size - at);
      // Small and large writes, as the output makes them.
      for (size_t k = 0; k < n; k += (k % 3 == 0 ? 7 : 9000)) {
        size_t m = std::min<size_t>(k % 3 == 0 ? 7 : 9000, n - k);
        ASSERT_EQ(s.Write(bytes.data() + at + k, static_cast<int32_t>(m)), static_cast<int32_t>(m));
      }
    }
    ASSERT_EQ(s.Close(), 0);
    struct stat st;
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), size);
    EXPECT_LE(static_cast<int64_t>(st.st_blocks) * 512, static_cast<int64_t>(size) + (1 << 20))
        << size;
    EXPECT_EQ(Contents(), bytes);
  }
}

TEST_F(FileStreamTest, OpenWriteTruncatesAnExistingFile) {
  MakeFile("old contents");
  FileStream s;
  ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
  EXPECT_EQ(OnDisk(), 0);
  s.Write("new", 3);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(Contents(), "new");
}

TEST_F(FileStreamTest, SeekWritesOutPendingBytesFirst) {
  FileStream s;
  ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
  s.Write("abcdef", 6);
  EXPECT_EQ(s.Seek(2, 0), 2);
  EXPECT_EQ(OnDisk(), 6);
  EXPECT_EQ(s.pending(), 0u);
  s.Write("XY", 2);
  EXPECT_EQ(s.Tell(), 4);
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(Contents(), "abXYef");
}

TEST_F(FileStreamTest, SeekOriginTwoCountsFromTheEndAndAnyOtherFromTheStart) {
  MakeFile("0123456789");
  FileStream s;
  ASSERT_EQ(s.OpenRead(m_path.c_str()), 0);
  EXPECT_EQ(s.Seek(-3, 2), 7);
  EXPECT_EQ(s.ReadByte(), '7');
  EXPECT_EQ(s.Seek(4, 1), 4);  // origin 1 is not "from the current position"
  EXPECT_EQ(s.ReadByte(), '4');
  EXPECT_EQ(s.Seek(4, 1), 4);
  EXPECT_EQ(s.Seek(1, 0), 1);
  EXPECT_EQ(s.ReadByte(), '1');
  EXPECT_EQ(s.Seek(0, 2), 10);
  EXPECT_EQ(s.Tell(), 10);
  EXPECT_EQ(s.Close(), 0);
}

TEST_F(FileStreamTest, ReadingTheEndSetsTheFlagAndSeekClearsIt) {
  MakeFile("abc");
  FileStream s;
  ASSERT_EQ(s.OpenRead(m_path.c_str()), 0);
  EXPECT_FALSE(s.AtEnd());
  char buffer[10];
  EXPECT_EQ(s.Read(buffer, 10), 3);
  EXPECT_FALSE(s.AtEnd());  // a short read is not the end yet
  EXPECT_EQ(s.Read(buffer, 10), 0);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.ReadByte(), -1);
  EXPECT_EQ(s.Seek(0, 0), 0);
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_EQ(s.Close(), 0);
}

// Small files are read whole into memory, larger ones mapped: either way
// the view, reads and seeks give the file's bytes.
TEST_F(FileStreamTest, SmallAndLargeFilesReadTheSame) {
  for (size_t size :
       {size_t{1}, size_t{4097}, size_t{(1 << 20) - 1}, size_t{(1 << 20) + 1}, size_t{3 << 20}}) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    MakeFile(bytes);
    FileStream s;
    ASSERT_EQ(s.OpenRead(m_path.c_str()), 0) << size;
    EXPECT_TRUE(s.IsMapped()) << size;
    int64_t available = 0;
    const unsigned char* view = s.View(&available);
    ASSERT_EQ(available, static_cast<int64_t>(size));
    EXPECT_EQ(std::memcmp(view, bytes.data(), size), 0) << size;
    ASSERT_EQ(s.Seek(static_cast<int64_t>(size) - 1, 0), static_cast<int64_t>(size) - 1);
    EXPECT_EQ(s.ReadByte(), static_cast<unsigned char>(bytes.back()));
    EXPECT_EQ(s.ReadByte(), -1);
    EXPECT_EQ(s.Close(), 0);
  }
}

TEST_F(FileStreamTest, ReadByteYieldsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  MakeFile(all);
  FileStream s;
  ASSERT_EQ(s.OpenRead(m_path.c_str()), 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s.ReadByte(), i);
  EXPECT_EQ(s.ReadByte(), -1);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.Close(), 0);
}

TEST_F(FileStreamTest, OpenFailuresYieldTheSystemErrorCode) {
  FileStream s;
  EXPECT_EQ(s.OpenRead((m_dir + "/missing.pdf").c_str()), ENOENT);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.OpenWrite((m_dir + "/no/such/dir.pdf").c_str()), ENOENT);
  EXPECT_TRUE(s.AtEnd());  // how the document notices that creating failed
  EXPECT_EQ(s.Close(), 0);
  ASSERT_EQ(s.OpenWrite(m_path.c_str()), 0);
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(s.Close(), 0);  // closing twice is harmless
}

TEST_F(FileStreamTest, WriteFailuresYieldZeroAndTheErrorNumber) {
  FileStream s;
  if (s.OpenWrite("/dev/full") != 0) GTEST_SKIP() << "/dev/full is not available";
  std::string big(FileStream::kBufferSize + 1000, 'z');
  errno = 0;
  EXPECT_EQ(s.Write(big.data(), static_cast<int32_t>(big.size())), 0);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(s.Write("abc", 3), 3);  // buffered; fails only when written out
  EXPECT_EQ(s.Close(), ENOSPC);
}

TEST_F(FileStreamTest, PendingBytesThatFailToFlushAreNotLostOrDuplicated) {
  FileStream s;
  if (s.OpenWrite("/dev/full") != 0) GTEST_SKIP() << "/dev/full is not available";
  // Most of a block, twice: the second does not fit and forces the flush.
  const uint32_t most = FileStream::kBufferSize - 96;
  std::string block(most, 'q');
  const int32_t n = static_cast<int32_t>(most);
  EXPECT_EQ(s.Write(block.data(), n), n);
  EXPECT_EQ(s.Write(block.data(), n), 0);
  EXPECT_EQ(s.pending(), most);
  EXPECT_EQ(s.Seek(0, 0), -1);
  EXPECT_EQ(s.Close(), ENOSPC);
}

// Another process cuts a mapped input short: reading where the file was
// yields zeros instead of ending the process, and the stream says the input
// changed; later reads end at once.
TEST_F(FileStreamTest, TruncatedMappedInputReadsAsChangedNotAsACrash) {
  for (int64_t keep : {int64_t{0}, int64_t{1 << 20}}) {
    const size_t size = size_t{12} << 20;
    MakeFile(std::string(size, 'x'));
    FileStream s;
    ASSERT_EQ(s.OpenRead(m_path.c_str()), 0);
    int64_t available = 0;
    const unsigned char* view = s.View(&available);
    ASSERT_TRUE(view);
    ASSERT_EQ(available, static_cast<int64_t>(size));
    EXPECT_EQ(view[0], 'x');
    EXPECT_FALSE(s.InputChanged());
    ASSERT_EQ(truncate(m_path.c_str(), keep), 0);
    EXPECT_TRUE(s.InputChanged()) << "the size differs";
    const size_t beyond = static_cast<size_t>(keep) + (size_t{3} << 20);
    EXPECT_EQ(view[beyond], 0) << keep;
    EXPECT_EQ(view[size - 1], 0) << keep;
    EXPECT_TRUE(s.InputChanged());
    EXPECT_EQ(s.View(&available), nullptr);
    EXPECT_EQ(available, 0);
    unsigned char byte = 0;
    EXPECT_EQ(s.Read(&byte, 1), 0);
    EXPECT_EQ(s.ReadByte(), -1);
    EXPECT_EQ(s.Close(), 0);
    // The next file opened in the stream starts unchanged.
    MakeFile(std::string(size, 'y'));
    ASSERT_EQ(s.OpenRead(m_path.c_str()), 0);
    EXPECT_FALSE(s.InputChanged());
    EXPECT_EQ(s.ReadByte(), 'y');
    EXPECT_EQ(s.Close(), 0);
  }
}

// A file rewritten in place, at the same size, changes its modification
// time; a small input read whole at the open is a copy and stays valid.
TEST_F(FileStreamTest, RewrittenInputIsReportedOnlyWhenItIsStillBeingRead) {
  const std::string small = m_dir + "/small.bin";
  std::ofstream(small, std::ios::binary) << std::string(100, 'x');
  MakeFile(std::string(size_t{3} << 20, 'x'));
  FileStream mapped;
  FileStream whole;
  ASSERT_EQ(mapped.OpenRead(m_path.c_str()), 0);
  ASSERT_EQ(whole.OpenRead(small.c_str()), 0);
  EXPECT_FALSE(mapped.InputChanged());
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, m_path.c_str(), times, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, small.c_str(), times, 0), 0);
  EXPECT_TRUE(mapped.InputChanged());
  EXPECT_FALSE(whole.InputChanged());
  EXPECT_EQ(whole.ReadByte(), 'x');
  EXPECT_EQ(mapped.Close(), 0);
  EXPECT_EQ(whole.Close(), 0);
  unlink(small.c_str());
}

}  // namespace
